#pragma once
// Run 9 of the large generated installation (1536 wells, two channels, 110 cycles), or a run of the ordinary one,
// opened as the main window opens it: through the reader libraries and the test-run manager into a new chain of the
// process manager, the workflow tree controller built over it.

#include "app/trees/WorkflowGUIController.h"
#include "bench/GeneratedInstallation.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "core/formats/NumberFormats.h"
#include "data/ExpImpManager.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/TestRunManager.h"
#include "engine/ProcessManager.h"

#include <string>

namespace kivo::bench {

class LargeRunWorkflow {
public:
    explicit LargeRunWorkflow(bool large = true, int32_t run = 9)
        : m_installation(options(large))
    {
        if (!m_installation.Ok()) {
            Error = m_installation.Error();
            return;
        }
        InitNumberFormats();
        ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
        ReaderVersionText = QStringLiteral("5.20");
        for (int i = 0; i < 5; ++i)
            Rows.AddRow(0, false);
        Workflow.Attach(nullptr, &Rows);
        const int32_t chainId = Processes.NewChain();
        int32_t id = -1;
        if (Processes.CreateRawDataProcess(run, id, chainId) != CreateOK) {
            Error = "run " + std::to_string(run) + " did not open";
            return;
        }
        Chain = Processes.GetChain(chainId);
        Workflow.Build(Chain);
    }
    ~LargeRunWorkflow()
    {
        m_libraries.UnloadExpImpLibrary();
        FreeTestrunSemaMap();
    }
    LargeRunWorkflow(const LargeRunWorkflow&) = delete;
    LargeRunWorkflow& operator=(const LargeRunWorkflow&) = delete;

private:
    static fix::GeneratorOptions options(bool large)
    {
        fix::GeneratorOptions o;
        o.large = large;
        o.libDir = KIVO_READER_LIB_DIR;
        return o;
    }

    GeneratedInstallation m_installation;
    ScopedScriptedMessageBoxes m_boxes;
    ScopedScriptedProgressBoxes m_progress;
    TExpImpManager m_libraries;
    TScopedInstall<IExpImpManager> m_librariesInstall {ExpImpManagerInstance(), &m_libraries};
    TTestRunManager m_testRuns;
    TScopedInstall<ITestRunManager> m_testRunsInstall {TestRunManagerInstance(), &m_testRuns};

protected:
    // A created process's node in the tree; a failed creation sets the error.
    void AddCreated(int32_t result, int32_t id)
    {
        if (result != CreateOK) {
            Error = "a process was not created";
            return;
        }
        Workflow.AddProcessNode(Chain, Chain->GetProcessByID(id));
    }

public:
    std::string Error;
    TProcessManager Processes;
    TRows Rows;
    // Goes before the processes and rows it watches.
    TWorkflowGUIController Workflow;
    TProcessChain* Chain = nullptr;
};

} // namespace kivo::bench
