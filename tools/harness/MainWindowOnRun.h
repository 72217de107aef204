#pragma once
// The real main window on a run of the generated installation, offscreen, with every GUI folder's widgets
// installed as at start-up: the run opened through the window's controller, nodes clicked in the workflow tree and
// commands triggered through the window's actions, as the user does.

#include "app/mainwindow/commands/CalcCommandStates.h"
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/mainwindow/testruns/TestRunCloser.h"
#include "app/mainwindow/testruns/TestRunCommands.h"
#include "app/mainwindow/testruns/TestRunLifecycle.h"
#include "app/mainwindow/testruns/TestRunManagerController.h"
#include "app/trees/WorkflowNodes.h"
#include "app/trees/WorkflowTreeDataSource.h"
#include "app/widgets/GuiWidgets.h"
#include "app/widgets/KivoMainWindow.h"
#include "app/widgets/OpenTestWindow.h"
#include "app/widgets/pages/WorkingPageWidgets.h"
#include "app/widgets/pages/WorkingPagesRefresh.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "calcdialogs/CalcDialogsFactory.h"
#include "calcdialogs/CalculationController.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "charts/pages/SignalCurveComposer.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "tools/harness/EngineTestRuns.h"
#include "tools/harness/StartedInstallation.h"
#include "tools/harness/WorkflowTreeIndex.h"
#include "views/ProcessPresentation.h"
#include "views/ViewsFactory.h"
#include "views/widgets/ViewPages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kivo::test {

struct MainWindowOnRun {
    // Operator1 logged in (else the registry's Operator1, with limited rights); the runs opened in order, the last
    // one current. With a root, the program starts on that installation instead of a fresh copy.
    explicit MainWindowOnRun(const std::vector<int32_t>& runs, bool loggedIn = true, const QString& root = QString())
        : program(root)
    {
        InstallGuiWidgets();
        // Factories an earlier test in this process made stay until renewed.
        Gui().Views.Renew();
        Gui().ViewPages.Renew();
        started = StartProgram(program, loggedIn);
        if (!started)
            return;
        form = std::make_unique<TKivoMainWindow>();
        form->resize(1280, 900);
        form->show();
        exposed = QTest::qWaitForWindowExposed(form.get());
        loaded = form->Controller().Lifecycle().LoadTestRun(runs, false).Loaded == int(runs.size());
        QApplication::processEvents();
    }
    ~MainWindowOnRun()
    {
        FreeCalculationController();
        form.reset();
        Gui().CalcDialogs.Renew();
    }
    bool Ready() const { return started && exposed && loaded && Chain(); }

    TProcessChain* Chain() const { return GetEngineProcessManager()->GetChain(); }
    TEvaluationProcess* Raw() const { return Chain()->GetRawDataProcess(); }
    int Processes() const { return Chain()->GetProcessCount(); }
    // The newest process of a kind; nil without one.
    TEvaluationProcess* LastOf(TProcessType type) const
    {
        for (int i = Processes() - 1; i >= 0; --i)
            if (Chain()->GetProcessByIndex(i)->GetProcessType() == type)
                return Chain()->GetProcessByIndex(i);
        return nullptr;
    }
    TWorkflowGUIController& Workflow() const { return form->Controller().Workflow(); }
    TCalculationCommands& Commands() const { return form->Controller().Calculations(); }

