// Kinetic curve fits per well through the curve-fit library that the process manager loads, and the result
// processes that show one fit parameter per well: parameters given back, excluded points, ranges, failed wells,
// Abort, settings changes, the method list, and the chain stored and rebuilt.
#include "engine/kinds/fits/KineticFitProcess.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "engine/EngineState.h"
#include "engine/kinds/ReplStatProcess.h"

#include "tests/engine/support/KindResults.h"
#include "tests/engine/support/WholeChain.h"
#include "tools/harness/EngineTestRuns.h"

#include "tools/harness/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <cstring>
#include <map>
#include <random>

using namespace kivo;
using namespace kivo::test;

namespace {

// value(row 0.., column 0.., time in s)
using Curve = std::function<double(int row, int column, double time)>;

// The wells A01 ... of the first row, each a sample of its own; cycle c at (c + 1) * 10 s.
TestRun curvesRun(int wells, int cycles, const Curve& curve, int channels = 1)
{
    // Cycle times and curve values use the same formula, (cycle + 1) * 10, in two places. They
    // must be changed together, or the fits would see other times than the curve was made with.
    TestRunBuilder builder(96);
    builder.Cycles(cycles).Channels(channels).Times([](int cycle) { return (cycle + 1) * 10.0; });
    for (int w = 0; w < wells; ++w)
        builder.Content("A", QStringLiteral("X%1").arg(w + 1), {QStringLiteral("A%1").arg(w + 1, 2, 10, QChar('0'))});
    // The curve gets row and column counted from 0, while the well counts from 1. Each further
    // channel scales the values: channel 0 has the curve itself, channel 1 twice its values.
    builder.Values([curve](const TWell& well, int channel, int, int cycle) {
        return curve(well.Row() - 1, well.Column() - 1, (cycle + 1) * 10.0) * (channel + 1);
    });
    return builder.Build();
}

// The order of the members matters: the manager must exist before it opens the run that chain
// refers to, and the boxes are in place first and go last, so they cover whatever the manager
// does.
struct FitRun {
    explicit FitRun(TestRun run)
        : chain(manager.OpenRun(std::move(run)))
    { }
    // Puts the fit directly under the root, so it works on the measured values.
    TKineticFitProcess* Fit(const TKinFitObj& settings)
    {
        return AddProcess<TKineticFitProcess>(chain, RootOf(chain)->GetID(), settings);
    }
    // Hangs the parameter process under the fit, which is its source. The name selects the
    // parameter; the alias is only what is displayed.
    TKineticFitResultProcess* Parameter(const TKineticFitProcess* fit, const QString& name, const QString& alias = {})
    {
        return AddProcess<TKineticFitResultProcess>(chain, fit->GetID(), std::make_pair(name, alias));
    }
    TRange* Range(int start, int stop) { return chain.Ranges().FindByID(chain.AddRange(start, stop)); }

    ScopedScriptedProgressBoxes boxes;
    ScopedProcessManager manager;
    TProcessChain& chain;
};

// A well without a data group gives -12345 instead of NaN, because NaN is a result that the tests
// look for and a missing group must not pass for it.
double fitValueOf(const TEvaluationProcess* process, const char* well, int cycle = 0, int item = 0)
{
    const TDataGroup* group = GroupOfWell(process->GetData(item), well);
    return group ? group->GetValue(cycle) : -12345;
}

// y = Bottom + (Top - Bottom) / (1 + (IP / t)^Slope)
double kineticLogistic(double bottom, double top, double ip, double slope, double t)
{
    // At t = ip the ratio is 1 and y lies halfway: bottom 100 and top 2000 give 1050. With a
    // positive slope the curve rises from bottom to top, with a negative one it falls. The time
    // must be above 0.
    return bottom + (top - bottom) / (1 + std::pow(ip / t, slope));
}

} // namespace

