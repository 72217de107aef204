/*
 * Exercises the plain display cell and, above all, the well-scan cell, which holds an N x N matrix
 * of measured points. Values are dealt to the points present in the layout; border, thresholds and
 * manual switching then decide which points are used, and the statistic over those becomes the
 * cell's value and goes on to a bound reference. The later tests cover copying and the export to a
 * workbook or a text file, including failed writes. Most tests build their cell with the two
 * helpers below and compare the used points as a pattern string.
 */
#include "views/ValueContainer.h"

#include "core/GlobalPaths.h"
#include "core/formats/FormatSettings.h"
#include "model/EvaluationData.h"
#include "platform/FileFailureHook.h"
#include "tests/support/ProgramInstallationFixture.h"
#include "tests/support/gui/RecordingOutput.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

const double NaN = std::nan("");

// The data model's side of a well-scan cell: records what the cell tells it.
class RecordingReference : public IWellScanValueReference {
public:
    double GetValue() const override { return Value; }
    bool IsScanPointUsed(int) const override { return true; }
    void SetValue(double value) override { Value = value; }
    // Each call is kept as index and state, for example "2:off", so that a test can check the
    // order of the calls as well as their content.
    void SetScanPointUsed(int index, bool used) override
    {
        Calls << QStringLiteral("%1:%2").arg(index).arg(used ? QStringLiteral("on") : QStringLiteral("off"));
    }
    double Value = NaN;
    QStringList Calls;
};

// A full N x N matrix (every point present) of spacing 1 in a round well of that width; values dealt row by row
// in serpentine order.
std::unique_ptr<TWellScanningValue> fullMatrix(int n, double wellWidth, const TDArray& values = {})
{
    auto cell = std::make_unique<TWellScanningValue>(
        n, wellWidth, false, CALCID_AVG, wellWidth, 3, gtUserDefined, TBArray {}, 1, dBiLeftHorTop);
    cell->AssignScanValues(values);
    return cell;
}

// A matrix scan of N x N points, spacing 1 (given in thousandths), all points present, scan diameter d.
std::unique_ptr<TWellScanningValue> matrixScan(int n, double scanDiameter, const TDArray& values = {})
{
    auto cell = std::make_unique<TWellScanningValue>(
        n, 10, false, CALCID_AVG, scanDiameter, 3, gtMatrix, TBArray(size_t(n * n), true), 1000, dBiLeftHorTop);
    cell->AssignScanValues(values);
    return cell;
}

// Writes the used flags row by row, with x for used, a dot for unused and a slash between rows: a
// 3 x 3 cell with its centre off gives "xxx/x.x/xxx". Only UsedFlag is read, so neither a missing
// value nor an absent point shows up here.
QString usedPattern(const TWellScanningValue& cell)
{
    QString pattern;
    for (int r = 0; r < cell.MatrixDim; ++r) {
        if (r)
            pattern += QLatin1Char('/');
        for (int c = 0; c < cell.MatrixDim; ++c)
            pattern += cell.GetScanPoint(r, c).UsedFlag ? QLatin1Char('x') : QLatin1Char('.');
    }
    return pattern;
}

} // namespace

TEST(DisplayCells, CellStartsEmptyAndShareableInLines)
{
    auto cell = std::make_shared<TValue>();
    EXPECT_TRUE(std::isnan(cell->Value.toDouble()));
    EXPECT_EQ(cell->Color, 0xFFFFFFu);
    EXPECT_EQ(cell->InvalidState, 1);
    EXPECT_TRUE(std::isnan(cell->XValue.toDouble()));
    EXPECT_FALSE(cell->ZValue.isValid());
    EXPECT_EQ(cell->Factor, 1.0);
    EXPECT_EQ(cell->NumberFormat.ValueClass, vRawData);
    EXPECT_EQ(cell->TextStyle, 2);
    EXPECT_FALSE(cell->Used || cell->IsSpectrum || cell->ShowUnused);

    // A well-scan cell held by its source's cache outlives the lines a receiver drops.
    std::shared_ptr<TValue> cached = fullMatrix(3, 3);
    {
        TLines lines(1);
        lines[0].push_back({cached, std::make_shared<TValue>()});
    }
    EXPECT_EQ(cached.use_count(), 1);
    EXPECT_EQ(dynamic_cast<TWellScanningValue*>(cached.get())->MatrixDim, 3);
}

