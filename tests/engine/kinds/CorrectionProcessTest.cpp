// Blank and negative-control corrections: the control statistic of the well's group, or of all groups, subtracted
// cycle by cycle.
#include "engine/kinds/CorrectionProcess.h"

#include "engine/kinds/WellStatProcess.h"
#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

// Group A: blanks A01, A02 (1, 3), S1 in A03, A04 (10, 20). Group B: blanks B01..B04 (5, 7, 9, 100), S1 in B05 (50).
// Group C: no blank, X1 in C01 (40). Group D: blank D01 (11), S2 in D02 (60). Group E: B2 (a blank not named
// "B") in E01 (4), S3 in E02 (30). Each cycle adds 100.
std::unique_ptr<TProcessChain> controlRun()
{
    // Looked up with at(), which throws for a name not in the map, so a well added to the layout
    // below needs an entry here too. Being static, the map can be used by the value function
    // without a capture.
    static const std::map<QString, double> base
        = {{"A01", 1}, {"A02", 3}, {"A03", 10}, {"A04", 20}, {"B01", 5}, {"B02", 7}, {"B03", 9}, {"B04", 100},
            {"B05", 50}, {"C01", 40}, {"D01", 11}, {"D02", 60}, {"E01", 4}, {"E02", 30}};
    return OpenTestRun(
        TestRunBuilder(96)
            .Cycles(2)
            .Content("A", "B", {"A01", "A02"})
            .Content("A", "S1", {"A03", "A04"})
            .Content("B", "B", {"B01", "B02", "B03", "B04"})
            .Content("B", "S1", {"B05"})
            .Content("C", "X1", {"C01"})
            .Content("D", "B", {"D01"})
            .Content("D", "S2", {"D02"})
            .Content("E", "B2", {"E01"})
            .Content("E", "S3", {"E02"})
            .Values([](const TWell& well, int, int, int cycle) { return base.at(well.Name()) + 100.0 * cycle; })
            .Build());
}

TCorrectionObj correctionOf(TCorrectionCalc type, bool median = false)
{
    TCorrectionObj settings;
    settings.CorrTypeID = type;
    settings.UseMedian = median;
    return settings;
}

// The corrected value at cycle 0 of the first well of each result group, by well name.
std::map<QString, double> correctedAtStart(const TEvaluationProcess& process)
{
    // Stays empty when the process has no item, so a caller sees missing results as a size of 0
    // and not as a crash. Only the first well names a group: replicates merged into one group
    // would show up as one entry.
    std::map<QString, double> values;
    const TEvaluationData* item = process.GetData(0);
    for (int g = 0; item && g < item->AllDataGroupCount(); ++g)
        values[item->GetAllDataGroup(g)->GetWell(0)->Name()] = item->GetAllDataGroup(g)->GetValue(0);
    return values;
}

} // namespace

TEST(CorrectionProcess, ControlsOfTheWellsGroupOrOfAllGroupsAreSubtracted)
{
    // The mean runs over the seven wells named "B", not over the group means: 136 / 7, about
    // 19.43. E01 is left out because its content is B2.
    const double pooled = (1 + 3 + 5 + 7 + 9 + 100 + 11) / 7.0;
    struct Case {
        TCorrectionObj settings;
        std::map<QString, double> expected;
    };
    // The group mean in B is 121 / 4 = 30.25, so B05 becomes 19.75, while its median is (7 + 9) /
    // 2 = 8 and gives 42. The outlier B04 is what keeps the two apart; in A both are 2. Over all
    // groups the sorted blanks are 1, 3, 5, 7, 9, 11, 100, so the median is 7 and E01 falls to 4 -
    // 7 = -3.
    const Case cases[] = {
        // Group C has no blank and E only a blank named otherwise: corrected by 0.
        {correctionOf(CORRID_BLANK),
            {{"A03", 8}, {"A04", 18}, {"B05", 19.75}, {"C01", 40}, {"D02", 49}, {"E01", 4}, {"E02", 30}}},
        // The median of four controls lies between the middle two.
        {correctionOf(CORRID_BLANK, true),
            {{"A03", 8}, {"A04", 18}, {"B05", 42}, {"C01", 40}, {"D02", 49}, {"E01", 4}, {"E02", 30}}},
        {correctionOf(CORRID_AVGALLBLANKS),
            {{"A03", 10 - pooled}, {"A04", 20 - pooled}, {"B05", 50 - pooled}, {"C01", 40 - pooled},
                {"D02", 60 - pooled}, {"E01", 4 - pooled}, {"E02", 30 - pooled}}},
        {correctionOf(CORRID_AVGALLBLANKS, true),
            {{"A03", 3}, {"A04", 13}, {"B05", 43}, {"C01", 33}, {"D02", 53}, {"E01", -3}, {"E02", 23}}},
    };
    auto chain = controlRun();
    for (const Case& c : cases) {
        // Each case hangs its own process on the root, so the corrections do not stack and one
        // chain serves them all.
        auto* correction = AddProcess<TCorrectionProcess>(*chain, RootOf(*chain)->GetID(), c.settings);
        SCOPED_TRACE(correction->GetSettingsText().toStdString());
        ASSERT_EQ(correction->GetDataCount(), 1);
        const std::map<QString, double> actual = correctedAtStart(*correction);
        // The equal size also shows that the control wells are dropped from the result: 14 wells
        // less the 7 blanks leave 7. E01 stays, as it counts as a sample. The check has to come
        // before the at() calls, which throw on a missing well.
        ASSERT_EQ(actual.size(), c.expected.size());
        for (const auto& [well, value] : c.expected)
            EXPECT_NEAR(actual.at(well), value, 1e-9) << well.toStdString();
        // Both cycles move by the same 100.
        EXPECT_NEAR(GroupOfWell(correction->GetData(0), "A03")->GetValue(1), c.expected.at("A03"), 1e-9);
    }
}