TEST(KineticFitProcess, SeededCurvesGiveBackTheirParametersPerWell)
{
    // Each curve is free of noise and of the fitted type itself, so the fit has to return the very
    // parameters it was built from. They vary with the column, which would reveal wells that were
    // mixed up.
    const struct {
        TFitType type;
        Curve curve;
        // expected value of a parameter at (row 0, column)
        std::map<QString, std::function<double(int column)>> parameters;
        // A name the fit type has no parameter for. For the hyperbola even "Vmax" is unknown, as
        // its parameters go by "m" and "b".
        const char* missing;
    } cases[] = {
        {ftLinReg, [](int, int c, double t) { return (0.5 + 0.1 * c) * t + 100 + c; },
            {{"m", [](int c) { return 0.5 + 0.1 * c; }}, {"b", [](int c) { return 100.0 + c; }}}, "Vmax"},
        {ftDoseResp, [](int, int c, double t) { return kineticLogistic(100, 2000 + 100 * c, 120 + 10 * c, 1.5, t); },
            {{"Bottom", [](int) { return 100.0; }}, {"Top", [](int c) { return 2000.0 + 100 * c; }},
                {"IP", [](int c) { return 120.0 + 10 * c; }}, {"Slope", [](int) { return 1.5; }}},
            "EC50x"},
        // The hyperbola's Vmax and Km read "m" and "b".
        {ftHyperbel, [](int, int c, double t) { return (1000 + 10 * c) * t / (50 + c + t); },
            {{"m", [](int c) { return 1000.0 + 10 * c; }}, {"b", [](int c) { return 50.0 + c; }}}, "Vmax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GetFitTypeName(c.type).toStdString());
        // 40 cycles cover 10 to 400 s, so the turning points at 120 to 150 s and the
        // half-saturation times near 50 s lie well inside the measured span.
        FitRun run(curvesRun(4, 40, c.curve));
        TKineticFitProcess* fit = run.Fit(KineticFitSettings(c.type));
        ASSERT_EQ(fit->GetDataCount(), 1);
        EXPECT_FALSE(fit->PointsExcluded());
        EXPECT_FALSE(fit->IsIncomplete());
        EXPECT_NE(fit->FitFormula(), TKineticFitProcess::UnknownFormula);
        ASSERT_EQ(fit->GetGroupCount(), 4);
        for (int w = 0; w < 4; ++w) {
            EXPECT_EQ(fit->GetFitErrorCode(w), FitStateNoError);
            EXPECT_EQ(fit->WellResults()[0].wells[size_t(w)].number, 13 + w); // A01 is 1 x 12 + 1
        }
        EXPECT_EQ(fit->GetGroupName(3), "A04");
        EXPECT_EQ(fit->IndexOfWellName("A03"), 2);
        // Inside the range the values are the fitted curve, here the curve itself.
        for (int cycle : {0, 17, 39})
            EXPECT_NEAR(fitValueOf(fit, "A02", cycle), c.curve(0, 1, (cycle + 1) * 10.0),
                1e-6 * std::fabs(c.curve(0, 1, (cycle + 1) * 10.0)));

        // The tolerance is relative, a millionth of the expected value, since the parameters range
        // from 0.5 to more than 2000.
        for (const auto& [name, expected] : c.parameters) {
            TKineticFitResultProcess* parameter = run.Parameter(fit, name);
            ASSERT_EQ(parameter->GetDataCount(), 1);
            EXPECT_EQ(parameter->GetData(0)->UnitKind, 0);
            for (int w = 0; w < 4; ++w) {
                const QString well = QStringLiteral("A%1").arg(w + 1, 2, 10, QChar('0'));
                EXPECT_NEAR(
                    fitValueOf(parameter, well.toUtf8().constData()), expected(w), 1e-6 * std::fabs(expected(w)))
                    << name.toStdString() << " " << well.toStdString();
            }
        }
        // An unknown name is not refused: the process is created and has a group for the well, but
        // its value is NaN and flagged invalid.
        TKineticFitResultProcess* unknown = run.Parameter(fit, c.missing);
        EXPECT_TRUE(std::isnan(fitValueOf(unknown, "A01")));
        EXPECT_TRUE(GroupOfWell(unknown->GetData(0), "A01")->GetSingleData(0).IsInvalid());
    }
}

TEST(KineticFitProcess, LogAxesLeaveOutValuesNotAboveZeroAndTheRangeKeepsTheValuesOutside)
{
    // A02 dips to 0 and below at cycles 3 and 5; y = 5 e^(t/100) elsewhere.
    auto curve = [](int, int column, double t) {
        // Time 40 is cycle 3 and time 60 is cycle 5. Neither 0 nor -2 has a logarithm, so on a log
        // y axis these two points cannot take part in the fit.
        if (column == 1 && (t == 40 || t == 60))
            return t == 40 ? 0.0 : -2.0;
        return 5 * std::exp(t / 100);
    };
    const struct {
        int lastWells; // A02 fitted last when 2
        bool excluded;
    } cases[] = {{2, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastWells);
        FitRun run(curvesRun(c.lastWells, 10, curve));
        // On a log y axis 5 e^(t/100) is a straight line, so a linear fit without the two dips can
        // meet the curve exactly. Both ends of the range belong to it: cycles 2 and 7 are fitted,
        // 1 and 8 are not.
        TKineticFitProcess* fit = run.Fit(KineticFitSettings(ftLinReg, false, true, run.Range(2, 7)));
        // The flag speaks for the well fitted last. With two wells that is A02 with its dips; with
        // three, A03 follows, leaves nothing out, and the flag is false again.
        EXPECT_EQ(fit->PointsExcluded(), c.excluded);
        ASSERT_EQ(fit->GetDataCount(), 1);
        const TDataGroup* dipping = GroupOfWell(fit->GetData(0), "A02");
        ASSERT_TRUE(dipping);
        // Outside the range the measured values stay, the dips inside follow the curve fitted without them.
        for (int cycle : {0, 1, 8, 9})
            EXPECT_EQ(dipping->GetValue(cycle), curve(0, 1, (cycle + 1) * 10.0)) << cycle;
        // At cycle 3 the fitted value is 5 e^0.4, about 7.46, where 0 was measured; at cycle 5 it
        // is 5 e^0.6, about 9.11, instead of -2.
        for (int cycle : {2, 3, 4, 5, 7})
            EXPECT_NEAR(dipping->GetValue(cycle), 5 * std::exp((cycle + 1) / 10.0), 1e-9) << cycle;
    }
}

TEST(KineticFitProcess, FailedWellsKeepNameAndStateAndARunWithoutAnyFitIsRefused)
{
    // A02 has no valid value: too few points for a line. A03 misses its first value.
    auto curve
        = [](int, int column, double t) { return column == 1 || (column == 2 && t == 10) ? std::nan("") : 2 * t + 1; };
    FitRun run(curvesRun(3, 6, curve));
    TKineticFitProcess* fit = run.Fit(KineticFitSettings(ftLinReg));
    // The failed well keeps its place, so a group index equals the well's position in the run
    // whether or not the fits before it succeeded.
    ASSERT_EQ(fit->GetGroupCount(), 3);
    EXPECT_EQ(fit->GetGroupName(1), "A02");
    EXPECT_EQ(fit->GetFitErrorCode(1), 3);
    EXPECT_EQ(fit->WellResults()[0].wells[1].number, 14);
    EXPECT_EQ(fit->GetFitErrorCode(2), FitStateNoError);
    // The data item is different: it has no group for the failed well. An index into the fit's
    // groups therefore must not be used as an index into its data groups.
    EXPECT_EQ(FirstWells(fit->GetData(0)), QStringList({"A01", "A03"}));
    // The curve does not reach the missing first value: it stays missing.
    EXPECT_EQ(FlaggedValues(GroupOfWell(fit->GetData(0), "A03")).mid(0, 2), QStringList({"NaN!", "41"}));
    IFitParameterTable* table = nullptr;
    QString equation;
    QString name;
    fit->GetFitResult("A", "1", 1, table, equation, name);
    EXPECT_EQ(name, "A02");
    EXPECT_FALSE(table);
    EXPECT_TRUE(equation.isEmpty());
    // Index 2 is A03 although it is only the second well with data. The table and equation set
    // here follow a call that left them empty, so they belong to this well.
    fit->GetFitResult("A", "1", 2, table, equation, name);
    EXPECT_TRUE(table);
    EXPECT_EQ(equation, "y = mx + b");
    EXPECT_FALSE(fit->FindWellResultTable("A", "1", "A02"));

    TKineticFitResultProcess* slope = run.Parameter(fit, "m");
    // The parameter process does list the failed well, with an invalid NaN, so a gap in the
    // results stays visible.
    EXPECT_EQ(ResultsAt(*slope, 0), QStringList({"A01=2", "A02=NaN!", "A03=2"}));

    // No well fits: nothing is added and every well is listed.
    FitRun empty(curvesRun(2, 6, [](int, int, double) { return std::nan(""); }));
    // Starts at a value that is no valid outcome, so the -1 expected below must have been written
    // by the failed call.
    int32_t id = 99;
    TIArray resultIds;
    QStringList errors;
    TKinFitObj settings = KineticFitSettings(ftLinReg, false, false, empty.Range(0, 5));
    EXPECT_EQ(empty.manager.CreateKineticFitProcess(
                  RootOf(empty.chain)->GetID(), settings, {{"m", ""}}, id, resultIds, errors, empty.chain.GetChainID()),
        CreateFailed);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(resultIds.empty());
    const QString text = FitErrorText(3);
    // One line per failed well in the order of the wells, each with the text of state 3, the state
    // A02 had in the run above.
    EXPECT_EQ(errors, QStringList({"Well A01: " + text, "Well A02: " + text}));
}

TEST(KineticFitProcess, AbortKeepsTheFinishedItemsAndMarksTheProcessIncomplete)
{
    // Two channels of four wells: eight bar moves.
    const struct {
        // An item is kept only when all four of its wells are done: after 1 or 3 moves the first
        // channel is unfinished, after 6 it is complete and the second is cut off at its second
        // well. -1 means no Abort.
        int abortAfter;
        int itemsKept;
    } cases[] = {{1, 0}, {3, 0}, {6, 1}, {-1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.abortAfter);
        FitRun run(curvesRun(
            4, 8, [](int, int column, double t) { return (column + 1) * t; }, 2));
        // Has to be set before the fit is added, because adding it calculates at once and opens
        // the box.
        run.boxes.AbortNextAfter(c.abortAfter);
        TKineticFitProcess* fit = run.Fit(KineticFitSettings(ftLinReg));
        EXPECT_EQ(fit->GetDataCount(), c.itemsKept);
        EXPECT_EQ(int(fit->WellResults().size()), c.itemsKept);
        EXPECT_EQ(fit->IsIncomplete(), c.abortAfter > 0);
        ASSERT_EQ(run.boxes.Count(), 1);
        const auto& box = run.boxes.Last();
        EXPECT_EQ(box.Request.Title, "Calculating Linear regression fit for signal curve!");
        EXPECT_TRUE(box.Request.WithAbort);
        EXPECT_FALSE(box.Open);
        EXPECT_EQ(box.Texts.value(0), "Calculating well No. 1 (A01) of 4...");
        // The guard must be released on the way out of an aborted calculation as well, or later
        // ones would find it still held.
        EXPECT_FALSE(IsCalculationRunning());

        // The next full calculation, through a range change, shows one box of its own and no wait box.
        fit->Range()->SetBounds(0, 6);
        // The settings named no range, yet the fit has one that can be moved. Moving it calculates
        // all items anew, and the Abort from before no longer applies.
        EXPECT_EQ(fit->GetDataCount(), 2);
        EXPECT_FALSE(fit->IsIncomplete());
        ASSERT_EQ(run.boxes.Count(), 2);
        EXPECT_TRUE(run.boxes.Last().Request.WithBar);
        // One text for each of the 4 wells in both channels, so the box counted through all 8.
        EXPECT_EQ(run.boxes.Last().Texts.size(), 8);
    }
}

TEST(KineticFitProcess, ApplySettingsKeepsRenamesAddsAndDeletesResultProcesses)
{
    FitRun run(curvesRun(2, 12, [](int, int column, double t) { return kineticLogistic(10, 500 + column, 60, 2, t); }));
    TKinFitObj linear = KineticFitSettings(ftLinReg, false, false, run.Range(0, 11));
    int32_t id = -1;
    TIArray resultIds;
    QStringList errors;
    // The ids come back in the order of the requested parameters: resultIds[0] is "m" and
    // resultIds[1] is "b". The checks below rely on that.
    ASSERT_EQ(run.manager.CreateKineticFitProcess(RootOf(run.chain)->GetID(), linear, {{"m", ""}, {"b", ""}}, id,
                  resultIds, errors, run.chain.GetChainID()),
        CreateOK);
    ASSERT_EQ(resultIds.size(), 2u);
    auto* fit = static_cast<TKineticFitProcess*>(run.chain.GetProcessByID(id));
    auto* slope = static_cast<TKineticFitResultProcess*>(run.chain.GetProcessByID(resultIds[0]));
    const double slopeValue = fitValueOf(slope, "A01");
    // The settings text is made of the method name, the two log flags, the range id and the
    // parameter name.
    EXPECT_EQ(slope->GetSettingsText(), "Linear regression fit#X0#Y0#" + QString::number(fit->GetRangeID()) + "#m");

    std::vector<TIArray> deleted;
    // The fit reports which result processes have lost their parameter, and the handler closes
    // them in the chain. The ids are recorded first, so each call can be checked for what it gave
    // up.
    fit->OnDeleteResultProcesses = [&](TKineticFitProcess* sender, const TIArray& ids) {
        EXPECT_EQ(sender, fit);
        deleted.push_back(ids);
        for (int32_t gone : ids)
            run.chain.CloseProcess(gone);
    };
    // Same type: "m" stays under an alias, "b" goes, "r²" is new.
    TIArray added;
    // Parameters are matched by name, not by alias, so "m" keeps its process and id. Only
    // processes created by this call are reported in added.
    fit->ApplySettings(linear, {{"m", "slope"}, {QString::fromUtf8("r²"), ""}}, added);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0], TIArray({resultIds[1]}));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(slope->GetDisplayName(), "slope");
    EXPECT_EQ(slope->GetFitParamName(), "m");
    // A new alias changes the label alone; the value must be exactly the one from before, hence no
    // tolerance.
    EXPECT_EQ(fitValueOf(slope, "A01"), slopeValue);
    const int32_t r2 = added[0];
    EXPECT_GT(fitValueOf(run.chain.GetProcessByID(r2), "A01"), 0.5);

    // Another type: all of them go, and the fit follows the new settings.
    TKinFitObj logistic4 = KineticFitSettings(ftDoseResp, false, false, fit->Range());
    // Emptied so that the size checked below counts this call's processes alone.
    added.clear();
    fit->ApplySettings(logistic4, {{"IP", ""}}, added);
    ASSERT_EQ(deleted.size(), 2u);
    // Parameters of one fit type mean nothing for another, so both processes go, the kept one
    // first and the newer one after it. The slope pointer must not be used from here on.
    EXPECT_EQ(deleted[1], TIArray({resultIds[0], r2}));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(fit->GetFitType(), ftDoseResp);
    auto* ip = static_cast<TKineticFitResultProcess*>(run.chain.GetProcessByID(added[0]));
    EXPECT_NEAR(fitValueOf(ip, "A02"), 60, 1e-6);
    // The parameter process answers for type and range through its source fit, so it has to agree
    // with the fit's new settings.
    EXPECT_EQ(ip->GetSourceFitType(), ftDoseResp);
    EXPECT_EQ(ip->GetRangeID(), fit->GetRangeID());
}

