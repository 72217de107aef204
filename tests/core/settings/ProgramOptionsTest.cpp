/*
 * Checks the defaults, copying and resetting of the program-wide options and run state, and the
 * word that goes with the cycle mode. Options and state outlast a single test, so tests reset them
 * before looking at defaults. Options are handed out as copies and stored back with
 * SetProgramOptions, while ProgramState() gives a reference that callers change in place.
 */
#include "core/settings/ProgramOptions.h"
#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(ProgramOptions, StartWithTheValuesBeforeStoredSettings)
{
    ResetProgramOptions();
    const TProgramOptions o = GetProgramOptions();
    EXPECT_FALSE(o.WorkflowAppendMode);
    EXPECT_EQ(o.NumRows, 5);
    EXPECT_EQ(o.NumMRUListEntries, 5);
    EXPECT_TRUE(o.Office2007RibbonMenu);
    EXPECT_EQ(o.ColorScheme, "Blue");
    EXPECT_EQ(o.ClassicMenuStyle, 0);
    EXPECT_TRUE(o.ShowQuickCaptions);
    EXPECT_EQ(o.DefaultEntryFont.Name, "Tahoma");
    EXPECT_EQ(o.DefaultEntryFont.PointSize, 0);
    EXPECT_FALSE(o.DefaultEntryFont.Bold || o.DefaultEntryFont.Italic || o.DefaultEntryFont.Underline
        || o.DefaultEntryFont.StrikeOut);
    EXPECT_TRUE(o.ShowSpectrumBar);
    EXPECT_TRUE(o.ChromaticLinesColored);
    EXPECT_FALSE(o.ShowSpectrumBackground);
    EXPECT_DOUBLE_EQ(o.SpectrumBackgroundPaleFactor, 1.333333);
    EXPECT_EQ(o.ExcelExportHeaderPos, 1);
    EXPECT_TRUE(o.ExcelExportCycleInOneSheet);
}

TEST(ProgramOptions, AreCopiedOutSoAReaderKeepsItsValues)
{
    ResetProgramOptions();
    TProgramOptions read = GetProgramOptions();
    TProgramOptions changed = read;
    changed.NumRows = 8;
    changed.DefaultEntryFont.PointSize = 11;
    SetProgramOptions(changed);
    // The copy was taken before 8 rows were stored, so it still holds 5.
    EXPECT_EQ(read.NumRows, 5);
    EXPECT_EQ(GetProgramOptions(), changed);
    // The comment windows take their font from the options.
    EXPECT_EQ(CommentFont().PointSize, 11);
    // Leaves the defaults in place for later tests besides checking that the reset works.
    ResetProgramOptions();
    EXPECT_EQ(GetProgramOptions(), TProgramOptions());
}

TEST(ProgramState, StartsEmptyAndResets)
{
    ResetProgramState();
    const TProgramState& s = ProgramState();
    EXPECT_EQ(s.CurrentMeasType, MESSID_UNDEF);
    EXPECT_FALSE(s.IsKineticRun);
    EXPECT_FALSE(s.CurrentAdvancedMode);
    EXPECT_EQ(s.CurrentKineticTime, 5);
    EXPECT_EQ(s.CurrentNoOfWells, 0);
    EXPECT_FALSE(s.CurrentUsesInjectors);
    EXPECT_FALSE(s.NoUserParameters);
    EXPECT_EQ(s.SelectedSpectrumIndex, SpectrumIndexPlain);
    EXPECT_FALSE(s.HasSpectra);
    EXPECT_FALSE(s.ClosingTestRun);
    EXPECT_TRUE(s.ShowKmAndVmax);

    // These assignments reach the shared state directly, with no set call, so the reset has to
    // undo both.
    ProgramState().CurrentMeasType = MESSID_POLAR1;
    ProgramState().ShowKmAndVmax = false;
    ResetProgramState();
    EXPECT_EQ(ProgramState(), TProgramState());
}

TEST(ProgramState, CycleWordFollowsTheCycleMode)
{
    // The mode outlives this test and is put back at the end; EXPECT_EQ lets the test run on to
    // that point even when a word is wrong.
    const bool before = GetCycleMode();
    SetCycleMode(true);
    EXPECT_EQ(CycleWord(), "Cycle");
    SetCycleMode(false);
    EXPECT_EQ(CycleWord(), "Interval");
    SetCycleMode(before);
}
