/*
 * Checks the controller that draws one plate well and answers questions about it, mostly by
 * painting into a small image and reading pixels back. A test gives the scripted source its lines
 * through answer(), and draw() has the controller fetch and paint them; the image starts in a
 * colour of its own, so unpainted pixels stay visible. The second fixture adds a recording details
 * window behind a factory slot and follows the order of calls between controller, window and
 * source. Number formats, program state and options are global, so the fixtures reset them before
 * and after a test.
 */
#include "views/plate/WellViewController.h"

#include "core/ProgramState.h"
#include "core/errors/LogInterface.h"
#include "core/formats/NumberFormats.h"
#include "core/settings/ProgramOptions.h"
#include "core/widgets/GuiRegistry.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/gui/ScriptedPlateDataSource.h"
#include "tests/views/plate/PlateCells.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>

using namespace kivo;
using namespace kivo::test;

namespace {

using TWellAnswer = ScriptedPlateDataSource::TWellAnswer;

// Almost black but equal to no colour expected here, so a pixel that still has it was not painted.
constexpr QRgb kUntouched = qRgb(1, 2, 3);
const double Infinity = std::numeric_limits<double>::infinity();

// The low byte is red in the Windows order but blue in a QRgb, so 0x0000FF has to become qRgb(255,
// 0, 0).
QRgb rgb(quint32 windowsColor)
{
    return qRgb(int(windowsColor & 0xFF), int((windowsColor >> 8) & 0xFF), int((windowsColor >> 16) & 0xFF));
}

QRgb pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y);
}

// Comparing the whole set, rather than looking one colour up, also shows that nothing else was
// drawn in the rectangle. QRect's bottom and right are the last pixels inside it, hence the loops
// with <=.
std::set<QRgb> colorsIn(const QImage& image, const QRect& rect)
{
    std::set<QRgb> colors;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            colors.insert(pixel(image, x, y));
    return colors;
}

// The pixels of the rectangle that are not of the colour.
int countOther(const QImage& image, const QRect& rect, QRgb color)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += pixel(image, x, y) != color;
    return n;
}

void addVisibleRows(TRows& rows, std::initializer_list<quint32> colors)
{
    for (quint32 c : colors)
        rows.AddRow(c, true);
}

// The controller's side of a details window: records what it is asked and confirms on request.
class RecordingDetailsWindow : public IWellScanDetailsWindow {
public:
    void SetOnConfirm(std::function<void(bool)> handler) override { OnConfirm = std::move(handler); }
    void SetWellMatrix(const TWellScanningValue* cell) override
    {
        Calls << QStringLiteral("SetWellMatrix ") + (cell ? cell->Caption : QStringLiteral("nil"));
        // The window works on its own copy, so edits in it leave the source's cell alone until the
        // controller hands the result over.
        Copy = cell ? TWellScanningValue::CreateCopy(*cell) : nullptr;
    }
    TWellScanningValue* GetWellMatrix() override { return Copy.get(); }
    TStatCalc GetCalcMethod() const override { return Method; }
    bool HasUnconfirmedChanges() const override { return Unconfirmed; }
    void ConfirmChanges() override
    {
        Calls << QStringLiteral("ConfirmChanges");
        // Cleared before the handler runs, so the controller finds no pending changes if it asks
        // again from within it.
        Unconfirmed = false;
        // False stands for a confirmation not made by the user, which must leave the window open.
        if (OnConfirm)
            OnConfirm(false);
    }
    void SetDetailsCaption(const QString& caption) override { Calls << QStringLiteral("Caption ") + caption; }
    void ShowWellScan(int32_t col, int32_t row, TBrushStyle style, quint32 color, bool readOnly) override
    {
        Calls << QStringLiteral("ShowWellScan %1,%2 %3 %4 %5")
                     .arg(col)
                     .arg(row)
                     .arg(int(style))
                     .arg(color, 6, 16, QLatin1Char('0'))
                     .arg(readOnly ? QStringLiteral("read-only") : QStringLiteral("editable"));
        Visible = true;
    }
    bool IsVisible() const override { return Visible; }
    void SetViewFromSettings() override { Calls << QStringLiteral("SetViewFromSettings"); }
    void UpdateResults() override { Calls << QStringLiteral("UpdateResults"); }
    void RepaintPicture() override { Calls << QStringLiteral("RepaintPicture"); }
    void Close() override
    {
        Calls << QStringLiteral("Close");
        Visible = false;
    }

    std::function<void(bool)> OnConfirm;
    std::unique_ptr<TWellScanningValue> Copy;
    QStringList Calls;
    TStatCalc Method = CALCID_MEDIAN;
    bool Unconfirmed = false;
    bool Visible = false;
};

class RecordingDetailsFactory : public IWellScanDetailsFactory {
public:
    std::unique_ptr<IWellScanDetailsWindow> CreateWellScanDetails(
        TWellViewController& owner, int32_t helpContext, const QString& name) override
    {
        Created << QStringLiteral("%1 %2").arg(helpContext).arg(name);
        Owner = &owner;
        auto window = std::make_unique<RecordingDetailsWindow>();
        // The controller takes ownership; this raw pointer stays valid only while it keeps the
        // window.
        Window = window.get();
        return window;
    }
    QStringList Created;
    TWellViewController* Owner = nullptr;
    RecordingDetailsWindow* Window = nullptr;
};

class RecordingColorDialog : public IColorSettingsDialog {
public:
    // The handler is dropped, so a test plays the confirmation by calling ApplyDialogColorSettings
    // itself.
    void SetOnConfirm(std::function<void()>) override { }
    void SetSettings(const TPlateColorSettings& settings) override { Loaded.push_back(settings); }
    void ShowSettings(const TPlateColorSettings&) override { }
    // What a test puts into Edited stands for the user's input, apart from Loaded, which collects
    // what the controller sent.
    TPlateColorSettings GetSettings() const override { return Edited; }
    std::vector<TPlateColorSettings> Loaded;
    TPlateColorSettings Edited;
};

// A plain cell that counts its destructions.
class CountedCell : public TValue {
public:
    // The counter is written from the destructor, so it must outlive the last owner of the cell.
    explicit CountedCell(int* destroyed)
        : m_destroyed(destroyed)
    {
        Value = 1.0;
        Used = true;
    }
    ~CountedCell() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

// Collects the program's warnings while it lives.
class WarningCatcher {
public:
    // A Qt message handler is a plain function pointer, so the lambda can capture nothing and
    // reaches the list through a static pointer. That permits one catcher at a time.
    WarningCatcher()
    {
        s_messages = &Messages;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg && s_messages)
                *s_messages << text;
        });
    }
    ~WarningCatcher()
    {
        qInstallMessageHandler(m_previous);
        s_messages = nullptr;
    }
    QStringList Messages;