namespace {

// The library's manager without its last fitter (the exponential one).
class WithoutExponential : public ICurveFitManager {
public:
    explicit WithoutExponential(ICurveFitManager* real)
        : m_real(real)
    { }
    QString GetVersion() const override { return m_real->GetVersion(); }
    QString GetMathLibVersion() const override { return m_real->GetMathLibVersion(); }
    // Reporting one fitter less is what hides the last one. GetFitter checks against this same
    // count, so the hidden index gives nullptr instead of reaching the real manager.
    int GetFitterCount() const override { return m_real->GetFitterCount() - 1; }
    std::unique_ptr<ICurveFitter> GetFitter(int index) const override
    {
        return index < GetFitterCount() ? m_real->GetFitter(index) : nullptr;
    }
    // Passed on unchanged: only the count and the access by index hide the fitter, a search by
    // name still asks the real manager.
    std::unique_ptr<ICurveFitter> GetFitterByName(const QString& name) const override
    {
        return m_real->GetFitterByName(name);
    }
    bool SaveResults(const TResultRecChromArray& results, pugi::xml_node parent) const override
    {
        return m_real->SaveResults(results, parent);
    }
    bool LoadResults(pugi::xml_node node, TResultRecChromArray& results) const override
    {
        return m_real->LoadResults(node, results);
    }

private:
    // Not owned. The pointer comes from the process manager, which has to outlive this wrapper.
    ICurveFitManager* m_real;
};

class ManagerWithoutExponential : public ScopedProcessManager {
public:
    ICurveFitManager* GetCurveFitMgr() override
    {
        // Made on the first request and kept, so callers get the same pointer each time. The
        // qualified base call fetches the real manager; an unqualified one would call this
        // override again without end.
        if (!m_wrapper)
            m_wrapper = std::make_unique<WithoutExponential>(ScopedProcessManager::GetCurveFitMgr());
        return m_wrapper.get();
    }

private:
    // A member of the derived class is destroyed before the base class, so the wrapper goes before
    // the manager that supplied its pointer.
    std::unique_ptr<WithoutExponential> m_wrapper;
};

// Turns each entry of the method list into one line, so order, log flags and captions can be
// compared at once: a linear fit with x on a log axis reads "ftLinReg X- Logarithmic fit".
QStringList fitTypeTexts()
{
    QStringList texts;
    for (const TFitTypeClass& entry : TKineticFitProcess::GetKineticFitTypes()) {
        EXPECT_TRUE(entry.KeepName1 && entry.KeepName2);
        EXPECT_EQ(entry.Name, GetFitTypeName(entry.FitType));
        texts << QStringLiteral("%1 %2%3 %4")
                     .arg(FitTypeToEnumName(entry.FitType))
                     .arg(entry.XValuesLog ? 'X' : '-')
                     .arg(entry.YValuesLog ? 'Y' : '-')
                     .arg(entry.Caption);
    }
    return texts;
}

} // namespace

