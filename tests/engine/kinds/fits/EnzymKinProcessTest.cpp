// Enzyme kinetics on kinetic runs whose well curves follow known rates: the rates, their conversion by entered or
// calibrated coefficients and their dilution, the five plots fitted by the curve-fit library, Vmax and Km, and the
// stored form.
#include "engine/kinds/fits/EnzymKinProcess.h"

#include "core/StringUtils.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"

#include "tests/engine/support/KindResults.h"
#include "tests/support/NumericExpect.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>

#include <cmath>

using namespace kivo;
using namespace kivo::test;

namespace {

// The true values that the fits have to find again. The rate is half of Vmax, 1.5, where the
// concentration equals Km, 4.
constexpr double Vmax = 3;
constexpr double Km = 4;
// Signal per concentration unit, and the signal at no concentration.
constexpr double Extinction = 50;
// The offset shifts whole curves, so it drops out of the slopes. It also must not disturb the
// calibration, which takes the slope of the end values.
constexpr double Offset = 100;
constexpr int Cycles = 6; // 10 s apart
// The concentrations lie on both sides of Km, so the points show the rise of the curve as well as
// its flattening.
const std::vector<double> Substrates = {0.5, 1, 2, 5, 10, 20};

// For example, 2 gives 3 * 2 / (4 + 2) = 1. The concentration must not be -Km, which would divide
// by zero.
double michaelis(double s)
{
    return Vmax * s / (Km + s);
}

// A standard or sample: its content in a group, its wells, its substrate concentration and its rate in
// concentration per second.
struct EnzymeWell {
    QString group;
    QString content;
    QStringList wells;
    double concentration;
    // Kept apart from the concentration so that a test can place a point off the curve, such as a
    // standard with rate 0.
    double rate;
};

// Standards S1... of the group at the substrate concentrations, each in two wells of its own column.
std::vector<EnzymeWell> enzymeStandards(const QString& group, char row, const std::vector<double>& substrates)
{
    // A group takes two rows, the given one and the next, so groups on one plate must start two
    // rows apart: 'A', 'C', 'E'. The column is padded to two digits to match the well names, as in
    // A01 and B01 for S1.
    std::vector<EnzymeWell> wells;
    for (size_t i = 0; i < substrates.size(); ++i) {
        const QString column = QString::number(i + 1).rightJustified(2, u'0');
        wells.push_back({group, "S" + QString::number(i + 1), {QChar(row) + column, QChar(row + 1) + column},
            substrates[i], michaelis(substrates[i])});
    }
    return wells;
}

// Straight curves of slope extinction * rate (falling: its negative) that pass through the calibration value
// extinction * concentration + Offset at the end cycle, where the end value of the wells is taken. The extinction
// is the group's, Extinction for a group not listed.
TestRun enzymeRun(const std::vector<EnzymeWell>& plate, bool rising = true, int endCycle = Cycles - 1,
    const QHash<QString, double>& extinctions = {})
{
    struct Curve {
        double s, v, extinction;
    };
    QHash<QString, Curve> curves;
    TestRunBuilder builder(96);
    builder.Cycles(Cycles);
    for (const EnzymeWell& w : plate) {
        builder.Content(w.group, w.content, w.wells, w.concentration);
        for (const QString& name : w.wells)
            curves.insert(name, {w.concentration, w.rate, extinctions.value(w.group, Extinction)});
    }
    builder.Values([curves, rising, endCycle](const TWell& well, int, int, int cycle) {
        // Wells without content get a flat curve at Offset, since concentration, rate and
        // extinction are all 0.
        const Curve c = curves.value(well.Name(), {0, 0, 0});
        const double slope = c.extinction * c.v * (rising ? 1 : -1);
        // The 10.0 is the seconds per cycle. A02 with concentration 1 and rate 0.6 has the slope
        // 50 * 0.6 = 30 per second: it reads 150 at the end cycle and 300 less one cycle before.
        return c.extinction * c.s + Offset + slope * 10.0 * (cycle - endCycle);
    });
    return builder.Build();
}

// The object holds three coefficients, one for each of up to three groups. Without a coefficient
// they stay to be calibrated. NaN is the sign for that, so a test that wants to enter NaN has to
// set it itself.
TEnzymKinObj enzyme(TEnzymEquations equation, TRange* range = nullptr, double coefficient = std::nan(""))
{
    TEnzymKinObj settings(3);
    settings.EnzymEquation = equation;
    settings.UnitString = "µmol";
    settings.Range = range;
    if (!std::isnan(coefficient)) {
        settings.SetCoeffEntered(true);
        for (int i = 0; i < settings.GetCoeffCount(); ++i)
            settings.SetCoeffFactor(i, coefficient);
    }
    return settings;
}

struct EnzymeRun {
    // The run is moved into the manager, and the chain refers to what the manager opened. That is
    // why the manager is declared before it.
    explicit EnzymeRun(TestRun run, int32_t number = 7)
        : chain(manager.OpenRun(std::move(run), number))
    { }
    TEnzymKinProcess* Add(const TEnzymKinObj& settings)
    {
        return AddProcess<TEnzymKinProcess>(chain, RootOf(chain)->GetID(), settings);
    }
    TRange* Range(int start, int stop) { return chain.Ranges().FindByID(chain.AddRange(start, stop)); }