private:
    static inline QStringList* s_messages = nullptr;
    QtMessageHandler m_previous;
};

class ThrowingSource : public ScriptedPlateDataSource {
public:
    bool GetValues(int32_t, int32_t, TLines&, int32_t&, TRowContent&, double&, double&, bool&, bool, bool, bool,
        uint8_t, int32_t) override
    {
        throw std::runtime_error("broken source");
    }
};

// Answers a shown cycle as the workflow tree does: the cycle's entry (the last for a cycle past the end) and the
// first filled, the others empty. Records the cycles asked.
class OneCycleLinesSource : public ScriptedPlateDataSource {
public:
    bool GetCycleValues(int32_t col, int32_t row, int32_t cycle, TLines& lines, int32_t& groupColorIndex,
        TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated) override
    {
        Cycles.push_back(cycle);
        // The whole answer is fetched first and then thinned out, so cells and contents match
        // those of a plain source with the same Answer.
        const bool delivered = GetValues(
            col, row, lines, groupColorIndex, rowContent, minValue, maxValue, deactivated, false, false, true, 0, 0);
        for (TValueArray& line : lines) {
            // For cycle 9 of five points this gives index 4. An empty line is dealt with first
            // because size() - 1 would wrap round to a huge number.
            const size_t shown = line.empty() ? 0 : std::min(size_t(cycle), line.size() - 1);
            // Starts at 1 because point 0 stays filled: GetValueText falls back to it for an index
            // past the end.
            for (size_t i = 1; i < line.size(); ++i)
                if (i != shown)
                    line[i].clear();
        }
        return delivered;
    }
    std::vector<int32_t> Cycles;
};

class WellCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        // A fixed separator keeps expected texts such as 1.50 independent of the machine's
        // regional settings.
        SetDecimalSeparatorMode(1);
        ResetProgramState();
        ResetProgramOptions();
        controller.Attach(&source, nullptr);
        // The controller reads the size through this pointer, so a test changes the font by
        // assigning fontSize.
        controller.FontSizeRef = &fontSize;
    }
    void TearDown() override
    {
        InitNumberFormats();
        ResetProgramState();
        ResetProgramOptions();
        // The marks live outside the controller and would otherwise stay set for the next test.
        SetUnusedMarkImages(nullptr);
    }

    // Every well answers these lines; contents are samples unless given.
    void answer(TLines lines, TRowContent contents = {}, int32_t group = 3, double min = 0, double max = 0)
    {
        if (contents.empty())
            contents.assign(lines.size(), CONTID_SAMPLE);
        // The lambda copies the lines but shares their cells: changing a cell afterwards changes
        // later answers too, and a cell's owner count includes this lambda.
        source.Answer = [=](int32_t, int32_t) {
            TWellAnswer a;
            a.Lines = lines;
            a.RowContent = contents;
            a.GroupColorIndex = group;
            a.MinValue = min;
            a.MaxValue = max;
            return std::optional<TWellAnswer>(a);
        };
    }

    // The tests fill these by position, so a new field belongs at the end. In colour mode a Cycle
    // of -1 shows the cycles side by side; a LineIndex from 0 up shows that one line over the
    // whole cell.
    struct Draw {
        int32_t Mode = pvmValues;
        const TRows* Rows = nullptr;
        int32_t Cycle = 0;
        bool Active = true;
        bool WellScan = false;
        int32_t LineIndex = -1;
        QSize Size = QSize(60, 40);
        qreal Ratio = 1; // the device pixels per pixel, as on a high-resolution screen
    };
    QImage draw(const Draw& d)
    {
        // The image has Size times Ratio real pixels, while the painter still works in units of
        // Size. Pixel checks read real pixels, so at ratio 2 their coordinates double.
        QImage image(d.Size * d.Ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(d.Ratio);
        image.fill(kUntouched);
        QPainter painter(&image);
        controller.DrawWell(painter, QRect(QPoint(0, 0), d.Size), 2, 1, d.Active, d.Rows, d.Cycle, false, d.Mode,
            d.WellScan, d.LineIndex, false);
        return image;
    }

    // Declared before the controller that points to it, so it is destroyed after it.
    ScriptedPlateDataSource source;
    TWellViewController controller {QStringLiteral("Plate")};
    int32_t fontSize = -12;
    const QRgb group3 = rgb(ContentColors[3]);
};

} // namespace

// Runs without the fixture, so it sets up the global formats itself and resets them at the end.
TEST(WellValueText, OneTableOfCells)
{
    InitNumberFormats();
    SetDecimalSeparatorMode(1);
    struct Case {
        const char* name;
        TValueArray points;
        int32_t index;
        const char* text;
        quint32 color;
    };
    auto cell = [](QVariant v, auto edit) {
        TValuePtr c = MakeCell(v);
        edit(*c);
        return TValueArray {{c}};
    };
    auto unchanged = [](TValue&) {};
    // An index past the points falls back to the first one, but an index in range whose point is
    // empty gives an empty text, not the first value. The unused process value loses its colour as
    // well: navy turns to white.
    std::vector<Case> cases = {
        {"unused raw data is always shown",
            cell(QStringLiteral("raw"),
                [](TValue& c) {
                    c.Used = false;
                    c.ShowUnused = true;
                }),
            0, "raw", clWhite},
        {"unused process value is empty",
            cell(1.0,
                [](TValue& c) {
                    c.Used = false;
                    c.Color = clNavy;
                }),
            0, "", clWhite},
        {"plus infinity", cell(Infinity, unchanged), 0, "overflow", clWhite},
        {"minus infinity", cell(-Infinity, unchanged), 0, "overflow", clWhite},
        {"number in the format of its process", cell(1.23456, [](TValue& c) { c.ProcessType = tpCorrections; }), 0,
            "1.235", clWhite},
        {"number in its explicit format",
            cell(1.5,
                [](TValue& c) {
                    c.NumberFormat = {vRawData, true, 2, tnFloat, true};
                    c.Color = 0x123456;
                }),
            0, "1.50", 0x123456},
        {"text as it is", cell(QStringLiteral("abc"), unchanged), 0, "abc", clWhite},
        {"index past the points", MakeLine({QStringLiteral("first"), QStringLiteral("second")}), 5, "first", clWhite},
        {"chosen point", MakeLine({QStringLiteral("first"), QStringLiteral("second")}), 1, "second", clWhite},
        {"empty chosen point", TValueArray {{MakeCell(1.0)}, {}}, 1, "", clWhite},
        {"no points", TValueArray(), 0, "", clWhite},
    };
    // The position in this list is the InvalidState, so inserting a text would shift the codes
    // after it.
    const char* const missing[]
        = {"", "n.a.", " ", "<< std range", "<< Y range", ">> std range", ">> Y range", "ambiguous"};
    for (uint8_t kind = 0; kind < 8; ++kind)
        cases.push_back(
            {missing[kind], cell(NoValue, [kind](TValue& c) { c.InvalidState = kind; }), 0, missing[kind], clWhite});

    for (const Case& c : cases) {
        // Neither value is expected by a case, so GetValueText has to write both outputs, the
        // empty results included.
        quint32 color = 1;
        QString text = QStringLiteral("old");
        GetValueText(c.index, c.points, color, text);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(color, c.color) << c.name;
    }
    InitNumberFormats();
}

