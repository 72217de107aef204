// Assay quality: Z' of two controls, signal to blank and noise of replicates against a blank population, and the
// percentage between two references.
#include "engine/kinds/QualityProcess.h"

#include "tests/engine/support/KindResults.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

// Group A: blanks B (2, 4), positive controls P (100, 110), negative controls N (10, 20), samples X1 (30, 36) and
// X2 (50). Group B: P 120, N 30, X1 (60, 66). The same values at every cycle, channel B ten times channel A.
TestRun qualityRun(int channels = 1)
{
    // The map is static so that the value lambda below can use it without a capture. Its at()
    // throws for a well without an entry, so a well added to a content also needs a value here.
    static const std::map<QString, double> values {{"A01", 2}, {"A02", 4}, {"A03", 100}, {"A04", 110}, {"A05", 10},
        {"A06", 20}, {"B01", 30}, {"B02", 36}, {"B03", 50}, {"C01", 120}, {"C02", 30}, {"D01", 60}, {"D02", 66}};
    // The factor channel + 1 leaves channel A at the table values and gives channel B twice those,
    // so ratios within one channel come out the same for both. The cycle is ignored, which lets
    // the tests check either cycle against the same numbers unless they exclude a value.
    return TestRunBuilder(96)
        .Cycles(2)
        .Channels(channels)
        .Content("A", "B", {"A01", "A02"})
        .Content("A", "P", {"A03", "A04"})
        .Content("A", "N", {"A05", "A06"})
        .Content("A", "X1", {"B01", "B02"})
        .Content("A", "X2", {"B03"})
        .Content("B", "P", {"C01"})
        .Content("B", "N", {"C02"})
        .Content("B", "X1", {"D01", "D02"})
        .Values([](const TWell& well, int channel, int, int) { return values.at(well.Name()) * (channel + 1); })
        .Build();
}

// Describes a calculation whose references come from wells: NaN in both fixed values means that
// none is set, and 100 for both percents leaves the reference means unscaled. Types with a single
// control leave base2 empty. A test that wants fixed references or group switches changes the
// returned copy.
TQualityCalcObj qualityOf(TQualityCalc type, const QString& base1, const QString& base2 = {})
{
    TQualityCalcObj settings;
    settings.QCalcTypeID = type;
    settings.Base1 = base1;
    settings.Base2 = base2;
    settings.Fix100Val = SharedNaN;
    settings.Fix0Val = SharedNaN;
    settings.P100Val = 100;
    settings.P0Val = 100;
    return settings;
}

// Results are compared as text, so expected values have to be written with the same ten
// significant digits as the result strings, and 50.0 / 3 becomes 16.66666667.
QString figure(double value)
{
    return QString::number(value, 'g', 10);
}

} // namespace