TEST(KineticFitProcess, MethodListTakesTheLibrarysFittersWithTheirLogVariants)
{
    // The part of the list that both managers share. The 4-parameter fit has no variant with a log
    // x axis; the other methods here come in all four combinations.
    const QStringList tail = {"ftDoseResp -- 4-Parameter fit", "ftDoseResp -Y 4-Parameter fit",
        "ftSegmReg -- Segmental regression fit", "ftSegmReg X- Segmental regression fit",
        "ftSegmReg -Y Segmental regression fit", "ftSegmReg XY Segmental regression fit",
        "ftPolynom2 -- 2nd Polynomial fit", "ftPolynom2 X- 2nd Polynomial fit", "ftPolynom2 -Y 2nd Polynomial fit",
        "ftPolynom2 XY 2nd Polynomial fit", "ftPolynom3 -- 3rd Polynomial fit", "ftPolynom3 X- 3rd Polynomial fit",
        "ftPolynom3 -Y 3rd Polynomial fit", "ftPolynom3 XY 3rd Polynomial fit", "ftHyperbel -- Hyperbola fit",
        "ftHyperbel X- Hyperbola fit", "ftHyperbel -Y Hyperbola fit", "ftHyperbel XY Hyperbola fit"};
    {
        // The block ends the first manager before the second one is created, so the two never
        // exist together.
        ScopedProcessManager manager;
        EXPECT_EQ(fitTypeTexts(),
            QStringList({"ftLinReg -- Linear regression fit", "ftLinReg X- Logarithmic fit",
                "ftExponential -Y Exponential fit", "ftLinReg XY Double logarithmic fit"})
                + tail);
    }
    // Without the exponential fitter its place is not dropped but reads as a linear fit without
    // log axes and caption. The entries after it keep their positions.
    ManagerWithoutExponential manager;
    EXPECT_EQ(fitTypeTexts(),
        QStringList({"ftLinReg -- Linear regression fit", "ftLinReg X- Logarithmic fit", "ftLinReg -- ",
            "ftLinReg XY Double logarithmic fit"})
            + tail);
}

