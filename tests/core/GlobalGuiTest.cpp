/*
 * Checks the colour, text and table-row helpers of the GUI core by comparing their results with
 * fixed expectations. The colour and text tests mostly run through tables of cases or call the
 * helpers in sequence, reusing the same output variables so that a stale result would show. The
 * row tests drive one model through a chain of changes, so each block depends on the state left by
 * the block before. A small node class stands in for the objects that rows point to and exposes
 * how many listeners are registered on it.
 */
#include "core/GlobalGui.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace kivo;

namespace {

using test::NaN;

// Applies the 0.8 power to a channel fraction before scaling it to 255. For example, 0.5 becomes
// 0.574, then 146.46, and rounds to 146.
int round8(double fraction)
{
    return int(std::nearbyint(255 * std::pow(fraction, 0.8)));
}

// A workflow node as the rows see it: describes itself and tells its listeners when it dies.
class Node : public TNoRefCountInterfacedObject, public IInfoObject {
public:
    explicit Node(QString text)
        : m_text(std::move(text))
    { }
    // Fires from the destructor body because m_notify is still alive there; members are destroyed
    // only after the body has run.
    ~Node() override { m_notify.Fire(this); }
    void GetInfoText(QString& text) override { text = m_text; }
    TNoRefCountInterfacedObject* GetInfoObject() override { return this; }
    void SetDestroyNotify(const void* listener, TInfoDestroyNotify notify) override
    {
        m_notify.Set(listener, std::move(notify));
    }
    // Lets a test see registrations directly, so that one left behind or dropped too early shows
    // as a wrong count.
    int Listeners() const { return m_notify.Count(); }

private:
    QString m_text;
    TDestroyNotifyList m_notify;
};

} // namespace

TEST(WavelengthToColor, Ranges)
{
    // Expected channels are given as fractions passed through round8, so they follow the same
    // power curve as the result. The lightened case shows the order: red stays 255 while the two
    // empty channels rise to fraction 0.5, which comes out as 146 and not 128, so lightening
    // happens before the power is applied.
    struct Case {
        double nm;
        double lighten;
        int r, g, b;
    } cases[] = {
        {500, 0, 0, 255, round8(0.5)}, {300, 0, 0, 0, 0}, {420, 0, round8(0.5), 0, 255},
        {380, 0, round8(0.93 * 2.0 / 3), 0, round8(0.93 * 3.0 / 7)}, {600, 0, 255, round8(45.0 / 65), 0},
        {650, 0, 255, 0, 0}, {800, 0, round8((0.3 + 0.7 * 50 / 90) * 40.0 / 140), 0, 0}, {900, 0, 0, 0, 0},
        {650, 2, 255, round8(0.5), round8(0.5)}, // lightened halfway to white
    };
    for (const auto& c : cases) {
        const TRGB rgb = ColorChannels(WavelengthToColor(c.nm, c.lighten));
        EXPECT_EQ(rgb.R, c.r) << c.nm;
        EXPECT_EQ(rgb.G, c.g) << c.nm;
        EXPECT_EQ(rgb.B, c.b) << c.nm;
    }
    // Pins the packing: red in the low byte, green times 256, blue times 65536. The channels at
    // 500 nm are 0, 255 and 146.
    EXPECT_EQ(WavelengthToColor(500, 0), quint32(0 + 256 * 255 + 65536 * 146));
    // The linear scale divides by the column count: 400 + 400 * 50 / 100 = 600. The logarithmic
    // case below reaches its upper end at the last column, 99 of 100.
    EXPECT_DOUBLE_EQ(SpectrumColumnWavelength(50, 100, 400, 800, false), 600);
    EXPECT_NEAR(SpectrumColumnWavelength(99, 100, 100, 10000, true), 10000, 1e-6);
}

TEST(ColorHelpers, ContentColorsAndHatches)
{
    struct Case {
        int index;
        quint32 color;
        TBrushStyle style;
    } cases[] = {
        {0, 0xFFFFFF, bsSolid},
        {3, 0xC9FFCD, bsSolid},
        {26, 0xFF8562, bsSolid},
        {27, 0xFFFFFF, bsHorizontal},
        {52, 0xFFFFFF, bsBDiagonal},
        {80, 0xFFFFDF, bsVertical},
        {125, 0x40FF40, bsFDiagonal},
        {200, 0xFFFFFF, bsSolid},
        {-1, 0xFFFFFF, bsSolid},
    };
    for (const auto& c : cases) {
        // Starts with a style that no case expects, so the helper must write the style even for an
        // index outside the table, such as -1 or 200.
        TBrushStyle style = bsClear;
        EXPECT_EQ(GetContentColor(c.index, style), c.color) << c.index;
        EXPECT_EQ(style, c.style) << c.index;
    }
}