// By default a control pools its wells over both groups, here three for P and three for N. The
// same process is then switched to separate groups and to named groups, so the later checks also
// cover recalculation after ChangeSettings.
TEST(QualityProcess, ZPrimeIsWrittenOnlyForTheTwoControls)
{
    auto chain = OpenTestRun(qualityRun());
    const int32_t root = RootOf(*chain)->GetID();
    // The spread divides by n: the squared deviations from 110 are 100, 0 and 100, giving sqrt(200
    // / 3), about 8.165. Dividing by n - 1 would give 10 and another Z'. The means 110 and 20 are
    // 90 apart, so the result is 1 - 3 * (8.165 + 8.165) / 90, about 0.456.
    const double sd = std::sqrt(200.0 / 3); // both controls: 100, 110, 120 and 10, 20, 30
    const QString pooled = figure(1 - 6 * sd / 90);
    auto* z = AddProcess<TQualityProcess>(*chain, root, qualityOf(QCCALCID_ZPRIME, "P", "N"));
    ASSERT_EQ(z->GetDataCount(), 1);
    // The one figure is repeated on the control wells of both groups, while blanks and samples
    // stay in the list as missing, unused values.
    EXPECT_EQ(ResultsAt(*z, 1),
        (QStringList {"A01=NaN!-", "A02=NaN!-", "A03=" + pooled, "A04=" + pooled, "A05=" + pooled, "A06=" + pooled,
            "B01=NaN!-", "B02=NaN!-", "B03=NaN!-", "C01=" + pooled, "C02=" + pooled, "D01=NaN!-", "D02=NaN!-"}));
    EXPECT_EQ(z->GetData(0)->NumberFormat.ValueClass, vQualityCalc1);
    EXPECT_EQ(z->GetData(0)->UnitKind, 0);

    // Each group on its own: A has 100, 110 against 10, 20; B one value each, no spread.
    TQualityCalcObj each = qualityOf(QCCALCID_ZPRIME, "P", "N");
    // Within group A the means are 105 and 15 and both deviations are 5, so Z' is 1 - 3 * (5 + 5)
    // / 90, or 0.667. In group B one well per control counts as spread 0, not as a missing value,
    // which gives exactly 1.
    each.EachGroup = true;
    z->ChangeSettings(each);
    const QStringList results = ResultsAt(*z, 0);
    EXPECT_TRUE(results.contains("A03=" + figure(1 - 30.0 / 90))) << results.join(' ').toStdString();
    EXPECT_TRUE(results.contains("C02=1")) << results.join(' ').toStdString();

    // A group named with the base narrows the control to that group.
    z->ChangeSettings(qualityOf(QCCALCID_ZPRIME, "P A", "N A"));
    // Only A03 and A04 against A05 and A06 remain, hence the same figure as for group A alone. P
    // and N of group B are no longer controls and lose their result, although EachGroup is off
    // again.
    EXPECT_TRUE(ResultsAt(*z, 0).contains("A03=" + figure(1 - 30.0 / 90)));
    EXPECT_TRUE(ResultsAt(*z, 0).contains("C01=NaN!-"));
}

// The two blanks of group A serve group B as well, which has none of its own. Their mean is 3 and
// their deviation, divided by n, is 1.
TEST(QualityProcess, SignalToBlankAndNoiseJudgeEveryWellButTheBlanks)
{
    auto chain = OpenTestRun(qualityRun());
    TRawDataProcess* root = RootOf(*chain);
    // B02 excluded at cycle 1 only: X1 of group A is B01 alone there.
    const_cast<TDataGroup*>(GroupOfWell(root->GetData(0), "B02"))->SetValueUsed(1, false);
    auto* sb = AddProcess<TQualityProcess>(*chain, root->GetID(), qualityOf(QCCALCID_SB, "B"));
    ASSERT_EQ(sb->GetDataCount(), 1);
    // The signal is the mean of a content within its group, so replicates share one figure: X1 is
    // 33 / 3 = 11 in group A and 63 / 3 = 21 in group B. P is likewise split into 105 / 3 = 35 and
    // 120 / 3 = 40.
    EXPECT_EQ(ResultsAt(*sb, 0),
        (QStringList {"A01=NaN!-", "A02=NaN!-", "A03=35", "A04=35", "A05=5", "A06=5", "B01=11", "B02=11",
            "B03=" + figure(50.0 / 3), "C01=40", "C02=10", "D01=21", "D02=21"}));
    // Without B02 the signal is 30 / 3 = 10. The excluded well doesn't receive the figure of its
    // remaining replicate, and cycle 0 above is untouched by the exclusion.
    EXPECT_TRUE(ResultsAt(*sb, 1).contains("B01=10"));
    EXPECT_TRUE(ResultsAt(*sb, 1).contains("B02=NaN!-"));
    EXPECT_EQ(sb->GetData(0)->NumberFormat.ValueClass, vQualityCalc2);

    // For X1 of group A the 3 under the root is the deviation of 30 and 36 around 33, and the 1 is
    // that of the blanks. The distance of the means is 33 - 3 = 30, so the result is about 9.487.
    auto* sn = AddProcess<TQualityProcess>(*chain, root->GetID(), qualityOf(QCCALCID_SN, "B"));
    // |33 - 3| / sqrt(3² + 1²)
    EXPECT_TRUE(ResultsAt(*sn, 0).contains("B01=" + figure(30 / std::sqrt(10.0))));
    EXPECT_TRUE(ResultsAt(*sn, 0).contains("A02=NaN!-"));
}

