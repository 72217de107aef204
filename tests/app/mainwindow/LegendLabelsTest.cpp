/*
 * Checks the texts built from legend labels, first for labels written by hand, then for labels
 * read from workflow nodes of an opened run. LegendLabel turns a node and a message id into a
 * label; LegendTexts turns a list of labels into captions, and PlateTitle turns such a list into
 * one title or an empty string. The second test needs the started program and run 2 loaded before
 * it can look for nodes.
 */
#include "app/mainwindow/LegendLabels.h"

#include "model/EvaluationData.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "views/ProcessPresentation.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

TEST(LegendLabels, NumberingUnitsAndLayoutEntries)
{
    struct Case {
        std::vector<TLegendLabel> labels;
        QStringList captions;
        std::vector<bool> hiddenInTable;
    };
    TLegendLabel standards {"Standard Concentrations ", {}, "ng/ml"};
    TLegendLabel layout {"Layout", {}, {}, nullptr, true};
    TLegendLabel formula {"Net signal in RFU", " based on Raw Data", "RFU"};
    // A single label gets no number: "Standard Concentrations " loses its trailing blank and gains
    // " in ng/ml". Two labels are numbered from 1, and a label already ending in its unit, "Net
    // signal in RFU", does not get it twice.
    const Case cases[] = {
        {{standards}, {"Standard Concentrations in ng/ml"}, {false}},
        {{layout, formula}, {"1. Layout", "2. Net signal in RFU"}, {true, false}},
    };
    for (const auto& c : cases) {
        const auto texts = LegendTexts(c.labels);
        // Stops on a wrong size, since the loop indexes the captions by the size of the result.
        ASSERT_EQ(texts.size(), c.labels.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].Caption, c.captions[int(i)]);
            EXPECT_EQ(texts[i].HiddenInTable, c.hiddenInTable[i]);
        }
    }
    EXPECT_EQ(LegendTexts({formula}).front().ExtendedCaption, "Net signal in RFU based on Raw Data");
    EXPECT_EQ(LegendTexts({standards}).front().Title, "Standard Concentrations");
    EXPECT_EQ(PlateTitle({standards}, false), "") << "no process, not mixed";
    EXPECT_EQ(PlateTitle({layout}, false), "Layout");
    EXPECT_EQ(PlateTitle({layout}, true), "") << "well-scan display";
}

TEST(LegendLabels, NodesOfARunAndThePlateTitle)
{
    // Declared before the window so that it is destroyed after it; the fixture's controllers work
    // on this program's engine.
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    MainWindowFixture window;
    ASSERT_TRUE(window.Load({2}));
    TWorkflowNode* rawNode = nullptr;
    TWorkflowNode* settingsNode = nullptr;
    for (TSelectableTreeNode* n : window.workflow.GetDataSource()->Descendants(window.RunNode(2))) {
        TWorkflowNode* node = window.workflow.AsNode(n);
        if (!node)
            continue;
        // Takes the first raw-data node that holds data; a temperature node is also raw data, so
        // it is left out by its caption.
        if (!rawNode && node->NodeProcess && node->DataList() && node->DataList()->Count() > 0
            && node->NodeProcess->GetProcessType() == tpRawData && node->Caption != "Temperature")
            rawNode = node;
        if (!settingsNode && node->PlateManagerData())
            settingsNode = node;
    }
    ASSERT_TRUE(rawNode && settingsNode);
    const TLegendLabel raw = LegendLabel(*rawNode, MESSID_FLUO1);
    EXPECT_TRUE(raw.Label.startsWith("Raw Data")) << raw.Label.toStdString();
    EXPECT_TRUE(raw.Label.contains(" (")) << "the wavelength: " << raw.Label.toStdString();
    EXPECT_EQ(PlateTitle({raw}, false), "Raw Data") << "one raw-data row";
    const TLegendLabel settings = LegendLabel(*settingsNode, MESSID_FLUO1);
    EXPECT_TRUE(settings.Mixed);
    EXPECT_EQ(PlateTitle({raw, settings}, false), "") << "two rows of different kinds";
    EXPECT_EQ(PlateTitle({raw, raw}, false), GetProcessCaption(raw.Process, true)) << "one process";

    // An item without chromatic takes the name of its polarisation channel.
    TEvaluationData parallel(nullptr, std::make_unique<TChannel>("A"));
    // The two items differ only in the channel name, so "A" must give a label ending in "
    // (parallel)" and "B" one ending in " (perpendicular)".
    TEvaluationData perpendicular(nullptr, std::make_unique<TChannel>("B"));
    for (auto [item, name] : {std::pair {&parallel, "parallel"}, std::pair {&perpendicular, "perpendicular"}}) {
        auto list = std::make_unique<TEvaluationDataList>();
        list->Add(item);
        TWorkflowNode node(
            "Raw", nullptr, 0, rawNode->ChainID, std::move(list), rawNode->NodeProcess, false, nullptr, -1);
        EXPECT_TRUE(LegendLabel(node, MESSID_POLAR1).Label.endsWith(QStringLiteral(" (%1)").arg(name)))
            << LegendLabel(node, MESSID_POLAR1).Label.toStdString();
    }
}

} // namespace