    // The current run's tree node of the process (the run's own node for nil).
    TWorkflowNode* NodeOf(const TEvaluationProcess* process) const
    {
        TWorkflowTreeDataSource& tree = *Workflow().GetDataSource();
        TWorkflowNode* run = tree.GetTestRunNode(Chain()->GetChainID());
        if (!process)
            return run;
        for (TSelectableTreeNode* child : tree.Descendants(run)) {
            auto* node = static_cast<TWorkflowNode*>(child);
            if (node->NodeProcess == process && node->Caption != QLatin1String(TemperatureCaption)
                && !node->PlateManagerData())
                return node;
        }
        return nullptr;
    }
    // A click on the node's text in the tree; true once the tree's selection is that node.
    bool Click(const TEvaluationProcess* process) { return ClickNode(NodeOf(process)); }
    // A click on any node's text in the tree.
    bool ClickNode(const TWorkflowNode* node)
    {
        TWorkflowTreeView* view = form->WorkflowTree();
        if (!node || !view)
            return false;
        view->expandAll();
        QApplication::processEvents();
        const QModelIndex index = WorkflowTreeIndexOf(view, node);
        if (!index.isValid())
            return false;
        view->scrollTo(index);
        // A narrow tree shows a deep node's text only once scrolled sideways, as a user would.
        if (const int left = view->TextLeft(index); left < 0 || left + 8 > view->viewport()->width())
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + left - 4);
        const QRect rect = view->visualRect(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->TextLeft(index) + 4, rect.center().y()));
        return QTest::qWaitFor([&] { return Workflow().FirstSelected() == node; }, 5000);
    }
    // The window's action of the command, triggered once it is enabled; false when it stays disabled.
    bool Trigger(const char* id)
    {
        QAction* action = form->CommandAction(QString::fromLatin1(id));
        if (!action || !QTest::qWaitFor([action] { return action->isEnabled(); }, 5000))
            return false;
        action->trigger();
        QApplication::processEvents();
        return true;
    }
    // The node clicked, then the command; true when the calculation dialog shows.
    // The tree takes no clicks while the dialog shows: an open dialog is closed by its Cancel first.
    bool Open(const TEvaluationProcess* on, const char* command)
    {
        if (!CloseDialog())
            return false;
        if (!Click(on)) {
            ADD_FAILURE() << "the node was not selected by a click";
            return false;
        }
        if (!Trigger(command)) {
            ADD_FAILURE() << command << " stays disabled";
            return false;
        }
        return Dialog() && QTest::qWaitForWindowExposed(Dialog()) && Activate(Dialog());
    }
    // The window takes the keyboard as the one the user works in, so focus moves and their editing-finished
    // signals happen. Offscreen a window shown again keeps the platform's focus without becoming the active one:
    // the application is told directly.
    static bool Activate(QWidget* window)
    {
        if (QApplication::activeWindow() != window) {
            window->activateWindow();
            QApplication::setActiveWindow(window);
        }
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
    }
    // The first measured wavelength's node checked and wells A1 and A2 selected on the plate page: the signal chart
    // stays empty until something fills it, since only the active signal page refills itself.
    void ChooseSignalCurves()
    {
        TWorkflowTreeDataSource& tree = *Workflow().GetDataSource();
        bool checked = false;
        for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(Chain()->GetChainID()))) {
            auto* node = static_cast<TWorkflowNode*>(child);
            node->Checked = !checked && node->DataList() && !node->DataList()->Temperature && node->Checkable;
            checked = checked || node->Checked;
        }
        form->GetPlateViewController()->SelectCell(1, 1, true);
        form->GetPlateViewController()->SelectCell(1, 2, true);
        QApplication::processEvents();
    }
    // Those curves on the signal page, shown, so its chart has curves; their number.
    int FillSignalChart()
    {
        ChooseSignalCurves();
        form->WorkingPages()->setCurrentIndex(int(TPageIndex::Signal));
        QApplication::processEvents();
        return form->Controller().SignalComposer().ShowSignalCurves(true).Curves;
    }
    // Runs `trigger`, which shows a dialog of class Form modally; `script` drives it once it shows, then its Close
    // button is clicked. False when the dialog did not show within five seconds or stays open.
    template <class Form>
    static bool DriveDialog(const std::function<void()>& trigger, const std::function<void(Form&)>& script)
    {
        bool ran = false;
        const QDeadlineTimer deadline(5000);
        QObject pending; // its end cancels a poll still waiting
        std::function<void()> drive = [&] {
            Form* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<Form*>(w); shown && shown->isVisible())
                    dialog = shown;
            if (!dialog) {
                if (!deadline.hasExpired())
                    QTimer::singleShot(20, &pending, drive);
                return;
            }
            Activate(dialog);
            script(*dialog);
            ran = true;
            if (dialog->isVisible())
                QTest::mouseClick(dialog->template findChild<QPushButton*>(QStringLiteral("BClose")), Qt::LeftButton);
        };
        QTimer::singleShot(0, &pending, drive);
        trigger();
        return ran && QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
    }
    // The process's node clicked, then "Change Calculation"; true when the dialog shows in change mode.
    bool Change(const TEvaluationProcess* process)
    {
        return Open(process, TestRunCommand::ChangeCalculation) && DialogController()->IsChangeMode();
    }
    // The command's calculation made on the process as its page opens (Apply), the dialog closed again; the newest
    // process of the type, nil when none was made.
    TEvaluationProcess* MakeCalculation(const TEvaluationProcess* on, const char* command, TProcessType type)
    {
        if (!Open(on, command))
            return nullptr;
        const int before = Processes();
        QTest::mouseClick(Dialog()->findChild<QPushButton*>(QStringLiteral("BApply")), Qt::LeftButton);
        const bool made = Processes() > before;
        return CloseDialog() && made ? LastOf(type) : nullptr;
    }
    // Cancel on a shown dialog; true once no dialog shows.
    bool CloseDialog()
    {
        TCalculationsDialog* dialog = Dialog();
        if (!dialog || !dialog->isVisible())
            return true;
        if (auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("Cancel")))
            QTest::mouseClick(cancel, Qt::LeftButton);
        if (QTest::qWaitFor([this] { return !Dialog() || !Dialog()->isVisible(); }, 5000))
            return true;
        ADD_FAILURE() << "the calculation dialog stays open after Cancel";
        return false;
    }
    TCalculationsDialog* Dialog() const
    {
        auto* controller = dynamic_cast<TCalculationController*>(Commands().GetCalculationController());
        return controller ? dynamic_cast<TCalculationsDialog*>(&controller->Form()) : nullptr;
    }
    ICalculationController* DialogController() const { return Commands().GetCalculationController(); }
    template <class W> W* Find(const char* name) const
    {
        return Dialog() ? Dialog()->findChild<W*>(QString::fromUtf8(name)) : nullptr;
    }

    // The process shows as a node of the tree and, when a display row holds it, in the plate's legend.
    bool InTree(const TEvaluationProcess* process) const { return NodeOf(process) != nullptr; }
    bool InPlateLegend(const TEvaluationProcess* process) const
    {
        const QString caption = GetProcessCaption(process, true);
        for (const TLegendTexts& texts : form->PagesRefresh().Legend(TPageIndex::Plate).Texts)
            if (texts.Caption.contains(caption))
                return true;
        return false;
    }
    // The "Manage Test Runs" window shown with its list and the runs' rows selected; nil when a row is not listed.
    TOpenTestWindow* ManagerWithSelected(const std::vector<int32_t>& runs)
    {
        TTestRunManagerController* manager = form->OpenManagerWindow();
        if (!manager)
            return nullptr;
        TOpenTestWindow* window = form->ManagerWindow();
        if (!window || !window->isVisible())
            return nullptr;
        std::vector<int> rows;
        for (const int32_t run : runs) {
            if (!QTest::qWaitFor([&] { return manager->Model().RowOfTestRun(run) >= 0; }, 5000))
                return nullptr;
            rows.push_back(manager->Model().RowOfTestRun(run));
        }
        window->SelectRows(rows);
        QApplication::processEvents();
        return window;
    }
    // The last box's text, for the failure messages.
    std::string LastBox() const { return program.Boxes.Count() ? program.Boxes.Last().Text.toStdString() : ""; }

    StartedInstallation program;
    bool started = false;
    bool exposed = false;
    bool loaded = false;
    std::unique_ptr<TKivoMainWindow> form;
};

