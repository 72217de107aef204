#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(ProgressBoxes, BarPositionIsTheShareOfTheRangeRoundedHalfToEven)
{
    struct Case {
        int32_t start, end, value, bar;
    };
    const Case cases[] = {
        {10, 0, 5, 50}, // a range given backwards works the same
        {0, 200, 1, 0}, // 0.5 rounds to the even 0
        {0, 200, 3, 2}, // 1.5 rounds to the even 2
        {1, 11, 6, 50}, // the low end counts: 1..11 is half done at 6
        {1, 11, 1, 0}, {100, 200, 150, 50}, {0, 10, 25, 100}, // beyond the range: a full bar
        {5, 10, 0, 0}, // below it: an empty one
    };
    for (const Case& c : cases) {
        const double low = std::min(c.start, c.end), high = std::max(c.start, c.end);
        EXPECT_EQ(ProgressBarPosition(c.value, low, high), c.bar) << c.start << ".." << c.end << " at " << c.value;
    }
    EXPECT_EQ(ProgressBarPosition(7, 3, 3), 100);

    EXPECT_EQ(ProgressBarPositionFloat(200, 0, 200), 100);
    EXPECT_EQ(ProgressBarPositionFloat(1e9, 0, 200), 100);
    EXPECT_EQ(ProgressBarPositionFloat(1.0, 0, 200), 0);
    EXPECT_EQ(ProgressBarPositionFloat(3.0, 0, 200), 2);
    EXPECT_EQ(ProgressBarPositionFloat(60, 50, 70), 50);
    EXPECT_EQ(ProgressBarPositionFloat(70, 50, 70), 100);
    EXPECT_EQ(ProgressBarPositionFloat(1, 4, 4), 100);
}

TEST(ProgressBoxes, WaitBoxHasNoBarAndIgnoresPositions)
{
    ScopedScriptedProgressBoxes boxes;
    TProgressBoxPtr box = ShowWaitMessage("Loading", "Please wait");
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->IsProgressBox());
    EXPECT_TRUE(boxes.WaitCursor());
    EXPECT_FALSE(boxes.Last().Request.WithBar);
    EXPECT_FALSE(boxes.Last().Request.WithAbort);
    EXPECT_EQ(boxes.Last().Request.Title, "Loading");
    SetProgressPosition(box.get(), 5);
    SetProgressPositionFloat(box.get(), 5);
    SetProgressPosition(nullptr, 5);
    EXPECT_TRUE(boxes.Last().Positions.empty());

    // Equal ends also give a wait box, even when an abort button was asked for.
    TProgressBoxPtr same = ShowProgressMessage("T", "x", 4, 4, true);
    EXPECT_FALSE(same->IsProgressBox());
    EXPECT_FALSE(boxes.Last().Request.WithAbort);

    CloseProgressMessage(box);
    EXPECT_FALSE(box);
    EXPECT_FALSE(boxes.Records()[0]->Open);
    EXPECT_FALSE(boxes.WaitCursor());
}

TEST(ProgressBoxes, IntegerMovesRepaintOnlyWhenTheBarMovesFloatMovesAlways)
{
    ScopedScriptedProgressBoxes boxes;
    TProgressBoxPtr box = ShowProgressMessage("Loading", "Test runs", 0, 200, false);
    ASSERT_TRUE(box->IsProgressBox());
    EXPECT_EQ(box->RangeLow(), 0);
    EXPECT_EQ(box->RangeHigh(), 200);
    for (int v : {0, 1, 2, 3, 4, 5})
        SetProgressPosition(box.get(), v);
    // Bars 0, 0, 1, 2, 2, 2: the first 0 equals the start position.
    EXPECT_EQ(boxes.Last().Positions, (std::vector<int> {1, 2}));
    EXPECT_EQ(box->LastPosition(), 2);

    SetProgressPositionFloat(box.get(), 4.0);
    SetProgressPositionFloat(box.get(), 4.0);
    EXPECT_EQ(boxes.Last().Positions, (std::vector<int> {1, 2, 2, 2}));
    CloseProgressMessage(box);
}

TEST(ProgressBoxes, AbortStopsTheBar)
{
    ScopedScriptedProgressBoxes boxes;
    boxes.AbortNextAfter(3);
    TProgressBoxPtr box = ShowProgressMessage("Copy", "Copying", 0, 10, true);
    int steps = 0;
    for (int i = 1; i <= 10 && !box->Aborted(); ++i, ++steps)
        SetProgressPosition(box.get(), i);
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(box->Aborted());
    SetProgressPosition(box.get(), 9);
    SetProgressPositionFloat(box.get(), 9);
    EXPECT_EQ(boxes.Last().Positions, (std::vector<int> {10, 20, 30}));

    // Without the button nobody can abort.
    boxes.AbortNextAfter(0);
    TProgressBoxPtr plain = ShowProgressMessage("Copy", "Copying", 0, 10, false);
    EXPECT_FALSE(plain->Aborted());
}

TEST(ProgressBoxes, TopPositionChangesOnlyWhenDifferentAndClosingNothingResetsTheCursor)
{
    ScopedScriptedProgressBoxes boxes;
    TProgressBoxPtr box = ShowProgressMessage("Load", "Data", 0, 5, false);
    EXPECT_EQ(box->TopPosition(), -1);
    box->SetTopPosition(-1);
    box->SetTopPosition(100);
    box->SetTopPosition(100);
    box->SetTopPosition(-7);
    EXPECT_EQ(boxes.Last().TopPositions, (std::vector<int32_t> {100, -1}));

    TProgressBoxPtr none;
    EXPECT_TRUE(boxes.WaitCursor());
    CloseProgressMessage(none);
    EXPECT_FALSE(boxes.WaitCursor());
    EXPECT_TRUE(boxes.Last().Open);
}

TEST(ProgressBoxes, WithoutHandlerBoxesStillWork)
{
    TScopedInstall<IProgressBoxHandler> none(ProgressBoxHandlerInstance(), nullptr);
    TProgressBoxPtr box = ShowProgressMessage("Headless", "run", 0, 4, true);
    SetProgressPosition(box.get(), 2);
    EXPECT_EQ(box->LastPosition(), 50);
    EXPECT_FALSE(box->Aborted());
    CloseProgressMessage(box);
    EXPECT_FALSE(box);
}
