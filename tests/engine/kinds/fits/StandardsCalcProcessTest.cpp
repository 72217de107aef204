// Standard curves through the curve-fit library that the process manager loads, and the concentrations read from
// them: fits per group, the status of each concentration, dilutions, point to point, a chosen group's curve, the
// drawn curve, log axes, settings, and curves stored with the chain and reused on a plate without standards.
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "core/Enumerations.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "engine/kinds/ReplStatProcess.h"

#include "tests/engine/support/KindResults.h"
#include "tests/support/RecordingLog.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// A standard or sample of a test plate: its content in a group, its wells, known concentration and dilution, and
// the value measured in every one of its wells.
struct Well {
    QString group;
    QString content;
    QStringList wells;
    double value;
    // NaN stands for "not given" and is handed to the builder as it is. Samples leave both fields
    // out; a standard without a concentration is a case of its own in the zero standards test.
    double concentration = std::nan("");
    double dilution = std::nan("");
};

// Builds a 96-well plate from the list. The builder is returned unfinished so that a test can
// still chain a measurement type or parameters before Build().
TestRunBuilder plateOf(const std::vector<Well>& contents, int channels = 1, int cycles = 1)
{
    // Measured values by well name. A well listed under two contents keeps the value of the later
    // one, since insert replaces.
    QHash<QString, double> values;
    TestRunBuilder builder(96);
    builder.Channels(channels).Cycles(cycles);
    for (const Well& w : contents) {
        builder.Content(w.group, w.content, w.wells, w.concentration, w.dilution);
        for (const QString& name : w.wells)
            values.insert(name, w.value);
    }
    // Channel B reads twice channel A; later cycles rise by one per cycle.
    builder.Values([values](const TWell& well, int channel, int, int cycle) {
        // The hash is captured by copy because the builder outlives this function. Channel and
        // cycle count from zero: a value of 13 gives 13 in channel A and 26 in channel B at cycle
        // 0, and 15 in channel A at cycle 2. Wells outside the list start from 0.
        return values.value(well.Name(), 0.0) * (channel + 1) + cycle;
    });
    return builder;
}

// Standards S1... of the group at the concentrations, each in two wells of its own column, measured as signal(x).
std::vector<Well> standards(const QString& group, const char row, const std::vector<double>& concentrations,
    const std::function<double(double)>& signal)
{
    std::vector<Well> wells;
    for (size_t i = 0; i < concentrations.size(); ++i) {
        // Standard i goes to column i + 1 of the given row and the row below: with row 'A', S2
        // fills A02 and B02. A second group therefore starts at row 'C', and samples go to E and
        // F. The twelve columns of the plate limit a group to twelve standards.
        const QString column = QString::number(i + 1).rightJustified(2, u'0');
        wells.push_back({group, "S" + QString::number(i + 1), {QChar(row) + column, QChar(row + 1) + column},
            signal(concentrations[i]), concentrations[i]});
    }
    return wells;
}

// Gives 13, 16, 22 and 34 at 1, 2, 4 and 8. These values are exact in a double, so differences in
// the results come from the fit and not from the input.
double standardsLine(double x)
{
    return 3 * x + 10;
}

// y = Bottom + (Top - Bottom) / (1 + (IP / x)^Slope)
double logistic(double x)
{
    // Bottom is 100, Top 2000, the inflection point 10 and the slope 1.2, so logistic(10) is 1050.
    // The values stay between 100 and 2000, which the out-of-range samples rely on.
    return 100 + 1900 / (1 + std::pow(10 / x, 1.2));
}

// Settings for one method, everything else at its default. The name must be one that
// FitTypeFromName knows; it also serves as both texts of the fit type.
TStdCalcObj fitOf(const QString& method)
{
    TStdCalcObj settings;
    settings.SetFitTypeClass(TFitTypeClass(FitTypeFromName(method), method, method));
    return settings;
}

// One opened run together with the manager it belongs to, so that a test needs a single local
// variable for both.
struct StandardsRun {
    explicit StandardsRun(TestRun run, TCurveFitLoaderOptions loader = {})
        : manager(std::move(loader))
        , chain(manager.OpenRun(std::move(run)))
    { }
    // Puts the process directly on the chain's root, so it reads the measured values and not those
    // of another evaluation.
    TStandardsCalcProcess* Add(const TStdCalcObj& settings)
    {
        return AddProcess<TStandardsCalcProcess>(chain, RootOf(chain)->GetID(), settings);
    }

    // The manager has to stay declared before the chain: members are initialised in this order,
    // and the reference comes from manager.OpenRun.
    ScopedProcessManager manager;
    TProcessChain& chain;
};

// Gives null for a well without a concentration, such as one in a group that has no curve. The
// callers that dereference the result expect a value there. The item counts the data sets, one per
// channel.
const TDataGroup* concentrationOf(const TEvaluationProcess* process, const char* well, int item = 0)
{
    return GroupOfWell(process->GetData(item), well);
}

// The tolerance is a share of the expected value: 7 with 1e-9 allows 7e-9. An expected value of 0
// would allow no deviation.
void expectRelative(double expected, double actual, double tolerance, const char* what)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << what;
}

} // namespace

