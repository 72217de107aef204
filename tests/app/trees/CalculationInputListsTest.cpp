// The calculation dialog's input lists as the workflow tree controller gives them, over runs of the generated
// installation: which processes each kind of page offers, in tree order.
#include "calcdialogs/CalculationController.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "model/CalcObjects.h"
#include "tests/app/trees/TreeTestSupport.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

class CalculationInputLists : public ::testing::Test {
protected:
    CalculationInputLists()
    {
        for (int i = 0; i < 5; ++i)
            rows.AddRow(0, false);
        workflow.Attach(&view, &rows);
    }

    TProcessChain* open(int32_t number)
    {
        TProcessChain* chain = runs.Open(number);
        EXPECT_NE(chain, nullptr) << "run " << number;
        if (chain)
            workflow.Build(chain);
        return chain;
    }
    TEvaluationProcess* add(TProcessChain* chain, int32_t result, const int32_t& id)
    {
        EXPECT_EQ(result, CreateOK);
        TEvaluationProcess* process = chain->GetProcessByID(id);
        workflow.AddProcessNode(chain, process);
        return process;
    }
    // The processes a page offers; none before its first list.
    static std::vector<TEvaluationProcess*> listed(const TCalculationController& controller, int page)
    {
        std::vector<TEvaluationProcess*> processes;
        for (const auto& [caption, process] : controller.Page(page)->InputList().value_or(TProcessCaptionList())) {
            EXPECT_FALSE(caption.isEmpty());
            processes.push_back(process);
        }
        return processes;
    }

    GeneratedRuns runs;
    TRows rows;
    FakeTreeView view;
    TWorkflowGUIController workflow;
};

struct Case {
    int Page;
    std::vector<const char*> Listed; // "R" raw data, "S" statistic, "K" slope, "B" baseline correction
};

} // namespace

TEST_F(CalculationInputLists, EachPageOffersWhatItsKindTakes)
{
    TProcessChain* chain = open(2); // kinetic
    ASSERT_NE(chain, nullptr);
    std::map<std::string, TEvaluationProcess*> process {{"R", chain->GetRawDataProcess()}};
    const int32_t raw = chain->GetRawDataProcessID();
    int32_t id = -1;
    TReplStatObj average;
    process["S"] = add(chain, runs.Manager.CreateReplStatProcess(raw, average, id, chain->GetChainID()), id);
    TKinCalcObj slope;
    slope.SetCalcType(KINID_SLOPE);
    slope.Range = chain->Ranges().FindByID(chain->AddRange(0, 5));
    process["K"] = add(chain, runs.Manager.CreateKineticProcess(raw, slope, id, chain->GetChainID()), id);
    TBaseLineObj baseline;
    baseline.Range = chain->Ranges().FindByID(chain->AddBaselineRange(0, 1));
    process["B"] = add(chain, runs.Manager.CreateBaselineCorrectionProcess(raw, baseline, id, chain->GetChainID()), id);

    const Case cases[] = {
        {0, {"R", "S"}}, // corrections: the wide set of curves, no baseline correction
        {1, {"R", "K", "B"}}, // replicate statistics: no statistic of a statistic
        {5, {"R", "S", "B"}}, // kinetic calculations: curves only
        {6, {"K"}}, // standards: end points only
        {7, {}}, // concentrations: standards only, none yet
        {15, {"R"}}, // spectrum calculations: the raw data
    };
    auto expect = [&](const TCalculationController& controller, const char* leftOut) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Page);
            std::vector<TEvaluationProcess*> expected;
            for (const char* name : c.Listed)
                if (!leftOut || std::string(name) != leftOut)
                    expected.push_back(process[name]);
            EXPECT_EQ(listed(controller, c.Page), expected);
        }
    };
    TCalculationController controller(&workflow, &runs.Manager);
    controller.FillInputLists();
    expect(controller, nullptr);

    // A process on its way out is offered nowhere.
    TCalculationController leaving(&workflow, &runs.Manager);
    leaving.FillInputLists(process["S"]);
    expect(leaving, "S");

    // The page picks its input by number; an unknown number leaves the last entry chosen.
    controller.SelectPageInput(tpKineticCalculation, process["S"]->GetID(), 1);
    EXPECT_EQ(controller.Page(5)->Input1(), process["S"]);
    controller.SelectPageInput(tpKineticCalculation, 9999, 1);
    EXPECT_EQ(controller.Page(5)->Input1(), process["B"]);
}

TEST_F(CalculationInputLists, AnEndPointRunOffersNothingToTheCurvePages)
{
    TProcessChain* chain = open(1); // absorbance end point
    ASSERT_NE(chain, nullptr);
    TCalculationController controller(&workflow, &runs.Manager);
    controller.FillInputLists();
    const std::vector<TEvaluationProcess*> raw {chain->GetRawDataProcess()};
    for (const int page : {0, 3, 5, 12, 13, 15})
        EXPECT_EQ(listed(controller, page), std::vector<TEvaluationProcess*>()) << page;
    for (const int page : {1, 6, 8, 9, 10, 11})
        EXPECT_EQ(listed(controller, page), raw) << page;
}