TEST_F(WellCells, BackgroundIsTheGroupColour)
{
    struct Case {
        int32_t group;
        std::set<QRgb> colors;
    };
    // Group 30 shows how an index above the table is folded back: it takes the colour of entry 4,
    // and the hatch tells it from group 4 itself.
    const Case cases[] = {
        {5, {rgb(ContentColors[5])}},
        {0, {qRgb(255, 255, 255)}},
        // Above the table: a hatch of the colour over a fresh cell.
        {30, {rgb(ContentColors[4]), qRgb(255, 255, 255)}},
    };
    for (const Case& c : cases) {
        answer({}, {}, c.group);
        EXPECT_EQ(colorsIn(draw({}), QRect(0, 0, 60, 40)), c.colors) << c.group;
    }
}

TEST_F(WellCells, ValuesAreWrittenRightAlignedInTheirBand)
{
    TValueArray plain = MakeLine({QStringLiteral("88")});
    TValueArray colored = MakeLine({QStringLiteral("77")});
    colored[0][0]->Color = clNavy;
    TRows rows;
    addVisibleRows(rows, {clRed, clRed});
    answer({plain, colored});
    const QImage image = draw({pvmValues, &rows});

    // Line 0 in black on the background, kept 5 % from the right edge; nothing on the left half.
    const QRect band0(0, 0, 60, 19);
    EXPECT_EQ(countOther(image, QRect(0, 0, 30, 19), group3), 0);
    // 5 % of 60 pixels is 3, so columns 57 to 59 stay free.
    EXPECT_EQ(countOther(image, QRect(57, 0, 3, 19), group3), 0);
    EXPECT_GT(countOther(image, band0, group3), 0);
    EXPECT_TRUE(colorsIn(image, band0).count(qRgb(0, 0, 0)));
    // Line 1 fills its band with its own colour and writes in the contrast colour.
    const QRect band1(0, 19, 60, 21);
    EXPECT_EQ(pixel(image, 2, 30), rgb(clNavy));
    EXPECT_TRUE(colorsIn(image, band1).count(qRgb(255, 255, 255)));
    EXPECT_EQ(countOther(image, QRect(0, 19, 30, 21), rgb(clNavy)), 0);

    // Only line 1, over the whole cell.
    const QImage single = draw({pvmValues, &rows, 0, true, false, 1});
    EXPECT_EQ(pixel(single, 2, 2), rgb(clNavy));
    EXPECT_EQ(pixel(single, 2, 38), rgb(clNavy));

    // Text style 0 hides the text.
    colored[0][0]->TextStyle = 0;
    // One line and no row model: the cell's colour fills the whole rectangle, and navy alone in
    // the set proves that no text was written.
    answer({colored});
    EXPECT_EQ(colorsIn(draw({}), QRect(0, 0, 60, 40)), std::set<QRgb> {rgb(clNavy)});
}

TEST_F(WellCells, ATextDrawnFromItsKeptGlyphsLooksAsThePainterDrawsIt)
{
    // The GUI thread shapes a text once and draws it from its glyphs again; another thread draws with the painter.
    // Plate-font texts and others (a blank, a non-ASCII unit), plain and underlined, at two sizes and two pixel
    // ratios.
    const QStringList texts {QStringLiteral("1.234"), QStringLiteral("-56.7E-3"), QStringLiteral("overflow"),
        QStringLiteral("12 345"), QStringLiteral("3 \u00b5g/ml"), QStringLiteral("W")};
    TRows rows;
    addVisibleRows(rows, {clRed, clRed});
    for (const qreal ratio : {1.0, 2.0})
        for (const int32_t size : {-9, -14})
            for (const QString& text : texts) {
                SCOPED_TRACE(text.toStdString() + " at " + std::to_string(-size) + " x" + std::to_string(ratio));
                fontSize = size;
                TValueArray plain = MakeLine({text});
                TValueArray underlined = MakeLine({text});
                underlined[0][0]->TextStyle = 1;
                answer({plain, underlined});
                Draw d {pvmValues, &rows};
                d.Ratio = ratio;
                const QImage first = draw(d);
                const QImage again = draw(d);
                QImage painted;
                // The thread is joined at once, so the drawings do not overlap; what counts is
                // that this one runs outside the GUI thread.
                std::thread([&] { painted = draw(d); }).join();
                // Three blank images would also be equal, so this first makes sure that text was
                // drawn.
                EXPECT_GT(countOther(first, QRect(0, 0, int(60 * ratio), int(19 * ratio)), group3), 0);
                EXPECT_TRUE(first == again);
                EXPECT_TRUE(first == painted);
            }
}

TEST_F(WellCells, AValueWiderThanItsCellShrinksInsteadOfLosingDigits)
{
    // The font fitted to other texts: at 30 pixels "937.55E-3" is far wider than the 60-pixel cell.
    fontSize = -30;
    answer({MakeLine({QStringLiteral("937.55E-3")})});
    const QImage image = draw({});
    int left = -1;
    int right = -1;
    // Walks the columns from left to right: the first one that differs from the background sets
    // left once, and right follows to the last.
    for (int x = 0; x < image.width(); ++x)
        if (countOther(image, QRect(x, 0, 1, image.height()), group3) > 0) {
            left = left < 0 ? x : left;
            right = x;
        }
    // Every digit inside the cell, the right margin kept; still a readable width, not a dot.
    EXPECT_GT(left, 0);
    EXPECT_LT(right, 60 - 3);
    EXPECT_GT(right - left, 30);
    // The controller holds a pointer to this size, so shrinking for one value must not write
    // through it, or other wells would shrink too.
    EXPECT_EQ(fontSize, -30) << "the shared cell font stays as it was";
}

