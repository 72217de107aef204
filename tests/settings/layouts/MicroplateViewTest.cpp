/*
 * Checks which rows, check boxes and colours the microplate view's controller derives from a
 * plate, and what a provider then delivers for one well. The controller tests pass a small plate,
 * an injector flag and pump flags to BuildRows and read back the boxes, the rows and the volume
 * group. BuildRows has to come first, because check box clicks and the provider work on the rows
 * it made. The last test opens a run in a process chain and gives the controller's rows to the
 * provider, while a recording host notes what is asked for each row.
 */
#include "settings/layouts/MicroplateView.h"
#include "views/plate/PlateGridLayout.h"

#include "core/ProgramState.h"
#include "engine/ProcessChain.h"
#include "model/PlateLayout.h"
#include "tests/settings/RecordingFormHost.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// Captions 6 pixels per character.
int width(const QString& text)
{
    // A fixed width per character keeps the expected geometry independent of fonts: "Layout"
    // measures 36 pixels, "Standard Concentrations" 138.
    return 6 * int(text.size());
}

QStringList captions(const TMicroplateViewController& controller)
{
    QStringList list;
    for (const TLayoutRowBox& box : controller.Boxes())
        list << box.Caption;
    return list;
}

// The visible rows' captions in display order.
QStringList shownRows(TRows& rows)
{
    QStringList list;
    // The order holds row indexes, so comparing the looked-up captions checks visibility and order
    // together.
    for (int index : rows.GetDisplayOrder(true))
        list << rows.Caption(index);
    return list;
}

// A 96-well plate of one group: A01 a standard S1, A02 a sample X1; the rest has no content.
struct SmallPlate {
    // The concentration goes to S1 and the dilution to X1, with NaN for no value; without a sample
    // ID argument A02 gets a null string, which yields no "Sample IDs" row.
    SmallPlate(double concentration, double dilution, const QString& sampleId = {})
    {
        TGroup* group = plate.AddGroup(std::make_unique<TGroup>(QStringLiteral("A"), &plate));
        TContent* s1 = group->AddContent(std::make_unique<TContent>(QStringLiteral("S1"), concentration, "ng", 1));
        TContent* x1 = group->AddContent(std::make_unique<TContent>(QStringLiteral("X1"), std::nan(""), "", dilution));
        // Pads the column to two digits, so 1 gives "A01", the form looked up below. Only the
        // twelve wells of row A are made, although the plate is declared with 96.
        for (int column = 1; column <= 12; ++column)
            plate.AddWell(std::make_unique<TWell>(QStringLiteral("A%1").arg(column, 2, 10, QLatin1Char('0'))));
        // Has to follow the loop, since the pointers are used directly and the wells must exist by
        // then.
        TWell* a1 = plate.FindWell(QStringLiteral("A01"));
        TWell* a2 = plate.FindWell(QStringLiteral("A02"));
        s1->AddWell(a1);
        x1->AddWell(a2);
        a1->SetGroup(group);
        a2->SetGroup(group);
        a2->SetSampleId(sampleId);
    }
    TPlate plate {QStringLiteral("P"), 96};
};

} // namespace

TEST(MicroplateViewController, RowsFollowWhatTheLayoutHolds)
{
    const double nan = std::nan("");
    const struct {
        const char* what;
        double concentration;
        double dilution;
        QString sampleId;
        QStringList boxes;
        QStringList shown;
    } cases[] = {
        {"nothing but contents", nan, nan, {}, {"Layout"}, {"Layout"}},
        {"dilution 1 is none", nan, 1, {}, {"Layout"}, {"Layout"}},
        {"concentrations", 5, nan, {}, {"Layout", "Standard Concentrations"}, {"Layout", "Standard Concentrations"}},
        {"dilutions", nan, 2, {}, {"Layout", "Dilutions"}, {"Layout", "Dilutions"}},
        // Sample IDs start unchecked.
        {"all", 5, 2, "ID7", {"Layout", "Standard Concentrations", "Dilutions", "Sample IDs"},
            {"Layout", "Standard Concentrations", "Dilutions"}},
    };
    for (const auto& c : cases) {
        SmallPlate plate(c.concentration, c.dilution, c.sampleId);
        // A new controller for each case, so no checked state carries over from the one before.
        TMicroplateViewController controller;
        controller.BuildRows({&plate.plate, false, {}}, width);
        EXPECT_EQ(captions(controller), c.boxes) << c.what;
        EXPECT_EQ(shownRows(controller.Rows()), c.shown) << c.what;
        EXPECT_FALSE(controller.VolumeGroupShown()) << c.what;
        // "Layout" alone is checked and without a box.
        const bool alone = c.boxes.size() == 1;
        EXPECT_EQ(controller.Boxes().front().Shown, !alone) << c.what;
        EXPECT_TRUE(controller.Boxes().front().Checked) << c.what;
        // Colours count the shown rows only.
        for (int i = 0; i < controller.Rows().Count(); ++i)
            EXPECT_EQ(controller.Rows().Color(i), LayoutViewRowColors[i]) << c.what << " row " << i;
    }
}

