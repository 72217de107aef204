// Validation: values classified against thresholds that are fixed or taken from a reference content.
#include "engine/kinds/GoodBadProcess.h"

#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

// Group A: blanks A01 (2), A02 (4); controls N A03 (10), A04 (20); samples B01 .. B04 (5, 15, 25, 35). Cycle 1
// adds 1; channel B is ten times channel A.
TestRun goodBadRun(int channels = 1)
{
    // The names must match the layout below, because at() throws for a missing well.
    static const std::map<QString, double> values {
        {"A01", 2}, {"A02", 4}, {"A03", 10}, {"A04", 20}, {"B01", 5}, {"B02", 15}, {"B03", 25}, {"B04", 35}};
    return TestRunBuilder(96)
        .Cycles(2)
        .Channels(channels)
        .Content("A", "B", {"A01", "A02"})
        .Content("A", "N", {"A03", "A04"})
        .Content("A", "X1", {"B01", "B02", "B03", "B04"})
        .Values([](const TWell& well, int channel, int, int cycle) {
            // The cycle is added before the scaling, so channel B grows by 10 per cycle and runs
            // from 2 * 10 = 20 to (35 + 1) * 10 = 360.
            return (values.at(well.Name()) + cycle) * (channel == 0 ? 1 : 10);
        })
        .Build();
}

// The limit that applies is the value times the percentage: 30 at 50 % judges against 15.
TThreshold fixedAt(double value, double percent = 100)
{
    TThreshold threshold;
    threshold.Value = value;
    threshold.Percent = percent;
    return threshold;
}

TThreshold referenceOf(const QString& content, double percent = 100)
{
    TThreshold threshold;
    // NaN stands for a value not fixed here. The limit comes from the mean of the named content
    // instead, again scaled by the percentage.
    threshold.Value = SharedNaN;
    threshold.Percent = percent;
    threshold.BaseContent = content;
    return threshold;
}

TGoodBadCalcObj goodBadOf(TGoodBad type, TThresholdArray lower, TThresholdArray upper = {})
{
    TGoodBadCalcObj settings(tpRawData);
    settings.GoodBadTypeID = type;
    settings.Thresholds1 = std::move(lower);
    // Without upper thresholds the lower ones serve for both. The copy comes from the settings
    // because the parameter has already been moved from, so this line must stay after the one
    // above.
    settings.Thresholds2 = upper.empty() ? settings.Thresholds1 : std::move(upper);
    return settings;
}

// "well=text" at the cycle for every data group of the first item; "!" marks an invalid value, "-" one not used.
QStringList textsAt(const TEvaluationProcess& process, int cycle, int itemIndex = 0)
{
    // Stays empty when the item does not exist.
    QStringList texts;
    const TEvaluationData* item = process.GetData(itemIndex);
    for (int g = 0; item && g < item->AllDataGroupCount(); ++g) {
        const TSingleData value = item->GetAllDataGroup(g)->GetSingleData(cycle);
        QString text = item->GetAllDataGroup(g)->GetWell(0)->Name() + QLatin1Char('=') + value.AsString().Text();
        if (value.IsInvalid())
            text += QLatin1Char('!');
        if (!value.IsUsed())
            text += QLatin1Char('-');
        texts << text;
    }
    return texts;
}

// Gives access to the source values, so that a test can change them before a process reads them.
const TDataGroup* rawGroup(const TProcessChain& chain, const QString& well)
{
    return GroupOfWell(RootOf(chain)->GetData(0), well);
}

} // namespace

TEST(GoodBadProcess, ValuesOnAThresholdBelongToItsSide)
{
    auto chain = OpenTestRun(goodBadRun());
    const int32_t root = RootOf(*chain)->GetID();
    // The wells B02 and B03 lie exactly on the limits: 15 still counts as lower and 25 already as
    // upper. Only A04, with 20, falls between them and is unknown.
    auto* gbu = AddProcess<TGoodBadProcess>(
        *chain, root, goodBadOf(gbGoodBadUnknown, {fixedAt(30, 50)}, {fixedAt(50, 50)})); // 15 and 25
    ASSERT_EQ(gbu->GetDataCount(), 1);
    EXPECT_EQ(textsAt(*gbu, 0), (QStringList {"A01=+", "A02=+", "A03=+", "A04=?", "B01=+", "B02=+", "B03=-", "B04=-"}));
    const TDataGroup* b02 = GroupOfWell(gbu->GetData(0), "B02");
    // The stored value is the class and not the measurement: -1 for lower and 0 for unknown. The
    // colour follows the class as well.
    EXPECT_EQ(b02->GetValue(0), -1);
    EXPECT_EQ(b02->GetSingleData(0).Color(), 65280u);
    EXPECT_EQ(GroupOfWell(gbu->GetData(0), "A04")->GetValue(0), 0);
    EXPECT_EQ(GroupOfWell(gbu->GetData(0), "A04")->GetSingleData(0).Color(), 8421376u);
    EXPECT_EQ(GroupOfWell(gbu->GetData(0), "B03")->GetSingleData(0).Color(), 255u);
    EXPECT_EQ(gbu->GetData(0)->UnitKind, 0);

    // One threshold: nothing is unknown, a value above it is upper.
    auto* gb = AddProcess<TGoodBadProcess>(*chain, root, goodBadOf(gbGoodBad, {fixedAt(15)}, {fixedAt(1000)}));
    // The second threshold of 1000 plays no part in this type. B02 lies on the limit of 15 and is
    // lower, while A04 with 20 is upper, not unknown.
    EXPECT_EQ(textsAt(*gb, 0), (QStringList {"A01=+", "A02=+", "A03=+", "A04=-", "B01=+", "B02=+", "B03=-", "B04=-"}));
    EXPECT_EQ(textsAt(*gb, 1)[1], "A02=+");
}

