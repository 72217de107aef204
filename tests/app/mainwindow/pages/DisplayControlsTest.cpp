/*
 * Checks the state behind the plate page controls without a real window: zoom, interval boxes,
 * channel box, absorbance texts, interval group checks and legend rows. The zoom tests send
 * entries and clicks to a TZoomControls that works on a fake plate, then compare the plate's
 * percentage, the control's State() and the order of the recorded hook calls. The other tests call
 * free functions that fill or return plain values and compare those. The interval test passes one
 * set of boxes through successive fills, so each of its steps builds on what the step before left.
 */
#include "app/mainwindow/pages/DisplayControls.h"
#include "core/GlobalGui.h"

#include "tests/app/mainwindow/PlateViewFake.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Member order matters: zoom is built from plate and from Hooks(), so plate and calls have to
// exist before it. The hooks capture this, so a fixture must stay where it was built; a copy's
// hooks would still write to the first one's list.
struct ZoomFixture {
    PlateViewFake plate;
    QStringList calls;
    TZoomControls zoom {plate, Hooks()};
    // Runs while zoom is being initialised, so it may only capture this and must not touch zoom.
    // Each hook adds one entry to calls, which lets a test compare the order as well as the
    // presence of calls.
    TZoomHooks Hooks()
    {
        TZoomHooks h;
        h.Beep = [this] { calls << "beep"; };
        h.SetPageVisible = [this](bool v) { calls << (v ? "page shown" : "page hidden"); };
        h.BuildPlateLegend = [this] { calls << "legend"; };
        return h;
    }
};

TEST(ZoomControls, RibbonEntriesOutsideTheRangeBeepAndReset)
{
    struct Case {
        const char* text;
        int percent; // the plate's zoom after the entry
        const char* ribbon;
        bool beeps;
    };
    // The sign and the blanks around the number are optional: "250" and " 300 %" are read as 250
    // and 300. 99 lies just under the lower limit and 4000 just over the upper one; both end at
    // 100 like the unreadable "abc". 3999 is still accepted as an entry, so it does not beep,
    // although the plate then holds 400.
    const Case cases[] = {
        {"250%", 250, "250%", false}, {"250", 250, "250%", false}, {" 300 %", 300, "300%", false},
        {"99", 100, "100%", true}, {"4000%", 100, "100%", true}, {"abc", 100, "100%", true},
        {"3999", 400, "400%", false}, // the plate stops at its maximum and the edits show it
    };
    for (const auto& c : cases) {
        // A new fixture for each entry keeps the calls and the zoom of one case out of the next.
        ZoomFixture f;
        f.zoom.RibbonEntered(QString::fromLatin1(c.text));
        EXPECT_EQ(f.plate.ZoomPercent, c.percent) << c.text;
        EXPECT_EQ(f.zoom.State().RibbonText, QString::fromLatin1(c.ribbon)) << c.text;
        // Beep and legend exclude each other: a refused entry beeps and leaves the legend alone,
        // an accepted one rebuilds the legend silently.
        EXPECT_EQ(f.calls.contains("beep"), c.beeps) << c.text;
        EXPECT_EQ(f.calls.contains("legend"), !c.beeps) << c.text;
    }
}

TEST(ZoomControls, ButtonsFollowTheWholePlateAndTheMaximum)
{
    ZoomFixture f;
    f.zoom.ZoomOut();
    EXPECT_EQ(f.plate.ZoomPercent, 100) << "no zoom out at 100";
    // Six clicks are enough to get from 100 to the maximum, whatever is left over being absorbed
    // there: the percentage stays at 400 and only the zoom-in button goes off.
    for (int i = 0; i < 6; ++i)
        f.zoom.ZoomIn();
    EXPECT_EQ(f.zoom.State().Percent, 400);
    EXPECT_FALSE(f.zoom.State().ZoomInEnabled);
    EXPECT_TRUE(f.zoom.State().ZoomOutEnabled);
    EXPECT_TRUE(f.zoom.State().WholePlateEnabled);
    EXPECT_EQ(f.zoom.State().RibbonText, "400%");
    // One step below the maximum is enough to make zooming in possible again.
    f.zoom.ZoomOut();
    EXPECT_TRUE(f.zoom.State().ZoomInEnabled);
    // Back at 100 there is nothing left to zoom out of, so the zoom-out and whole-plate buttons go
    // off together and the edit follows the plate.
    f.zoom.ZoomValueChange(TZoomSender::WholePlate);
    EXPECT_EQ(f.plate.ZoomPercent, 100);
    EXPECT_FALSE(f.zoom.State().ZoomOutEnabled);
    EXPECT_FALSE(f.zoom.State().WholePlateEnabled);
    EXPECT_EQ(f.zoom.State().EditValue, 100);

    // The same percentage again changes nothing; a page resize zooms anyway.
    f.calls.clear();
    f.zoom.EditChanged(100);
    EXPECT_TRUE(f.calls.isEmpty());
    // The whole list is compared, so the order is part of the rule: the page is hidden first,
    // shown again, and the legend is built last. An extra call would fail as well.
    f.zoom.ZoomValueChange(TZoomSender::Page);
    EXPECT_EQ(f.calls, (QStringList {"page hidden", "page shown", "legend"}));

    // While the plate is busy nothing zooms.
    f.plate.Busy = true;
    // Both ways in are tried, a button step and an edited value of 200. The plate has to stay at
    // the 100 left by the whole-plate step.
    f.zoom.ZoomIn();
    f.zoom.EditChanged(200);
    EXPECT_EQ(f.plate.ZoomPercent, 100);
}