TEST(MicroplateViewController, BoxesStandInTwoColumnsAndVolumesInTheirGroup)
{
    SmallPlate plate(5, 2, QStringLiteral("ID7"));
    TMicroplateViewController controller;
    // Pumps 1 and 3 used, 2 not.
    controller.BuildRows({&plate.plate, true, {true, false, true}}, width);
    ASSERT_EQ(
        captions(controller), (QStringList {"Layout", "Standard Concentrations", "Dilutions", "Sample IDs", "1", "3"}));
    const std::vector<TLayoutRowBox>& boxes = controller.Boxes();
    // The fixed boxes fill across, then down: lefts 2 and 72, tops 6 and 26. Each is as wide as
    // its caption plus 25, so "Dilutions" with 9 characters gets 54 + 25 = 79.
    const QRect places[]
        = {{2, 6, 6 * 6 + 25, 17}, {72, 6, 23 * 6 + 25, 17}, {2, 26, 9 * 6 + 25, 17}, {72, 26, 10 * 6 + 25, 17}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(boxes[size_t(i)].Geometry, places[i]) << i;
    // The volume boxes side by side, 3 pixels apart, in a group right of the fixed boxes.
    EXPECT_TRUE(boxes[4].Volume && boxes[5].Volume);
    // QRect::right() is the last pixel inside the box, so 1 is added to reach the first one
    // outside before the gap of 3.
    EXPECT_EQ(boxes[5].Geometry.left(), boxes[4].Geometry.right() + 1 + 3);
    EXPECT_TRUE(controller.VolumeGroupShown());
    EXPECT_EQ(controller.VolumeGroup().top(), 4);
    // 72 + 138 + 25 + 3 = 238, which is past the 225 where the group stands when the captions are
    // narrow.
    EXPECT_EQ(controller.VolumeGroup().left(), 72 + 23 * 6 + 25 + 3) << "pushed right of the wide caption";
    EXPECT_GE(controller.VolumeGroup().width(), 94);
    // A box shows the bare pump number and its row the full caption. Unused pumps leave a gap in
    // the numbers but not in the indexes: row 5 is pump 3.
    EXPECT_EQ(controller.Rows().Caption(4), QStringLiteral("Volume 1"));
    EXPECT_EQ(controller.Rows().Caption(5), QStringLiteral("Volume 3"));
    EXPECT_EQ(controller.Rows().Color(5), LayoutViewRowColors[5]);
    EXPECT_FALSE(controller.Rows().Visible(4)) << "volume rows start unchecked";
    // The view needs the width up to the group's right edge plus 200 pixels; the height is fixed
    // at 320.
    EXPECT_EQ(controller.SmallestSize(), QSize(controller.VolumeGroup().right() + 1 + 200, 320));

    // Without injectors no volume rows, whatever the pumps say; narrow captions leave the group at 225.
    SmallPlate plain(std::nan(""), std::nan(""));
    TMicroplateViewController without;
    without.BuildRows({&plain.plate, false, {true, true}}, width);
    EXPECT_EQ(captions(without), QStringList {"Layout"});
    TMicroplateViewController narrow;
    narrow.BuildRows({&plain.plate, true, {false, true}}, width);
    EXPECT_EQ(captions(narrow), (QStringList {"Layout", "2"}));
    EXPECT_TRUE(narrow.Boxes().front().Shown) << "a volume row gives Layout its box";
    // The "Layout" box ends at 2 + 36 + 25 = 63, well short of 225, so nothing pushes the group;
    // 94 is the lower bound checked above.
    EXPECT_EQ(narrow.VolumeGroup(), QRect(225, 4, 94, 42));
    EXPECT_EQ(narrow.SmallestSize(), QSize(225 + 94 + 200, 320));
}

TEST(MicroplateViewController, SampleIDsBoxAddsAndRemovesItsLine)
{
    SmallPlate plate(5, 2, QStringLiteral("ID7"));
    TMicroplateViewController controller;
    controller.BuildRows({&plate.plate, true, {true}}, width);
    const QStringList fixed {"Layout", "Standard Concentrations", "Dilutions"};
    // The click takes the box's index. With all four fixed rows present, 3 is "Sample IDs" and 4
    // is "Volume 1".
    controller.RowCheckBoxClick(3, true);
    EXPECT_EQ(shownRows(controller.Rows()), (fixed + QStringList {"Sample IDs"}));
    controller.RowCheckBoxClick(4, true);
    EXPECT_EQ(shownRows(controller.Rows()), (fixed + QStringList {"Sample IDs", "Volume 1"}));
    controller.RowCheckBoxClick(3, false);
    EXPECT_EQ(shownRows(controller.Rows()), (fixed + QStringList {"Volume 1"}));
    // Shown again, the line keeps its place.
    controller.RowCheckBoxClick(3, true);
    EXPECT_EQ(shownRows(controller.Rows()), (fixed + QStringList {"Sample IDs", "Volume 1"}));
    // Only five boxes exist, so index 9 matches none and the click must leave the five visible
    // rows as they are.
    controller.RowCheckBoxClick(9, true);
    EXPECT_EQ(controller.Rows().VisibleCount(), 5);
}

TEST(MicroplateViewController, SeparatorsAndEditLayoutRule)
{
    const struct {
        int32_t columns, rows;
        // Each number is the count of columns or rows before a line. Blocks are 12 by 8, so 48
        // columns get lines after 12, 24 and 36, and a plate no larger than one block gets none.
        std::vector<int32_t> afterColumns, afterRows;
    } cases[] = {
        {12, 8, {}, {}},
        {24, 16, {12}, {8}},
        {48, 32, {12, 24, 36}, {8, 16, 24}},
        {6, 4, {}, {}},
    };
    for (const auto& c : cases) {
        const TQuadrantLines lines = QuadrantLines(c.columns, c.rows);
        EXPECT_EQ(lines.AfterColumns, c.afterColumns) << c.columns;
        EXPECT_EQ(lines.AfterRows, c.afterRows) << c.rows;
    }
    // Either flag alone is enough to forbid changing the layout.
    EXPECT_TRUE(TMicroplateViewController::ChangeLayoutAllowed(false, false));
    EXPECT_FALSE(TMicroplateViewController::ChangeLayoutAllowed(true, false));
    EXPECT_FALSE(TMicroplateViewController::ChangeLayoutAllowed(false, true));
    EXPECT_EQ(TMicroplateViewController::BoxHint(QStringLiteral("Microplate Layout")),
        QStringLiteral("Display Microplate Layout information!"));
}

namespace {

// The main window's well information builder as the provider meets it: records what it was asked.
class WellInfoHost : public RecordingFormHost {
public:
    // Searches linearly by row and column and returns the index in the plate's well list, or -1 if
    // there is no such well.
    int32_t FindWellIndex(const TPlate* plate, int32_t row, int32_t column) const override
    {
        // The plate is tested in the loop condition, so a null plate skips the loop and ends at
        // -1.
        for (int i = 0; plate && i < plate->WellCount(); ++i)
            if (plate->GetWell(i)->Row() == row && plate->GetWell(i)->Column() == column)
                return i;
        return -1;
    }
    // Notes well, caption and units in call order and answers with the caption itself, so the test
    // can tell which row a returned line came from. The group is always "B"; a well without
    // content reports CONTID_UNDEF.
    bool BuildWellInfoLine(const TWell* well, const QString& rowCaption, bool withUnits, const TPlate*,
        QString& groupName, TContentID& contentId, TValueArray& line) override
    {
        Asked << well->Name() + QLatin1Char(' ') + rowCaption + (withUnits ? QStringLiteral(" units") : QString());
        auto cell = std::make_shared<TValue>();
        cell->Value = rowCaption;
        // Replaces whatever the line held, leaving exactly one entry.
        line.assign(1, TValueEntry {cell});
        groupName = QStringLiteral("B");
        contentId = well->Content() ? well->Content()->ContentId() : CONTID_UNDEF;
        return true;
    }
    QStringList Asked;
};

} // namespace

TEST(LayoutValueProvider, GivesTheShownRowsOfAWellThroughTheWindowsBuilder)
{
    ResetProgramState();
    ScopedProcessManager processes;
    // S1 brings a concentration and no content has a dilution, so the rows become "Layout",
    // "Standard Concentrations" and, through the ID set below, "Sample IDs".
    TProcessChain& chain = processes.OpenRun(
        TestRunBuilder(96)
            .Content(QStringLiteral("A"), QStringLiteral("S1"), {QStringLiteral("A01")}, 5, std::nan(""), "ng")
            .Content(QStringLiteral("A"), QStringLiteral("X1"), {QStringLiteral("B02")})
            .Build());
    // Must be set before BuildRows, which makes the "Sample IDs" row only for a plate that holds
    // an ID.
    chain.PlateManager()->GetPlate(0)->FindWell(QStringLiteral("B02"))->SetSampleId(QStringLiteral("ID7"));
    WellInfoHost host;
    TMicroplateViewController controller;
    controller.BuildRows(LayoutViewRun(&chain), width);
    // Row 2 is "Sample IDs" here, as "Dilutions" is absent; it starts unchecked and would
    // otherwise not be asked for.
    controller.RowCheckBoxClick(2, true);
    TLayoutValueProvider provider(controller.Rows());

    // The outputs start with wrong sizes and values, so the checks prove that the call sets them:
    // two lines must become three, the minimum and maximum 0 and the flag false.
    TLines lines(2);
    TRowContent content(2, CONTID_UNDEF);
    int32_t group = 0;
    double minimum = 1, maximum = 1;
    bool deactivated = true;
    ASSERT_TRUE(
        provider.GetValues(2, 2, lines, group, content, minimum, maximum, deactivated, false, true, false, 0, 0));
    EXPECT_EQ(
        host.Asked, (QStringList {"B02 Layout units", "B02 Standard Concentrations units", "B02 Sample IDs units"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2][0][0]->Value.toString(), QStringLiteral("Sample IDs"));
    EXPECT_EQ(content[0], CONTID_SAMPLE);
    EXPECT_EQ(group, 2) << "the group's letters as a number";
    EXPECT_EQ(std::tuple(minimum, maximum, deactivated), std::tuple(0.0, 0.0, false));
    // The well info is the sample ID; A01 has none and gives an empty list.
    EXPECT_EQ(provider.GetWellInfos(2, 2, 0), (QStringList {"ID7"}));
    EXPECT_EQ(provider.GetWellInfos(1, 1, 0), QStringList());

    // No well there, another plate, or no ready chain: nothing.
    host.Asked.clear();
    // 13 is outside a 96-well plate in either direction, which has 8 rows and 12 columns.
    EXPECT_FALSE(
        provider.GetValues(13, 1, lines, group, content, minimum, maximum, deactivated, false, true, false, 0, 0));
    EXPECT_FALSE(
        provider.GetValues(1, 1, lines, group, content, minimum, maximum, deactivated, false, true, false, 0, 1));
    // The chain is fetched through this function, so replacing it stands in for a run that is not
    // ready.
    provider.Chain = [] { return nullptr; };
    EXPECT_FALSE(
        provider.GetValues(1, 1, lines, group, content, minimum, maximum, deactivated, false, true, false, 0, 0));
    // All three refusals come before the builder is asked for a line.
    EXPECT_TRUE(host.Asked.isEmpty());
}