TEST(ColorHelpers, MixingRules)
{
    EXPECT_EQ(ContrastTextColor(clYellow), clBlack);
    EXPECT_EQ(ContrastTextColor(clNavy), clWhite);
    // An ordinary colour gets each channel inverted: 0x12 becomes 0xED, 0x34 becomes 0xCB, 0x56
    // becomes 0xA9. Yellow and navy above get plain black and white instead of their complements.
    EXPECT_EQ(ContrastTextColor(0x123456), quint32(0xEDCBA9));

    EXPECT_EQ(BlendColors(clBlack, clWhite, 50), RGBColor(128, 128, 128)); // 127.5 to even
    // The percentage is the share of the second colour: red keeps 255 * 0.75 = 191.25, blue gets
    // 63.75, rounded to 191 and 64.
    EXPECT_EQ(BlendColors(clRed, clBlue, 25), RGBColor(191, 0, 64));
    EXPECT_EQ(BlendColors(0xFF000005, clBlack, 0), clWhite); // the window colour, resolved first
    SetSystemColorResolver([](int index) { return index == 5 ? quint32(0x112233) : 0; });
    EXPECT_EQ(ColorToRGB(0xFF000005), quint32(0x112233));
    // The resolver is shared state, so the lambda is taken out again before other colours are
    // checked.
    SetSystemColorResolver({});

    // The colour runs through five segments of 20 percent, changing one channel in each. At 10
    // percent red is half way down from 255, and 127.5 rounds to 128.
    struct Rainbow {
        double percent;
        quint32 color;
    } rainbow[] = {
        {0, RGBColor(255, 0, 255)},
        {10, RGBColor(128, 0, 255)},
        {20, RGBColor(0, 0, 255)},
        {40, RGBColor(0, 255, 255)},
        {60, RGBColor(0, 255, 0)},
        {80, RGBColor(255, 255, 0)},
        {100, RGBColor(255, 0, 0)},
    };
    for (const auto& r : rainbow)
        EXPECT_EQ(RainbowColor(r.percent), r.color) << r.percent;

    quint32 c = RGBColor(0, 255, 51);
    FadeColor(c, 50, 0); // half way to grey
    // Each channel ends midway between its old value and 127.5: 0 gives 63.75, 255 gives 191.25
    // and 51 gives 89.25, before rounding.
    EXPECT_EQ(c, RGBColor(64, 191, 89));
    c = RGBColor(255, 129, 0);
    FadeColor(c, 0, 2);
    // Each channel loses half its distance to 255: 129 - 126 / 2 = 66, while 0 would fall to
    // -127.5 and is held at 0.
    EXPECT_EQ(c, RGBColor(255, 66, 0)); // darkened, never below 0
    c = RGBColor(0, 127, 255);
    // A factor of 2 halves the distance to 255, so 0 becomes 127.5, rounded to 128, and 127
    // becomes 191.
    LightenColor(c, 2);
    EXPECT_EQ(c, RGBColor(128, 191, 255));
    LightenColor(c, 0.5); // below 1: unchanged
    EXPECT_EQ(c, RGBColor(128, 191, 255));

    EXPECT_EQ(ValueRangePercent(5, 0, 10), 50);
    EXPECT_EQ(ValueRangePercent(10, 0, 10), 100);
    EXPECT_EQ(ValueRangePercent(-1, 0, 10), 0);
    EXPECT_EQ(ValueRangePercent(NaN, 0, 10), 0);
    EXPECT_EQ(ValueRangePercent(5, 5, 5), 100); // an empty range divides by nothing
}