// The references are averaged in two steps, first within a group and then over the groups, so a
// group with fewer wells weighs as much as one with more. This gives 112.5 for 100 % and 22.5 for
// 0 %, a span of 90.
TEST(QualityProcess, PercentageReferencesAreMeansOfGroupMeansOrFixedValues)
{
    auto chain = OpenTestRun(qualityRun());
    const int32_t root = RootOf(*chain)->GetID();
    // 100 %: the mean of 105 (A) and 120 (B), not the well mean 110; 0 %: of 15 and 30.
    auto* pc = AddProcess<TQualityProcess>(*chain, root, qualityOf(QCCALCID_PERCENTRATIO, "P", "N"));
    ASSERT_EQ(pc->GetDataCount(), 1);
    EXPECT_EQ(pc->GetData(0)->UnitKind, 11);
    EXPECT_EQ(pc->GetData(0)->NumberFormat.ValueClass, vPercentCalc);
    // A percentage belongs to the single well, unlike the signal ratios: B01 enters with its own
    // 30, not with the content mean 33, so 30 - 22.5 leaves 7.5.
    EXPECT_TRUE(ResultsAt(*pc, 0).contains("B01=" + figure(100 * 7.5 / 90)));
    // Results aren't clamped to 0..100: A05 lies at 10 - 22.5 = -12.5 and stays negative.
    EXPECT_TRUE(ResultsAt(*pc, 0).contains("A05=" + figure(100 * -12.5 / 90))); // the controls too
    // With an empty group name the getter returns 105, the mean of group A, and not the 112.5 used
    // for the percentages. A caller has to name the group to reach the 120 of group B.
    EXPECT_EQ(pc->GetBase1Value(0, 0, {}), 105);
    EXPECT_EQ(pc->GetBase1Value(0, 1, "B"), 120);
    // The getters tell two failures apart: an unknown group gives NaN, but a cycle or item out of
    // range gives 0, which a caller can't distinguish from a real reference of 0.
    EXPECT_TRUE(std::isnan(pc->GetBase1Value(0, 0, "C")));
    EXPECT_EQ(pc->GetBase2Value(0, 5, {}), 0);
    EXPECT_EQ(pc->GetBase2Value(1, 0, {}), 0);

    // Both fixed and scaled: 200 at 50 % is the 100 % point, 20 at 50 % the 0 % point, for every well.
    TQualityCalcObj fixed = qualityOf(QCCALCID_PERCENTRATIO, "Q", "R");
    // Q and R match no content of the run, so the results below can only come from the fixed
    // values. The percent scales the value: 200 * 50 / 100 = 100 and 20 * 50 / 100 = 10, again a
    // span of 90.
    fixed.Fix100Val = 200;
    fixed.P100Val = 50;
    fixed.Fix0Val = 20;
    fixed.P0Val = 50;
    pc->ChangeSettings(fixed);
    // B01 is (30 - 10) / 90 and the blank A01 is (2 - 10) / 90.
    EXPECT_TRUE(ResultsAt(*pc, 1).contains("B01=" + figure(100 * 20.0 / 90)));
    EXPECT_TRUE(ResultsAt(*pc, 1).contains("A01=" + figure(100 * -8.0 / 90)));
    EXPECT_EQ(pc->GetBase1Value(0, 1, {}), 100);
    EXPECT_EQ(pc->GetBase2Value(0, 0, {}), 10);
    // A fixed reference holds for every group, named or not.
    EXPECT_EQ(pc->GetBase2Value(0, 0, "A"), 10);
    EXPECT_EQ(pc->GetBase1Value(0, 0, "B"), 100);
}