TEST(GoodBadProcess, ReferenceContentsGiveThresholdsPerCycle)
{
    auto chain = OpenTestRun(goodBadRun());
    TRawDataProcess* root = RootOf(*chain);
    // An excluded reference well still counts; an invalid reference value at cycle 1 leaves that cycle unjudged.
    root->SetWellsExcluded({{1, 3}}, false); // A03
    // Must happen before the process is added, as its results are calculated from the source then.
    const_cast<TDataGroup*>(rawGroup(*chain, "A04"))->GetSingleData(1).SetValid(false);
    auto* gb = AddProcess<TGoodBadProcess>(*chain, root->GetID(), goodBadOf(gbGoodBad, {referenceOf("N A", 50)}));
    // (10 + 20) / 2 at 50 %: 7.5
    EXPECT_EQ(textsAt(*gb, 0), (QStringList {"A01=+", "A02=+", "A03=-", "A04=-", "B01=+", "B02=-", "B03=-", "B04=-"}));
    // One invalid reference value spoils the whole cycle; the mean is not taken from A03 alone.
    // The "-" of A03 is the mark for a value not used after an empty text, not the upper text "-"
    // that A04 shows at cycle 0.
    EXPECT_EQ(textsAt(*gb, 1),
        (QStringList {
            "A01=n.a.!", "A02=n.a.!", "A03=-", "A04=n.a.!", "B01=n.a.!", "B02=n.a.!", "B03=n.a.!", "B04=n.a.!"}));
    // Excluded values: no text, the unknown colour, not used.
    const TSingleData excluded = GroupOfWell(gb->GetData(0), "A03")->GetSingleData(0);
    EXPECT_EQ(excluded.Color(), 8421376u);
    // The same number as for an unknown result, so an excluded value is told apart by its use flag
    // and empty text.
    EXPECT_EQ(excluded.GetValue(), 0);

    // A reference that selects no well judges nothing.
    gb->ChangeSettings(goodBadOf(gbGoodBad, {referenceOf("Q")}));
    EXPECT_EQ(textsAt(*gb, 0)[0], "A01=n.a.!");
    // A value that could not be judged holds -2, which differs from the stored classes, and is
    // marked invalid.
    EXPECT_EQ(GroupOfWell(gb->GetData(0), "A01")->GetSingleData(0).RawValue(), -2);
}

TEST(GoodBadProcess, NewSourceItemsGetThresholdsFromTheirValueRange)
{
    auto chain = OpenTestRun(goodBadRun(2));
    const int32_t root = RootOf(*chain)->GetID();
    // Channel A has its threshold; channel B (20 .. 360) gets the middle, or the thirds.
    auto* gb = AddProcess<TGoodBadProcess>(*chain, root, goodBadOf(gbGoodBad, {fixedAt(15)}));
    // Both arrays are brought to one threshold for each source item, here one per channel.
    // Thresholds already given are kept.
    ASSERT_EQ(gb->Settings().Thresholds1.size(), 2u);
    EXPECT_EQ(gb->Settings().Thresholds1[0].Value, 15);
    // The middle of the range over both cycles: 20 + 170 = 190.
    EXPECT_EQ(gb->Settings().Thresholds1[1].Value, 20 + 340 / 2.0);
    EXPECT_EQ(gb->Settings().Thresholds2[1].Value, 20 + 340 / 2.0);
    EXPECT_EQ(gb->GetDataCount(), 2);

    auto* gbu = AddProcess<TGoodBadProcess>(*chain, root, goodBadOf(gbGoodBadUnknown, {}, {}));
    ASSERT_EQ(gbu->Settings().Thresholds2.size(), 2u);
    // With nothing given, channel A is divided into thirds of its range 2 .. 36, so the limits are
    // about 13.33 and 24.67.
    EXPECT_EQ(gbu->Settings().Thresholds1[0].Value, 2 + 34 / 3.0);
    EXPECT_EQ(gbu->Settings().Thresholds2[0].Value, 36 - 34 / 3.0);
    EXPECT_EQ(gbu->Settings().Thresholds1[0].Percent, 100);

    // Without settings: the defaults of the source's kind, the new channel filled in.
    auto* defaults = AddProcess<TGoodBadProcess>(*chain, root, static_cast<const TGoodBadCalcObj*>(nullptr));
    EXPECT_EQ(defaults->Settings().LowerText, "+");
    ASSERT_EQ(defaults->Settings().Thresholds1.size(), 2u);
    // The default threshold of 0 counts as given and is not replaced by a value from the range.
    // Only the missing second one is calculated.
    EXPECT_EQ(defaults->Settings().Thresholds1[0].Value, 0);
    EXPECT_EQ(defaults->Settings().Thresholds1[1].Value, 20 + 340 / 2.0);
}