    ScopedProcessManager manager;
    TProcessChain& chain;
};

const TDataGroup* rateOf(const TEvaluationProcess* process, const char* well)
{
    return GroupOfWell(process->GetData(0), well);
}

// The tolerance is a share of the expected value, so an expected 0 would allow no deviation at
// all.
void expectEnzymeRelative(double expected, double actual, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << what;
}

// Vmax and Km of group 0 as the result table names them.
std::pair<double, double> vmaxKm(const TEnzymKinProcess& process)
{
    // The table belongs to the caller and is released here, after the two numbers have been copied
    // out.
    const std::unique_ptr<TEnzymKinResult> table = process.CreateEnzymKinResult("A", "1", 0);
    if (!table)
        return {std::nan(""), std::nan("")};
    // The names contain the unit, so this finds values only for settings with the unit µmol, as
    // enzyme() makes them.
    return {table->GetValueByName("Vmax in µmol/sec"), table->GetValueByName("Km in µmol")};
}

// The names are looked up by the enumeration value, so table and enumeration must keep the same
// order.
const char* equationName(TEnzymEquations equation)
{
    return TEnzymEquationsNames[equation];
}

} // namespace

// Three directions, two sources of the coefficient and five plots make 30 runs. All of them have
// to return the same Vmax 3 and Km 4, because the data lie exactly on the curve.
TEST(EnzymKinProcess, KnownRatesGiveVmaxAndKmBackInEveryPlot)
{
    // Rising curves take their end value at the range's last cycle, falling ones at its first.
    const struct {
        bool rising;
        int start, stop;
    } directions[] = {{true, 1, 4}, {false, 1, 4}, {true, 0, Cycles - 1}};
    for (const auto& d : directions)
        for (bool entered : {true, false})
            for (TEnzymEquations equation : {EE_MICHAELIS, EE_LINEWEAVER, EE_EADIE, EE_SCATCHARD, EE_HANES}) {
                const std::string what = std::string(equationName(equation)) + (entered ? " entered" : " calibrated")
                    + (d.rising ? " rising " : " falling ") + std::to_string(d.start) + ".." + std::to_string(d.stop);
                SCOPED_TRACE(what);
                std::vector<EnzymeWell> plate = enzymeStandards("A", 'A', Substrates);
                // The sample takes no part in the calibration or the fit. Its rate shows that the
                // coefficient also reaches wells that are not standards.
                plate.push_back({"A", "X1", {"E01"}, 3, michaelis(3)});
                // The end cycle follows the direction. Were it another one, the end values would
                // no longer be 50 * concentration + 100 and the calibration would miss the
                // coefficient.
                EnzymeRun run(enzymeRun(plate, d.rising, d.rising ? d.stop : d.start));
                TEnzymKinProcess* process
                    = run.Add(enzyme(equation, run.Range(d.start, d.stop), entered ? Extinction : std::nan("")));
                ASSERT_EQ(process->GetDataCount(), 1);
                const TEvaluationData* rates = process->GetData(0);
                EXPECT_EQ(rates->UnitKind, EnzymeRateUnitKind);
                EXPECT_EQ(rates->UnitText, "µmol/sec");
                // The signal rises by 50 * 9/7 per second, and dividing by the coefficient 50
                // gives the rate 9/7.
                expectEnzymeRelative(michaelis(3), rateOf(process, "E01")->GetValue(0), 1e-9, "sample rate");
                expectEnzymeRelative(michaelis(20), rateOf(process, "A06")->GetValue(0), 1e-9, "standard rate");
                EXPECT_EQ(process->GetFitErrorCode(0), FitStateNoError);
                const auto [vmax, km] = vmaxKm(*process);
                // Vmax and Km come out of a fit, so they get a wider tolerance than the rates,
                // which are plain slopes.
                expectEnzymeRelative(Vmax, vmax, 1e-6, "Vmax");
                expectEnzymeRelative(Km, km, 1e-6, "Km");
                if (!entered)
                    expectEnzymeRelative(
                        Extinction, process->Settings().GetCoeffFactor(0), 1e-9, "calibrated coefficient");
            }
}

