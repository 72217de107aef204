// Calculations between the channels A and B: the formulas, the result chromatic, and delta F against the ratio of a
// negative control.
#include "engine/kinds/ChannelCalcProcess.h"

#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

using Pair = std::pair<double, double>; // channel A, channel B

// Each well holds its own content unless it is named in contents; values of channels A and B per well, every
// cycle alike.
std::unique_ptr<TProcessChain> channelRun(const std::map<QString, Pair>& values,
    const std::vector<std::tuple<QString, QString, QStringList>>& contents, int channels = 2)
{
    // Two channels by default; the test for a single channel passes 1 and the second value of each
    // pair then goes unused.
    TestRunBuilder builder(96);
    builder.MeasurementType(MESSID_TRF2).Cycles(2).Channels(channels);
    for (const auto& [group, content, wells] : contents)
        builder.Content(group, content, wells);
    // The map is captured by copy, so the function does not depend on the caller's temporary.
    builder.Values([values](const TWell& well, int channel, int, int) {
        // at() throws for a well without an entry, so the map has to cover the wells the builder
        // asks for.
        const Pair pair = values.at(well.Name());
        return channel == 0 ? pair.first : pair.second;
    });
    return OpenTestRun(builder.Build());
}

// The chromatic number and the control settings keep their defaults; tests change them on the
// returned object where needed.
TChannelCalcObj channelOf(TChannelCalc type, double factor = 1)
{
    TChannelCalcObj settings;
    settings.ChannelCalcTypeID = type;
    settings.RatioFactor = factor;
    return settings;
}

// The two flags choose the reference: one group's controls by default, each group's own, or all
// groups together.
TChannelCalcObj deltaOf(bool ignoreGroups, bool eachGroup)
{
    TChannelCalcObj settings = channelOf(CHCALCID_DELTAF);
    settings.IgnoreGroups = ignoreGroups;
    settings.EachGroup = eachGroup;
    return settings;
}

// "well=value" at cycle 0 for every result group, flagged as Flagged gives it.
QStringList resultsAtStart(const TEvaluationProcess& process)
{
    QStringList texts;
    const TEvaluationData* item = process.GetData(0);
    // A process without an item gives an empty list here instead of a null access.
    for (int g = 0; item && g < item->AllDataGroupCount(); ++g)
        texts << item->GetAllDataGroup(g)->GetWell(0)->Name() + QLatin1Char('=') + Flagged(item->GetAllDataGroup(g), 0);
    return texts;
}

// Group A: negative controls A01 (20/10) and A02 (40/10), sample A03 (60/10); group B: control B01 (10/10),
// sample B02 (30/10); group C: sample C01 (40/10).
std::unique_ptr<TProcessChain> deltaRun(bool controlInB = true)
{
    // The channel ratios are 2 and 4 for A's controls, 6 for A03, 1 for B01, 3 for B02 and 4 for
    // C01.
    std::vector<std::tuple<QString, QString, QStringList>> contents
        = {{"A", "N", {"A01", "A02"}}, {"A", "X1", {"A03"}}, {"B", "X2", {"B02"}}, {"C", "X3", {"C01"}}};
    // Added last, so within group B the control follows the sample and results read A03, B02, B01,
    // C01. Without it B01 still has values but belongs to no content.
    if (controlInB)
        contents.push_back({"B", "N", {"B01"}});
    return channelRun({{"A01", {20, 10}}, {"A02", {40, 10}}, {"A03", {60, 10}}, {"B01", {10, 10}}, {"B02", {30, 10}},
                          {"C01", {40, 10}}},
        contents);
}

} // namespace