TEST(QualityProcess, AnItemWithoutItsFirstControlHasNoResultButTheOthersDo)
{
    auto chain = OpenTestRun(qualityRun(2));
    // The copy of channel A lost its blanks; channel B keeps them.
    auto* copy = AddProcess<CopyProcess>(*chain, RootOf(*chain)->GetID());
    // Keep decides per group whether the copy takes it over. Only item 0 loses the groups whose
    // content is B.
    copy->Keep = [](int item, const TDataGroup& group) {
        return item != 0 || group.GetWell(0)->Content()->Name() != QLatin1String("B");
    };
    // Setting Keep alone changes nothing in the copy, so it must be recalculated before processes
    // are built on it.
    copy->Recalculate();
    auto* sb = AddProcess<TQualityProcess>(*chain, copy->GetID(), qualityOf(QCCALCID_SB, "B"));
    // The item without blanks is dropped, not kept empty, so result index 0 belongs to source item
    // 1 here. Code that pairs results with source items by index would mix up the channels.
    ASSERT_EQ(sb->GetDataCount(), 1);
    EXPECT_EQ(sb->GetData(0)->GetChannelName(), "B");
    EXPECT_TRUE(ResultsAt(*sb, 0).contains("B01=11"));
    // Without a second control the item has no percentage either.
    auto* pc = AddProcess<TQualityProcess>(*chain, copy->GetID(), qualityOf(QCCALCID_PERCENTRATIO, "P", "B"));
    // The blanks act as the 0 % control this time. Channel A still has P, but one control isn't
    // enough for a percentage.
    ASSERT_EQ(pc->GetDataCount(), 1);
    EXPECT_EQ(pc->GetData(0)->GetChannelName(), "B");
}

// A process without any result must still register with its source, otherwise it would stay empty
// for good once the source is filled.
TEST(QualityProcess, AnEmptySourceIsStillObservedAndComputedWhenItGetsResults)
{
    auto chain = OpenTestRun(qualityRun());
    auto* copy = AddProcess<CopyProcess>(*chain, RootOf(*chain)->GetID());
    copy->Keep = [](int, const TDataGroup&) { return false; };
    copy->Recalculate();
    ASSERT_EQ(copy->GetDataCount(), 0);
    auto* z = AddProcess<TQualityProcess>(*chain, copy->GetID(), qualityOf(QCCALCID_ZPRIME, "P", "N"));
    EXPECT_EQ(z->GetDataCount(), 0);
    // An empty Keep lets all groups through again. Only the copy is recalculated here, so the new
    // item in z proves that the change was passed on.
    copy->Keep = {};
    copy->Recalculate();
    EXPECT_EQ(z->GetDataCount(), 1);
}

TEST(QualityProcess, SettingsTextsNameTheBasesAndSwitches)
{
    auto chain = OpenTestRun(qualityRun());
    const int32_t root = RootOf(*chain)->GetID();
    // The switches appear as two digits at the end of the text. IgnoreGroups sets the first one,
    // as the expected "SN N#10" shows.
    TQualityCalcObj ignore = qualityOf(QCCALCID_SN, "N");
    ignore.IgnoreGroups = true;
    TQualityCalcObj fixed = qualityOf(QCCALCID_PERCENTRATIO, "P", "N");
    // Zero is a genuine fixed reference, since only NaN means none. It is written as "0" without a
    // percent, while a reference taken from wells shows its name followed by the percent, as in
    // P80. The 0 % side comes first.
    fixed.Fix0Val = 0;
    fixed.P100Val = 80;
    const struct {
        TQualityCalcObj settings;
        const char* text;
    } cases[] = {{qualityOf(QCCALCID_SB, "Blank"), "SB#00"}, {qualityOf(QCCALCID_SB, "N"), "SB N#00"},
        {qualityOf(QCCALCID_SB, "b"), "SB#00"}, {ignore, "SN N#10"},
        {qualityOf(QCCALCID_ZPRIME, "P", "N B"), "Z P N B#00"},
        {qualityOf(QCCALCID_PERCENTRATIO, "P", "N"), "PC N100 P100#00"}, {fixed, "PC 0 P80#00"}};
    // The processes are temporaries that are never added to the chain, so the text can't depend on
    // an ID given by the chain. The blank is left out of the text whether it was given as "Blank"
    // or "b".
    for (const auto& c : cases)
        EXPECT_EQ(TQualityProcess(chain.get(), root, c.settings).GetSettingsText(), c.text) << c.text;
    EXPECT_EQ(TQualityProcess::GetCalcNames(),
        (QStringList {"Z'", "Signal to blank", "Signal to noise", "Percentage calculation"}));
}