TEST(KineticFitProcess, SeededPlateOf384WellsFitsEveryWell)
{
    // The fixed seed makes each run draw the same parameters with a given standard library, so a
    // failure can be repeated.
    std::mt19937 random(4242);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Parameters {
        double bottom, top, ip, slope;
    };
    std::vector<Parameters> wells(384);
    // Bottom is 50 to 100, top 1000 to 3000, IP 200 to 800 s and the slope 1 to 3 with either
    // sign. With times from 10 to 1000 s the turning point is always inside the data. The braces
    // evaluate left to right, which keeps the order of the draws fixed.
    for (Parameters& p : wells)
        p = {50 + 50 * unit(random), 1000 + 2000 * unit(random), 200 + 600 * unit(random),
            (unit(random) < 0.5 ? -1 : 1) * (1 + 2 * unit(random))};
    TestRunBuilder builder(384);
    builder.Cycles(100).FillPlate().Times([](int cycle) { return (cycle + 1) * 10.0; });
    builder.Values([&wells](const TWell& well, int, int, int cycle) {
        // Row by row with 24 columns, counted from 0: well B03 is (2 - 1) * 24 + 3 - 1 = 26.
        const Parameters& p = wells[size_t((well.Row() - 1) * 24 + well.Column() - 1)];
        const double y = kineticLogistic(p.bottom, p.top, p.ip, p.slope, (cycle + 1) * 10.0);
        // A ripple of at most 0.2 % keeps the curves from being perfect, so the fit has to find a
        // best match instead of an exact one.
        return y * (1 + 0.002 * std::sin(cycle * 1.7 + well.Column()));
    });
    FitRun run(builder.Build());
    TKineticFitProcess* fit = run.Fit(KineticFitSettings(ftDoseResp));
    ASSERT_EQ(fit->GetGroupCount(), 384);
    for (int w = 0; w < 384; ++w)
        ASSERT_EQ(fit->GetFitErrorCode(w), FitStateNoError) << fit->GetGroupName(w).toStdString();
    TKineticFitResultProcess* ip = run.Parameter(fit, "IP");
    const Parameters& p = wells[5];
    // A06 is index 5 in the first row. Because of the ripple the turning point is only expected
    // within 5 % of the drawn one.
    EXPECT_NEAR(fitValueOf(ip, "A06"), p.ip, 0.05 * p.ip);
}