// Coefficients are stored by letter, so index 0 is for A, 1 for B and 2 for C, although the plate
// lists C first. Dilutions are found by the group name that stands at the same index.
TEST(EnzymKinProcess, CoefficientsGoByTheGroupsLettersAndDilutionsByTheirNames)
{
    // The plate lists its groups C, A, B.
    std::vector<EnzymeWell> plate = enzymeStandards("C", 'A', Substrates);
    for (const EnzymeWell& w : enzymeStandards("A", 'C', Substrates))
        plate.push_back(w);
    for (const EnzymeWell& w : enzymeStandards("B", 'E', Substrates))
        plate.push_back(w);
    EnzymeRun run(enzymeRun(plate));
    // The test means something only if plate order and letter order differ, so this is checked
    // first.
    ASSERT_EQ(run.chain.PlateManager()->GetPlate(0)->GetGroup(0)->Name(), "C");
    TEnzymKinObj settings = enzyme(EE_LINEWEAVER);
    settings.SetCoeffEntered(true);
    settings.SetCoeffFactor(0, Extinction);
    settings.SetCoeffFactor(1, Extinction * 2);
    settings.SetCoeffFactor(2, Extinction * 4);
    // B has no dilution of its own: its rates stay undiluted.
    settings.DilutionGroups = {"A", "C"};
    settings.EnzymeDilutions = {10, 100};
    TEnzymKinProcess* process = run.Add(settings);
    const double rate = michaelis(1);
    // All signals have the extinction 50, and the rate at concentration 1 is 0.6. A02 is in group
    // C: 0.6 / 4 * 100 = 15. C02 is in A: 0.6 * 10 = 6. E02 is in B: 0.6 / 2 = 0.3.
    const struct {
        const char* well;
        double expected;
    } cases[] = {{"A02", rate / 4 * 100}, {"C02", rate * 10}, {"E02", rate / 2}};
    for (int pass = 0; pass < 2; ++pass) {
        // A second calculation converts with the same coefficients.
        for (const auto& c : cases)
            expectEnzymeRelative(c.expected, rateOf(process, c.well)->GetValue(0), 1e-9, c.well);
        // Entered coefficients must survive the calculation. If it overwrote or reordered them,
        // the second pass or the comparison after the loop would fail.
        process->Recalculate();
    }
    EXPECT_EQ(process->Settings().CoeffFactors(), (TDArray {Extinction, Extinction * 2, Extinction * 4}));

    // One factor for all wells.
    settings.Range = process->GetRange();
    // With no group names, a single factor applies to all groups. B, undiluted until now, becomes
    // 0.6 / 2 * 3 = 0.9.
    settings.DilutionGroups.clear();
    settings.EnzymeDilutions = {3};
    process->ApplySettings(settings, true);
    expectEnzymeRelative(rate / 2 * 3, rateOf(process, "E02")->GetValue(0), 1e-9, "single dilution");
}

