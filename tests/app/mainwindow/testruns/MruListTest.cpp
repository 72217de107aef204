/*
 * Checks the list of recently opened entries: adding, removing, shortening and reading back all
 * work on one ordered list, newest first. A second test covers the text form, where a run number
 * goes into parentheses and is read out again.
 */
#include "app/mainwindow/testruns/MruList.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(MruList, NewestFirstWithoutDuplicatesCutToLength)
{
    TMruList list(3);
    // Adding A again moves it to the front, giving A, C, B; D then pushes out B, the oldest, which
    // leaves D, A, C.
    for (const char* entry : {"A (1)", "B (2)", "C (3)", "A (1)", "D (4)"})
        list.Add(QString::fromLatin1(entry));
    EXPECT_EQ(list.Entries(), (QStringList {"D (4)", "A (1)", "C (3)"}));

    EXPECT_TRUE(list.Remove("A (1)"));
    EXPECT_FALSE(list.Remove("A (1)"));
    list.SetMaxLength(1);
    EXPECT_EQ(list.Entries(), (QStringList {"D (4)"}));

    // A stored list read back keeps its order but loses repeats, empties and the tail past the length.
    TMruList stored;
    // The default length lets five through, so U falls off.
    stored.SetEntries({"X (1)", "", "Y (2)", "X (1)", "Z (3)", "V (4)", "W (5)", "U (6)"});
    EXPECT_EQ(stored.Entries(), (QStringList {"X (1)", "Y (2)", "Z (3)", "V (4)", "W (5)"}));
}

TEST(MruList, TheNumberIsBetweenTheLastOpeningParenthesisAndTheNextClosing)
{
    EXPECT_EQ(TMruList::EntryFor("Assay (v2) plate", 17), "Assay (v2) plate (17)");
    struct Case {
        const char* entry;
        std::optional<int32_t> number;
    };
    const Case cases[] = {
        {"Assay (2)", 2},
        {"Assay (v2) plate (17)", 17},
        {"Assay (v2) (3", std::nullopt}, // no closing after the last opening
        {"Assay (x)", std::nullopt},
        {"Assay", std::nullopt},
        {"(", std::nullopt},
        {"Assay ( 42 ) tail", 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMruList::TestRunNoOf(QString::fromLatin1(c.entry)), c.number) << c.entry;
}