TEST_F(WellCells, KineticCurvesScaleOverTheirTimes)
{
    TRows rows;
    addVisibleRows(rows, {clRed});
    const QRgb red = rgb(clRed);
    // One point draws nothing; times all NaN leave no point to draw to.
    for (const TValueArray& line : {MakeLine({5.0}, {0}), MakeLine({0.0, 5.0, 5.0})}) {
        answer({line}, {}, 3, 0, 10);
        EXPECT_EQ(colorsIn(draw({pvmKinetic, &rows}), QRect(0, 0, 60, 40)), std::set<QRgb> {group3});
    }
    // A NaN first time: scale 1 and offset round(1) = 1, so times 10 and 20 land at x 9 and 19; value 5 of 0..10
    // at y = 38 - round(5 x 36 / 10) = 20.
    answer({MakeLine({0.0, 5.0, 5.0}, {NoValue, 10, 20})}, {}, 3, 0, 10);
    QImage image = draw({pvmKinetic, &rows});
    // Both points have the value 5, so the segment is level and its middle at x 14 must be drawn
    // as well.
    EXPECT_EQ(pixel(image, 9, 20), red);
    EXPECT_EQ(pixel(image, 14, 20), red);
    EXPECT_EQ(pixel(image, 19, 20), red);
    EXPECT_EQ(pixel(image, 25, 20), group3);
    EXPECT_EQ(pixel(image, 0, 38), red);
    // With a first time the times span the width: 10 lands at x 30.
    answer({MakeLine({0.0, 5.0, 5.0}, {0, 10, 20})}, {}, 3, 0, 10);
    image = draw({pvmKinetic, &rows});
    // Now the first segment climbs from (0, 38) to (30, 20); at x 14 it is near y 30, not 20.
    EXPECT_EQ(pixel(image, 14, 20), group3);
    EXPECT_EQ(pixel(image, 30, 20), red);
    EXPECT_EQ(pixel(image, 59, 20), red);
}

TEST_F(WellCells, ColourModeFillsBandsWithTheValueColour)
{
    const QRgb green = qRgb(0, 255, 0);
    answer({MakeLine({32500.0})});
    // 32500 is half of the default end 65000, so red is 0x80 and green 0x7F, as in the colour
    // rule.
    EXPECT_EQ(pixel(draw({pvmColors}), 30, 20), qRgb(0x80, 0x7F, 0x00));

    // All cycles: the colour changes along x.
    answer({MakeLine({0.0, 65000.0})});
    // Two cycles share the 60 pixels, so the colour changes at x 30: 29 is still the first cycle,
    // 31 the second.
    QImage strip = draw({pvmColors, nullptr, -1});
    EXPECT_EQ(pixel(strip, 5, 20), green);
    EXPECT_EQ(pixel(strip, 29, 20), green);
    EXPECT_EQ(pixel(strip, 31, 20), qRgb(255, 0, 0));

    // A deactivated well: lighter, under the grey pattern.
    answer({MakeLine({0.0})});
    const std::set<QRgb> colors = colorsIn(draw({pvmColors, nullptr, 0, false}), QRect(0, 0, 60, 40));
    // The lightening lifts the zero channels to 196 and leaves green at 255; the grey comes from
    // the pattern.
    EXPECT_EQ(colors, (std::set<QRgb> {qRgb(196, 255, 196), rgb(clGray)}));
    EXPECT_TRUE(controller.DeactivatedDrawn);

    // 16 lines in 40 pixels: bands of round(2.5) = 2, so the last band ends at row 31.
    TRows sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.AddRow(clBlack, true);
    answer(TLines(16, MakeLine({0.0})));
    const QImage bands = draw({pvmColors, &sixteen});
    EXPECT_EQ(pixel(bands, 5, 31), green);
    EXPECT_EQ(pixel(bands, 5, 32), group3);
    EXPECT_EQ(pixel(bands, 5, 35), group3);
}

TEST_F(WellCells, WellScanSquaresAreCentred)
{
    const TImageList marks = UnusedMarkImages();
    controller.Attach(&source, &marks);
    int destroyed = 0;
    auto scan = std::make_shared<CountedScanCell>(3, 32500, &destroyed);
    scan->SetPointUsed(1, 1, false);
    answer({{{scan}}});
    const QImage image = draw({pvmColors, nullptr, 0, true, true});
    const QRgb value = qRgb(0x80, 0x7F, 0x00);
    // Squares of 40 / 3 pixels from x 10 to 49.
    EXPECT_EQ(pixel(image, 10, 0), value);
    // The block is as wide as the cell is high: (60 - 40) / 2 = 10 pixels stay free on both sides.
    EXPECT_EQ(pixel(image, 49, 39), value);
    EXPECT_EQ(pixel(image, 9, 20), group3);
    EXPECT_EQ(pixel(image, 50, 20), group3);
    // The unused middle point carries the colour-display mark.
    EXPECT_EQ(colorsIn(image, QRect(24, 14, 12, 12)), (std::set<QRgb> {qRgb(255, 255, 255), qRgb(128, 128, 128)}));

    // A scan cell of size 0 has no squares to divide the height by, and must leave just the
    // background.
    auto empty = std::make_shared<CountedScanCell>(0, 0, &destroyed);
    answer({{{empty}}});
    EXPECT_EQ(colorsIn(draw({pvmColors, nullptr, 0, true, true}), QRect(0, 0, 60, 40)), std::set<QRgb> {group3});
    EXPECT_EQ(destroyed, 0);
    // The source lets go of its cells while the count they write to still exists.
    source.Answer = {};
}

TEST_F(WellCells, SpectraFollowTheSelectedSpectrum)
{
    TProgramOptions options = GetProgramOptions();
    // The bar would widen the margin and move the curve; without it the heights below can be
    // worked out from the cell alone.
    options.ShowSpectrumBar = false;
    SetProgramOptions(options);
    // Without the bar: margin 2, value 1 of 0..2 at y = 38 - round(1 x 36 / 2) = 20; wavelengths every 15 pixels.
    answer({MakeSpectrum({1.0, 1.0, QStringLiteral("x"), 1.0, 1.0}, 400, 25)}, {}, 3, 0, 2);
    struct Case {
        int32_t selected;
        quint32 color;
    };
    for (const Case& c : {Case {SpectrumIndexBlankCorrected, clBlue}, Case {0, clRed}, Case {-1, clBlack}}) {
        // The selection lives in the program state rather than in the controller, so it has to be
        // set before drawing.
        ProgramState().SelectedSpectrumIndex = c.selected;
        const QImage image = draw({pvmSpectra});
        EXPECT_EQ(pixel(image, 8, 20), rgb(c.color)) << c.selected;
        // The curve ends at the text.
        EXPECT_EQ(countOther(image, QRect(16, 0, 44, 40), group3), 0) << c.selected;
        // No row model was given, so one line is asked for, and the spectrum mode is passed on to
        // the source.
        EXPECT_EQ(source.LastRequest.LineCount, 1u);
        EXPECT_TRUE(source.LastRequest.SpectrumMode);
    }
}

