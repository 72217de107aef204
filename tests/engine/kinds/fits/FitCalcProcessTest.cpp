// What every fit kind shares: the group accessors over the result records, the fit result texts, the fit states
// for the process manager, and the wait box and calculation guard of a recalculation.
#include "engine/kinds/fits/FitCalcProcess.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "engine/EngineState.h"

#include "tools/harness/EngineTestRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// A fit kind whose records are given; it counts its calculations and notes whether the guard was held.
class GivenFitProcess : public TFitCalcProcess {
public:
    // The records go straight into the base class's result store, so the accessors can be tested
    // on known groups without any calculation. The default is no records at all.
    GivenFitProcess(TProcessChain* chain, int32_t sourceId, TResultRecChromArray records = {})
        : TFitCalcProcess(chain, tpStandardsCalculation, sourceId)
    {
        m_groupResults = std::move(records);
    }

    void Calculate() override
    {
        // The base calculation runs first. The guard and the wait box are then noted while still
        // inside the call, because after Recalculate returns both are gone again and could not be
        // observed.
        TFitCalcProcess::Calculate();
        ++Calculations;
        GuardHeld = IsCalculationRunning();
        BoxShown = BusyWindow() != nullptr;
        m_ready = false;
    }
    QString GetSettingsText() const override { return QStringLiteral("given"); }
    QString GetFitName() const override { return {}; }
    QString GetFitMethod() const override { return {}; }
    TFitType GetFitType() const override { return ftLinReg; }
    // Draws nothing: it returns 1, the code the kinetic fit also gives for a well it does not
    // have, and leaves both arrays as they are.
    int GetFitCurve(const QString&, const QString&, int, double, double, TDArray&, TDArray&) const override
    {
        return 1;
    }
    // As the kinetic fit does with its own progress box.
    void ShowOwnBox() { m_busyWindow = ShowWaitMessage(QStringLiteral("Own"), QStringLiteral("Fitting wells")); }
    void CloseOwnBox() { CloseProgressMessage(m_busyWindow); }

    int Calculations = 0;
    bool GuardHeld = false;
    bool BoxShown = false;
};

// Builds one group with a y of 1.0 for each x. The state is stored as given and need not agree
// with the points: state 7 reads as a size mismatch although x and y have equal lengths here. The
// length is taken from group.x because the parameter has been moved from by then.
TResultRecGrp groupRecord(const QString& name, std::vector<double> x, int state, bool displayed = false)
{
    TResultRecGrp group;
    group.name = name;
    group.x = std::move(x);
    group.y.assign(group.x.size(), 1.0);
    group.fitState = uint8_t(state);
    group.hasResult = displayed;
    return group;
}

// Channel A: group A with standards, group B without, group C without; channel B: group C with standards.
TResultRecChromArray twoRecords()
{
    // Both records list the same three groups in the same order, so one group index means the same
    // group in each of them. Only the points, the states and the displayed flag differ.
    TResultRecChromArray records(2);
    records[0].channel = "A";
    records[0].chromatic = "1";
    records[0].groups.push_back(groupRecord("A", {1, 2}, 7, true));
    records[0].groups.push_back(groupRecord("B", {}, 3));
    records[0].groups.push_back(groupRecord("C", {}, 3));
    records[1].channel = "B";
    records[1].chromatic = "1";
    records[1].groups.push_back(groupRecord("A", {}, 3));
    records[1].groups.push_back(groupRecord("B", {}, 3));
    records[1].groups.push_back(groupRecord("C", {5}, 4));
    return records;
}

std::unique_ptr<TProcessChain> smallRun()
{
    return OpenTestRun(TestRunBuilder(96).Content("A", "X1", {"A01"}).Build());
}

} // namespace

TEST(FitCalcProcess, WithoutRecordsThereAreNoGroupsNamesOrStates)
{
    auto chain = smallRun();
    GivenFitProcess process(chain.get(), RootOf(*chain)->GetID());
    EXPECT_EQ(process.GetGroupCount(), 0);
    EXPECT_EQ(process.GetValidGroupCount(), 0);
    EXPECT_TRUE(process.GetFitStates().empty());
    // One index before the start, the first one and one beyond it. With no records none of them
    // exists, and each accessor must answer with its empty value.
    for (int index : {-1, 0, 3}) {
        EXPECT_EQ(process.GetGroupName(index), "");
        EXPECT_EQ(process.GetFitErrorCode(index), 0);
        EXPECT_FALSE(process.IsGroupDisplayed(index));
        EXPECT_FALSE(process.GroupHasResults(index));
    }
    // A pointer that is not null and is never dereferenced. It proves that GetFitResult writes
    // nullptr itself instead of leaving the caller's value alone; the "old" equation serves the
    // same purpose.
    IFitParameterTable* table = reinterpret_cast<IFitParameterTable*>(1);
    QString equation = "old", name;
    process.GetFitResult("A", "1", 0, table, equation, name);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(equation, "");
    EXPECT_EQ(process.GetSourceID(), RootOf(*chain)->GetID());
}