TEST(DisplayCells, LayoutTextGivesEightPointsPerDigitPair)
{
    struct Case {
        const char* text;
        const char* flags;
    };
    // The first digit of a pair gives the first four flags, highest bit first: "0181" reads as 01
    // and 81, hence 00000001 followed by 10000001. A lone digit gives no flags, whereas an
    // unreadable pair still gives eight cleared ones.
    const Case cases[] = {
        {"F0", "11110000"},
        {"F", ""},
        {"0181", "0000000110000001"},
        {"F0A", "11110000"}, // the trailing single digit is ignored
        {"zz", "00000000"}, // no hexadecimal number: 0
        {"", ""},
    };
    for (const Case& c : cases) {
        QString got;
        for (bool f : HexToBoolArray(QString::fromLatin1(c.text)))
            got += f ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(got, QString::fromLatin1(c.flags)) << c.text;
    }
}

TEST(DisplayCells, MatrixIsCentredOnTheWell)
{
    struct Case {
        int n;
        std::vector<double> x;
    };
    // Point i lies at (i - (n - 1) / 2) times the spacing. Four points therefore start at -1.5 and
    // have none on the centre, while five start at -2 and have their third at 0.
    const Case cases[] = {{4, {-1.5, -0.5, 0.5, 1.5}}, {5, {-2, -1, 0, 1, 2}}, {1, {0}}};
    for (const Case& c : cases) {
        // In matrix mode the spacing comes in thousandths.
        auto cell = matrixScan(c.n, 10);
        EXPECT_EQ(cell->PointSpacing, 1);
        for (int i = 0; i < c.n; ++i) {
            EXPECT_DOUBLE_EQ(cell->GetScanPoint(0, i).X, c.x[i]) << c.n << " column " << i;
            EXPECT_DOUBLE_EQ(cell->GetScanPoint(i, 0).Y, c.x[i]) << c.n << " row " << i;
        }
    }
    // The layout decides which points are present; a matrix scan without layout has none.
    TWellScanningValue layout(2, 10, false, CALCID_AVG, 5, 3, gtMatrix, HexToBoolArray("90"), 1000, dBiLeftHorTop);
    EXPECT_TRUE(layout.GetScanPoint(0, 0).Present);
    EXPECT_FALSE(layout.GetScanPoint(0, 1).Present);
    EXPECT_FALSE(layout.GetScanPoint(1, 0).Present);
    EXPECT_TRUE(layout.GetScanPoint(1, 1).Present);
    TWellScanningValue none(2, 10, false, CALCID_AVG, 5, 3, gtMatrix, {}, 1000, dBiLeftHorTop);
    EXPECT_FALSE(none.GetScanPoint(0, 0).Present);
    EXPECT_FALSE(none.GetScanPoint(1, 1).Present);
    // Outside the matrix: the default point.
    const TScanPoint outside = layout.GetScanPoint(2, 0);
    EXPECT_TRUE(std::isnan(outside.Value));
    EXPECT_FALSE(outside.Present);
    EXPECT_TRUE(outside.UsedFlag);
}

TEST(DisplayCells, WellBorderByShape)
{
    auto round = fullMatrix(3, 3);
    TWellScanningValue square(3, 3, true, CALCID_AVG, 3, 3, gtUserDefined, {}, 1, dBiLeftHorTop);
    struct Case {
        int row, col;
        double diameter;
        bool round, square;
    };
    // Points are 1 apart around the centre (1, 1), and the limit is half the diameter. A diameter
    // of 2.9 gives a radius of 1.45, just enough for the corner at 1.41; a point exactly on the
    // radius counts as inside.
    const Case cases[] = {
        {1, 1, 0, false, false}, // diameter 0: not even the centre
        {1, 1, NaN, false, false}, {1, 1, 1, true, true}, {0, 1, 2, true, true}, // distance 1, radius 1
        {0, 0, 2, false, true}, // the corner: distance 1.41 but both coordinates within 1
        {0, 0, 2.9, true, true}, {5, 5, 10, false, false}, // outside the matrix
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round->IsInsideWellBorder(c.row, c.col, c.diameter), c.round) << c.row << c.col << c.diameter;
        EXPECT_EQ(square.IsInsideWellBorder(c.row, c.col, c.diameter), c.square) << c.row << c.col << c.diameter;
    }
}