TEST(TextHelpers, MarksRangesAndLabels)
{
    QString s = " Name ";
    MarkText(s);
    EXPECT_EQ(s, "<Name>");
    UnmarkText(s);
    EXPECT_EQ(s, " Name ");
    // A single character cannot hold both an opening and a closing mark, so it stays as it is.
    QString one = "x";
    MarkText(one);
    EXPECT_EQ(one, "x");

    EXPECT_FALSE(IsIntegerTextInRange("12", 10, 1, 10));
    EXPECT_TRUE(IsIntegerTextInRange("7", 10, 1, 10));
    // A maximum below the minimum, here -1 under 0, means no upper limit; the lower limit still
    // refuses -5.
    EXPECT_FALSE(IsIntegerTextInRange("-5", 10, 0, -1));
    EXPECT_TRUE(IsIntegerTextInRange("99999999999", 11, 0, -1));
    EXPECT_FALSE(IsIntegerTextInRange("99999999999", 11, 0, 10)); // no overflow into the range
    EXPECT_FALSE(IsIntegerTextInRange("", 10, 0, -1));
    // The second argument limits the length: three characters do not fit into two, whatever the
    // range.
    EXPECT_FALSE(IsIntegerTextInRange("123", 2, 0, -1));

    QString rest, name;
    int number = 0;
    ParseContentLabel("S12 Standard high ", rest, number, name);
    EXPECT_EQ(rest, "Standard high");
    EXPECT_EQ(number, 12);
    EXPECT_EQ(name, "Standard");
    // The outputs still hold the previous label's values, so this also shows that a missing number
    // resets to -1 and a missing text to empty.
    ParseContentLabel("B", rest, number, name);
    EXPECT_EQ(rest, "");
    EXPECT_EQ(number, -1);
    EXPECT_EQ(name, "Blank");
    ParseContentLabel("Q3 x", rest, number, name);
    EXPECT_EQ(name, "unused");
}

TEST(TextHelpers, MeasuringThroughTheCallersFont)
{
    // Every character counts 7 wide, which makes the expected widths and break positions easy to
    // work out.
    const TTextMeasure chars = [](const QString& t) { return int(t.size()) * 7; };
    int width = -1, breaks = -1;
    QString widest = "x";
    MeasureMultilineText("ab\r\nabcd\rabc", chars, width, widest, breaks);
    EXPECT_EQ(width, 28);
    EXPECT_EQ(widest, "abcd");
    // Both \r\n and a lone \r end a line. The count is that of the lines, three here, and not of
    // the two separators; empty text gives 0.
    EXPECT_EQ(breaks, 3);
    MeasureMultilineText("", chars, width, widest, breaks);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(widest, "");
    EXPECT_EQ(breaks, 0);

    // Without a break character the text is cut where the width ends: 50 / 7 leaves room for 7
    // characters. With a blank as break character the next case answers 10, just behind the blank,
    // and 0 when no blank fits.
    EXPECT_EQ(FindLineBreak("hello big world", QChar(), 50, chars), 7);
    EXPECT_EQ(FindLineBreak("hello big world", QLatin1Char(' '), 70, chars), 10);
    EXPECT_EQ(FindLineBreak("helloworld", QLatin1Char(' '), 50, chars), 0);
    EXPECT_EQ(FindLineBreak("abc", QChar(), 500, chars), 3);
}

TEST(Rows, PositionsFollowShowHideAndMove)
{
    TRows rows;
    for (int i = 0; i < 3; ++i)
        rows.AddRow(ContentColors[i + 2], true);
    rows.AddRow(0, false);
    EXPECT_EQ(rows.Position(0), 0);
    EXPECT_EQ(rows.Position(2), 2);
    EXPECT_EQ(rows.Position(3), -1);

    rows.SetCaption(0, "gone");
    rows.SetRow(0, false, nullptr); // hiding the first moves the others up and forgets its texts
    EXPECT_EQ(rows.Position(1), 0);
    EXPECT_EQ(rows.Position(2), 1);
    EXPECT_EQ(rows.Caption(0), "");
    // Takes display positions, not row indexes: the row at position 0, which is row 1, moves to
    // position 1.
    rows.MoveRow(0, 1);
    EXPECT_EQ(rows.Position(1), 1);
    EXPECT_EQ(rows.Position(2), 0);
    // True lists the visible rows by position, false by row index; hidden rows appear in neither.
    EXPECT_EQ(rows.GetDisplayOrder(true), (std::vector<int> {2, 1}));
    EXPECT_EQ(rows.GetDisplayOrder(false), (std::vector<int> {1, 2}));

    rows.SetRow(3, true, nullptr); // shown at the end
    EXPECT_EQ(rows.Position(3), 2);
    rows.SetPosition(0, 2); // takes position 2 from row 3, which is hidden
    EXPECT_TRUE(rows.Visible(0));
    EXPECT_FALSE(rows.Visible(3));
    EXPECT_EQ(rows.Position(3), -1);
    rows.MoveRow(2, 0);
    EXPECT_EQ(rows.GetDisplayOrder(true), (std::vector<int> {0, 2, 1}));

    rows.SetPosition(1, 10); // beyond Count: hidden by renumbering
    // This call changes the model: it closes gaps in the positions, so the two position checks
    // below must come after it.
    EXPECT_EQ(rows.VisibleCountRenumbered(), 2);
    EXPECT_EQ(rows.Position(0), 0);
    EXPECT_EQ(rows.Position(2), 1);

    EXPECT_EQ(rows.Position(9), -1); // out of range: ignored, empty answers
    EXPECT_EQ(rows.Caption(-1), "");
    rows.SetTitle(9, "x");
    EXPECT_EQ(rows.Color(9), 0u);
    rows.MoveRow(5, 0);
    rows.Clear();
    EXPECT_EQ(rows.VisibleCount(), 0);
}