TEST(IntervalSelection, KeptIndexesAndChecksAfterARefill)
{
    // These boxes are reused by all the fills below, so moving a step changes what the later ones
    // start from.
    TIntervalBoxes boxes;
    // Four times give four cycle entries but five spectrum items, because the "all" item takes
    // index 0. The check of interval n is therefore at index n, and a first fill checks index 1.
    ASSERT_TRUE(FillIntervalSelection(boxes, true, {"0 s", "30 s", "60 s", "90 s"}, "Cycle"));
    EXPECT_EQ(boxes.Cycles.first(), "1 (0 s)");
    EXPECT_EQ(boxes.SpectrumIntervals, (QStringList {"All Cycles", "1", "2", "3", "4"}));
    EXPECT_EQ(boxes.SpectrumChecks, (std::vector<bool> {false, true, false, false, false})) << "interval 1";
    EXPECT_EQ(boxes.PlateIndex, 0);
    EXPECT_EQ(boxes.CycleCaption, "Cycle:");
    EXPECT_EQ(boxes.IntervalGroupEmptyText, "<Select a Cycle group>");
    EXPECT_EQ(boxes.SpectrumEmptyText, "<Select Cycles>");

    // Index 3 is the last of four cycles. After the refill with two cycles only 0 and 1 exist, so
    // the plate box falls back to 0 while the table box keeps its 1.
    boxes.PlateIndex = 3;
    boxes.TableIndex = 1;
    boxes.SpectrumIntervals.clear(); // a new run: the spectrum box is rebuilt with the recorded checks
    // The recorded check belongs to interval 3. Two cycles leave the indexes 0 to 2, so this check
    // is cut off and interval 1 is checked in its place; a spectrum box with no check at all is
    // avoided.
    boxes.SpectrumChecks = {false, false, false, true, false};
    ASSERT_TRUE(FillIntervalSelection(boxes, true, {"0 s", "30 s"}, "Interval"));
    EXPECT_EQ(boxes.PlateIndex, 0) << "past the new cycles";
    EXPECT_EQ(boxes.TableIndex, 1);
    EXPECT_EQ(boxes.SpectrumChecks, (std::vector<bool> {false, true, false})) << "nothing checked is left";
    EXPECT_EQ(boxes.AllCyclesCaption, "All Intervals");
    EXPECT_EQ(boxes.SpectrumIntervals.first(), "All Intervals");
    // A refill under another cycle word keeps the items and their checks; the first one takes the new word.
    ASSERT_TRUE(FillIntervalSelection(boxes, true, {"0 s", "30 s"}, "Cycle"));
    EXPECT_EQ(boxes.SpectrumIntervals, (QStringList {"All Cycles", "1", "2"}));
    EXPECT_EQ(boxes.SpectrumChecks, (std::vector<bool> {false, true, false}));
    // Another run's cycles filled without a clear between (runs opened together): its own items, none of the
    // checks of the run before.
    boxes.SpectrumChecks = {false, false, true};
    // The box still holds three items when five are needed, so it is built anew. Interval 2 would
    // exist in the new run too, yet its check is not taken over and interval 1 is checked again.
    ASSERT_TRUE(FillIntervalSelection(boxes, true, {"0 s", "30 s", "60 s", "90 s"}, "Cycle"));
    EXPECT_EQ(boxes.SpectrumIntervals, (QStringList {"All Cycles", "1", "2", "3", "4"}));
    EXPECT_EQ(boxes.SpectrumChecks, (std::vector<bool> {false, true, false, false, false}));

    // Without kinetic cycles the function returns false and empties the cycle list even though a
    // time is passed; the index becomes -1 because no entry is left to choose.
    EXPECT_FALSE(FillIntervalSelection(boxes, false, {"0 s"}, "Cycle")) << "end point";
    EXPECT_TRUE(boxes.Cycles.isEmpty());
    EXPECT_EQ(boxes.PlateIndex, -1);
}