TEST(FitCalcProcess, AccessorsReadTheFirstRecordAndResultsComeFromAnyRecord)
{
    auto chain = smallRun();
    GivenFitProcess process(chain.get(), RootOf(*chain)->GetID(), twoRecords());
    const IFitGroups& groups = process;
    EXPECT_EQ(groups.GetGroupCount(), 3);
    EXPECT_EQ(groups.GetGroupName(1), "B");
    EXPECT_EQ(process.GetFitErrorCode(0), 7);
    EXPECT_TRUE(groups.IsGroupDisplayed(0));
    EXPECT_FALSE(groups.IsGroupDisplayed(2));
    // C has standards only in channel B, and still counts.
    EXPECT_TRUE(groups.GroupHasResults(0));
    EXPECT_FALSE(groups.GroupHasResults(1));
    EXPECT_TRUE(groups.GroupHasResults(2));
    // A counts through the first record and C through the second, while B has points in neither,
    // which makes 2 of 3.
    EXPECT_EQ(groups.GetValidGroupCount(), 2);

    // One state per group, not per record. C reads like B, in line with the 3 it has in the first
    // record; the 4 in channel B's record does not add an entry.
    const std::vector<TFitGroupState> states = process.GetFitStates();
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].Name, "A");
    EXPECT_EQ(states[0].State, 7);
    EXPECT_EQ(ListFitErrors(states, "Group"),
        (QStringList {"Group A: XY-Parameter size mismatch",
            "Group B: Not enough standards for this calculation "
            "method!",
            "Group C: Not enough standards for this calculation method!"}));

    // Sets the flag in the later record too, not just in the first one that IsGroupDisplayed
    // reads. Otherwise the channels would disagree on what is displayed.
    process.SetGroupDisplayed(2, true);
    EXPECT_TRUE(process.IsGroupDisplayed(2));
    EXPECT_TRUE(process.GroupResults()[1].groups[2].hasResult);
}

TEST(FitCalcProcess, FitResultTextTellsAGroupWithoutStandardsFromAFailedFit)
{
    auto chain = smallRun();
    GivenFitProcess process(chain.get(), RootOf(*chain)->GetID(), twoRecords());
    // The text depends on the points of the addressed record alone: group C has none in channel A,
    // but its one point in channel B gives an empty equation there. An unknown channel or index
    // also clears the name.
    const struct {
        QString channel;
        int index;
        QString equation;
        QString name;
    } cases[] = {
        {"A", 0, "", "A"}, // standards, no result object: the fit failed
        {"A", 1, "No Concentrations", "B"},
        {"B", 2, "", "C"},
        {"C", 0, "", ""}, // no such record
        {"A", 5, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel.toStdString() + std::to_string(c.index));
        IFitParameterTable* table = nullptr;
        QString equation = "old", name;
        process.GetFitResult(c.channel, "1", c.index, table, equation, name);
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(equation, c.equation);
        EXPECT_EQ(name, c.name);
    }
}

TEST(FitCalcProcess, RecalculateShowsOneWaitBoxAndHoldsTheCalculationGuard)
{
    auto chain = smallRun();
    GivenFitProcess process(chain.get(), RootOf(*chain)->GetID());
    ScopedScriptedProgressBoxes boxes;
    process.Recalculate();
    // The count covers closed boxes as well, so 1 means that exactly one was opened during the
    // whole recalculation.
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Request.Title, "Calculating - please wait!");
    EXPECT_EQ(boxes.Last().Request.Text, "Calculating ...");
    EXPECT_FALSE(boxes.Last().Request.WithBar);
    EXPECT_FALSE(boxes.Last().Open);
    EXPECT_FALSE(boxes.WaitCursor());
    // These two were noted inside Calculate, the two below are read after it. Together they fix
    // the order: box and guard are taken before the calculation and released by the time
    // Recalculate returns.
    EXPECT_TRUE(process.GuardHeld);
    EXPECT_TRUE(process.BoxShown);
    EXPECT_EQ(process.BusyWindow(), nullptr);
    EXPECT_FALSE(IsCalculationRunning());
}

TEST(FitCalcProcess, ABoxAlreadyShownStaysAndNoSecondOneAppears)
{
    auto chain = smallRun();
    GivenFitProcess process(chain.get(), RootOf(*chain)->GetID());
    ScopedScriptedProgressBoxes boxes;
    // Sets the busy window before Recalculate is called, which is how the recalculation can tell
    // that a box is already up.
    process.ShowOwnBox();
    const int calculations = process.Calculations;
    process.Recalculate();
    EXPECT_EQ(process.Calculations, calculations + 1);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Request.Title, "Own");
    // Recalculate must not close a box it did not open. The owner still holds it and closes it
    // itself further down.
    EXPECT_TRUE(boxes.Last().Open);
    EXPECT_NE(process.BusyWindow(), nullptr);
    process.CloseOwnBox();
    EXPECT_FALSE(boxes.Last().Open);
}