TEST(GoodBadProcess, SettingsTextListsTextsAndThresholds)
{
    auto chain = OpenTestRun(goodBadRun());
    auto* gb = AddProcess<TGoodBadProcess>(
        *chain, RootOf(*chain)->GetID(), goodBadOf(gbGoodBadUnknown, {fixedAt(1.5)}, {referenceOf("N", 40)}));
    // The three texts come first, then the thresholds, each as content, value, "#" and percentage.
    // The decimal point is written as "@", so 1.5 appears as 1@5, and a reference shows its
    // content N before NAN.
    EXPECT_EQ(gb->GetSettingsText(), "gbu#+#-#?1@5#100NNAN#40");
}

TEST(GoodBadProcess, StoredElementReadsBackAndOlderThresholdsAreExtended)
{
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(goodBadRun(2));
    const int32_t root = chain.GetRawDataProcess()->GetID();
    // Each array has one entry per channel. In channel B the lower limit comes from the controls,
    // (100 + 200) / 2 at 50 % = 75, and the upper one is fixed at 300.
    const std::string golden = "<Process ID=\"2\"><BasedOnProcID>1</BasedOnProcID><LowerText>ok</LowerText>"
                               "<UpperText>high</UpperText><UnknownText>?</UnknownText><LowerColor>65280</LowerColor>"
                               "<UpperColor>255</UpperColor><UnknownColor>8421376</UnknownColor>"
                               "<Thresholds1><ThresholdSettings Value=\"12@5\" Percent=\"100\" BaseContent=\"\"/>"
                               "<ThresholdSettings Value=\"NAN\" Percent=\"50\" BaseContent=\"N A\"/></Thresholds1>"
                               "<Thresholds2><ThresholdSettings Value=\"20\" Percent=\"100\" BaseContent=\"\"/>"
                               "<ThresholdSettings Value=\"300\" Percent=\"100\" BaseContent=\"\"/></Thresholds2>"
                               "<GoodBadTypeID>gbGoodBadUnknown</GoodBadTypeID><ProcessType>tpGoodBad</ProcessType>"
                               "</Process>";
    ScopedRecordingErrors errors;
    std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(golden, chain);
    ASSERT_TRUE(read);
    read->SetID(2);
    EXPECT_EQ(StoredProcess(*read), golden);
    EXPECT_EQ(textsAt(*read, 0, 0)[3], "A04=high"); // 20 against 12.5 and 20
    EXPECT_EQ(textsAt(*read, 0, 1)[3], "A04=?"); // 200 against 75 and 300
    // A copy, taken before the process is moved into the chain, so that the lookup below can still
    // use the settings.
    const TGoodBadCalcObj settings = static_cast<const TGoodBadProcess&>(*read).Settings();
    const int32_t readId = chain.AddProcess(std::move(read));
    int32_t id = -1;
    EXPECT_EQ(manager.CreateGoodBadProcess(root, settings, id), CreateExists);
    EXPECT_EQ(id, readId);

    // One pair of older keys: both arrays reach the item count with fixed thresholds of 0.
    auto older = ReadStoredProcess("<Process><BasedOnProcID>1</BasedOnProcID><Threshold1>12</Threshold1>"
                                   "<Threshold2>30</Threshold2><ProcessType>tpGoodBad</ProcessType></Process>",
        chain);
    ASSERT_TRUE(older);
    // Refers into the process just read, so that process must outlive the checks.
    const TGoodBadCalcObj& extended = static_cast<const TGoodBadProcess&>(*older).Settings();
    ASSERT_EQ(extended.Thresholds1.size(), 2u);
    ASSERT_EQ(extended.Thresholds2.size(), 2u);
    EXPECT_EQ(extended.Thresholds1[0].Value, 12);
    EXPECT_EQ(extended.Thresholds2[0].Value, 30);
    // Unlike a process created with too few thresholds, a stored one is filled up with 0 and not
    // from the value range, so its settings do not depend on the source's values.
    EXPECT_EQ(extended.Thresholds1[1].Value, 0);
    EXPECT_EQ(extended.Thresholds2[1].Percent, 100);
    EXPECT_EQ(extended.GoodBadTypeID, gbGoodBad);
    // A missing text element reads as empty and not as the default "+". The missing type falls
    // back to gbGoodBad, and neither is reported as an error.
    EXPECT_EQ(extended.LowerText, "");
    EXPECT_EQ(errors.Count(), 0);
}