namespace {

// Every value of every item of the process, bit by bit.
std::vector<uint64_t> bitsOf(const TEvaluationProcess* process)
{
    // Bits are compared because NaN is unequal to itself, so invalid values would fail a
    // comparison of doubles. A null process gives an empty list, as the loop condition tests the
    // pointer.
    std::vector<uint64_t> bits;
    for (int i = 0; process && i < process->GetDataCount(); ++i)
        for (int g = 0; g < process->GetData(i)->AllDataGroupCount(); ++g) {
            const TDataGroup* group = process->GetData(i)->GetAllDataGroup(g);
            for (int v = 0; v < group->DataCount(); ++v) {
                const double value = group->GetValue(v);
                uint64_t word = 0;
                std::memcpy(&word, &value, sizeof word);
                bits.push_back(word);
            }
        }
    return bits;
}

struct FullChain {
    explicit FullChain(TProcessChain& chain)
        : assay(BuildAssayChain(chain))
    {
        // The assay chain is already built by the initializer, so its statistics can serve as the
        // source here. The fit gets a range of its own, which lets a move of the assay's slope
        // range leave it alone.
        const int32_t fitRange = chain.AddRange(0, 9);
        fit = AddProcess<TKineticFitProcess>(chain, assay.Statistics->GetID(),
            KineticFitSettings(ftLinReg, false, false, chain.Ranges().FindByID(fitRange)));
        slope = AddProcess<TKineticFitResultProcess>(chain, fit->GetID(), std::make_pair(QString("m"), QString("k")));
    }
    AssayChain assay;
    TKineticFitProcess* fit;
    TKineticFitResultProcess* slope;
};

} // namespace