// The extinctions differ by a factor of 4, so calibrating one group on the other's standards would
// make a rate four times too large or too small. Both wells have concentration 2 and so the rate
// 1.
TEST(EnzymKinProcess, EachGroupIsCalibratedOnItsOwnStandards)
{
    // The plate lists its groups C, A; each group's signal has its own extinction.
    std::vector<EnzymeWell> plate = enzymeStandards("C", 'A', Substrates);
    for (const EnzymeWell& w : enzymeStandards("A", 'C', Substrates))
        plate.push_back(w);
    EnzymeRun run(enzymeRun(plate, true, Cycles - 1, {{"A", 20}, {"C", 80}}));
    TEnzymKinProcess* process = run.Add(enzyme(EE_MICHAELIS));
    for (const char* well : {"A03", "C03"})
        expectEnzymeRelative(michaelis(2), rateOf(process, well)->GetValue(0), 1e-9, well);
    // Stored by the groups' letters: A first.
    expectEnzymeRelative(20, process->Settings().GetCoeffFactor(0), 1e-9, "A");
    // Index 1 belongs to the letter B, which the plate lacks, so C is still found at 2 and does
    // not move up.
    expectEnzymeRelative(80, process->Settings().GetCoeffFactor(2), 1e-9, "C");
    // The coefficients found are kept in the settings, but they do not count as entered.
    EXPECT_FALSE(process->Settings().GetCoeffEntered());
}