// The samples are computed with the same function as the standards, so reading the curve has to
// invert that function: logistic(7) must come back as 7.
TEST(StandardsCalcProcess, NoiseFreeStandardsGiveTheSampleConcentrations)
{
    const struct {
        QString method;
        std::function<double(double)> signal;
        std::vector<double> standards;
    } cases[] = {
        {"Linear regression fit", standardsLine, {1, 2, 4, 8}},
        {"4-Parameter fit", logistic, {0.5, 1, 2, 5, 10, 20, 50, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        std::vector<Well> plate = standards("A", 'A', c.standards, c.signal);
        plate.push_back({"A", "X1", {"E01"}, c.signal(3)});
        plate.push_back({"A", "X2", {"E02", "E03"}, c.signal(7)});
        StandardsRun run(plateOf(plate).Build());
        TStandardsCalcProcess* process = run.Add(fitOf(c.method));
        ASSERT_EQ(process->GetDataCount(), 1);
        EXPECT_EQ(process->GetData(0)->UnitKind, ConcentrationUnitKind);
        expectRelative(3, concentrationOf(process, "E01")->GetValue(0), 1e-9, "X1");
        expectRelative(7, concentrationOf(process, "E02")->GetValue(0), 1e-9, "X2");
        expectRelative(7, concentrationOf(process, "E03")->GetValue(0), 1e-9, "X2 again");
        // Standards are read from the curve too.
        expectRelative(c.standards[1], concentrationOf(process, "A02")->GetValue(0), 1e-9, "S2");

        const TResultRecGrp& group = process->GroupResults().at(0).groups.at(0);
        EXPECT_EQ(group.fitState, FitStateNoError);
        EXPECT_TRUE(group.hasResult);
        EXPECT_EQ(group.x, c.standards);
        EXPECT_EQ(group.names.size(), qsizetype(c.standards.size()));
        // Cells are row and column counted from one, so these are A01 and B01, the two wells of
        // S1.
        EXPECT_EQ(group.cells[0], (TCellArray {{1, 1}, {2, 1}}));
        EXPECT_EQ(process->GetFitStates().at(0).State, FitStateNoError);
        EXPECT_EQ(process->GetFitType(), FitTypeFromName(c.method));
    }
}

TEST(StandardsCalcProcess, EachConcentrationCarriesTheStatusOfItsReading)
{
    // Linear standards 1..4 read 13..22; the logistic curve lies between 100 and 2000; the parabola peaks at 2.
    const auto parabola = [](double x) { return 10 - (x - 2) * (x - 2); };
    // The linear samples invert to (16 - 10) / 3 = 2 inside the standards, 10 above them and -2
    // below them. The logistic ones, 50 and 3000, lie outside 100 to 2000, where the curve has no
    // x at all. The parabola reaches 8 at about 0.59 and again at 3.41, both within 0 to 4, so no
    // single x can be chosen.
    const struct {
        QString method;
        std::function<double(double)> signal;
        std::vector<double> standards;
        double sample;
        uint8_t reason;
        QString text;
    } cases[] = {
        {"Linear regression fit", standardsLine, {1, 2, 3, 4}, 16, 0, ""},
        {"Linear regression fit", standardsLine, {1, 2, 3, 4}, 40, 5, ">> std range"},
        {"Linear regression fit", standardsLine, {1, 2, 3, 4}, 4, 3, "<< std range"},
        {"4-Parameter fit", logistic, {0.5, 1, 2, 5, 10, 20, 50, 100}, 50, 4, "<< Y range"},
        {"4-Parameter fit", logistic, {0.5, 1, 2, 5, 10, 20, 50, 100}, 3000, 6, ">> Y range"},
        {"2nd Polynomial fit", parabola, {0, 1, 2, 3, 4}, 8, 7, "ambiguous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + std::to_string(c.sample));
        std::vector<Well> plate = standards("A", 'A', c.standards, c.signal);
        plate.push_back({"A", "X1", {"E01"}, c.sample});
        StandardsRun run(plateOf(plate).Build());
        TStandardsCalcProcess* process = run.Add(fitOf(c.method));
        ASSERT_EQ(process->GetDataCount(), 1);
        const TSingleData value = concentrationOf(process, "E01")->GetSingleData(0);
        EXPECT_EQ(value.InvalidReason(), c.reason);
        EXPECT_EQ(TableText(ConcentrationStatusTexts, value.InvalidReason()), c.text);
        // A status alone does not take a reading out of use; it only explains the value.
        EXPECT_TRUE(value.IsUsed());
    }
}

TEST(StandardsCalcProcess, AnExcludedWellGetsNoConcentrationAndToggleCollectsInvalidSamples)
{
    std::vector<Well> plate = standards("A", 'A', {1, 2, 3, 4}, standardsLine);
    // Would read 2, well within the standards, so a missing value here can only come from the
    // exclusion.
    plate.push_back({"A", "X1", {"E01"}, 16});
    // Reads (100 - 10) / 3 = 30 where the standards end at 4. Both replicate wells must turn up
    // among the collected cells.
    plate.push_back({"A", "X2", {"E02", "F02"}, 100}); // beyond the standards
    StandardsRun run(plateOf(plate).Build());
    // Row 5, column 1 is E01. The well is excluded before the process is added, so the first
    // calculation already has to respect it.
    RootOf(run.chain)->SetWellsExcluded({{5, 1}}, false);
    TStdCalcObj settings = fitOf("Linear regression fit");
    settings.Toggle = true;
    TStandardsCalcProcess* process = run.Add(settings);
    EXPECT_EQ(Flagged(concentrationOf(process, "E01"), 0), "NaN!-");
    // Reason 1 marks the exclusion and is distinct from the range reasons 3 to 7 of the test
    // above.
    EXPECT_EQ(concentrationOf(process, "E01")->GetSingleData(0).InvalidReason(), 1);
    // Excluded and out-of-range samples are collected; standards never.
    EXPECT_EQ(process->ToggleCells(), (TCellArray {{5, 1}, {5, 2}, {6, 2}}));
}

TEST(StandardsCalcProcess, PointToPointStandardsReportTheirNominalConcentrationTimesTheDilution)
{
    std::vector<Well> plate = standards("A", 'A', {1, 2, 4}, standardsLine);
    // This is S2 with concentration 2, so its two wells must report 2 * 5 = 10. S1 keeps its NaN
    // dilution and reports a plain 1.
    plate[1].dilution = 5;
    // Measures 19, halfway between S2 at 16 and S3 at 22, which interpolates to 3; the dilution of
    // 2 makes it 6.
    plate.push_back({"A", "X1", {"E01"}, standardsLine(3), std::nan(""), 2});
    StandardsRun run(plateOf(plate).Build());
    TStdCalcObj settings = fitOf("Point to point fit");
    settings.UseDilutionFactor = true;
    TStandardsCalcProcess* process = run.Add(settings);
    // Standards are compared exactly because they report their nominal value. The interpolated
    // sample below needs a tolerance.
    EXPECT_EQ(concentrationOf(process, "A01")->GetValue(0), 1);
    EXPECT_EQ(concentrationOf(process, "A02")->GetValue(0), 10);
    expectRelative(6, concentrationOf(process, "E01")->GetValue(0), 1e-12, "X1 at 3, diluted 2");
}

// The four samples measure the same value and differ in their dilution alone. A factor of 4 turns
// 3 into 12, while zero, a negative factor and NaN leave the 3 as it is.
TEST(StandardsCalcProcess, OnlyAPositiveDilutionDilutes)
{
    const double nan = std::nan("");
    const struct {
        double dilution;
        double expected;
    } cases[] = {{4, 12}, {0, 3}, {-2, 3}, {nan, 3}};
    std::vector<Well> plate = standards("A", 'A', {1, 2, 4, 8}, standardsLine);
    for (size_t i = 0; i < std::size(cases); ++i)
        plate.push_back({"A", "X" + QString::number(i + 1), {"E0" + QString::number(i + 1)}, standardsLine(3), nan,
            cases[i].dilution});
    StandardsRun run(plateOf(plate).Build());
    TStdCalcObj settings = fitOf("Linear regression fit");
    settings.UseDilutionFactor = true;
    TStandardsCalcProcess* process = run.Add(settings);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Held in a local string so that the pointer from c_str() stays valid for both uses in the
        // next statement.
        const std::string well = "E0" + std::to_string(i + 1);
        expectRelative(cases[i].expected, concentrationOf(process, well.c_str())->GetValue(0), 1e-12, well.c_str());
    }
}

// Group B measures twice what group A does at the same concentration, so a value read from the
// wrong group's curve shows up at once.
TEST(StandardsCalcProcess, EveryGroupHasItsCurveUnlessOneGroupsCurveIsChosen)
{
    std::vector<Well> plate = standards("A", 'A', {1, 2, 4, 8}, standardsLine);
    for (Well& w : standards("B", 'C', {1, 2, 4, 8}, [](double x) { return 2 * standardsLine(x); }))
        plate.push_back(w);
    plate.push_back({"A", "X1", {"E01"}, standardsLine(6)});
    // The content name X1 occurs in both groups on purpose: samples have to be told apart by group
    // as well as by name.
    plate.push_back({"B", "X1", {"F01"}, 2 * standardsLine(3)});
    StandardsRun run(plateOf(plate).Build());

    TStandardsCalcProcess* own = run.Add(fitOf("Linear regression fit"));
    EXPECT_NEAR(concentrationOf(own, "E01")->GetValue(0), 6, 1e-9);
    EXPECT_NEAR(concentrationOf(own, "F01")->GetValue(0), 3, 1e-9);
    EXPECT_TRUE(own->IsGroupDisplayed(0));
    EXPECT_TRUE(own->IsGroupDisplayed(1));

    TStdCalcObj chosen = fitOf("Linear regression fit");
    chosen.UseResultOfGroup = "B";
    TStandardsCalcProcess* onB = run.Add(chosen);
    // E01 measures 28. Group B's curve is 6x + 20, so the reading becomes (28 - 20) / 6 = 4/3
    // instead of the 6 from its own curve.
    EXPECT_NEAR(concentrationOf(onB, "E01")->GetValue(0), 4.0 / 3, 1e-9);
    // F01 measures 38 and already belonged to B, so (38 - 20) / 6 = 3 does not change.
    EXPECT_NEAR(concentrationOf(onB, "F01")->GetValue(0), 3, 1e-9);
    // With a chosen group, the curves of the other groups serve no reading and are not displayed.
    EXPECT_FALSE(onB->IsGroupDisplayed(0));
    EXPECT_TRUE(onB->IsGroupDisplayed(1));
}

// The sample measures 19 in the first channel and 38 in the second. Reading 38 from the first
// channel's line would give 9.33, so equal results prove that the curves are not mixed up.
TEST(StandardsCalcProcess, EachChannelReadsItsOwnCurve)
{
    std::vector<Well> plate = standards("A", 'A', {1, 2, 4, 8}, standardsLine);
    plate.push_back({"A", "X1", {"E01"}, standardsLine(3)});
    StandardsRun run(plateOf(plate, 2).Build());
    TStandardsCalcProcess* process = run.Add(fitOf("Linear regression fit"));
    ASSERT_EQ(process->GroupResults().size(), 2u);
    EXPECT_EQ(process->GroupResults()[1].channel, "B");
    ASSERT_EQ(process->GetDataCount(), 2);
    // Channel B reads twice channel A, through its own curve the same concentration.
    EXPECT_NEAR(concentrationOf(process, "E01", 0)->GetValue(0), 3, 1e-9);
    EXPECT_NEAR(concentrationOf(process, "E01", 1)->GetValue(0), 3, 1e-9);
}

// Covers two ways of having no curve: a group with too few standards beside one that fits, and a
// source with several cycles, where no group is fitted at all.
TEST(StandardsCalcProcess, GroupsWithoutUsableStandardsAndKineticSourcesGiveNoCurves)
{
    std::vector<Well> plate = standards("A", 'A', {1, 2, 4, 8}, standardsLine);
    plate.push_back({"B", "S1", {"E01"}, standardsLine(1), 1}); // one standard: too few for a standardsLine
    plate.push_back({"C", "X1", {"F01"}, 5});
    {
        StandardsRun run(plateOf(plate).Build());
        TStandardsCalcProcess* process = run.Add(fitOf("Linear regression fit"));
        const TResultRecChrom& record = process->GroupResults().at(0);
        ASSERT_EQ(record.groups.size(), 3u);
        // State 3 is the code for too few standards, whether the group has one or none. The
        // standard that was found still stays in x.
        EXPECT_EQ(record.groups[1].fitState, 3);
        EXPECT_EQ(record.groups[1].x, (std::vector<double> {1}));
        EXPECT_EQ(record.groups[2].fitState, 3);
        EXPECT_EQ(FitErrorText(process->GetFitErrorCode(2)), "Not enough standards for this calculation method!");
        EXPECT_FALSE(process->IsGroupDisplayed(2));
        // A group without a curve has no entry in the data at all, which differs from an entry
        // holding NaN.
        EXPECT_EQ(GroupOfWell(process->GetData(0), "F01"), nullptr);
        EXPECT_EQ(GroupOfWell(process->GetData(0), "E01"), nullptr);
    }
    {
        // Three cycles make the source kinetic. The record of the channel still exists, but
        // without groups and without data.
        StandardsRun run(plateOf(plate, 1, 3).Build());
        TStandardsCalcProcess* process = run.Add(fitOf("Linear regression fit"));
        ASSERT_EQ(process->GroupResults().size(), 1u);
        EXPECT_EQ(process->GroupResults()[0].channel, "A");
        EXPECT_TRUE(process->GroupResults()[0].groups.empty());
        EXPECT_EQ(process->GetDataCount(), 0);
        EXPECT_EQ(process->GetGroupCount(), 0);
    }
}

TEST(StandardsCalcProcess, ZeroStandardsAreFittedJustAboveZero)
{
    // The smallest positive double, used where even 1e-30 would not lie below the other standards.
    const double denormal = std::numeric_limits<double>::denorm_min();
    const double nan = std::nan("");
    // A zero standard is moved to 1e-30 as long as that stays below the remaining ones. With 1e-31
    // among the standards it would land above its neighbour, so it goes to the smallest positive
    // double. Two missing concentrations in one group still give a single log entry.
    const struct {
        std::vector<double> concentrations;
        double zeroX;
        int logEntries;
    } cases[] = {
        {{0, 1, 2, 4}, 1e-30, 0},
        {{0, 1e-31, 1e-30}, denormal, 0},
        {{nan, 1, 2, 4}, 1e-30, 1}, // no concentration: a zero standard, logged once per group
        {{nan, nan, 2, 4}, 1e-30, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.concentrations[1]);
        // A fresh log for each case, installed before the run is opened, so the count holds the
        // messages of this case alone.
        RecordingLog log;
        TScopedInstall<ILogManager> installLog(LogManagerInstance(), &log);
        // A missing concentration measures 10, which is standardsLine(0), so treating it as a zero
        // standard fits the line.
        StandardsRun run(plateOf(standards("A", 'A', c.concentrations, [](double x) {
            return std::isnan(x) ? 10 : standardsLine(x);
        })).Build());
        TStandardsCalcProcess* process = run.Add(fitOf("Linear regression fit"));
        const TResultRecGrp& group = process->GroupResults().at(0).groups.at(0);
        EXPECT_EQ(group.x.front(), c.zeroX);
        // The shift concerns the fit; the reported minimum stays the true zero.
        EXPECT_EQ(group.xMin, 0);
        EXPECT_EQ(log.information.size(), c.logEntries);
    }
}

// Follows the x values that GetFitCurve chooses: two points for equal bounds, 1000 steps
// otherwise, even in x on a linear axis and even in the logarithm on a log axis. It returns 0 when
// there is a curve.
TEST(StandardsCalcProcess, TheDrawnCurveSpansTheBoundsOrTheStandards)
{
    std::vector<Well> plate = standards("A", 'A', {1, 2, 4, 8}, standardsLine);
    for (Well& w : standards("B", 'C', {1, 10, 100, 1000}, logistic))
        plate.push_back(w);
    StandardsRun run(plateOf(plate).Build());
    TStandardsCalcProcess* linear = run.Add(fitOf("Linear regression fit"));
    TDArray x, y;

    // Equal bounds: zero and the bound.
    EXPECT_EQ(linear->GetFitCurve("A", "1", 0, 5, 5, x, y), 0);
    EXPECT_EQ(x, (TDArray {0, 5}));
    EXPECT_TRUE(std::isnan(y[0])); // below the standards
    EXPECT_DOUBLE_EQ(y[1], standardsLine(5));
    // NaN bounds: the standards' range in 1000 even steps.
    EXPECT_EQ(linear->GetFitCurve("A", "1", 0, std::nan(""), std::nan(""), x, y), 0);
    // 1000 steps have 1001 points, both ends included.
    ASSERT_EQ(x.size(), 1001u);
    EXPECT_EQ(x.front(), 1);
    EXPECT_EQ(x.back(), 8);
    // Half of the range from 1 to 8: 1 + 500 * 7 / 1000 = 4.5.
    EXPECT_NEAR(x[500], 4.5, 1e-12);
    EXPECT_NEAR(y[500], standardsLine(4.5), 1e-9);
    // No such record, or a group without curve.
    EXPECT_EQ(linear->GetFitCurve("B", "1", 0, 1, 2, x, y), 1);
    // A failed call empties the arrays, so the points of the previous call cannot be mistaken for
    // its result.
    EXPECT_TRUE(x.empty());

    TStdCalcObj logX = fitOf("4-Parameter fit");
    logX.XValuesLog = true;
    TStandardsCalcProcess* logistic4 = run.Add(logX);
    EXPECT_EQ(logistic4->GetFitCurve("A", "1", 1, 1, 1000, x, y), 0);
    ASSERT_EQ(x.size(), 1001u);
    // On a log axis neighbouring points have a constant ratio. From 1 to 1000 it is the 1000th
    // root of 1000, about 1.0069.
    EXPECT_NEAR(x[1] / x[0], std::pow(1000.0, 1.0 / 1000), 1e-12);
    // One more step after point 999 has to arrive at the upper bound.
    EXPECT_NEAR(x[999] * std::pow(1000.0, 1.0 / 1000), 1000, 1e-9);
    // Point 500 is the geometric middle, about 31.6, far from the even middle of 500.5.
    EXPECT_NEAR(y[500], logistic(x[500]), 1e-6 * logistic(x[500]));
    // A log curve from zero starts its steps at 1 and is drawn from 0.
    EXPECT_EQ(logistic4->GetFitCurve("A", "1", 1, 0, 1000, x, y), 0);
    // Zero has no logarithm, so just the first point is set to 0; the next one is a single step
    // above 1, as if the curve had started there.
    EXPECT_EQ(x[0], 0);
    EXPECT_NEAR(x[1], std::pow(1000.0, 1.0 / 1000), 1e-12);
}

TEST(StandardsCalcProcess, TheSegmentalCurveCarriesItsIntersectionPoint)
{
    // Slope 2 up to x = 4 and slope 5 from there. Both pieces give 8 at 4, so the segments meet at
    // (4, 8).
    const auto bent = [](double x) { return x < 4 ? 2 * x : 8 + 5 * (x - 4); };
    StandardsRun run(plateOf(standards("A", 'A', {1, 2, 3, 4, 5, 6, 7}, bent)).Build());
    TStandardsCalcProcess* process = run.Add(fitOf("Segmental regression fit"));
    ASSERT_TRUE(process->GroupResults()[0].groups[0].result);
    TDArray x, y;
    ASSERT_EQ(process->GetFitCurve("A", "1", 0, 1, 7, x, y), 0);
    // The 1001 even points and the intersection, which is appended at the end. The last x is
    // therefore smaller than the one before it, and a caller must not take the array as sorted.
    ASSERT_EQ(x.size(), 1002u);
    EXPECT_NEAR(x.back(), 4, 1e-9);
    EXPECT_NEAR(y.back(), 8, 1e-9);
    // Outside the bounds the point stays off.
    ASSERT_EQ(process->GetFitCurve("A", "1", 0, 5, 7, x, y), 0);
    EXPECT_EQ(x.size(), 1001u);
}

// The curve is fitted once in OD. The display type is applied when a curve or its standards are
// asked for, so switching it needs no new process.
TEST(StandardsCalcProcess, CurvesOfAnAbsorbanceRunFollowTheMilliOdDisplay)
{
    StandardsRun run(plateOf(standards("A", 'A', {1, 2, 4, 8}, [](double x) { return 0.1 * x + 0.05; }))
                         .MeasurementType(MESSID_ABSORP)
                         .Build());
    TStandardsCalcProcess* process = run.Add(fitOf("Linear regression fit"));
    TDArray x, y, deviations;
    QStringList names;
    QString name;
    TCellArrayArray cells;
    ASSERT_EQ(process->GetFitCurve("A", "1", 0, 2, 2, x, y), 0);
    // 0.1 * 2 + 0.05 = 0.25 OD, which becomes 250 once the display is mOD.
    EXPECT_NEAR(y[1], 0.25, 1e-12);
    RootOf(run.chain)->SetAbsDisplayType(dsAbsAsmOD);
    ASSERT_EQ(process->GetFitCurve("A", "1", 0, 2, 2, x, y), 0);
    EXPECT_NEAR(y[1], 250, 1e-9);
    ASSERT_TRUE(process->GetGroupCurveData("A", "1", 0, x, y, names, deviations, name, cells));
    // S1 measures 0.15 OD. The points of the standards have to be scaled like the curve, or the
    // two would not match in a plot.
    EXPECT_NEAR(y[0], 150, 1e-9);
    EXPECT_EQ(names, (QStringList {"S1", "S2", "S3", "S4"}));
    // Both wells of a standard hold the same value, so no deviation is left.
    EXPECT_EQ(deviations, (TDArray {0, 0, 0, 0}));
    // One list of cells for each standard.
    EXPECT_EQ(cells.size(), 4u);
    // The concentrations do not change with the display.
    EXPECT_NEAR(concentrationOf(process, "A02")->GetValue(0), 2, 1e-9);
}

namespace {

// Lets a test put a group's curve in place.
class ProbedStandards : public TStandardsCalcProcess {
public:
    using TStandardsCalcProcess::TStandardsCalcProcess;
    // Reaches into the first channel's record. The at() calls throw on a wrong index instead of
    // reading past the end.
    TResultRecGrp& Group(int index) { return m_groupResults.at(0).groups.at(size_t(index)); }
};

// Counts change notifications and ignores the other callbacks. It stands for no process, hence the
// null.
struct StandardsCountingObserver : IProcessObserver {
    void SourceCleared(int32_t) override { }
    TEvaluationProcess* GetProcess() override { return nullptr; }
    void SourceChanged(int32_t) override { ++changes; }
    void SourceDestroyed(int32_t) override { }
    int changes = 0;
};

} // namespace

// Gives group B a log-x curve while group A's is linear in x, then switches log x on. Group A has
// to be refitted, group B must keep its very object, and observers hear of the switch once.
TEST(StandardsCalcProcess, ALogSwitchRefitsOnlyTheGroupsThatDisagree)
{
    std::vector<Well> plate = standards("A", 'A', {1, 2, 4, 8}, standardsLine);
    for (Well& w : standards("B", 'C', {1, 2, 4, 8}, standardsLine))
        plate.push_back(w);
    plate.push_back({"A", "X1", {"E01"}, standardsLine(3)});
    StandardsRun run(plateOf(plate).Build());
    TStdCalcObj logX = fitOf("Linear regression fit");
    logX.XValuesLog = true;
    TStandardsCalcProcess* onLogX = run.Add(logX);
    ASSERT_TRUE(onLogX->GroupResults()[0].groups[1].result->IsXLog());
    // Added with linear axes and with the probing class, so that the curve of one group can be
    // exchanged from outside.
    auto* process = AddProcess<ProbedStandards>(run.chain, RootOf(run.chain)->GetID(), fitOf("Linear regression fit"));
    // Group B has a log-x curve already.
    process->Group(1).result = onLogX->GroupResults()[0].groups[1].result->Clone();
    // The addresses show later whether a group kept its result or received a new one. After the
    // switch a is compared but not dereferenced, because the refit replaces that object.
    const TCurveFitResult* a = process->Group(0).result.get();
    const TCurveFitResult* b = process->Group(1).result.get();
    ASSERT_FALSE(a->IsXLog());
    StandardsCountingObserver observer;
    process->AddObserver(&observer);

    process->SetXValuesLog(true);
    EXPECT_TRUE(process->GetXValuesLog());
    EXPECT_NE(process->Group(0).result.get(), a);
    EXPECT_TRUE(process->Group(0).result->IsXLog());
    EXPECT_EQ(process->Group(1).result.get(), b);
    // One notification for the whole switch, not one per group.
    EXPECT_EQ(observer.changes, 1);
    // On log x the standardsLine through the standards reads differently; the concentration follows the new curve.
    double expected = 0;
    // The expected value is read from the new curve itself, so it can be compared exactly and does
    // not depend on how the log fit turns out.
    ASSERT_EQ(process->Group(0).result->CalcX(expected, standardsLine(3)), cfComputed);
    EXPECT_EQ(concentrationOf(process, "E01")->GetValue(0), expected);
    process->SetXValuesLog(true);
    // Setting the value that is already there notifies nobody.
    EXPECT_EQ(observer.changes, 1);
    process->SetYValuesLog(true);
    // Group B escaped the first switch but is linear in y, so this one refits it too.
    EXPECT_TRUE(process->Group(1).result->IsYLog());
    EXPECT_EQ(observer.changes, 2);
    // The observer is a local declared after the run and is destroyed first; left registered, it
    // would leave the process with a dangling pointer.
    process->RemoveObserver(&observer);

    // The log flags are no part of the settings' identity.
    const TStdCalcObj plain = fitOf("Linear regression fit");
    // The process has both log axes on by now and still counts as equal to settings without them.
    EXPECT_TRUE(process->IsEqualProcess(tpStandardsCalculation, &plain));
    EXPECT_EQ(process->GetSettingsText(), "Linear regression fit#0##0#0");
}

TEST(StandardsCalcProcess, SettingsTextsCopiesAndChanges)
{
    StandardsRun run(plateOf(standards("A", 'A', {1, 10, 100, 1000}, logistic)).Build());
    TStdCalcObj settings = fitOf("4-Parameter fit");
    settings.UseDilutionFactor = true;
    settings.UseResultOfGroup = "A";
    settings.ForceTroughZero = true;
    settings.YValuesLog = true;
    settings.AddECValue(50);
    TStandardsCalcProcess* process = run.Add(settings);
    // A copy with a log axis does not force through zero.
    EXPECT_FALSE(process->GetForceThroughZero());
    // The dilution switch and the chosen group appear as 1 and A. The log y axis, although set,
    // leaves no trace in the text.
    EXPECT_EQ(process->GetSettingsText(), "4-Parameter fit#1#A#0#0");
    EXPECT_EQ(process->GetFitName(), "4-Parameter fit");
    IFitParameterTable* table = nullptr;
    QString equation, name;
    process->GetFitResult("A", "1", 0, table, equation, name);
    ASSERT_TRUE(table);
    EXPECT_FALSE(std::isnan(table->GetValueByName("EC50")));

    // Only the name index changes: no other setting, yet one recalculation that renames the ECx values.
    ScopedScriptedProgressBoxes boxes;
    // Changes are made on a copy of the settings and handed back, so the process can compare old
    // and new to decide what to do.
    TStdCalcObj named = process->Settings();
    named.ECNameIndex = 1;
    process->ApplySettings(named, true);
    // A recalculation opens one progress box, which makes the number of boxes the number of
    // recalculations.
    EXPECT_EQ(boxes.Count(), 1);
    // The table is fetched again after the recalculation, because its entry is now called IC50
    // instead of EC50.
    process->GetFitResult("A", "1", 0, table, equation, name);
    ASSERT_TRUE(table);
    EXPECT_FALSE(std::isnan(table->GetValueByName("IC50")));
    // Applying equal settings changes nothing and must not calculate again.
    process->ApplySettings(named, true);
    EXPECT_EQ(boxes.Count(), 1);
    // A change taken without recalculation.
    named.Toggle = true;
    process->ApplySettings(named, false);
    EXPECT_TRUE(process->GetToggle());
    EXPECT_EQ(boxes.Count(), 1);
}

TEST(StandardsCalcProcess, TheLibraryOffersTheStandardCurveTypes)
{
    // GetAvailableFitTypes is static and takes no manager, yet it needs the library that a living
    // manager has loaded; without it the list is empty.
    ScopedProcessManager manager;
    const TFitTypesArray types = TStandardsCalcProcess::GetAvailableFitTypes();
    ASSERT_EQ(types.size(), 7u);
    EXPECT_EQ(types[0].FitType, ftLinReg);
    EXPECT_EQ(types[0].Name, "Linear regression fit");
    EXPECT_EQ(types[0].Caption, "Linear regression fit");
    EXPECT_EQ(types[6].FitType, ftCubicSpline);
}

TEST(StandardsCalcProcess, WithoutTheLibraryTheProcessHasNoCurvesAndTheLoaderReportsOnce)
{
    ScopedRecordingErrors errors;
    TCurveFitLoaderOptions missing;
    missing.libraryPath = "/nonexistent/libCurveFitPackage.so";
    missing.failedWaitInterval = std::chrono::milliseconds(1);
    StandardsRun run(plateOf(standards("A", 'A', {1, 2, 4, 8}, standardsLine)).Build(), missing);
    TStandardsCalcProcess* process = run.Add(fitOf("Linear regression fit"));
    // Not even a record per channel, unlike a kinetic source, which keeps its record and leaves
    // the groups out.
    EXPECT_TRUE(process->GroupResults().empty());
    EXPECT_EQ(process->GetDataCount(), 0);
    // A second process meets the same missing library; the count below must still be 1.
    run.Add(fitOf("Linear regression fit"));
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_TRUE(errors.Last().UserText.startsWith("Curve fit package not found!"));
    EXPECT_TRUE(TStandardsCalcProcess::GetAvailableFitTypes().empty());
}

// Without the library no group has an error of its own: the create names the library's load failure instead, so the
// wizard's "Error creating standard curve:" says why.
TEST(StandardsCalcProcess, ACreateWithoutTheLibraryGivesTheLoadFailure)
{
    ScopedRecordingErrors reported;
    TCurveFitLoaderOptions missing;
    missing.libraryPath = "/nonexistent/libCurveFitPackage.so";
    missing.failedWaitInterval = std::chrono::milliseconds(1);
    ScopedProcessManager manager(missing);
    TProcessChain& chain = manager.OpenRun(plateOf(standards("A", 'A', {1, 2, 4, 8}, standardsLine)).Build());
    // The second attempt must return the same text, although the loader reports the failure to the
    // error manager once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        int32_t id = 0;
        QStringList errors;
        EXPECT_EQ(manager.CreateStandardsCalcProcess(
                      RootOf(chain)->GetID(), fitOf("Linear regression fit"), id, errors, chain.GetChainID()),
            CreateFailed);
        EXPECT_EQ(errors,
            QStringList {"The curve fit package is not loaded: library not found: /nonexistent/libCurveFitPackage.so"});
        // The failed process is not left behind; the root remains alone in the chain.
        EXPECT_EQ(chain.GetProcessCount(), 1);
    }
}

TEST(StandardsCalcProcess, ACreateWhereNoGroupFitsListsTheGroupsErrors)
{
    // Group A has a single standard and group B has none, so neither can be fitted.
    std::vector<Well> plate = {{"A", "S1", {"A01"}, 5, 1}, {"B", "X1", {"B01"}, 5}};
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(plateOf(plate).Build());
    int32_t id = 0;
    QStringList errors;
    EXPECT_EQ(manager.CreateStandardsCalcProcess(
                  RootOf(chain)->GetID(), fitOf("Linear regression fit"), id, errors, chain.GetChainID()),
        CreateFailed);
    // A failed create overwrites the id with -1, so the 0 from above is not taken for a process.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(errors,
        (QStringList {"Group A: Not enough standards for this calculation method!",
            "Group B: Not enough standards for this calculation method!"}));
    EXPECT_EQ(chain.GetProcessCount(), 1);

    // With a second standard group A can be fitted. Group B still cannot, but one fitting group is
    // enough for the create to succeed.
    plate.push_back({"A", "S2", {"A02"}, 8, 2});
    TProcessChain& fitting = manager.OpenRun(plateOf(plate).Build(), 8);
    EXPECT_EQ(manager.CreateStandardsCalcProcess(
                  RootOf(fitting)->GetID(), fitOf("Linear regression fit"), id, errors, fitting.GetChainID()),
        CreateOK);
    // The list still held the two errors of the failed call, so a successful create has to clear
    // it.
    EXPECT_TRUE(errors.isEmpty());
    int32_t again = 0;
    // The same settings on the same source give no second process; the call returns the id of the
    // existing one.
    EXPECT_EQ(manager.CreateStandardsCalcProcess(
                  RootOf(fitting)->GetID(), fitOf("Linear regression fit"), again, errors, fitting.GetChainID()),
        CreateExists);
    EXPECT_EQ(again, id);
}