TEST(DisplayCells, ScanValuesAreDealtInSerpentineOrder)
{
    // Layout: row 0 all, row 1 none, row 2 the outer two.
    TWellScanningValue cell(3, 10, false, CALCID_AVG, 5, 3, gtMatrix, HexToBoolArray("E280"), 1000, dBiLeftHorTop);
    cell.AssignScanValues({1, 2, 3, 4, 5, 6});
    // Only five points are present, so the sixth value finds no place, yet it still counts for the
    // maximum.
    EXPECT_EQ(cell.ScanMin, 1);
    EXPECT_EQ(cell.ScanMax, 6);
    // The reading direction turns with each row that has points, not with each matrix row. The
    // empty row 1 is skipped without a turn, so row 2 is read from right to left and 4 lands in
    // its last column.
    const double expected[3][3] = {{1, 2, 3}, {NaN, NaN, NaN}, {5, NaN, 4}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const double v = cell.GetScanPoint(r, c).Value;
            if (std::isnan(expected[r][c]))
                EXPECT_TRUE(std::isnan(v)) << r << c;
            else
                EXPECT_EQ(v, expected[r][c]) << r << c;
        }
    // The index is the position in the list of assigned values, counted from 0: value 5 was the
    // fifth one dealt.
    EXPECT_EQ(cell.GetScanPoint(2, 0).Index, 4);

    // Too few values: the points after the last one keep NaN and index 0.
    auto few = fullMatrix(2, 10, {7, 8, 9});
    EXPECT_EQ(few->GetScanPoint(1, 1).Value, 9);
    EXPECT_EQ(few->GetScanPoint(1, 1).Index, 2);
    EXPECT_TRUE(std::isnan(few->GetScanPoint(1, 0).Value));
    EXPECT_EQ(few->GetScanPoint(1, 0).Index, 0);

    // Other reading directions take the extremes only.
    TWellScanningValue other(2, 10, false, CALCID_AVG, 5, 3, gtUserDefined, {}, 1, dUniLeftHorTop);
    other.AssignScanValues({3, 1});
    EXPECT_EQ(other.ScanMin, 1);
    EXPECT_TRUE(std::isnan(other.GetScanPoint(0, 0).Value));
}

// A point that got no value carries index 0, the same as the first point. Were the call passed on
// by index alone, switching off (1, 0) would switch off the first value in the data model, so only
// the cell's own flag may change.
TEST(DisplayCells, NeverAssignedPointDoesNotSwitchTheFirstValue)
{
    auto cell = fullMatrix(2, 10, {7, 8, 9});
    RecordingReference reference;
    cell->BindReference(&reference);
    cell->SetPointUsed(1, 0, false); // no value was dealt to it: its index 0 is the first value's
    cell->SetPointUsed(1, 1, false);
    cell->SetPointUsed(0, 0, false);
    EXPECT_EQ(reference.Calls, QStringList({"2:off", "0:off"}));
    EXPECT_FALSE(cell->GetScanPoint(1, 0).UsedFlag);
}

TEST(DisplayCells, StatisticOverUsedPointsReachesTheReference)
{
    auto cell = fullMatrix(2, 10, {1, 2, 3, 10});
    RecordingReference reference;
    cell->BindReference(&reference);
    // The mean of 1, 2, 3 and 10 is 16 / 4 = 4, and the reference receives the same number as the
    // cell.
    cell->Recalculate();
    EXPECT_DOUBLE_EQ(cell->Value.toDouble(), 4);
    EXPECT_DOUBLE_EQ(reference.Value, 4);
    cell->SetPointUsed(1, 0, false); // serpentine: row 1 holds 10 at column 0
    EXPECT_EQ(cell->GetUsedValues(), TDArray({1, 2, 3}));
    // Changing the statistic recalculates at once, without a call to Recalculate. With 10 switched
    // off, the median of 1, 2 and 3 is 2 and the maximum is 3.
    cell->SetStatistic(CALCID_MEDIAN);
    EXPECT_DOUBLE_EQ(reference.Value, 2);
    cell->SetStatistic(CALCID_MAX);
    EXPECT_DOUBLE_EQ(cell->Value.toDouble(), 3);
}

