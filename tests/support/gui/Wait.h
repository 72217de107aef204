// Waits on a condition for the GUI tests: events are processed until the condition holds or the deadline passes,
// and then the condition is checked through gtest, so a wait that ends without it fails and prints what it saw.
// A layout, a fade or a queued signal may take several passes of events on a busy machine; Qt's own QTRY_*
// macros report through QTest, which a gtest program does not read, so their failed waits pass silently.
#pragma once

#include <QTest>

#include <gtest/gtest.h>

namespace kivo::test {

// Long enough for a loaded machine; a wait whose condition holds ends at once.
inline constexpr int WaitDeadlineMs = 10000;

// Processes events until the condition holds or the deadline passes; the check that follows tells which.
template <typename Condition> void WaitUntil(Condition condition)
{
    (void)QTest::qWaitFor(condition, WaitDeadlineMs);
}

} // namespace kivo::test

// Each waits, then checks as its gtest namesake does, and takes a message with << as that does. The operands are
// evaluated again on every pass of events, so they may name a widget's current state.
#define KIVO_WAIT_CHECK_(condition, check)                                                                             \
    for (bool kivoWaited = (::kivo::test::WaitUntil([&] { return static_cast<bool>(condition); }), false);             \
         !kivoWaited; kivoWaited = true)                                                                               \
    check
// Compared as EXPECT_EQ compares, with its conversions.
#define KIVO_WAIT_EQUAL_(actual, expected) ::testing::internal::EqHelper::Compare("", "", actual, expected)
#define KIVO_WAIT_EQ(actual, expected) KIVO_WAIT_CHECK_(KIVO_WAIT_EQUAL_(actual, expected), EXPECT_EQ(actual, expected))
#define KIVO_WAIT_ASSERT_EQ(actual, expected)                                                                          \
    KIVO_WAIT_CHECK_(KIVO_WAIT_EQUAL_(actual, expected), ASSERT_EQ(actual, expected))
#define KIVO_WAIT_TRUE(condition) KIVO_WAIT_CHECK_(condition, EXPECT_TRUE(condition))
#define KIVO_WAIT_ASSERT_TRUE(condition) KIVO_WAIT_CHECK_(condition, ASSERT_TRUE(condition))