TEST_F(WellCells, SpectraShowTheReferenceLineOfTheirValueClass)
{
    TProgramOptions options = GetProgramOptions();
    options.ShowSpectrumBar = false;
    SetProgramOptions(options);
    struct Case {
        TValueClass valueClass;
        int y; // -1: no reference line
    };
    const QRgb gray = rgb(clGray);
    // The value class sets the height: 38 is value 0 and 20 is value 1, from 38 - round(1 x 36 /
    // 2). Raw data has no reference line.
    for (const Case& c : {Case {vDeltaOD, 38}, Case {vRatioCalc, 20}, Case {vRawData, -1}}) {
        // Value 1.5 of 0..2 lies at y 11; segments alternate grey and background from x 0, 15, 30, 45.
        answer({MakeSpectrum({1.5, 1.5, 1.5, 1.5, 1.5}, 400, 25, c.valueClass)}, {}, 3, 0, 2);
        const QImage image = draw({pvmSpectra});
        EXPECT_EQ(pixel(image, 40, 11), qRgb(0, 0, 0)) << c.valueClass;
        // Both heights are checked for each class, so a line drawn at the wrong one fails as well.
        for (int y : {20, 38}) {
            // x 7, 22 and 37 are the middles of the first three segments: grey, gap, grey.
            EXPECT_EQ(pixel(image, 7, y), y == c.y ? gray : group3) << c.valueClass << " " << y;
            EXPECT_EQ(pixel(image, 22, y), group3) << c.valueClass << " " << y;
            EXPECT_EQ(pixel(image, 37, y), y == c.y ? gray : group3) << c.valueClass << " " << y;
        }
    }
}

TEST_F(WellCells, SpectrumBarOnlyWhenSwitchedOn)
{
    // 50 pixels high: a bar of max(1, round(2.5)) = 2 rows above the margin of 4, rows 44 and 45.
    answer({MakeSpectrum({1.5, 1.5, 1.5}, 450, 50)}, {}, 3, 0, 2);
    const QRgb violet = rgb(WavelengthToColor(450, 0));
    const QImage with = draw({pvmSpectra, nullptr, 0, true, false, -1, QSize(60, 50)});
    EXPECT_EQ(pixel(with, 0, 43), group3);
    EXPECT_EQ(pixel(with, 0, 44), violet);
    EXPECT_EQ(pixel(with, 0, 45), violet);
    EXPECT_EQ(pixel(with, 0, 46), group3);
    EXPECT_NE(pixel(with, 59, 44), violet);

    TProgramOptions options = GetProgramOptions();
    options.ShowSpectrumBar = false;
    SetProgramOptions(options);
    const QImage without = draw({pvmSpectra, nullptr, 0, true, false, -1, QSize(60, 50)});
    // Rows 44 and 45 held the bar above; the curve at 1.5 of 0..2 runs far higher and cannot
    // disturb the count.
    EXPECT_EQ(countOther(without, QRect(0, 44, 60, 2), group3), 0);
}

TEST_F(WellCells, DeactivatedWellsAreWhiteOrHatched)
{
    // Nothing in it: white.
    answer({}, {}, 5);
    // An empty well loses even its group colour 5, and DeactivatedDrawn stays false because no
    // hatch is drawn.
    EXPECT_EQ(
        colorsIn(draw({pvmValues, nullptr, 0, false}), QRect(0, 0, 60, 40)), std::set<QRgb> {qRgb(255, 255, 255)});
    EXPECT_FALSE(controller.DeactivatedDrawn);

    // With content: grey text under a grey hatch over the whole cell.
    answer({MakeLine({QStringLiteral("888")})});
    const QImage hatched = draw({pvmValues, nullptr, 0, false});
    EXPECT_TRUE(controller.DeactivatedDrawn);
    EXPECT_GT(40 * 60 - countOther(hatched, QRect(0, 0, 60, 40), rgb(clGray)), 100);
    EXPECT_EQ(colorsIn(hatched, QRect(0, 0, 30, 40)), (std::set<QRgb> {group3, rgb(clGray)}));

    // A source without data leaves only the deactivated treatment.
    source.Answer = [](int32_t, int32_t) { return std::optional<TWellAnswer>(); };
    // The fetch fails, so not even the background is painted.
    EXPECT_EQ(colorsIn(draw({}), QRect(0, 0, 60, 40)), std::set<QRgb> {kUntouched});
    const QImage off = draw({pvmValues, nullptr, 0, false});
    EXPECT_TRUE(controller.DeactivatedDrawn);
    EXPECT_EQ(colorsIn(off, QRect(0, 0, 60, 40)), (std::set<QRgb> {kUntouched, rgb(clGray)}));
}

TEST_F(WellCells, WithoutSourceEveryQueryIsEmpty)
{
    RecordingDetailsFactory factory;
    TScopedGuiSlot<IWellScanDetailsFactory> windows(Gui().WellScanDetails, &factory);
    controller.Attach(nullptr, nullptr);
    EXPECT_EQ(colorsIn(draw({}), QRect(0, 0, 60, 40)), std::set<QRgb> {kUntouched});
    bool deactivated = false;
    // Filled beforehand to show that the query clears its output instead of leaving an old answer.
    QStringList texts {QStringLiteral("old")};
    controller.GetWellTexts(1, 1, deactivated, nullptr, 0, texts);
    EXPECT_TRUE(texts.isEmpty());
    QString widest = QStringLiteral("old");
    controller.GetWidestText(1, 1, widest, 0, nullptr);
    EXPECT_TRUE(widest.isEmpty());
    EXPECT_FALSE(controller.GetWellInfos(1, 1));
    EXPECT_EQ(controller.GetWellScanCell(1, 1, nullptr, 0), nullptr);
    controller.SetScanPointUsed(1, 1, nullptr, 0, false, 0, 0);
    controller.ShowWellScanDetails(1, 1, false, nullptr, 0);
    EXPECT_FALSE(controller.LoadDetailsCell(1, 1, nullptr, 0));
    // The window is created even so, but receives no call, since there is no scan cell to show.
    ASSERT_NE(factory.Window, nullptr);
    EXPECT_TRUE(factory.Window->Calls.isEmpty());
}