TEST(DisplayCells, WellBorderSwitchesOnlyPointsItHadSwitchedOff)
{
    // 5 x 5 points of spacing 1, scan diameter 5: the border reaches the corners only at full size.
    auto cell = matrixScan(5, 5, TDArray(25, 1.0));
    EXPECT_EQ(cell->Border, 5);
    EXPECT_EQ(usedPattern(*cell), "xxxxx/xxxxx/xxxxx/xxxxx/xxxxx");
    cell->SetPointUsed(2, 2, false); // by hand
    // A radius of 1.25 keeps the centre and its four direct neighbours; the centre is missing from
    // the pattern because it was switched off by hand.
    cell->SetWellBorder(2.5);
    EXPECT_EQ(usedPattern(*cell), "...../..x../.x.x./..x../.....");
    // Outside a reduced border nothing can be switched on.
    cell->SetPointUsed(0, 0, true);
    EXPECT_FALSE(cell->GetScanPoint(0, 0).UsedFlag);
    // The radius of 2.25 now takes in points at distance 2.24, such as (0, 1), but not the corners
    // at 2.83. Widening the border brings back what the border had removed, while the centre keeps
    // its manual state.
    cell->SetWellBorder(4.5);
    EXPECT_EQ(usedPattern(*cell), ".xxx./xxxxx/xx.xx/xxxxx/.xxx.");
    // At the full scan diameter the border excludes nothing, so even the corners return although
    // they lie beyond the radius of 2.5.
    cell->SetWellBorder(99); // clipped to the scan diameter
    EXPECT_EQ(cell->Border, 5);
    EXPECT_EQ(usedPattern(*cell), "xxxxx/xxxxx/xx.xx/xxxxx/xxxxx");

    // Outside matrix scanning the border is the well width.
    auto full = fullMatrix(3, 7);
    full->SetWellBorder(1);
    EXPECT_EQ(full->Border, 7);
    EXPECT_EQ(full->MaxBorder, 7);
}

TEST(DisplayCells, NegativeBorderMeansTheWholeWell)
{
    auto cell = matrixScan(3, 3, TDArray(9, 5.0));
    // A radius of 0.5 leaves only the centre, which gives the following call with -1 something to
    // restore.
    cell->SetWellBorder(1);
    EXPECT_EQ(usedPattern(*cell), ".../.x./...");
    cell->SetWellBorder(-1);
    EXPECT_EQ(cell->Border, cell->MaxBorder);
    EXPECT_EQ(usedPattern(*cell), "xxx/xxx/xxx");
    // A border of 0 would have excluded every point here.
    cell->ApplyThresholds(TWellScanThresholds());
    EXPECT_EQ(usedPattern(*cell), "xxx/xxx/xxx");
}

