/*
 * Compares the texts built for caption, status panels, run labels and export names with fixed
 * wordings. The functions are called without an object and get their values as arguments, so no
 * program is started here.
 */
#include "app/mainwindow/testruns/TestRunInfoTexts.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(TestRunInfoTexts, CaptionAndStatusPanels)
{
    EXPECT_EQ(TTestRunInfoTexts::WindowCaption("Halvar", 1), "Halvar - KIVO  ZEP NORIMAT");
    // A number of 1 is left out; 2 is added in parentheses.
    EXPECT_EQ(TTestRunInfoTexts::WindowCaption("Halvar", 2), "Halvar (2) - KIVO  ZEP NORIMAT");
    EXPECT_EQ(TTestRunInfoTexts::ReaderPanel("Halvar"), "Selected reader: Halvar");
    EXPECT_EQ(TTestRunInfoTexts::UserPanel("Operator1", "/data", false), "User: Operator1  (data path: /data)");
    EXPECT_EQ(TTestRunInfoTexts::UserPanel("Guest1", "/data", true),
        "User: Guest1  (data path: /data)   -   limited rights: READ ONLY!");
}

TEST(TestRunInfoTexts, RunLabelsAndExportName)
{
    EXPECT_EQ(TTestRunInfoTexts::TestNameLine("Assay", ""), "Test Name: Assay");
    EXPECT_EQ(TTestRunInfoTexts::TestNameLine("Assay", "Elisa"), "Test Name: Assay (based on Template: Elisa)");
    EXPECT_EQ(TTestRunInfoTexts::DateTimeLine("01.02.2026", "10:11:12"), "Date: 01.02.2026  Time: 10:11:12");
    // The empty second argument leaves no extra space between its neighbours.
    EXPECT_EQ(TTestRunInfoTexts::PlateExportName("Assay", "", "01.02.2026", "10:11:12", "7"),
        "Test run: Assay 01.02.2026 10:11:12 7.dbf");
    EXPECT_EQ(TTestRunInfoTexts::PlateExportName("Assay", "A", "d", "t", "7"), "Test run: Assay A d t 7.dbf");
    EXPECT_TRUE(TTestRunInfoTexts::ShowManipulated("X", false));
    EXPECT_TRUE(TTestRunInfoTexts::ShowManipulated("", true));
    // The capital X marks a manipulated run; a lower-case one does not count.
    EXPECT_FALSE(TTestRunInfoTexts::ShowManipulated("x", false));
}

TEST(TestRunInfoTexts, CycleWordAndKineticTime)
{
    EXPECT_EQ(TTestRunInfoTexts::CycleWord("Kinetic interval time"), "Interval");
    EXPECT_EQ(TTestRunInfoTexts::CycleWord("30 s"), "Cycle");
    struct Case {
        bool kinetic;
        const char* time;
        int32_t expected;
    };
    // Text is trimmed and rounded: 869.5 gives 870 and 12.4 gives 12. Whatever is no number, is
    // not finite or exceeds int32_t, as 1e300 does, falls back to 5, and so does a run that is not
    // kinetic.
    const Case cases[] = {
        {true, "870", 870},
        {true, "869.5", 870},
        {true, " 12.4 ", 12},
        {true, "", 5},
        {true, "abc", 5},
        {true, "nan", 5},
        {true, "1e300", 5},
        {false, "870", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTestRunInfoTexts::KineticTime(c.kinetic, c.time), c.expected) << c.time;
}