TEST_F(WellCells, TextsAndHintsOfAWell)
{
    TValueArray missing = MakeLine({NoValue});
    missing[0][0]->InvalidState = 3;
    const QString longText(20, QLatin1Char('b'));
    source.Answer = [&](int32_t, int32_t) {
        TWellAnswer a;
        a.Lines = {MakeLine({QStringLiteral("a"), QStringLiteral("p1")}), MakeLine({longText}), {}, missing};
        a.RowContent = {CONTID_SAMPLE, CONTID_BLANK, CONTID_SAMPLE, CONTID_CONTROL};
        a.Deactivated = true;
        return std::optional<TWellAnswer>(a);
    };
    source.Infos
        = [](int32_t row, int32_t col) { return QStringList {QStringLiteral("Sample %1%2").arg(row).arg(col)}; };
    TRows rows;
    addVisibleRows(rows, {clRed, clRed, clRed, clRed});
    bool deactivated = false;
    QStringList texts;
    controller.GetWellTexts(4, 2, deactivated, &rows, 1, texts);
    EXPECT_EQ(texts, (QStringList {QStringLiteral("p1"), longText, QString(), QStringLiteral("<< std range")}));
    EXPECT_TRUE(deactivated);
    QString widest;
    controller.GetWidestText(4, 2, widest, 0, &rows);
    EXPECT_EQ(widest, longText);
    // Without a row model: one line.
    controller.GetWellTexts(4, 2, deactivated, nullptr, 0, texts);
    EXPECT_EQ(texts, QStringList {QStringLiteral("a")});
    // The column comes first in this call and second in the source's, so 4, 2 ends up as row 2,
    // column 4.
    EXPECT_EQ(controller.GetWellInfos(4, 2), QStringList {QStringLiteral("Sample 24")});
    EXPECT_EQ(source.Calls.last(), QStringLiteral("GetWellInfos 2,4"));
}

// The values and colours of one cycle and the widest text of a cycle (the plate's font fit) come from that
// cycle's lines alone and look as they do from whole lines; the curves and the strip of every cycle ask for all.
TEST_F(WellCells, OneCycleLinesDrawAsWholeLines)
{
    TValueArray first = MakeLine({1.5, 22222.25, 3.0, QStringLiteral("text"), 65000.0});
    // Turns one point into a missing value, so cycle 2 has a text from InvalidState instead of a
    // number.
    first[2][0]->InvalidState = 3;
    first[2][0]->Value = NoValue;
    const TValueArray second = MakeLine({40000.0, 7.0, 123456.5, 0.0, 9.5});
    TRows rows;
    addVisibleRows(rows, {clRed, clBlue});
    answer({first, second});
    OneCycleLinesSource trimmed;
    // Both sources use the same Answer and so the same cells; a difference can come only from the
    // trimming.
    trimmed.Answer = source.Answer;
    TWellViewController other {QStringLiteral("Plate")};
    other.Attach(&trimmed, nullptr);
    other.FontSizeRef = &fontSize;
    const auto drawWith = [&](TWellViewController& c, int32_t mode, int32_t cycle) {
        QImage image(QSize(60, 40), QImage::Format_RGB32);
        image.fill(kUntouched);
        QPainter painter(&image);
        c.DrawWell(painter, QRect(0, 0, 60, 40), 2, 1, true, &rows, cycle, false, mode, false, -1, false);
        return image;
    };
    struct Case {
        int32_t Mode;
        int32_t Cycle;
        int32_t Asked; // the cycle the trimmed source is asked for; -1: whole lines
    };
    // A cycle past the end is passed on as 9, not cut to 4. Values for -1 ask for cycle 0, while
    // the colour strip for -1 and the kinetic curve need whole lines, so GetCycleValues must not
    // be called.
    const Case cases[] = {{pvmValues, 0, 0}, {pvmValues, 1, 1}, {pvmValues, 2, 2}, {pvmValues, 4, 4}, {pvmValues, 9, 9},
        {pvmValues, -1, 0}, {pvmColors, 1, 1}, {pvmColors, 9, 9}, {pvmColors, -1, -1}, {pvmKinetic, 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " cycle " << c.Cycle);
        trimmed.Cycles.clear();
        EXPECT_EQ(drawWith(other, c.Mode, c.Cycle), drawWith(controller, c.Mode, c.Cycle));
        EXPECT_EQ(trimmed.Cycles, c.Asked < 0 ? std::vector<int32_t> {} : std::vector<int32_t> {c.Asked});
    }
    for (const int32_t cycle : {0, 1, 2, 3, 4, 9}) {
        QString whole, shown;
        controller.GetWidestText(2, 1, whole, cycle, &rows);
        other.GetWidestText(2, 1, shown, cycle, &rows);
        EXPECT_EQ(shown, whole) << cycle;
        // Two empty texts would be equal too, so this makes sure there is something to compare.
        EXPECT_FALSE(whole.isEmpty()) << cycle;
    }
}

TEST_F(WellCells, CellsAreReleasedAndScanCellsStayWithTheSource)
{
    RecordingDetailsFactory factory;
    TScopedGuiSlot<IWellScanDetailsFactory> windows(Gui().WellScanDetails, &factory);
    int plainDestroyed = 0, plainMade = 0, scanDestroyed = 0;
    auto cached = std::make_shared<CountedScanCell>(2, 4.0, &scanDestroyed);
    source.Answer = [&](int32_t, int32_t) {
        TWellAnswer a;
        // Two cells are made per answer. Counting them here avoids relying on how often the
        // controller asks.
        plainMade += 2;
        a.Lines = {{{std::make_shared<CountedCell>(&plainDestroyed)}, {std::make_shared<CountedCell>(&plainDestroyed)}},
            {{cached}}};
        a.RowContent = {CONTID_SAMPLE, CONTID_SAMPLE};
        return std::optional<TWellAnswer>(a);
    };
    TRows rows;
    addVisibleRows(rows, {clRed, clRed});
    for (int32_t mode : {pvmValues, pvmKinetic, pvmColors, pvmSpectra})
        draw({mode, &rows, -1});
    draw({pvmColors, &rows, 0, false, true});
    bool deactivated = false;
    QStringList texts;
    controller.GetWellTexts(1, 1, deactivated, &rows, 0, texts);
    controller.SetScanPointUsed(1, 1, &rows, 0, false, 0, 1);
    // The change lands in the source's own cell, not in a copy.
    EXPECT_FALSE(cached->GetScanPoint(0, 1).UsedFlag);
    controller.ShowWellScanDetails(1, 1, false, &rows, 0);
    EXPECT_EQ(controller.GetWellScanCell(1, 1, &rows, 0), cached);

    EXPECT_EQ(plainDestroyed, plainMade);
    EXPECT_EQ(scanDestroyed, 0);
    // The test holds the one remaining reference: neither the controller nor the open window,
    // which has a copy, keeps the cell.
    EXPECT_EQ(cached.use_count(), 1);
}