TEST(DisplayCells, ThresholdsExcludeAndReleaseOnlyTheirOwnPoints)
{
    // Values 1..9 row by row in serpentine order: row 1 reads 6 5 4.
    auto cell = fullMatrix(3, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    auto thresholds = [](bool below, double b, bool above, double a, bool between, double s, double e) {
        TWellScanThresholds t;
        t.UseBelow = below;
        t.Below = b;
        t.UseAbove = above;
        t.Above = a;
        t.UseBetween = between;
        t.BetweenStart = s;
        t.BetweenStop = e;
        return t;
    };
    struct Case {
        const char* name;
        TWellScanThresholds t;
        const char* pattern;
    };
    // The limits themselves stay in use: "below 3" drops 1 and 2, "above 7" drops 8 and 9, and
    // "between 3 and 6" drops only 4 and 5. A NaN limit excludes nothing even with its switch on.
    // In the last case the limits are set but the switches are off.
    const Case cases[] = {
        {"below 3", thresholds(true, 3, false, NaN, false, NaN, NaN), "..x/xxx/xxx"},
        {"above 7", thresholds(false, NaN, true, 7, false, NaN, NaN), "xxx/xxx/x.."},
        {"between 3 and 6", thresholds(false, NaN, false, NaN, true, 3, 6), "xxx/x../xxx"},
        {"NaN limits", thresholds(true, NaN, true, NaN, true, NaN, 6), "xxx/xxx/xxx"},
        {"switches off", thresholds(false, 3, false, 7, false, 3, 6), "xxx/xxx/xxx"},
    };
    // The same cell goes through all the cases without a reset, so each pattern also proves that
    // the points excluded by the previous thresholds were released.
    for (const Case& c : cases) {
        cell->ApplyThresholds(c.t);
        EXPECT_EQ(usedPattern(*cell), c.pattern) << c.name;
    }
    // A point switched off by hand stays off when the thresholds change.
    cell->SetPointUsed(2, 2, false);
    // The threshold takes out value 1 and the empty thresholds give it back; the point at (2, 2)
    // belongs to neither step and keeps the state set by hand.
    cell->ApplyThresholds(thresholds(true, 2, false, NaN, false, NaN, NaN));
    cell->ApplyThresholds(TWellScanThresholds());
    EXPECT_EQ(usedPattern(*cell), "xxx/xxx/xx.");
    // Points without a value are left alone.
    auto open = fullMatrix(2, 10, {1});
    // Only (0, 0) has a value, and 1 is below 5. The other three points hold NaN and stay in use.
    open->ApplyThresholds(thresholds(true, 5, false, NaN, false, NaN, NaN));
    EXPECT_EQ(usedPattern(*open), ".x/xx");
}

TEST(DisplayCells, CopyKeepsPointsBorderAndThresholds)
{
    auto cell = matrixScan(5, 5, {4, 8, 1, 9, 2, 7, 3, 6, 5, 0, 4, 8, 1, 9, 2, 7, 3, 6, 5, 0, 4, 8, 1, 9, 2});
    RecordingReference reference;
    cell->BindReference(&reference);
    cell->Caption = QStringLiteral("B3");
    cell->Row = 2;
    cell->Col = 3;
    // Three independent causes switch points off here: the hand, the border and the threshold. The
    // copy has to carry the outcome of all of them together with the settings.
    cell->SetPointUsed(2, 2, false);
    cell->SetWellBorder(4.5);
    TWellScanThresholds t;
    t.UseAbove = true;
    t.Above = 8;
    cell->ApplyThresholds(t);
    cell->Recalculate();

    const std::unique_ptr<TWellScanningValue> copy = TWellScanningValue::CreateCopy(*cell);
    EXPECT_EQ(copy->Reference, nullptr);
    EXPECT_EQ(copy->Border, 4.5);
    EXPECT_EQ(copy->MaxBorder, 5);
    EXPECT_EQ(copy->PointSpacing, 1);
    EXPECT_TRUE(copy->Thresholds.UseAbove);
    EXPECT_EQ(copy->Thresholds.Above, 8);
    EXPECT_EQ(usedPattern(*copy), usedPattern(*cell));
    EXPECT_EQ(copy->Value.toDouble(), cell->Value.toDouble());
    EXPECT_EQ(copy->Caption, "B3");
    EXPECT_EQ(copy->Row, 2);
    // The threshold of 8 excludes the nines, but the scan maximum covers the assigned values
    // whether they are used or not.
    EXPECT_EQ(copy->ScanMax, 9);
    // The copy is independent: changing it tells the data model nothing.
    reference.Calls.clear();
    copy->UseAllPoints();
    EXPECT_TRUE(reference.Calls.isEmpty());
}

TEST(DisplayCells, ExportToWorkbookMarksPointsOutsideTheScanDiameterUsed)
{
    RecordingOutputFactory output;
    // The second row is read from right to left, so NaN lands at (1, 2), 5 in the centre and 6 at
    // (1, 0).
    auto cell = matrixScan(3, 2, {1, 2, 3, NaN, 5, 6, 7, 8, 9});
    cell->Caption = QStringLiteral("Well A01");
    cell->SetPointUsed(1, 1, false);

    output.Answers.AddSheet = false; // the workbook cannot be written: nothing more happens
    cell->ExportToExcel(QStringLiteral("A01"));
    EXPECT_EQ(output.Calls, QStringList({"CreateExcelPlateExporter Well A01", "AddSheet A01"}));

    output.Calls.clear();
    output.Answers = {true, true, 4};
    cell->ExportToExcel(QStringLiteral("A01"));
    EXPECT_EQ(output.Calls,
        QStringList({"CreateExcelPlateExporter Well A01", "AddSheet A01", "WriteWellScan 3 Well A01", "WritePlate",
            "WriteRow 6 0:Gray fields contain unused values"}));
    // The corners lie outside the scan diameter 2 and count as used; the centre was switched off.
    EXPECT_EQ(output.WrittenCells, QStringList({"1/1", "2/1", "3/1", "6/1", "5/0", "/1", "7/1", "8/1", "9/1"}));
}

// Points the program's folders at the fixture's file tree and gives each test default format
// settings. The base is set up first and torn down last, with the format settings put back in
// between so that they do not reach later tests.
class WellScanTextExport : public ProgramInstallationFixture {
protected:
    void SetUp() override
    {
        ProgramInstallationFixture::SetUp();
        MainDir = QStringLiteral("C:\\Program\\");
        SystemDir = QStringLiteral("C:\\Program\\System\\");
        SetFormatSettings(TFormatSettings());
    }
    void TearDown() override
    {
        ResetFormatSettings();
        ProgramInstallationFixture::TearDown();
    }
};

TEST_F(WellScanTextExport, WritesTheMatrixIntoTheExternalFolder)
{
    auto cell = fullMatrix(3, 10, {1.5, 2, 3, 4, 5, 6, 7, 8, 0.1});
    cell->Caption = QStringLiteral("Well B03");
    cell->Row = 2;
    cell->Col = 3;
    cell->SetPointUsed(0, 1, false); // every point is written, used or not
    TWellScanningValue open(3, 10, false, CALCID_AVG, 10, 3, gtUserDefined, {}, 1, dBiLeftHorTop);
    open.AssignScanValues({1});
    // The text begins with the caption, here empty, then a blank line, a header of column numbers
    // and one line per row led by its number. Points without a value leave their field empty.
    EXPECT_EQ(open.ScanValuesText(), "\r\n\r\n,1,2,3\r\n1,1,,\r\n2,,,\r\n3,,,\r\n");

    ASSERT_TRUE(cell->ExportToTextFile());
    QFile file(native(QStringLiteral("Program/System/External/ScanValuesRow2Col3.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // Rows appear as they lie in the matrix, so the second reads 6, 5, 4 rather than in the order
    // of assignment. The final empty string comes from splitting after the closing line break.
    EXPECT_EQ(lines, QStringList({"Well B03", "", ",1,2,3", "1,1.5,2,3", "2,6,5,4", "3,7,8,0.1", ""}));
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(WellScanTextExport, FailedWriteLeavesTheOldFileAndIsReported)
{
    auto cell = fullMatrix(2, 10, {1, 2, 3, 4});
    cell->Row = 1;
    cell->Col = 1;
    ASSERT_TRUE(cell->ExportToTextFile());
    const QString path = native(QStringLiteral("Program/System/External/ScanValuesRow1Col1.txt"));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    // Closed so that this handle does not keep the file open while the second export tries to
    // replace it.
    before.close();

    cell->AssignScanValues({9, 9, 9, 9});
    {
        // The failure is limited to this scope so that the file can be read normally afterwards;
        // fired() confirms that the export really got as far as a rename.
        ScopedFileFailure failure(FileCall::Rename, 1);
        EXPECT_FALSE(cell->ExportToTextFile());
        EXPECT_TRUE(failure.fired());
    }
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.Last().Show);
    EXPECT_EQ(errors.Last().MethodName, "ExportToTextFile");
    // Nothing went to the current folder instead.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("ScanValuesRow1Col1.txt")));
}

TEST_F(WellScanTextExport, FolderThatCannotBeMadeIsReported)
{
    // A plain file takes the place of the System folder, so the External folder cannot be created
    // below it. Row and column were not set, which is why the file name checked at the end has
    // zeros.
    dir.WriteFile(QStringLiteral("Program/System"), "a file where the folder should be");
    auto cell = fullMatrix(2, 10, {1, 2, 3, 4});
    EXPECT_FALSE(cell->ExportToTextFile());
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.Last().UserText.contains("External"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("ScanValuesRow0Col0.txt")));
}