namespace {

// Standards in group A and two samples; the same samples without standards; the gain as given.
TestRun storedRun(bool withStandards, int gain)
{
    std::vector<Well> plate;
    if (withStandards)
        plate = standards("A", 'A', {0.5, 1, 2, 5, 10, 20, 50, 100}, logistic);
    plate.push_back({"A", "X1", {"E01"}, logistic(3)});
    plate.push_back({"A", "X2", {"E02"}, logistic(42)});
    // The unit is left blank on the plate without standards, so a unit found there later must have
    // come with the stored curves.
    return plateOf(plate).Integer(SP_Gain, gain).Text(SP_ConcUnit, {withStandards ? "ng/ml" : ""}).Build();
}

// Returns the first standards process in chain order, or null. The failed load test relies on the
// null.
TStandardsCalcProcess* standardsOf(TProcessChain& chain)
{
    for (int i = 0; i < chain.GetProcessCount(); ++i)
        if (auto* process = dynamic_cast<TStandardsCalcProcess*>(chain.GetProcessByIndex(i)))
            return process;
    return nullptr;
}

} // namespace

// Fits and saves on one plate, then loads the text on a plate that has just the samples. The
// stored curves must give the same concentrations down to the last bit, which a refit or a loss of
// digits in the text would break.
TEST(StandardsCalcProcess, StoredCurvesServeAPlateWithoutStandardsToTheBit)
{
    ScopedProcessManager manager;
    TProcessChain& measured = manager.OpenRun(storedRun(true, 1000));
    TStdCalcObj settings = fitOf("4-Parameter fit");
    settings.AddECValue(50);
    TStandardsCalcProcess* fitted = AddProcess<TStandardsCalcProcess>(measured, RootOf(measured)->GetID(), settings);
    // Hides the group before saving, to see that the display state travels with the stored curve.
    fitted->SetGroupDisplayed(0, false);
    QString saved;
    ASSERT_TRUE(measured.SaveProcessChainToText(false, saved));
    EXPECT_TRUE(saved.contains("<ConcUnit>ng/ml</ConcUnit>"));
    EXPECT_TRUE(saved.contains("<CalculatedParameters Format=\"KivoCurveFit\""));

    TProcessChain& reused = manager.OpenRun(storedRun(false, 1000), 8);
    ASSERT_EQ(reused.LoadProcessChainFromText(saved, true), 0);
    EXPECT_FALSE(reused.LoadFailures());
    TStandardsCalcProcess* stored = standardsOf(reused);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->UseStoredResults());
    for (const char* well : {"E01", "E02"}) {
        const double expected = concentrationOf(fitted, well)->GetValue(0);
        const double actual = concentrationOf(stored, well)->GetValue(0);
        // Compares the bytes, which is stricter than ==: it also tells 0 from -0 and accepts equal
        // NaNs.
        EXPECT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0) << well;
    }
    EXPECT_FALSE(stored->IsGroupDisplayed(0));
    QString unit;
    reused.GetParameters()->GetStringValue(SP_ConcUnit, 0, unit);
    EXPECT_EQ(unit, "ng/ml");
    // The same parameters: nothing critical is left, and the curve's wells are not this plate's.
    ASSERT_TRUE(stored->CriticalMeasParameters());
    // The object exists but is empty, as both plates were measured with a gain of 1000.
    EXPECT_EQ(stored->CriticalMeasParameters()->Count(), 0);
    TDArray x, y, deviations;
    QStringList names;
    QString name;
    TCellArrayArray cells;
    ASSERT_TRUE(stored->GetGroupCurveData("A", "1", 0, x, y, names, deviations, name, cells));
    // The eight standards are still known by their points, even though this plate has no wells for
    // them.
    EXPECT_EQ(x.size(), 8u);
    EXPECT_TRUE(cells.empty());
    // Saved again, the stored curves are written as they were read.
    QString resaved;
    ASSERT_TRUE(reused.SaveProcessChainToText(false, resaved));
    // Cuts out the text from the opening tag up to the closing tag, so that other differences
    // between the two chains do not matter.
    const auto curves = [](const QString& text) {
        return text.mid(text.indexOf("<CalculatedParameters"),
            text.indexOf("</CalculatedParameters>") - text.indexOf("<CalculatedParameters"));
    };
    EXPECT_EQ(curves(resaved), curves(saved));

    // Another gain: only the differing parameter stays critical.
    TProcessChain& other = manager.OpenRun(storedRun(false, 1200), 9);
    // Reads the single process element and not a whole chain, which gives a process to inspect
    // that the test owns itself.
    const std::string element = StoredProcess(*fitted);
    std::unique_ptr<TEvaluationProcess> read = ReadStoredProcess(element, other);
    auto* differing = dynamic_cast<TStandardsCalcProcess*>(read.get());
    // The cast gives null if nothing was read or the type is another one, and the && then stops
    // before using it.
    ASSERT_TRUE(differing && differing->GetTemplateParameters());
    ASSERT_EQ(differing->GetTemplateParameters()->Count(), 1);
    EXPECT_TRUE(differing->GetTemplateParameters()->HasParameter(SP_Gain));
}