TEST_F(WellCells, AFaultIsWrittenAndSwallowed)
{
    ThrowingSource broken;
    controller.Attach(&broken, nullptr);
    WarningCatcher warnings;
    EXPECT_NO_THROW(draw({}));
    QStringList texts;
    bool deactivated = false;
    EXPECT_NO_THROW(controller.GetWellTexts(1, 1, deactivated, nullptr, 0, texts));
    // The exact list shows one message per failed call, named after the method that was called.
    EXPECT_EQ(warnings.Messages,
        (QStringList {QStringLiteral("Error in TWellViewController.DrawWell"),
            QStringLiteral("Error in TWellViewController.GetWellTexts")}));
}

TEST_F(WellCells, AFaultReachesTheErrorLog)
{
    ThrowingSource broken;
    controller.Attach(&broken, nullptr);
    RecordingLog log;
    TScopedInstall<ILogManager> installed(LogManagerInstance(), &log);
    WarningCatcher console;
    draw({});
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains(QStringLiteral("\rError in TWellViewController.DrawWell\r")));
    // The runtime_error is reported under the class EHandledException, between the name of the
    // method and that of the controller's class.
    EXPECT_TRUE(log.errors[0].endsWith(
        QStringLiteral("in Method: TWellViewController.DrawWell | EHandledException | TWellViewController")));
    EXPECT_EQ(console.Messages, QStringList {QStringLiteral("Error in TWellViewController.DrawWell")});
}

class WellScanDetails : public WellCells {
protected:
    void SetUp() override
    {
        // The base comes first: it attaches the source and resets the options before this fixture
        // adds its own answer and handlers.
        WellCells::SetUp();
        addVisibleRows(rows, {clRed, clRed, clRed});
        // Well (col, row) answers three lines: scan cells named after the well in lines 0 and 1, the second
        // without scan values in row 3, and a plain value.
        source.Answer = [this](int32_t row, int32_t col) {
            TWellAnswer a;
            a.GroupColorIndex = 2;
            // The plain third line must be passed over when the controller looks for a scan cell.
            a.Lines = {{{cell(row, col, 0)}}, {{cell(row, col, 1)}}, MakeLine({1.0})};
            a.RowContent = TRowContent(3, CONTID_SAMPLE);
            return std::optional<TWellAnswer>(a);
        };
        controller.DetailsCaption = QStringLiteral("Raw data");
        controller.OnChange = [this] { ++changes; };
    }

    // Each well and line gets its cell on first use and the same one after that, so a change made
    // through the controller can be read back here.
    std::shared_ptr<TWellScanningValue> cell(int32_t row, int32_t col, int line)
    {
        auto& slot = cache[{row, col, line}];
        if (!slot) {
            const bool noValues = row == 3 && line == 1;
            slot = std::make_shared<CountedScanCell>(noValues ? 0 : 2, 1.0, &destroyed);
            slot->Caption = QStringLiteral("R%1C%2 line %3").arg(row).arg(col).arg(line);
        }
        return slot;
    }

    RecordingDetailsFactory factory;
    // Declared after factory, so the slot is given back before the factory goes.
    TScopedGuiSlot<IWellScanDetailsFactory> windows {Gui().WellScanDetails, &factory};
    std::map<std::tuple<int32_t, int32_t, int>, std::shared_ptr<TWellScanningValue>> cache;
    int destroyed = 0;
    int changes = 0;
    TRows rows;
};