TEST(Rows, InfoObjectsAreWatchedNotOwned)
{
    // The nodes are declared before the models and so outlive them, which lets a dying model still
    // unregister from a node.
    auto a = std::make_unique<Node>("node a");
    auto b = std::make_unique<Node>("node b");
    TRows rows, copy;
    rows.AddRow(0, true);
    rows.AddRow(0, true);
    rows.AddRow(0, true);
    rows.SetRow(0, true, a.get());
    rows.SetRow(1, true, a.get());
    rows.SetRow(2, true, b.get());
    rows.SetTitle(2, "B");
    rows.SetTitle(0, "A");
    rows.MoveRow(2, 0);
    EXPECT_EQ(rows.GetVisibleTitles(), (QStringList {"B", "A", ""}));
    EXPECT_EQ(rows.GetInfoText(0), "node a");
    EXPECT_EQ(rows.GetVisibleInfoObjects(), (std::vector<IInfoObject*> {b.get(), a.get(), a.get()}));
    // Two rows show this node, but the model registers as one listener.
    EXPECT_EQ(a->Listeners(), 1);

    // Dropping the object from one row keeps the watch while another row shows it.
    rows.SetRow(1, true, nullptr);
    EXPECT_EQ(a->Listeners(), 1);
    rows.SetRow(0, true, nullptr);
    EXPECT_EQ(a->Listeners(), 0);

    // A copy registers on its own; both models drop the object when it dies.
    copy.AddRow(0xABCDEF, false);
    // Copies title, visibility and info object from row 2 of the other model, while the target row
    // keeps its own colour.
    copy.CopyRow(0, rows, 2);
    EXPECT_EQ(copy.Color(0), 0xABCDEFu);
    EXPECT_EQ(copy.Title(0), "B");
    EXPECT_TRUE(copy.Visible(0));
    EXPECT_EQ(b->Listeners(), 2);
    b.reset();
    // The row still exists but has lost its pointer; without the notification it would point to a
    // destroyed node.
    EXPECT_EQ(rows.InfoObject(2), nullptr);
    EXPECT_EQ(copy.InfoObject(0), nullptr);
    EXPECT_EQ(copy.GetInfoText(0), "");

    // A row model that dies first leaves no registration behind.
    {
        TRows shortLived;
        shortLived.AddRow(0, true);
        shortLived.SetRow(0, true, a.get());
        EXPECT_EQ(a->Listeners(), 1);
    }
    EXPECT_EQ(a->Listeners(), 0);
}

TEST(GlobalGuiState, StartValues)
{
    EXPECT_EQ(TableViewWellColSettings().Width, -1);
    EXPECT_EQ(TableViewGroupSettings().SortOrder, soNone);
    // Freshly made bounds must count as not stored, so that zeroed coordinates are not taken for a
    // saved window position.
    EXPECT_FALSE(TFormBounds().IsStored());
    EXPECT_EQ(TableText(MessTypeShortNames, MESSID_POLAR1), "Fluorescence");
    EXPECT_EQ(TableText(MessTypeLongNames, MESSID_SPECTRO), "Absorbance spectrum");
    EXPECT_EQ(TableText(ContentNames, CONTID_NEGCONTROL), "Negative control");
}
