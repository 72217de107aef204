// The content, group and well lists the pages offer of an input process, and a page's inputs.
#include "calcdialogs/pages/PageLists.h"
#include "calcdialogs/pages/PageController.h"
#include "calcdialogs/pages/SharedEntries.h"
#include "model/PlateLayout.h"
#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Keeps the list order, so a comparison with a QStringList checks the sorting as well as the
// members.
QStringList namesOf(const std::vector<TContentObj>& list)
{
    QStringList names;
    for (const TContentObj& entry : list)
        names << entry.Name();
    return names;
}

template <class T> QStringList namesOf(const std::vector<T*>& list)
{
    QStringList names;
    for (const T* entry : list)
        names << entry->Name();
    return names;
}

} // namespace

TEST(PageLists, ContentsWithAndWithoutGroupNames)
{
    // The contents go in unsorted, with X10 before X2, so that the expected lists prove the order:
    // by content name with its number read as a number, then by group.
    auto chain = OpenTestRun(TestRunBuilder(96)
                                 .Content("A", "X1", {"A01"})
                                 .Content("B", "X1", {"B01"})
                                 .Content("A", "X10", {"A02"})
                                 .Content("A", "X2", {"A03"})
                                 .Content("A", "B", {"A04"})
                                 .Build());
    bool several = false;
    EXPECT_EQ(namesOf(GetContentList(RootOf(*chain), false, several)),
        QStringList({"B Blank group: A", "X1 Sample group: A", "X1 Sample group: B", "X2 Sample group: A",
            "X10 Sample group: A"}));
    EXPECT_TRUE(several);

    several = false;
    // Without group names the X1 of group A and the X1 of group B fall together, so five contents
    // give four entries. The merged entry still carries a group, A.
    const std::vector<TContentObj> plain = GetContentList(RootOf(*chain), true, several);
    EXPECT_EQ(namesOf(plain), QStringList({"B Blank", "X1 Sample", "X2 Sample", "X10 Sample"}));
    EXPECT_EQ(plain[1].GroupName, "A");
    EXPECT_EQ(plain[1].Content->Name(), "X1");

    // A null input process gives an empty list.
    EXPECT_TRUE(GetContentList(nullptr, false, several).empty());
    EXPECT_EQ(namesOf(GetGroupList(RootOf(*chain))), QStringList({"A", "B"}));
}

TEST(PageLists, UnusedFirstValuesAndOneGroupPlatesGiveNoGroupNames)
{
    auto chain = OpenTestRun(TestRunBuilder(96).Content("A", "X1", {"A01"}).Content("A", "X2", {"A02"}).Build());
    TEvaluationData* data = RootOf(*chain)->GetData(0);
    ASSERT_NE(data, nullptr);
    // Takes the first value of X2 out of use. Its well is looked for under both spellings, A2 and
    // A02.
    for (int i = 0; i < data->DataGroupCount(); ++i)
        if (data->GetDataGroup(i)->GetWell(0)->Name().startsWith("A2")
            || data->GetDataGroup(i)->GetWell(0)->Name() == "A02")
            data->GetDataGroup(i)->SetValueUsed(0, false);
    bool several = false;
    // X2 drops out with its unused value. All wells belong to group A, so the text has no group
    // part and the flag stays false.
    EXPECT_EQ(namesOf(GetContentList(RootOf(*chain), false, several)), QStringList({"X1 Sample"}));
    EXPECT_FALSE(several);
    EXPECT_EQ(namesOf(GetWellList(RootOf(*chain))).size(), 1);
}

TEST(PageController, InputListsAndSelection)
{
    auto chain = OpenTestRun(TestRunBuilder(96).Content("A", "X1", {"A01"}).Build());
    TEvaluationProcess* root = RootOf(*chain);
    TEvaluationProcess* second = AddProcess<CopyProcess>(*chain, root->GetID());
    TEvaluationProcess* third = AddProcess<CopyProcess>(*chain, root->GetID());
    TUnbuiltPageController page(nullptr, nullptr, tpKineticCalculation);
    page.SelectInput(root->GetID(), 1); // no list yet
    EXPECT_EQ(page.Input1(), nullptr);
    // An empty list given before any other leaves the page without a list, which is not the same
    // as holding an empty one.
    page.FillInputList({});
    EXPECT_FALSE(page.InputList().has_value());
    EXPECT_EQ(page.InputProcess(1), nullptr);
    // With three entries and nothing chosen yet, input 1 becomes the last of them.
    page.FillInputList({{"a", root}, {"b", second}, {"c", third}});
    EXPECT_EQ(page.Input1(), third);
    page.SelectInput(second->GetID(), 2);
    EXPECT_EQ(page.Input2(), second);
    // An ID that is not in the list leaves the selection as it was.
    page.SelectInput(12345, 1);
    EXPECT_EQ(page.Input1(), third);
    // Once the page has a list, an empty one does not replace it: the three entries stay.
    page.FillInputList({});
    EXPECT_EQ(page.InputList()->size(), 3u);
}

TEST(SharedEntries, WavelengthsPerChromaticAndChannelAndSlopeUnits)
{
    struct Case {
        int Channels;
        int Chromatics;
        bool Extended;
        QStringList Texts;
    };
    // The channel letter appears only with two channels. The number in brackets needs both an
    // extended reader and a second chromatic: the first case is extended but has one chromatic,
    // the last has two but is not extended.
    const Case cases[] = {
        {1, 1, true, {"485, 520"}},
        {2, 1, false, {"485, 520, 520 / A", "485, 520, 520 / B"}},
        {1, 2, true, {"485, 520 [1]", "544, 590 [2]"}},
        {1, 2, false, {"485, 520", "544, 590"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Texts.join(", ").toStdString());
        TestRunBuilder builder(96);
        builder.Content("A", "X1", {"A01"}).Channels(c.Channels).Chromatic("485", "520");
        if (c.Chromatics > 1)
            builder.Chromatic("544", "590");
        auto chain = OpenTestRun(builder.Build());
        const std::vector<TWavelengthEntry> entries = GetWavelengthEntries(RootOf(*chain), c.Extended);
        QStringList texts;
        for (const TWavelengthEntry& entry : entries)
            texts << entry.Text;
        EXPECT_EQ(texts, c.Texts);
        // The index counts from 0 while the text counts from 1, so the entry ending in [2] carries
        // index 1.
        EXPECT_EQ(entries.back().Entry.ChromaticIndex, c.Chromatics - 1);
    }
    const std::vector<TSlopeTypeObj> units = GetSlopeTypeEntries();
    ASSERT_EQ(units.size(), 5u);
    EXPECT_EQ(units[1].Name, "/min");
    EXPECT_EQ(units[1].SlopeType, stMin);
}