TEST(QualityProcess, StoredElementReadsBackAndIsFoundByItsSettings)
{
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(qualityRun());
    const int32_t root = chain.GetRawDataProcess()->GetID();
    // The two percents are attributes while the other settings are child elements, and a fixed
    // value that isn't set is written as NAN. The comparison is by text, so the order of the
    // elements counts as well.
    const std::string golden = "<Process ID=\"2\" P100Val=\"80\" P0Val=\"100\"><BasedOnProcID>1</BasedOnProcID>"
                               "<QCalcTypeID>QCCALCID_PERCENTRATIO</QCalcTypeID><Base1>P</Base1><Base2>N B</Base2>"
                               "<Fix100Val>NAN</Fix100Val><Fix0Val>0</Fix0Val><IgnoreGroups>0</IgnoreGroups>"
                               "<EachGroup>0</EachGroup><ProcessType>tpQuality</ProcessType></Process>";
    ScopedRecordingErrors errors;
    std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(golden, chain);
    ASSERT_TRUE(read);
    read->SetID(2);
    EXPECT_EQ(StoredProcess(*read), golden);
    const auto& quality = static_cast<const TQualityProcess&>(*read);
    // The caption isn't part of the stored element, so reading has to derive it from the
    // calculation type.
    EXPECT_EQ(quality.Settings().Caption, "Percentage calculation");
    EXPECT_EQ(read->GetSettingsText(), "PC 0 P80#00");
    // The chain takes ownership and read is null from here on. The reference quality was taken
    // before and still refers to the moved process.
    const int32_t readId = chain.AddProcess(std::move(read));

    int32_t id = -1;
    // Equal settings on the same source don't create a second process: the caller gets
    // CreateExists and the ID of the one already there.
    EXPECT_EQ(manager.CreateQualityProcess(root, quality.Settings(), id), CreateExists);
    EXPECT_EQ(id, readId);
    EXPECT_EQ(manager.CreateQualityProcess(root, qualityOf(QCCALCID_SB, "B"), id), CreateOK);
    // A first control that selects no well leaves nothing to add.
    EXPECT_EQ(manager.CreateQualityProcess(root, qualityOf(QCCALCID_SB, "Q"), id), CreateFailed);

    // Missing keys: Z', 100 % for both percents; an unknown type is reported and read as Z'.
    auto bare = ReadStoredProcess("<Process><BasedOnProcID>1</BasedOnProcID><QCalcTypeID>QCCALCID_X</QCalcTypeID>"
                                  "<ProcessType>tpQuality</ProcessType></Process>",
        chain);
    ASSERT_TRUE(bare);
    const TQualityCalcObj& settings = static_cast<const TQualityProcess&>(*bare).Settings();
    EXPECT_EQ(settings.QCalcTypeID, QCCALCID_ZPRIME);
    EXPECT_EQ(settings.P100Val, 100);
    EXPECT_EQ(settings.P0Val, 100);
    EXPECT_TRUE(std::isnan(settings.Fix100Val));
    // The single report is for the unknown type. The recorder has been active since before the
    // golden element was read, so neither that element nor the missing keys reported anything.
    EXPECT_EQ(errors.Count(), 1);
}