TEST(StandardsCalcProcess, StoredCurvesThatCannotBeReadMakeAReportedFailedLoad)
{
    ScopedProcessManager manager;
    TProcessChain& measured = manager.OpenRun(storedRun(true, 1000));
    AddProcess<TStandardsCalcProcess>(measured, RootOf(measured)->GetID(), fitOf("4-Parameter fit"));
    QString saved;
    ASSERT_TRUE(measured.SaveProcessChainToText(false, saved));
    // The change is made on a copy, since the second case needs the saved text intact.
    QString refused = saved;
    refused.replace("Format=\"KivoCurveFit\"", "Format=\"Other\"");

    TCurveFitLoaderOptions missing;
    missing.libraryPath = "/nonexistent/libCurveFitPackage.so";
    missing.failedWaitInterval = std::chrono::milliseconds(1);
    const struct {
        const char* name;
        QString text;
        bool withLibrary;
        QString logged;
    } cases[] = {
        {"refused by the library", refused, true, "refused its stored standard curves"},
        {"without the library", saved, false, "cannot be read without the curve fit package"},
    };
    // Raised before each use, so the cases open runs 11 and 12 and do not share one.
    int32_t run = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders are declared before the manager without the library. They outlive it and
        // start empty for each case.
        ScopedRecordingErrors errors;
        RecordingLog log;
        TScopedInstall<ILogManager> installLog(LogManagerInstance(), &log);
        // Filled for the second case only, and gone at the end of that pass; the first case works
        // with the outer manager.
        std::optional<ScopedProcessManager> withoutLibrary;
        if (!c.withLibrary)
            withoutLibrary.emplace(missing);
        ScopedProcessManager& active = withoutLibrary ? *withoutLibrary : manager;
        TProcessChain& chain = active.OpenRun(storedRun(false, 1000), ++run);
        // The load itself returns 0, although its process could not be read. The failure shows in
        // LoadFailures(), the log and the reported error, so checking the return value alone would
        // miss it.
        EXPECT_EQ(chain.LoadProcessChainFromText(c.text, false), 0);
        EXPECT_TRUE(chain.LoadFailures());
        EXPECT_EQ(chain.GetProcessCount(), 1);
        EXPECT_EQ(standardsOf(chain), nullptr);
        EXPECT_TRUE(log.information.join(";").contains(c.logged)) << log.information.join(";").toStdString();
        // Ensures that there is an entry before Last() is used.
        ASSERT_GE(errors.Count(), 1);
        // The root counts as process 1, so the standards process is number 2.
        EXPECT_TRUE(errors.Last().UserText.contains("Process 2 (tpStandardsCalculation)"))
            << errors.Last().UserText.toStdString();
    }
}