// Without a line B has no coefficient, and its rate is missing. An entered 0 or NaN is no divisor
// either, but there the rate stays in signal units: 50 * 15/9 = 83.33.
TEST(EnzymKinProcess, UnusableCoefficientsAndCalibrations)
{
    // Group B has one standard concentration only: no line through its end values.
    std::vector<EnzymeWell> plate = enzymeStandards("A", 'A', Substrates);
    plate.push_back({"B", "S1", {"E01", "F01"}, 5, michaelis(5)});
    plate.push_back({"B", "S2", {"E02", "F02"}, 5, michaelis(5)});
    const double raw = Extinction * michaelis(5);
    const struct {
        const char* name;
        bool entered;
        double coefficient;
        double expectedB; // rate of E01
        int stateB;
    } cases[] = {
        {"calibrated", false, std::nan(""), std::nan(""), 3},
        {"entered 0", true, 0, raw, 11},
        {"entered NaN", true, std::nan(""), raw, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnzymeRun run(enzymeRun(plate));
        TEnzymKinObj settings = enzyme(EE_MICHAELIS);
        // The helper would take the NaN as a request to calibrate, so the coefficients are entered
        // here.
        if (c.entered) {
            settings.SetCoeffEntered(true);
            for (int i = 0; i < settings.GetCoeffCount(); ++i)
                settings.SetCoeffFactor(i, c.coefficient);
        }
        TEnzymKinProcess* process = run.Add(settings);
        const TDataGroup* b = rateOf(process, "E01");
        ASSERT_TRUE(b);
        ExpectSame(c.expectedB, b->GetValue(0), "rate of group B");
        // A rate counts as missing exactly when NaN is expected; the unconverted signal rate is a
        // valid value.
        EXPECT_EQ(b->GetSingleData(0).IsInvalid(), std::isnan(c.expectedB));
        EXPECT_EQ(process->GetFitErrorCode(1), c.stateB);
        // The trouble of group B must not spill over to A, which still gets its fit.
        EXPECT_EQ(process->GetFitErrorCode(0), FitStateNoError);
    }
}

// S0 has concentration 0 and is dropped from the points altogether. S9 has rate 0, which both 1/v
// and s/v divide by. It keeps its name and its place, but its y is NaN.
TEST(EnzymKinProcess, PointsWithoutSubstrateOrWhoseTransformDividesByZeroAreLeftOut)
{
    std::vector<EnzymeWell> plate = enzymeStandards("A", 'A', Substrates);
    plate.push_back({"A", "S0", {"G01", "H01"}, 0, 0.4});
    plate.push_back({"A", "S9", {"G02", "H02"}, 8, 0});
    for (TEnzymEquations equation : {EE_LINEWEAVER, EE_HANES}) {
        SCOPED_TRACE(equationName(equation));
        EnzymeRun run(enzymeRun(plate));
        TEnzymKinProcess* process = run.Add(enzyme(equation, nullptr, Extinction));
        TDArray x, y, deviations;
        QStringList names;
        QString group;
        TCellArrayArray cells;
        ASSERT_TRUE(process->GetGroupCurveData("A", "1", 0, x, y, names, deviations, group, cells));
        EXPECT_FALSE(names.contains("S0"));
        // Six regular standards and S9; S0 is not among them.
        ASSERT_EQ(x.size(), Substrates.size() + 1);
        const qsizetype zeroRate = names.indexOf("S9");
        ASSERT_GE(zeroRate, 0);
        EXPECT_TRUE(std::isnan(y[size_t(zeroRate)]));
        // Cells count rows and columns from 1, so G02 and H02 are {7, 2} and {8, 2}. They are
        // listed even though the point itself has no value.
        EXPECT_EQ(cells[size_t(zeroRate)], (TCellArray {{7, 2}, {8, 2}}));
        // The true values still come out, so the point without a number did not enter the fit.
        const auto [vmax, km] = vmaxKm(*process);
        expectEnzymeRelative(Vmax, vmax, 1e-6, "Vmax");
        expectEnzymeRelative(Km, km, 1e-6, "Km");
    }
    // A missing rate has to stay missing in all five plots, whatever the transform does with it.
    for (TEnzymEquations equation : {EE_MICHAELIS, EE_LINEWEAVER, EE_EADIE, EE_SCATCHARD, EE_HANES}) {
        double x = 0;
        double y = 0;
        TEnzymKinProcess::PlotPoint(equation, 2, std::nan(""), x, y);
        EXPECT_TRUE(std::isnan(y)) << equationName(equation);
    }
}

// m is the slope of a plot's line and b its intercept. Lineweaver: Vmax = 1/b = 2, Km = m/b = 4.
// Eadie: Vmax = b, Km = -m. Scatchard: Km = -1/m = 4, Vmax = -b/m = 3. Hanes: Vmax = 1/m = 2, Km =
// b/m = 4. A missing m or b spoils only the results that need it.
TEST(EnzymKinProcess, ResultTablesDeriveVmaxAndKmPerPlot)
{
    const double n = std::nan("");
    const struct {
        TEnzymEquations equation;
        double m, b, vmax, km;
    } derived[] = {
        {EE_LINEWEAVER, 2, 0.5, 2, 4},
        {EE_LINEWEAVER, 2, 0, n, n},
        {EE_LINEWEAVER, n, 0.5, 2, n},
        {EE_LINEWEAVER, 2, n, n, n},
        {EE_EADIE, -4, 3, 3, 4},
        {EE_EADIE, n, 3, 3, n},
        {EE_SCATCHARD, -0.25, 0.75, 3, 4},
        {EE_SCATCHARD, 0, 0.75, n, n},
        {EE_SCATCHARD, -0.25, n, n, 4},
        {EE_HANES, 0.5, 2, 2, 4},
        {EE_HANES, 0, 2, n, n},
        {EE_HANES, 0.5, n, 2, n},
        {EE_MICHAELIS, 1, 1, n, n},
    };
    for (const auto& d : derived) {
        // Starting from 0 shows that NaN is really written and the variable is not just left
        // alone.
        double vmax = 0;
        double km = 0;
        TEnzymKinProcess::DeriveVmaxKm(d.equation, d.m, d.b, vmax, km);
        const std::string what = std::string(equationName(d.equation)) + " m=" + std::to_string(d.m);
        ExpectSame(d.vmax, vmax, what + " Vmax");
        ExpectSame(d.km, km, what + " Km");
    }

    EnzymeRun run(enzymeRun(enzymeStandards("A", 'A', Substrates)));
    const struct {
        TEnzymEquations equation;
        // The full list has the line's m and b; the display list leaves them out. The hyperbola
        // has no line, so its two lists are the same.
        QStringList full, shown;
        TFitType type;
    } tables[] = {
        {EE_LINEWEAVER, {"Vmax in µmol/sec", "Km in µmol", "m", "b", "r²"}, {"Vmax in µmol/sec", "Km in µmol", "r²"},
            ftLinReg},
        {EE_MICHAELIS, {"Vmax in µmol/sec", "Km in µmol", "r²"}, {"Vmax in µmol/sec", "Km in µmol", "r²"}, ftHyperbel},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(equationName(t.equation));
        TEnzymKinProcess* process = run.Add(enzyme(t.equation, nullptr, Extinction));
        EXPECT_EQ(process->GetFitType(), t.type);
        IFitParameterTable* table = nullptr;
        QString equation;
        QString group;
        process->GetFitResult("A", "1", 0, table, equation, group);
        ASSERT_TRUE(table);
        EXPECT_EQ(group, "A");
        EXPECT_FALSE(equation.isEmpty());
        EXPECT_EQ(table->GetFitType(), t.type);
        // The selection changes what count and names refer to, so both are read again after each
        // switch.
        for (bool display : {false, true}) {
            table->SelectDisplayList(display);
            QStringList names;
            for (int i = 0; i < table->GetCount(); ++i)
                names << table->GetName(i);
            EXPECT_EQ(names, display ? t.shown : t.full);
        }
        // The table stays the process's until the next fit.
        IFitParameterTable* again = nullptr;
        process->GetFitResult("A", "1", 0, again, equation, group);
        EXPECT_EQ(again, table);
        // Group 5 does not exist. The pointer still holds the earlier table at this point, so the
        // call has to clear it.
        process->GetFitResult("A", "1", 5, again, equation, group);
        EXPECT_EQ(again, nullptr);
    }
    EXPECT_EQ(run.Add(enzyme(EE_SCATCHARD))->GetFitName(), "Scatchard");
    EXPECT_EQ(run.Add(enzyme(EE_HANES))->GetFitMethod(), "Linear regression fit");
}

TEST(EnzymKinProcess, DrawnCurvesFollowTheFitOnLinearAndLogarithmicSteps)
{
    EnzymeRun run(enzymeRun(enzymeStandards("A", 'A', Substrates)));
    TEnzymKinProcess* process = run.Add(enzyme(EE_MICHAELIS, nullptr, Extinction));
    TDArray x, y;
    for (bool logarithmic : {false, true}) {
        SCOPED_TRACE(logarithmic);
        // With NaN for both bounds the curve runs from the smallest to the largest standard, 0.5
        // to 20, in 1000 steps. Linear steps have a constant difference, logarithmic ones a
        // constant ratio.
        EXPECT_EQ(process->GetFitCurve("A", "1", 0, std::nan(""), std::nan(""), logarithmic, x, y), 0);
        ASSERT_EQ(x.size(), 1001u);
        EXPECT_EQ(x.front(), 0.5);
        EXPECT_EQ(x.back(), 20);
        if (logarithmic)
            EXPECT_NEAR(x[2] / x[1], x[1] / x[0], 1e-12);
        else
            EXPECT_NEAR(x[2] - x[1], x[1] - x[0], 1e-12);
        // The middle x is 10.25 with linear steps and the root of 0.5 * 20, about 3.16, with
        // logarithmic ones, so the fit is checked at two different places.
        expectEnzymeRelative(michaelis(x[500]), y[500], 1e-6, "middle point");
    }
    // Equal bounds give two points from 0; no group, no curve.
    EXPECT_EQ(process->GetFitCurve("A", "1", 0, 2, 2, x, y), 0);
    EXPECT_EQ(x, (TDArray {0, 2}));
    EXPECT_EQ(process->GetFitCurve("A", "1", 9, 2, 2, x, y), 1);
}

TEST(EnzymKinProcess, SettingsTextEqualityChangesAndRanges)
{
    EnzymeRun run(enzymeRun(enzymeStandards("A", 'A', Substrates)));
    // A range added before the one under test takes the first number, so the settings text below
    // ends in (1).
    run.Range(0, Cycles - 1);
    TRange* range = run.Range(1, 4);
    TEnzymKinObj settings = enzyme(EE_MICHAELIS, range, Extinction);
    settings.ChannelFilter = "A";
    TEnzymKinProcess* process = run.Add(settings);
    EXPECT_EQ(process->GetSettingsText(), "MM#A#-1(1)");
    EXPECT_EQ(process->GetRange(), range);

    // Coefficients make no other process.
    TEnzymKinObj other = settings;
    // Neither the coefficient's value nor whether it was entered tells processes apart, but the
    // unit does.
    other.SetCoeffFactor(0, 7);
    EXPECT_TRUE(process->IsEqualProcess(tpEnzymKinetic, &other));
    other.SetCoeffEntered(false);
    EXPECT_TRUE(process->IsEqualProcess(tpEnzymKinetic, &other));
    other.UnitString = "mmol";
    EXPECT_FALSE(process->IsEqualProcess(tpEnzymKinetic, &other));
    EXPECT_FALSE(process->IsEqualProcess(tpStandardsCalculation, &settings));

    // The same settings change nothing; other coefficients recalculate under the wait box.
    ScopedScriptedProgressBoxes boxes;
    process->ApplySettings(settings, true);
    EXPECT_EQ(boxes.Count(), 0);
    TEnzymKinObj doubled = settings;
    // Half the coefficient doubles the rates: 50 * 0.6 / 25 = 1.2 in A02.
    doubled.SetCoeffFactor(0, Extinction / 2);
    process->ApplySettings(doubled, true);
    EXPECT_EQ(boxes.Count(), 1);
    expectEnzymeRelative(2 * michaelis(1), rateOf(process, "A02")->GetValue(0), 1e-9, "rate after the change");

    // A deleted range is replaced by one of the same bounds, quietly.
    const int ranges = run.chain.Ranges().Count();
    run.chain.Ranges().DeleteRange(range);
    // The old pointer is not used after the deletion; the process is asked for its range again.
    TRange* replaced = process->GetRange();
    ASSERT_TRUE(replaced);
    EXPECT_NE(run.chain.Ranges().IndexOf(replaced), -1);
    EXPECT_EQ(replaced->GetStartIndex(), 1);
    EXPECT_EQ(replaced->GetStopIndex(), 4);
    EXPECT_EQ(process->Settings().Range, replaced);
    // One range went and one came, so the count is the same and no second replacement was left
    // behind.
    EXPECT_EQ(run.chain.Ranges().Count(), ranges);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(replaced->Observers().Contains(process));
}

TEST(EnzymKinProcess, PrivateCalculationsLeaveNoTraceInTheChain)
{
    EnzymeRun run(enzymeRun(enzymeStandards("A", 'A', Substrates)));
    const TEvaluationProcess* root = RootOf(run.chain);
    // Counted before the process is added, so that exactly one more observer, the process itself,
    // is allowed afterwards.
    const int observers = int(root->Observers().Items().size());
    TEnzymKinProcess* process = run.Add(enzyme(EE_MICHAELIS));
    EXPECT_EQ(run.chain.GetProcessCount(), 2);
    EXPECT_EQ(run.chain.Ranges().Count(), 1);
    EXPECT_EQ(int(root->Observers().Items().size()), observers + 1);
    EXPECT_EQ(process->Range()->Observers().Items().size(), 1u);
    EXPECT_TRUE(process->Observers().Items().empty());
    // Calculating again must not add ranges or observers either, or they would pile up with each
    // change.
    process->Recalculate();
    EXPECT_EQ(run.chain.Ranges().Count(), 1);
    EXPECT_EQ(int(root->Observers().Items().size()), observers + 1);
}

TEST(EnzymKinProcess, TheCreateOperationAddsAProcessWithRatesOnly)
{
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(enzymeRun(enzymeStandards("A", 'A', Substrates)));
    TRange* range = chain.Ranges().FindByID(chain.AddRange(0, Cycles - 1));
    // The order matters: the unknown channel must fail without leaving a process, the second case
    // creates one, and the third finds it with the same settings.
    const struct {
        const char* channel;
        int32_t outcome;
    } cases[] = {{"Z", CreateFailed}, {"A", CreateOK}, {"A", CreateExists}};
    int32_t created = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        TEnzymKinObj settings = enzyme(EE_HANES, range, 1);
        settings.ChannelFilter = c.channel;
        int32_t id = 0;
        // The old entry shows that the list is emptied by the call.
        QStringList errors {"old"};
        EXPECT_EQ(
            manager.CreateEnzymKinProcess(RootOf(chain)->GetID(), settings, id, errors, chain.GetChainID()), c.outcome);
        // No rates, no fits: nothing to list.
        EXPECT_TRUE(errors.isEmpty());
        if (c.outcome == CreateOK)
            created = id;
        if (c.outcome == CreateExists) {
            // For existing settings the caller gets the number of the process already there.
            EXPECT_EQ(id, created);
        }
    }
    EXPECT_EQ(chain.GetProcessCount(), 2);
}