TEST(KineticFitProcess, WholeChainIsRebuiltBitIdenticalAndARangeMoveRecalculatesOnlyItsBranch)
{
    ScopedScriptedProgressBoxes boxes;
    ScopedProcessManager manager;
    TProcessChain& chain = manager.OpenRun(AssayKineticRun(96, 12));
    FullChain built(chain);
    ASSERT_GT(built.assay.Concentrations->GetDataCount(), 0);
    ASSERT_EQ(built.fit->GetDataCount(), 2);

    QString saved;
    ASSERT_TRUE(chain.SaveProcessChainToText(false, saved));
    EXPECT_TRUE(saved.contains("<FitParamAlias>k</FitParamAlias>"));
    // The second chain is opened on a run built from the same arguments. Only then can a rebuilt
    // process be expected to match bit by bit.
    TProcessChain& again = manager.OpenRun(AssayKineticRun(96, 12));
    ASSERT_EQ(again.LoadProcessChainFromText(saved, true), 0);
    EXPECT_FALSE(again.LoadFailures());
    QString resaved;
    ASSERT_TRUE(again.SaveProcessChainToText(false, resaved));
    // Saving the loaded chain must give the same text, which shows that ids, aliases and ranges
    // survive the round trip.
    EXPECT_EQ(resaved, saved);
    ASSERT_EQ(again.GetProcessCount(), chain.GetProcessCount());
    for (int i = 0; i < chain.GetProcessCount(); ++i) {
        const TEvaluationProcess* original = chain.GetProcessByIndex(i);
        // Matched by id and not by index: the ids are what processes refer to as their source, so
        // they have to be kept on loading.
        const TEvaluationProcess* rebuilt = again.GetProcessByID(original->GetID());
        ASSERT_TRUE(rebuilt) << original->GetID();
        EXPECT_EQ(bitsOf(rebuilt), bitsOf(original)) << original->GetSettingsText().toStdString();
    }
    const auto* rebuiltSlope
        = dynamic_cast<const TKineticFitResultProcess*>(again.GetProcessByID(built.slope->GetID()));
    ASSERT_TRUE(rebuiltSlope);
    EXPECT_EQ(rebuiltSlope->GetDisplayName(), "k");

    // A std::map leaves its elements where they are when more are inserted, so the addresses
    // handed to the observers stay valid. A vector that grows would break them.
    std::map<const TEvaluationProcess*, RecalcCounter> counters;
    for (int i = 0; i < chain.GetProcessCount(); ++i)
        chain.GetProcessByIndex(i)->AddObserver(&counters[chain.GetProcessByIndex(i)]);
    built.assay.SlopeRange->SetBounds(1, 8);
    for (int i = 0; i < chain.GetProcessCount(); ++i) {
        TEvaluationProcess* process = chain.GetProcessByIndex(i);
        const bool onBranch
            = process == built.assay.Slope || process == built.assay.Standards || process == built.assay.Concentrations;
        // Exactly 1 on the branch: a process that hears of the move both through the range and
        // through its source must not calculate twice. The kinetic fit and its parameter are off
        // the branch and stay at 0.
        EXPECT_EQ(counters[process].Count, onBranch ? 1 : 0) << process->GetSettingsText().toStdString();
        // The counters are destroyed at the end of the test, before the manager declared above
        // them, so no process may keep a pointer to one.
        process->RemoveObserver(&counters[process]);
    }
}