TEST(ChannelSelection, PolarisationNamesItsChannels)
{
    // With one chromatic per channel the channel names alone tell the entries apart, so the box is
    // labelled as polarization.
    const std::vector<TChannelChromatic> onePerChannel {{0, "A", 0, "485/520", 1}, {1, "B", 0, "485/520", 1}};
    TChannelSelection box = FillChannelSelection(true, onePerChannel);
    EXPECT_EQ(box.Label, "Polarization:");
    EXPECT_EQ(box.Items, (QStringList {"parallel", "perpendicular"}));
    EXPECT_EQ(box.Width, 200);
    EXPECT_EQ(box.ItemIndex, 0);

    // Both entries belong to channel A, so "parallel" alone would appear twice. The filter text in
    // brackets separates them and the label changes to wavelength.
    box = FillChannelSelection(true, {{0, "A", 0, "485/520", 2}, {0, "A", 1, "544/590", 2}});
    EXPECT_EQ(box.Label, "Wavelength:");
    EXPECT_EQ(box.Items, (QStringList {"parallel (485/520)", "parallel (544/590)"}));
    box = FillChannelSelection(false, {{0, "A", 0, "485/520", 1}});
    EXPECT_EQ(box.Items, (QStringList {"485/520"}));
    EXPECT_EQ(box.Width, 120);
    // The first entry is chosen when there is one; an empty list has to give -1 and not 0.
    EXPECT_EQ(FillChannelSelection(false, {}).ItemIndex, -1);
}

// The box's entries from generated runs: each channel with its chromatics (numbered as the data items name them),
// nothing for a run without scans.
TEST(ChannelSelection, EntriesOfGeneratedRuns)
{
    struct Case {
        TMessTypID Type;
        int Channels;
        int Chromatics;
        bool Scan;
        QStringList Items;
        QString Label;
        QStringList Filters; // channel/chromatic
    };
    // The third case has the same two chromatics as the first but no scan, so it has to give no
    // entries while the label still follows the measurement type.
    const std::vector<Case> cases {
        {MESSID_FLUO1, 1, 2, true, {"485/520", "544/590"}, "Wavelength:", {"A/1", "A/2"}},
        {MESSID_POLAR1, 2, 1, true, {"parallel", "perpendicular"}, "Polarization:", {"A/1", "B/1"}},
        {MESSID_FLUO1, 1, 2, false, {}, "Wavelength:", {}},
    };
    for (const Case& c : cases) {
        TestRunBuilder run(96);
        run.MeasurementType(c.Type).Channels(c.Channels).FillPlate();
        run.Chromatic("485", "520");
        if (c.Chromatics > 1)
            run.Chromatic("544", "590");
        if (c.Scan)
            run.WellScan(gtMatrix);
        // The chain owns the opened run and is only lent to ChannelChromatics, so it is kept for
        // the whole pass of the loop.
        const std::unique_ptr<TProcessChain> chain = OpenTestRun(run.Build());
        const std::vector<TChannelChromatic> entries = ChannelChromatics(chain.get());
        QStringList filters;
        for (const TChannelChromatic& e : entries)
            filters << e.ChannelName + "/" + QString::number(e.ChromaticNumber);
        EXPECT_EQ(filters, c.Filters) << c.Type;
        const TChannelSelection box = FillChannelSelection(c.Type == MESSID_POLAR1, entries);
        // For fluorescence only the two wavelengths are compared: from "485/520" the first three
        // characters give 485 and the last three give 520, and both must occur in the item.
        QStringList items = box.Items;
        // Filter texts show as the measurement type writes them; the wavelengths must be in them.
        if (c.Type == MESSID_FLUO1)
            for (int i = 0; i < items.size(); ++i)
                EXPECT_TRUE(items[i].contains(c.Items[i].left(3)) && items[i].contains(c.Items[i].right(3)))
                    << items[i].toStdString();
        else
            EXPECT_EQ(items, c.Items);
        EXPECT_EQ(box.Label, c.Label);
    }
    // A null chain is allowed and counts as a run without entries.
    EXPECT_TRUE(ChannelChromatics(nullptr).empty());
}