TEST(EnzymKinProcess, GoldenChainsReadBackIdenticallyAndTheirKindsAreFoundAgain)
{
    // Dilutions per group, one dilution, entered coefficients.
    for (const char* file : {"enzyme-dilution-groups.xml", "enzyme-single-dilution.xml", "enzyme-coefficients.xml"}) {
        SCOPED_TRACE(file);
        QFile stored(QStringLiteral(KIVO_SOURCE_DIR "/tests/fuzz/corpus/chain_xml/") + file);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        // Both texts are trimmed, so a line end at the end of the file does not count as a
        // difference.
        const QString golden = QString::fromUtf8(stored.readAll()).trimmed();
        ScopedRecordingErrors errors;
        // Two groups of standards, A and B, so that both can be fitted when the stored chain is
        // loaded.
        std::vector<EnzymeWell> plate = enzymeStandards("A", 'A', Substrates);
        for (const EnzymeWell& w : enzymeStandards("B", 'C', Substrates))
            plate.push_back(w);
        EnzymeRun run(enzymeRun(plate));
        ASSERT_EQ(run.chain.LoadProcessChainFromText(golden, true), 0);
        EXPECT_FALSE(run.chain.LoadFailures());
        QString saved;
        ASSERT_TRUE(run.chain.SaveProcessChainToText(false, saved));
        // Loading and saving must give back the same text, so nothing in the stored settings may
        // be lost, added or reordered.
        EXPECT_EQ(saved.trimmed(), golden);
        EXPECT_EQ(errors.Count(), 0);
        ASSERT_EQ(run.chain.GetProcessCount(), 2);
        const auto* process = dynamic_cast<const TEnzymKinProcess*>(run.chain.GetProcessByIndex(1));
        ASSERT_TRUE(process);
        EXPECT_EQ(process->GetValidGroupCount(), 2);
        int32_t found = -1;
        EXPECT_TRUE(run.chain.FindEqualProcess(
            process->GetProcessType(), process->GetSettings(), -1, found, process->GetBasedOnIDs()));
        EXPECT_EQ(found, process->GetID());
    }
}