TEST(KineticFitProcess, GoldenChainReadsBackIdentically)
{
    // A linear fit on log y over a range with an aliased slope, a 4-parameter fit with a fixed top and the
    // enumerator as method name over a range that is made anew.
    QFile file(QStringLiteral(KIVO_SOURCE_DIR "/tests/fuzz/corpus/chain_xml/kinetic-fit.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString golden = QString::fromUtf8(file.readAll()).trimmed();
    ScopedScriptedProgressBoxes boxes;
    ScopedRecordingErrors errors;
    ScopedProcessManager manager;
    // Three wells over 12 cycles, so the last valid cycle index is 11. That is where the file's
    // range end of 999 has to finish.
    TProcessChain& chain = manager.OpenRun(
        curvesRun(3, 12, [](int, int column, double t) { return kineticLogistic(10 + column, 2000, 60, 2, t); }));
    ASSERT_EQ(chain.LoadProcessChainFromText(golden, true), 0);
    EXPECT_FALSE(chain.LoadFailures());
    ASSERT_EQ(errors.Count(), 0) << errors.Last().UserText.toStdString();
    ASSERT_EQ(chain.GetProcessCount(), 5);
    const auto* linear = dynamic_cast<const TKineticFitProcess*>(chain.GetProcessByID(2));
    ASSERT_TRUE(linear);
    // The stored method is a straight line on a log y axis, which the method list carries under
    // this name.
    EXPECT_EQ(linear->GetFitName(), "Exponential fit");
    EXPECT_EQ(linear->GetDataCount(), 1);
    const auto* logistic4 = dynamic_cast<const TKineticFitProcess*>(chain.GetProcessByID(4));
    ASSERT_TRUE(logistic4);
    EXPECT_EQ(logistic4->GetFitType(), ftDoseResp);
    // Equals the top of the curves in this run, so the fixed value does not work against the data.
    EXPECT_EQ(logistic4->Settings().Top, 2000);
    const auto* rate = dynamic_cast<const TKineticFitResultProcess*>(chain.GetProcessByID(3));
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->GetDisplayName(), "rate");
    // The same address, not just equal content: the parameter process uses the settings of its
    // source fit, so a change there needs no copying.
    EXPECT_EQ(rate->GetKinFitSettings(), &linear->Settings());
    // The enumerator is written back as the method's name, the missing keys with their defaults.
    QString saved;
    ASSERT_TRUE(chain.SaveProcessChainToText(false, saved));
    // Apart from these replacements the saved text must equal the file. The range made anew gets
    // id 1 in place of the 7 in the file, and its end is cut to the last cycle.
    QString expected = golden;
    expected.replace("<FitMethod>ftDoseResp</FitMethod>",
        "<FitMethod>4-Parameter fit</FitMethod><XValuesLog>0</XValuesLog><YValuesLog>0</YValuesLog>");
    expected.replace("<RangeID>7</RangeID>", "<RangeID>1</RangeID>");
    expected.replace("<RangeStop>999</RangeStop>", "<RangeStop>11</RangeStop>");
    EXPECT_EQ(saved.trimmed(), expected);
}

TEST(KineticFitProcess, DrawnCurvesFollowTheWellsFit)
{
    // Two lines that meet at 200 s: the segmented fit's change-over point joins the drawn curve.
    auto bent = [](int, int, double t) { return t <= 200 ? t : 200 + 3 * (t - 200); };
    FitRun run(curvesRun(2, 40, bent));
    TKineticFitProcess* fit = run.Fit(KineticFitSettings(ftSegmReg));
    TDArray x;
    TDArray y;
    ASSERT_EQ(fit->GetFitCurve("A", "1", 1, 10, 400, x, y), 0);
    // 1001 points from the lower to the upper bound, followed by the change-over point. That one
    // is appended at the end, so x is not ascending as a whole.
    ASSERT_EQ(x.size(), 1002u);
    EXPECT_EQ(x[0], 10);
    EXPECT_EQ(x[1000], 400);
    EXPECT_NEAR(x[1001], 200, 1e-9);
    EXPECT_NEAR(y[1001], 200, 1e-9);
    // On the steeper side of the bend just past 200 s, for instance at 205 s, the curve gives 200
    // + 3 * 5 = 215. The expected value is taken at x[500] itself, so the spacing of the points is
    // not assumed.
    EXPECT_NEAR(y[500], bent(0, 0, x[500]), 1e-9);
    // Equal bounds give two points from 0; no such well, or no such channel, gives none.
    ASSERT_EQ(fit->GetFitCurve("A", "1", 0, 50, 50, x, y), 0);
    EXPECT_EQ(x, TDArray({0, 50}));
    // With two wells the valid indexes are 0 and 1. The arrays still hold the two points from the
    // call before, so finding x empty shows that a refused call clears it.
    EXPECT_EQ(fit->GetFitCurve("A", "1", 2, 10, 400, x, y), 1);
    EXPECT_TRUE(x.empty());
    EXPECT_EQ(fit->GetFitCurve("B", "1", 0, 10, 400, x, y), 1);
}

TEST(KineticFitProcess, ADeletedRangeIsReplacedByOneWithTheSameBounds)
{
    FitRun run(curvesRun(2, 10, [](int, int column, double t) { return (column + 1) * t; }));
    TRange* range = run.Range(2, 6);
    TKineticFitProcess* fit = run.Fit(KineticFitSettings(ftLinReg, false, false, range));
    // The range pointer must not be used after this. The fit has to stop using it as well and take
    // up the replacement, in its settings as much as in Range().
    run.chain.Ranges().DeleteRange(range);
    ASSERT_TRUE(fit->Range());
    EXPECT_EQ(fit->Settings().Range, fit->Range());
    EXPECT_EQ(fit->Range()->GetStartIndex(), 2);
    EXPECT_EQ(fit->Range()->GetStopIndex(), 6);
    // The new range is observed: moving it fits again.
    const int boxes = run.boxes.Count();
    fit->Range()->SetBounds(0, 9);
    EXPECT_EQ(run.boxes.Count(), boxes + 1);
    // The range now starts at cycle 0, where the value comes from the fit: twice the time in the
    // second column, 2 * 10 s = 20.
    EXPECT_EQ(fitValueOf(fit, "A02", 0), 20);
}