TEST(AbsorbanceMode, RibbonAndHeaderNote)
{
    // Each of the three absorbance modes sets exactly one of the three flags, in the order mOD,
    // OD, transmission.
    EXPECT_EQ(ShowAbsorbanceMode(dsAbsAsmOD), (TAbsorbanceModeView {"Abs in mOD", 17, true, false, false}));
    EXPECT_EQ(ShowAbsorbanceMode(dsAbsAsOd), (TAbsorbanceModeView {"Abs in OD", 16, false, true, false}));
    EXPECT_EQ(ShowAbsorbanceMode(dsAbsAsTrans), (TAbsorbanceModeView {"Trans in %", 18, false, false, true}));
    // A display mode that is none of the three gives the default view, with no ribbon entry
    // marked.
    EXPECT_EQ(ShowAbsorbanceMode(dsEqual), TAbsorbanceModeView {});
    EXPECT_EQ(
        AbsorbanceDisplayNote(MESSID_ABSORP, dsAbsAsTrans), "Absorbance values are displayed as transmission in %");
    // The note falls back to OD for an absorbance type whose mode is none of the three; a type
    // that measures no absorbance gets an empty note whatever the mode.
    EXPECT_EQ(AbsorbanceDisplayNote(MESSID_SPECTRO, dsEqual), "Absorbance values are displayed as OD");
    EXPECT_EQ(AbsorbanceDisplayNote(MESSID_POLAR1, dsAbsAsmOD), "");
}

} // namespace

TEST(IntervalGroups, TheFirstItemExcludesTheOthersAndF2Clears)
{
    struct Case {
        std::vector<bool> before;
        int32_t clicked;
        std::vector<bool> after;
    };
    // Index 0 is the "all" item and may not be checked together with a single one. Clicking 2 in
    // {true, false, false} therefore checks 2 and unchecks 0. A click outside the list, such as 5
    // or -1 with two items, leaves the checks as they were.
    const Case cases[] = {
        {{false, true, true}, 0, {true, false, false}}, // all intervals: the single ones go
        {{true, false, false}, 2, {false, false, true}}, // one interval: "all" goes
        {{false, true, false}, 2, {false, true, true}}, // several single intervals
        {{false, true, true}, 1, {false, false, true}}, // unchecking touches nothing else
        {{true, false}, 5, {true, false}}, // outside the items
        {{true, false}, -1, {true, false}},
    };
    for (const Case& c : cases) {
        std::vector<bool> checks = c.before;
        IntervalGroupItemClicked(checks, c.clicked);
        EXPECT_EQ(checks, c.after) << "clicked " << c.clicked;
    }
    // Clearing also unchecks the "all" item and keeps the number of items.
    std::vector<bool> checks {true, false, true};
    ClearIntervalGroups(checks);
    EXPECT_EQ(checks, (std::vector<bool> {false, false, false}));
}

TEST(LegendDrag, DroppedOnItsOwnRowOrOutsideChangesNothing)
{
    // Lists each row's Position in the order of Rows(), so entry i tells where row i is shown.
    auto positions = [](const TRows& rows) {
        std::vector<int> p;
        for (const TRows::TRowInfo& r : rows.Rows())
            p.push_back(r.Position);
        return p;
    };
    TRows rows;
    for (int i = 0; i < 3; ++i)
        rows.AddRow(0, true);
    // The rows need their positions before the list for comparison is taken.
    rows.Renumber();
    const std::vector<int> before = positions(rows);
    EXPECT_FALSE(LegendRowDropped(rows, 1, 1));
    // Three rows have the positions 0 to 2, so 3 is the first one past the end and -1 the first
    // one before the start.
    EXPECT_FALSE(LegendRowDropped(rows, 0, 3));
    EXPECT_FALSE(LegendRowDropped(rows, -1, 0));
    EXPECT_EQ(positions(rows), before);
    EXPECT_TRUE(LegendRowDropped(rows, 0, 2));
    // Row 0 moves to position 2, and rows 1 and 2 close the gap by moving up to 0 and 1.
    EXPECT_EQ(positions(rows), (std::vector<int> {2, 0, 1}));
}