TEST(StandardsCalcProcess, GoldenChainsReadBackIdenticallyAndTheirKindsAreFoundAgain)
{
    // Standards with their concentrations compared; the same curves stored and reused on a plate without them.
    const struct {
        const char* file;
        bool withStandards;
    } cases[] = {{"standards-concentrations.xml", true}, {"standards-stored.xml", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(QStringLiteral(KIVO_SOURCE_DIR "/tests/fuzz/corpus/chain_xml/") + c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Trimmed here and in the comparison, so a line break at the end of the file does not
        // count. Any other change to the written text fails the test until the golden files match
        // it.
        const QString golden = QString::fromUtf8(file.readAll()).trimmed();
        ScopedRecordingErrors errors;
        ScopedProcessManager manager;
        TProcessChain& chain = manager.OpenRun(storedRun(c.withStandards, 1000), c.withStandards ? 7 : 8);
        ASSERT_EQ(chain.LoadProcessChainFromText(golden, true), 0);
        EXPECT_FALSE(chain.LoadFailures());
        QString saved;
        ASSERT_TRUE(chain.SaveProcessChainToText(false, saved));
        EXPECT_EQ(saved.trimmed(), golden);
        EXPECT_EQ(errors.Count(), 0);
        // Starts at 1 to pass over the root. The others are searched by type, settings and
        // sources, and must lead back to their own id.
        for (int i = 1; i < chain.GetProcessCount(); ++i) {
            const TEvaluationProcess* process = chain.GetProcessByIndex(i);
            int32_t found = -1;
            EXPECT_TRUE(chain.FindEqualProcess(
                process->GetProcessType(), process->GetSettings(), -1, found, process->GetBasedOnIDs()));
            EXPECT_EQ(found, process->GetID());
        }
    }
}

// Calculates on replicate means that are themselves private, so neither process enters the chain.
TEST(StandardsCalcProcess, APrivateCalculationFitsOnASourceOutsideTheChain)
{
    std::vector<Well> plate = standards("A", 'A', {1, 2, 4, 8}, standardsLine);
    plate.push_back({"A", "X1", {"E01"}, standardsLine(3)});
    StandardsRun run(plateOf(plate).Build());
    const std::unique_ptr<TReplStatProcess> means
        = TReplStatProcess::CreatePrivate(&run.chain, RootOf(run.chain), TReplStatObj());
    // Declared after the means it reads from, so it is destroyed before them.
    const std::unique_ptr<TStandardsCalcProcess> process
        = TStandardsCalcProcess::CreatePrivate(&run.chain, means.get(), fitOf("Linear regression fit"));
    EXPECT_EQ(process->GetFitErrorCode(0), FitStateNoError);
    EXPECT_NEAR(concentrationOf(process.get(), "E01")->GetValue(0), 3, 1e-9);
    // A private process does not register with its source, so later changes of the means would not
    // reach it.
    EXPECT_FALSE(means->Observers().Contains(process.get()));
    EXPECT_EQ(run.chain.GetProcessCount(), 1);
}