TEST(CorrectionProcess, ExcludedWellsAndControlsWithoutAUsableValueGiveMissingValues)
{
    auto chain = controlRun();
    TRawDataProcess* root = RootOf(*chain);
    // Created before the exclusion on purpose: the results below must follow the change in the
    // root without a call to this process.
    auto* blank = AddProcess<TCorrectionProcess>(*chain, root->GetID(), correctionOf(CORRID_BLANK));
    root->SetWellsExcluded({{1, 3}, {4, 1}}, false); // the sample A03 and group D's only blank
    // Read only after the exclusion, so that the item holds the recalculated values.
    const TEvaluationData* item = blank->GetData(0);
    EXPECT_EQ(FlaggedValues(GroupOfWell(item, "A03")), (QStringList {"NaN!-", "NaN!-"}));
    // D02 itself is still in use, so it lacks the "-" that A03 carries. A group whose only blank
    // is excluded gives NaN, whereas group C, which never had a blank, is corrected by 0 and keeps
    // 40 and 140.
    EXPECT_EQ(FlaggedValues(GroupOfWell(item, "D02")), (QStringList {"NaN!", "NaN!"}));
    EXPECT_EQ(FlaggedValues(GroupOfWell(item, "A04")), (QStringList {"18", "18"}));
    EXPECT_EQ(FlaggedValues(GroupOfWell(item, "C01")), (QStringList {"40", "140"}));
}

TEST(CorrectionProcess, WithoutControlsThereAreNoResultsUntilALayoutBringsSome)
{
    auto chain = controlRun();
    TRawDataProcess* root = RootOf(*chain);
    auto* negative = AddProcess<TCorrectionProcess>(*chain, root->GetID(), correctionOf(CORRID_NEGCONTRL));
    EXPECT_EQ(negative->GetDataCount(), 0);
    // Even without results the process stays registered with its source. That is how the
    // recalculation of the root further down reaches it.
    EXPECT_TRUE(root->Observers().Contains(negative));

    // A04 becomes group A's negative control.
    TPlate* plate = chain->PlateManager()->GetPlate(0);
    // The group takes ownership of the content, and the returned pointer is used only to add the
    // well.
    TContent* control = plate->FindGroup("A")->AddContent(std::make_unique<TContent>("N", 0, QString(), 1));
    control->AddWell(plate->FindWell("A04"));
    // The layout change takes effect in the results through this call, which also updates the
    // correction that observes the root.
    root->Recalculate();
    ASSERT_EQ(negative->GetDataCount(), 1);
    const std::map<QString, double> actual = correctedAtStart(*negative);
    EXPECT_EQ(actual.count("A04"), 0u);
    // With N as the control, blanks are ordinary wells: A01 appears in the result and is corrected
    // like a sample, 1 - 20 = -19.
    EXPECT_DOUBLE_EQ(actual.at("A01"), 1 - 20);
    EXPECT_DOUBLE_EQ(actual.at("A03"), 10 - 20);
    EXPECT_DOUBLE_EQ(actual.at("B05"), 50); // no control in group B
}