// Rows share one chain and each adds another process to the root, so the calculations must not
// disturb each other.
TEST(ChannelCalcProcess, FormulasOfTheTwoChannelsWithZeroDenominators)
{
    // The values are picked so that every denominator becomes zero in one well: B in A02 for the
    // ratio, A + B in A04 for polarization and A + 2B in A03 for anisotropy.
    auto chain = channelRun(
        {{"A01", {30, 10}}, {"A02", {10, 0}}, {"A03", {-20, 10}}, {"A04", {-10, 10}}, {"A05", {1, 1}}},
        {{"A", "X1", {"A01"}}, {"A", "X2", {"A02"}}, {"A", "X3", {"A03"}}, {"A", "X4", {"A04"}}, {"A", "B", {"A05"}}});
    struct Case {
        TChannelCalcObj settings;
        QStringList expected; // the blank A05 never gets a result
        uint8_t unitKind;
        TValueClass valueClass;
    };
    // For A01 with 30 and 10: ratio 30 / 10 * 2 = 6, polarization 1000 * 20 / 40 = 500, anisotropy
    // 1000 * 20 / 50 = 400 and intensity 30 + 2 * 10 = 50. Intensity divides by nothing, so A03
    // gives a plain 0 where anisotropy gives NaN.
    const Case cases[] = {
        {channelOf(CHCALCID_RATIO, 2), {"A01=6", "A02=NaN!", "A03=-4", "A04=-2"}, 0, vRatioCalc},
        {channelOf(CHCALCID_POLARIZATION), {"A01=500", "A02=1000", "A03=3000", "A04=NaN!"}, 5, vFP},
        {channelOf(CHCALCID_ANISOTROPY), {"A01=400", "A02=1000", "A03=NaN!", "A04=-2000"}, 0, vFP},
        {channelOf(CHCALCID_INTENSITY), {"A01=50", "A02=10", "A03=0", "A04=10"}, 0, vFP},
    };
    for (const Case& c : cases) {
        auto* process = AddProcess<TChannelCalcProcess>(*chain, RootOf(*chain)->GetID(), c.settings);
        SCOPED_TRACE(process->GetSettingsText().toStdString());
        // The two channels are merged into one item, which goes by the first channel and
        // chromatic.
        ASSERT_EQ(process->GetDataCount(), 1);
        EXPECT_EQ(resultsAtStart(*process), c.expected);
        const TEvaluationData* item = process->GetData(0);
        EXPECT_EQ(item->UnitKind, c.unitKind);
        EXPECT_EQ(item->NumberFormat.ValueClass, c.valueClass);
        EXPECT_EQ(item->GetChannelName(), "A");
        EXPECT_EQ(item->Chromatic()->Index(), 0);
    }
}

