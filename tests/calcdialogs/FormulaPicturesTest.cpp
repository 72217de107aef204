/*
 * Checks that a fit type and its options lead to the right picture number, and that the pictures
 * behind those numbers are usable. A table pins the numbers; the drawing test turns option sets
 * into numbers through the provider and examines the pixels with two scanning helpers. The other
 * tests cover a cut size, requests that must leave the caller's image alone, and the formulas with
 * their explanations.
 */
#include "calcdialogs/FormulaPictures.h"

#include <gtest/gtest.h>

#include <set>

using namespace kivo;

namespace {

// The first six fields follow the parameter order of GetFitPictureIndex and the rows are filled by
// position, so reordering them breaks the table. Expected is -1 for a fit without a picture.
struct IndexCase {
    TFitType Fit;
    bool LogX;
    bool LogY;
    bool LogForm;
    int32_t EcIc;
    bool Alternative;
    int32_t Expected;
};

// Compares with opaque white exactly, so even a faint smoothed edge outside the rectangle fails.
bool OnlyWhiteOutside(const QImage& image, const QRect& inside)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inside.contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

bool HasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

TEST(FormulaPictures, PictureIndexByFitTypeAndOptions)
{
    // LogForm matters for a straight line with logY alone: 6 with it, 2 without. Adding 128 to a
    // fit type must not change the number: ftDoseResp + 128 still gives 21.
    const IndexCase cases[] = {
        {ftLinReg, false, false, false, 0, false, 0},
        {ftLinReg, true, false, false, 0, false, 1},
        {ftLinReg, false, true, true, 0, false, 6}, // a standard curve description: log y = m x + b
        {ftLinReg, false, true, false, 3, false, 2}, // a kinetic fit description: y = e^(k x) * b
        {ftLinReg, true, true, true, 0, false, 7},
        {ftLinReg, true, true, false, 0, false, 3},
        {ftSegmReg, false, true, false, 0, false, 6},
        {ftSegmReg, true, true, false, 0, false, 7},
        {ftPolynom2, true, true, false, 0, false, 11},
        {ftPolynom3, false, true, false, 0, false, 14},
        {ftHyperbel, true, false, false, 0, false, 17},
        {ftHyperbel, true, true, false, 0, true, 24},
        {ftExponential, true, true, true, 0, false, 2},
        {ftDoseResp, true, false, true, 1, false, 22},
        {ftDoseResp, false, false, true, 2, false, 20},
        {ftDoseResp, false, false, false, 3, false, 4},
        {ftDoseResp, false, true, true, 1, false, 23},
        {ftDoseResp, false, true, true, 2, false, 21}, // IC with log Y
        {ftDoseResp, true, true, true, 0, false, 5},
        {ftCubicSpline, false, false, false, 0, false, -1},
        {ftPointToPoint, true, true, true, 1, false, -1},
        {ftUndef, false, false, false, 0, false, -1},
        {TFitType(ftPolynom2 + 128), false, false, false, 0, false, 8},
        {TFitType(ftDoseResp + 128), false, true, true, 2, false, 21},
        {TFitType(42), false, false, false, 0, false, -1},
    };
    TFFormulaBmpProvider pictures;
    for (const IndexCase& c : cases)
        EXPECT_EQ(pictures.GetFitPictureIndex(c.Fit, c.LogX, c.LogY, c.LogForm, c.EcIc, c.Alternative), c.Expected)
            << int(c.Fit) << " logX " << c.LogX << " logY " << c.LogY << " logForm " << c.LogForm << " ecIc " << c.EcIc
            << " alternative " << c.Alternative;
}

TEST(FormulaPictures, FitPicturesKeepTheirInkInsideTheCutRectangles)
{
    TFFormulaBmpProvider pictures;
    // Every picture index reached through a fit type and its options.
    struct Reach {
        TFitType Fit;
        bool LogX, LogY, LogForm;
        int32_t EcIc;
        bool Alternative;
    };
    std::vector<Reach> reaches;
    // Bit 0 of logs is logX and bit 1 is logY, so logs = 2 means logY alone. Both values of
    // logForm are needed to reach pictures 2 and 6 of the straight line.
    for (TFitType fit : {ftLinReg, ftPolynom2, ftPolynom3, ftHyperbel})
        for (int logs = 0; logs < 4; ++logs)
            for (bool logForm : {false, true})
                reaches.push_back({fit, (logs & 1) != 0, (logs & 2) != 0, logForm, 0, false});
    for (int ecIc = 0; ecIc < 3; ++ecIc)
        for (bool logY : {false, true})
            reaches.push_back({ftDoseResp, false, logY, false, ecIc, false});
    reaches.push_back({ftHyperbel, false, false, false, 0, true});
    std::set<int32_t> seen;
    for (const Reach& r : reaches) {
        const int32_t index = pictures.GetFitPictureIndex(r.Fit, r.LogX, r.LogY, r.LogForm, r.EcIc, r.Alternative);
        // Several option sets can share a number; insert reports the repeat, so each picture is
        // examined once.
        if (!seen.insert(index).second)
            continue;
        for (bool small : {false, true}) {
            QImage image;
            pictures.GetFitFormulaBitmap(r.Fit, r.LogX, r.LogY, image, r.LogForm, false, r.EcIc, small, r.Alternative);
            EXPECT_EQ(image.size(), small ? SmallFitPictureSize : FitPictureSize) << index;
            // For a look by eye, when a folder is named.
            if (const QString folder = qEnvironmentVariable("KIVO_SHOTS_DIR"); !folder.isEmpty())
                image.save(QStringLiteral("%1/fit-%2%3.png").arg(folder).arg(index).arg(small ? "-small" : ""));
            // An all-white picture would pass the next check, so ink is required as well.
            EXPECT_TRUE(HasInk(image)) << index << " small " << small;
            EXPECT_TRUE(OnlyWhiteOutside(image, FitPictureCutRect(index, small))) << index << " small " << small;
            QImage cut;
            pictures.GetFitFormulaBitmap(r.Fit, r.LogX, r.LogY, cut, r.LogForm, true, r.EcIc, small, r.Alternative);
            // The cut picture must equal the same rectangle copied out of the full one, pixel for
            // pixel.
            EXPECT_EQ(cut, image.copy(FitPictureCutRect(index, small))) << index;
        }
    }
    // Falls short when a picture can no longer be reached or two option sets collapse into one
    // number.
    EXPECT_EQ(seen.size(), size_t(FitPictureCount));
}

TEST(FormulaPictures, CutSmallPictureThirteenAndRequestsWithoutPicture)
{
    TFFormulaBmpProvider pictures;
    QImage image;
    pictures.GetFitFormulaBitmap(ftPolynom3, true, false, image, false, true, 3, true, false);
    EXPECT_EQ(image.size(), QSize(233, 15));

    // The odd size and the red fill make any resizing or drawing show up in the comparison with
    // the copy.
    QImage untouched(7, 5, QImage::Format_RGB32);
    untouched.fill(Qt::red);
    const QImage before = untouched;
    for (TFitType fit : {ftCubicSpline, ftPointToPoint, ftUndef}) {
        pictures.GetFitFormulaBitmap(fit, false, true, untouched, true, true, 1, false, false);
        EXPECT_EQ(untouched, before) << int(fit);
    }
    // The next test wants ink for every index below FormulaPictureCount, so 5 can stand here only
    // while that count is at most 5.
    for (int32_t index : {-1, 5, 99}) {
        pictures.GetFormulaBitmap(index, untouched);
        pictures.GetFormulaDescBitmap(index, untouched);
        EXPECT_EQ(untouched, before) << index;
    }
}

TEST(FormulaPictures, FormulasAndTheirExplanations)
{
    TFFormulaBmpProvider pictures;
    for (int32_t index = 0; index < FormulaPictureCount; ++index) {
        // Fresh images for each index, so ink left from the previous one cannot satisfy the
        // checks.
        QImage formula;
        QImage desc;
        pictures.GetFormulaBitmap(index, formula);
        pictures.GetFormulaDescBitmap(index, desc);
        EXPECT_EQ(formula.size(), FormulaPictureSize);
        EXPECT_EQ(desc.size(), FormulaDescPictureSize);
        EXPECT_TRUE(HasInk(formula)) << index;
        EXPECT_TRUE(HasInk(desc)) << index;
        EXPECT_EQ(formula.pixel(0, 0), qRgb(255, 255, 255));
    }
}