// A spectral run over ten cycles, 400 nm up to the last wavelength in steps of 10 nm, content "X1" in the wells.
inline TestRunBuilder TenCycleSpectra(double lastWavelength = 700, const QStringList& wells = {"A01", "A02"})
{
    return TestRunBuilder(96)
        .MeasurementType(MESSID_SPECTRO)
        .Cycles(10)
        .Spectra(400, lastWavelength, 10)
        .Content("A", "X1", wells);
}

// The started program whose run table holds runs built in memory; the window opens them as it opens any run.
template <class Base = MainWindowOnRun> struct InMemoryRunsOf : Base {
    InMemoryRunsOf(int32_t number, const TestRunBuilder& run)
        : InMemoryRunsOf(number, run.Build())
    { }
    InMemoryRunsOf(int32_t number, TestRun run)
        : Base(std::vector<int32_t> {})
    {
        if (!this->started)
            return;
        runs = std::make_unique<InMemoryTestRunManager>();
        runs->Add(number, std::move(run));
        this->loaded
            = this->form->Controller().Lifecycle().LoadTestRun(std::vector<int32_t> {number}, false).Loaded == 1;
        QApplication::processEvents();
    }
    ~InMemoryRunsOf()
    {
        if (this->form && this->Chain())
            this->form->Controller().Closer().CloseAllTestRuns(false);
    }
    std::unique_ptr<InMemoryTestRunManager> runs;
};

} // namespace kivo::test