TEST(CorrectionProcess, SourceWithoutControlWellsPassesItsValues)
{
    auto chain = controlRun();
    TWellStatObj wells;
    wells.CalcTypeID = CALCID_MAX;
    // Row and column pairs: A03 and B05. No blank is among them, so the correction finds no
    // control in its source, although the plate has some.
    wells.WellList = {{1, 3}, {2, 5}};
    auto* selection = AddProcess<TWellStatProcess>(*chain, RootOf(*chain)->GetID(), wells);
    auto* blank = AddProcess<TCorrectionProcess>(*chain, selection->GetID(), correctionOf(CORRID_BLANK));
    ASSERT_EQ(blank->GetDataCount(), 1);
    // The selection gives both wells the larger of 10 and 50, and the correction subtracts
    // nothing. Had the plate's blanks been used, A03 would show 48.
    EXPECT_EQ(FlaggedValues(GroupOfWell(blank->GetData(0), "A03")), (QStringList {"50", "150"}));
    EXPECT_EQ(FlaggedValues(GroupOfWell(blank->GetData(0), "B05")), (QStringList {"50", "150"}));
}

TEST(CorrectionProcess, SettingsTextEqualityAndChange)
{
    auto chain = controlRun();
    const int32_t root = RootOf(*chain)->GetID();
    // The text is a code for the control and its scope, with G for all groups, then "#" and 1 for
    // the median or 0 for the mean.
    const std::pair<TCorrectionObj, const char*> texts[]
        = {{correctionOf(CORRID_BLANK), "B#0"}, {correctionOf(CORRID_AVGALLBLANKS, true), "BG#1"},
            {correctionOf(CORRID_NEGCONTRL), "N#0"}, {correctionOf(CORRID_AVGALLNEGCONTRL, true), "NG#1"}};
    for (const auto& [settings, text] : texts)
        EXPECT_EQ(AddProcess<TCorrectionProcess>(*chain, root, settings)->GetSettingsText(), text);

    // Relies on the first process added in the loop, the blank mean, getting the ID after the
    // root's. Reordering the table would fetch another correction.
    auto* blank = static_cast<TCorrectionProcess*>(chain->GetProcessByID(root + 1));
    const TCorrectionObj same = correctionOf(CORRID_BLANK);
    const TCorrectionObj median = correctionOf(CORRID_BLANK, true);
    EXPECT_TRUE(blank->IsEqualProcess(tpCorrections, &same));
    EXPECT_FALSE(blank->IsEqualProcess(tpCorrections, &median));
    EXPECT_FALSE(blank->IsEqualProcess(tpChannelCalc, &same));
    const TEvaluationData* before = blank->GetData(0);
    blank->ChangeSettings(same);
    // The same pointer means that equal settings caused no recalculation and the old item was
    // kept. Only the change to the median below replaces the values.
    EXPECT_EQ(blank->GetData(0), before);
    blank->ChangeSettings(median);
    EXPECT_TRUE(blank->GetUseMedian());
    EXPECT_DOUBLE_EQ(correctedAtStart(*blank).at("B05"), 42);
}

TEST(CorrectionProcess, StoredElementReadsBackAndWritesTheSame)
{
    auto chain = controlRun();
    // True is stored as -1, and the elements must keep this order because the comparison is by
    // text.
    const std::string golden = "<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID>"
                               "<CorrTypeID>CORRID_AVGALLBLANKS</CorrTypeID><UseMedian>-1</UseMedian>"
                               "<ProcessType>tpCorrections</ProcessType></Process>";
    std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(golden, *chain);
    ASSERT_TRUE(read);
    // The ID is set by hand so that the element written next can match the golden text.
    read->SetID(2);
    EXPECT_EQ(StoredProcess(*read), golden);
    EXPECT_EQ(read->GetSettingsText(), "BG#1");

    // Installed only now, so that the count below covers just the second element.
    ScopedRecordingErrors errors;
    auto fallback = ReadStoredProcess(
        "<Process><CorrTypeID>CORRID_SOMETHING</CorrTypeID><ProcessType>tpCorrections</ProcessType></Process>", *chain);
    ASSERT_TRUE(fallback);
    // An unknown type name still gives a process, with the group's blank and the mean as fallback.
    // The absent source element reads as 0, and a single error is reported.
    EXPECT_EQ(fallback->GetSettingsText(), "B#0");
    EXPECT_EQ(fallback->GetBasedOnID(), 0);
    EXPECT_EQ(errors.Count(), 1);
}