// Delta F is the percentage by which a well's ratio exceeds the reference ratio; the rows differ
// only in where that reference comes from.
TEST(ChannelCalcProcess, DeltaFAgainstTheNegativeControlRatio)
{
    struct Case {
        const char* name;
        TChannelCalcObj settings;
        bool controlInB;
        QStringList expected;
    };
    // With A's mean (2 + 4) / 2 = 3, A03 gives (6 / 3 - 1) * 100 = 100 and B01 gives (1 / 3 - 1) *
    // 100 = -66.67. With groups ignored the reference is (3 + 1) / 2 = 2 and A03 gives 200; a mean
    // over the three control wells would be 7 / 3 instead.
    const Case cases[] = {
        // Group A's controls (ratio 30/10) serve every group; its control wells get no result, B's do.
        {"reference group", deltaOf(false, false), true, {"A03=100", "B02=0", "B01=-66.66666667", "C01=33.33333333"}},
        // Each group its own controls; a group without any has no reference.
        {"each group", deltaOf(false, true), true, {"A03=100", "B02=200", "C01=NaN!-"}},
        // The mean over the group means: 20/10.
        {"groups ignored", deltaOf(true, false), true, {"A03=200", "B02=50", "C01=100"}},
        // One group holds the controls: its mean counts for every group.
        {"each group, one control group", deltaOf(false, true), false, {"A03=100", "B02=0", "C01=33.33333333"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chain for each row, since the controls of group B are part of the run itself.
        auto chain = deltaRun(c.controlInB);
        auto* process = AddProcess<TChannelCalcProcess>(*chain, RootOf(*chain)->GetID(), c.settings);
        EXPECT_EQ(resultsAtStart(*process), c.expected);
        EXPECT_EQ(process->GetData(0)->NumberFormat.ValueClass, vChannelCalc);
    }
}

// Both processes exist before the wells are excluded, so the results below also show that an
// exclusion on the root recalculates what depends on it.
TEST(ChannelCalcProcess, ExcludedControlsOfAGroupLeaveNoReference)
{
    auto chain = deltaRun();
    TRawDataProcess* root = RootOf(*chain);
    auto* each = AddProcess<TChannelCalcProcess>(*chain, root->GetID(), deltaOf(false, true));
    auto* pooled = AddProcess<TChannelCalcProcess>(*chain, root->GetID(), deltaOf(true, false));
    root->SetWellsExcluded({{1, 1}, {1, 2}}, false);
    // A still counts as a group with controls although both are excluded. B's mean is therefore
    // not taken for every group, as it happens when one group alone holds the controls, and C01
    // stays without a reference.
    EXPECT_EQ(resultsAtStart(*each), (QStringList {"A03=NaN!-", "B02=200", "C01=NaN!-"}));
    // The mean over the group means needs all of them: A's is missing, so even B02 loses its
    // reference although B01 is still valid.
    EXPECT_EQ(resultsAtStart(*pooled), (QStringList {"A03=NaN!-", "B02=NaN!-", "C01=NaN!-"}));
    // An excluded sample is invalid and unused whatever its reference.
    root->SetWellsExcluded({{2, 2}}, false);
    // B02 has a valid reference in its own group through B01, so here the result is lost through
    // the sample alone.
    EXPECT_EQ(resultsAtStart(*each).at(1), "B02=NaN!-");
}

TEST(ChannelCalcProcess, ResultChromaticOfTheSecondOfTwoChromatics)
{
    TestRun run = TestRunBuilder(96)
                      .Channels(2)
                      .Chromatic("485", "520", "620")
                      .Chromatic("340", "615", "665")
                      .Content("A", "X1", {"A01"})
                      .Build();
    auto chain = OpenTestRun(std::move(run));
    TChannelCalcObj settings = channelOf(CHCALCID_RATIO);
    // Chromatics count from 0, so this is 340 with emissions 615 and 665.
    settings.ChromNr = 1;
    auto* ratio = AddProcess<TChannelCalcProcess>(*chain, RootOf(*chain)->GetID(), settings);
    ASSERT_EQ(ratio->GetDataCount(), 1);
    const TChromatic* chromatic = ratio->GetData(0)->Chromatic();
    // The result has a single chromatic and numbers it anew from 0; the source survives only as
    // the "[2]" in the label, which counts from 1.
    EXPECT_EQ(chromatic->Index(), 0);
    EXPECT_EQ(chromatic->ExcitationFilter(), "340");
    EXPECT_EQ(chromatic->EmissionFilter(), "615 / 665 [2]");
    // Polarization with different emissions names both; a third chromatic does not exist.
    settings.ChannelCalcTypeID = CHCALCID_POLARIZATION;
    // Back to the first chromatic; the same settings object is reused, so each process must have
    // taken its own copy of the earlier values.
    settings.ChromNr = 0;
    auto* polarization = AddProcess<TChannelCalcProcess>(*chain, RootOf(*chain)->GetID(), settings);
    EXPECT_EQ(polarization->GetData(0)->Chromatic()->EmissionFilter(), "520 / 620 [1]");
    settings.ChromNr = 2;
    auto* none = AddProcess<TChannelCalcProcess>(*chain, RootOf(*chain)->GetID(), settings);
    // A chromatic number beyond the last gives no item, yet the process stays in the chain as an
    // observer of the root.
    EXPECT_EQ(none->GetDataCount(), 0);
    EXPECT_TRUE(RootOf(*chain)->Observers().Contains(none));
}

TEST(ChannelCalcProcess, OneChannelGivesNothing)
{
    // The run has only channel A, so there is no second value to calculate with and the process
    // stays without an item.
    auto chain = channelRun({{"A01", {1, 1}}}, {{"A", "X1", {"A01"}}}, 1);
    auto* ratio = AddProcess<TChannelCalcProcess>(*chain, RootOf(*chain)->GetID(), channelOf(CHCALCID_RATIO));
    EXPECT_EQ(ratio->GetDataCount(), 0);
}

TEST(ChannelCalcProcess, CalculationsOfTheMeasurementType)
{
    // The choice depends on the measurement type: this one offers ratio and delta F, the
    // polarization type the other three.
    EXPECT_EQ(
        TChannelCalcProcess::GetCalcTypes(MESSID_TRF2), (std::vector<TChannelCalc> {CHCALCID_RATIO, CHCALCID_DELTAF}));
    const std::vector<TChannelCalc> others = {CHCALCID_POLARIZATION, CHCALCID_ANISOTROPY, CHCALCID_INTENSITY};
    EXPECT_EQ(TChannelCalcProcess::GetCalcTypes(MESSID_POLAR1), others);
    EXPECT_EQ(TChannelCalcProcess::GetCalcTypes(), others); // no current chain
}

// The settings text and the equality check must agree on what matters: a control group that is
// ignored appears in neither.
TEST(ChannelCalcProcess, SettingsTextAndEquality)
{
    auto chain = deltaRun();
    const int32_t root = RootOf(*chain)->GetID();
    TChannelCalcObj ignored = deltaOf(true, false);
    ignored.NegControlGroup = "B";
    // After the chromatic number, the delta F text holds the ignore flag, the each-group flag, the
    // control content and the control group. With groups ignored the group is left off, so the "B"
    // set above does not show.
    const std::pair<TChannelCalcObj, const char*> texts[] = {{channelOf(CHCALCID_RATIO), "R0"},
        {channelOf(CHCALCID_INTENSITY), "I0"}, {deltaOf(false, false), "DF0#0#0NA"}, {ignored, "DF0#1#0N"}};
    for (const auto& [settings, text] : texts)
        EXPECT_EQ(AddProcess<TChannelCalcProcess>(*chain, root, settings)->GetSettingsText(), text);

    // IDs are given in sequence after the root, so root + 4 is the fourth process added, the one
    // with groups ignored and control group B.
    auto* delta = static_cast<TChannelCalcProcess*>(chain->GetProcessByID(root + 4));
    const TChannelCalcObj otherGroup = deltaOf(true, false); // the group does not count while groups are ignored
    const TChannelCalcObj each = deltaOf(true, true);
    EXPECT_TRUE(delta->IsEqualProcess(tpChannelCalc, &otherGroup));
    // The each-group flag still counts while groups are ignored, unlike the name of the group.
    EXPECT_FALSE(delta->IsEqualProcess(tpChannelCalc, &each));
    const TEvaluationData* before = delta->GetData(0);
    delta->ChangeSettings(otherGroup);
    // Settings that compare equal change nothing: the item is still the same object and was not
    // rebuilt.
    EXPECT_EQ(delta->GetData(0), before);
}

TEST(ChannelCalcProcess, StoredElementReadsBackAndAMissingFactorStaysMissing)
{
    auto chain = deltaRun();
    // Flags are stored as 0 and -1. Each-group is set and the group is B, so both differ from the
    // defaults and have to come from the text.
    const std::string golden = "<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID><ChromNr>0</ChromNr>"
                               "<ChannelCalcTypeID>CHCALCID_DELTAF</ChannelCalcTypeID><RatioFactor>1</RatioFactor>"
                               "<NegControlContent>N</NegControlContent><NegControlGroup>B</NegControlGroup>"
                               "<IgnoreGroups>0</IgnoreGroups><EachGroup>-1</EachGroup>"
                               "<ProcessType>tpChannelCalc</ProcessType></Process>";
    std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(golden, *chain);
    ASSERT_TRUE(read);
    // The ID is set by hand before writing, because it is part of the expected element.
    read->SetID(2);
    // Reading and writing again must give the identical text, order of elements included.
    EXPECT_EQ(StoredProcess(*read), golden);
    EXPECT_EQ(read->GetSettingsText(), "DF0#0#1NB");

    // The factor is stored as NAN, which has to survive the round trip and must not be replaced by
    // the default of 1.
    const std::string missing = "<Process ID=\"3\"><BasedOnProcID>1</BasedOnProcID><ChromNr>0</ChromNr>"
                                "<ChannelCalcTypeID>CHCALCID_RATIO</ChannelCalcTypeID><RatioFactor>NAN</RatioFactor>"
                                "<NegControlContent>N</NegControlContent><NegControlGroup>A</NegControlGroup>"
                                "<IgnoreGroups>0</IgnoreGroups><EachGroup>0</EachGroup>"
                                "<ProcessType>tpChannelCalc</ProcessType></Process>";
    auto ratio = ReadStoredProcess(missing, *chain);
    ASSERT_TRUE(ratio);
    ratio->SetID(3);
    // NaN equals nothing, itself included, so it is tested with isnan; the exact text below covers
    // the writing side.
    EXPECT_TRUE(std::isnan(static_cast<TChannelCalcProcess&>(*ratio).GetRatioFactor()));
    EXPECT_EQ(StoredProcess(*ratio), missing);
    // No factor: the plain ratio, as with a factor of 0.
    EXPECT_TRUE(resultsAtStart(*ratio).contains("A03=6"));
    // A factor of 0 means none: A03 gives 60 / 10 = 6, where multiplying by it would give 0.
    TChannelCalcObj zero = channelOf(CHCALCID_RATIO, 0);
    EXPECT_TRUE(
        resultsAtStart(*AddProcess<TChannelCalcProcess>(*chain, RootOf(*chain)->GetID(), zero)).contains("A03=6"));
}