TEST_F(WellScanDetails, TheLastLineWithScanValuesIsShown)
{
    // The column is given first: 4, 2 shows the cell named R2C4.
    controller.ShowWellScanDetails(4, 2, true, &rows, 0);
    ASSERT_NE(factory.Window, nullptr);
    EXPECT_EQ(factory.Created, QStringList {QStringLiteral("2000 Plate")});
    EXPECT_EQ(factory.Owner, &controller);
    EXPECT_EQ(factory.Window->Calls,
        (QStringList {QStringLiteral("SetWellMatrix R2C4 line 1"), QStringLiteral("Caption Raw data"),
            QStringLiteral("ShowWellScan 4,2 0 ffffdf read-only")}));
    EXPECT_EQ(controller.DetailRow, 2);
    EXPECT_EQ(controller.DetailCol, 4);
    // Here the row is given first, unlike in ShowWellScanDetails.
    EXPECT_EQ(controller.GetWellScanCell(2, 4, &rows, 0)->Caption, QStringLiteral("R2C4 line 1"));

    // In row 3 line 1 has no scan values: line 0 is the last one.
    factory.Window->Calls.clear();
    controller.ShowWellScanDetails(1, 3, false, &rows, 0);
    EXPECT_EQ(factory.Window->Calls.first(), QStringLiteral("SetWellMatrix R3C1 line 0"));
    // The window is created once and serves the next well too.
    EXPECT_EQ(factory.Created.size(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST_F(WellScanDetails, PendingChangesAreConfirmedBeforeAnotherWell)
{
    controller.ShowWellScanDetails(1, 1, false, &rows, 0);
    RecordingDetailsWindow& window = *factory.Window;
    window.Unconfirmed = true;
    // Not the window's default CALCID_MEDIAN, so the logged SetValue differs from the one in the
    // next test.
    window.Method = CALCID_MAX;
    window.Calls.clear();
    controller.ShowWellScanDetails(2, 1, false, &rows, 0);
    // The order matters: loading R1C2 first would replace the copy that holds the unconfirmed
    // edits.
    EXPECT_EQ(window.Calls.mid(0, 2),
        (QStringList {QStringLiteral("ConfirmChanges"), QStringLiteral("SetWellMatrix R1C2 line 1")}));
    EXPECT_EQ(source.Calls.filter(QStringLiteral("SetValue")), QStringList {QStringLiteral("SetValue 6")});
    // The result goes to the well that was edited, not to the one being opened.
    EXPECT_EQ(source.LastSetValueCaption, QStringLiteral("R1C1 line 1"));
    EXPECT_EQ(changes, 1);
}

TEST_F(WellScanDetails, ConfirmationHandsTheResultToTheSource)
{
    struct Case {
        bool byUser;
        bool withCell;
        bool closes;
        bool setsValue;
    };
    // Closing follows byUser alone and SetValue follows the cell alone; OnChange fires in the
    // three cases, even with nothing to hand over.
    for (const Case& c :
        {Case {true, true, true, true}, Case {false, true, false, true}, Case {true, false, true, false}}) {
        // Opened again for each case, because the one before may have closed the window or emptied
        // it.
        controller.ShowWellScanDetails(1, 1, false, &rows, 0);
        RecordingDetailsWindow& window = *factory.Window;
        if (!c.withCell)
            window.SetWellMatrix(nullptr);
        window.Calls.clear();
        source.Calls.clear();
        changes = 0;
        controller.DetailsConfirmed(c.byUser);
        EXPECT_EQ(window.Calls.contains(QStringLiteral("Close")), c.closes) << c.byUser << c.withCell;
        EXPECT_EQ(source.Calls, c.setsValue ? QStringList {QStringLiteral("SetValue 7")} : QStringList())
            << c.byUser << c.withCell;
        if (c.setsValue) {
            EXPECT_EQ(source.LastSetValueCell, window.GetWellMatrix());
        }
        EXPECT_EQ(changes, 1);
    }
    // The window's own Close button confirms through the controller.
    factory.Window->Calls.clear();
    // The handler was set by the controller, so this shows the wiring as well as the method called
    // above.
    factory.Window->OnConfirm(true);
    EXPECT_TRUE(factory.Window->Calls.contains(QStringLiteral("Close")));
}

TEST_F(WellScanDetails, DrawingTheShownWellRefreshesAfterThePaint)
{
    controller.ShowWellScanDetails(4, 2, false, &rows, 0);
    RecordingDetailsWindow& window = *factory.Window;
    window.Calls.clear();
    QImage image(60, 40, QImage::Format_RGB32);
    {
        // The block ends the painter before the events run; the refresh has to wait for them and
        // not happen inside the paint.
        QPainter painter(&image);
        // Painted twice, the shown well must still be refreshed once.
        for (int i = 0; i < 2; ++i)
            controller.DrawWell(painter, image.rect(), 4, 2, true, &rows, 0, false, pvmValues, false, -1, false);
        // Another well must not cause a refresh: its column is 3, the shown one's 4.
        controller.DrawWell(painter, image.rect(), 3, 2, true, &rows, 0, false, pvmValues, false, -1, false);
    }
    EXPECT_TRUE(window.Calls.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Calls,
        (QStringList {QStringLiteral("SetWellMatrix R2C4 line 1"), QStringLiteral("UpdateResults"),
            QStringLiteral("RepaintPicture")}));

    // A hidden window is not refreshed.
    window.Close();
    window.Calls.clear();
    {
        QPainter painter(&image);
        controller.DrawWell(painter, image.rect(), 4, 2, true, &rows, 0, false, pvmValues, false, -1, false);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.Calls.isEmpty());
}

TEST_F(WellScanDetails, ScanPointsAndTheirEvent)
{
    // Row first again: well row 2, column 1, then the point's row 1, column 0.
    controller.SetScanPointUsed(2, 1, &rows, 0, false, 1, 0);
    EXPECT_FALSE(cell(2, 1, 0)->GetScanPoint(1, 0).UsedFlag);
    EXPECT_FALSE(cell(2, 1, 1)->GetScanPoint(1, 0).UsedFlag);
    EXPECT_TRUE(cell(2, 1, 0)->GetScanPoint(0, 0).UsedFlag);

    QStringList events;
    // No handler is set yet; the call must pass quietly and leave events empty.
    controller.FireScanPointChanged(2, 1, false, 1, 0);
    controller.OnScanPointChanged = [&](int32_t wellRow, int32_t wellCol, bool used, int32_t pointRow,
                                        int32_t pointCol) {
        events
            << QStringLiteral("%1,%2 %3 %4,%5").arg(wellRow).arg(wellCol).arg(used ? 1 : 0).arg(pointRow).arg(pointCol);
    };
    controller.FireScanPointChanged(2, 1, false, 1, 0);
    EXPECT_EQ(events, QStringList {QStringLiteral("2,1 0 1,0")});
}

TEST_F(WellScanDetails, ColourSettingsReachTheDialogAndTheWindow)
{
    RecordingColorDialog dialog;
    TScopedGuiSlot<IColorSettingsDialog> installed(Gui().ColorSettingsDialog, &dialog);
    controller.ShowWellScanDetails(1, 1, false, &rows, 0);
    RecordingDetailsWindow& window = *factory.Window;
    window.Calls.clear();

    TPlateColorSettings settings;
    settings.Mode = pcmTwoColors;
    settings.DataMaximum = 9;
    controller.SetColorSettings(settings);
    EXPECT_EQ(controller.ColorSettings(), settings);
    ASSERT_EQ(dialog.Loaded.size(), 1u);
    EXPECT_EQ(dialog.Loaded.back(), settings);
    EXPECT_EQ(controller.GetValueColor(40000), settings.UpperColor2);
    // Setting colours from code updates the window's view but asks for no repaint.
    EXPECT_EQ(window.Calls, QStringList {QStringLiteral("SetViewFromSettings")});

    dialog.Edited.Mode = pcmThreeColors;
    window.Calls.clear();
    controller.ApplyDialogColorSettings();
    EXPECT_EQ(controller.ColorSettings(), dialog.Edited);
    EXPECT_EQ(changes, 1);
    // This path also repaints, unlike SetColorSettings above.
    EXPECT_EQ(window.Calls, (QStringList {QStringLiteral("SetViewFromSettings"), QStringLiteral("RepaintPicture")}));

    // A new source brings back the defaults, keeping the data range.
    controller.SetColorSettings(settings);
    controller.Attach(&source, nullptr);
    // Mode is back to the gradient, while DataMaximum 9 survives, as with InitPlateColorSettings.
    TPlateColorSettings expected;
    expected.DataMaximum = 9;
    EXPECT_EQ(controller.ColorSettings(), expected);
    // -1 marks that no well is shown any more.
    EXPECT_EQ(controller.DetailRow, -1);
}
