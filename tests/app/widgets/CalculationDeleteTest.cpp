/*
 * Checks that one Del shortcut serves both the tree and the plate grid without the wrong one
 * losing data. DeleteWindow puts both widgets in one host and routes the key through a window-wide
 * action to TCalculationCommands::Delete, which learns from FocusViews whether the plate has the
 * focus. The test adds a statistics process, presses Del on each widget in turn and compares the
 * chain's process count.
 */
#include "app/mainwindow/commands/CalculationCommands.h"
#include "app/widgets/trees/TreeViewControl.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "engine/kinds/ReplStatProcess.h"
#include "model/CalcObjects.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/gui/RecordingCalcDialogs.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// The plate grid's focus as the window reports it.
class FocusViews : public ICalcCommandViews {
public:
    QWidget* Plate = nullptr;
    bool PlateHasFocus() const override { return Plate && Plate->hasFocus(); }
};

// A window with the workflow tree and a stand-in for the plate grid, Del bound to the Delete command as the
// main window binds it.
struct DeleteWindow {
    // Calling view() here creates the tree before control needs it. It relies on host, tree and
    // plate being declared ahead of control: declared later, the two pointers would be set back to
    // null after view() had filled them.
    DeleteWindow()
        : control(view())
        , window(&control)
    {
        auto* layout = new QHBoxLayout(&host);
        layout->addWidget(tree);
        layout->addWidget(plate);
        tree->Bind(window.workflow, *window.activation, *window.events);
        views.Plate = plate;
        commands = std::make_unique<TCalculationCommands>(
            views, window.views, window.commands, window.workflow, *window.activation, *window.lifecycle);
        auto* del = new QAction(&host);
        del->setShortcut(QKeySequence(Qt::Key_Delete));
        // With window context the key fires whichever child has the focus, so keeping Del from the
        // plate is left to the command.
        del->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(del, &QAction::triggered, [this] { commands->Delete(); });
        host.addAction(del);
        host.resize(700, 500);
    }
    TWorkflowTreeView* view()
    {
        tree = new TWorkflowTreeView(&host);
        plate = new QWidget(&host);
        plate->setFocusPolicy(Qt::StrongFocus);
        return tree;
    }

    QWidget host;
    TWorkflowTreeView* tree = nullptr;
    QWidget* plate = nullptr;
    TTreeViewControl control;
    MainWindowFixture window;
    FocusViews views;
    RecordingCalcDialogs dialogs;
    std::unique_ptr<TCalculationCommands> commands;
};

} // namespace

TEST(CalculationDelete, DelOnTheTreeDeletesTheSelectedProcessButNotFromThePlate)
{
    StartedInstallation program;
    ASSERT_TRUE(StartProgram(program, true));
    DeleteWindow w;
    ASSERT_TRUE(w.window.Load({1}));
    TProcessChain* chain = w.window.Current();
    TReplStatObj settings;
    w.commands->CreateRepStat(chain->GetRawDataProcess(), settings);
    // Counted with the new process included, so the process sits at index before - 1.
    const int before = chain->GetProcessCount();
    TEvaluationProcess* stat = chain->GetProcessByIndex(before - 1);
    ASSERT_EQ(stat->GetProcessType(), tpReplicateStat);
    w.tree->expandAll();
    w.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.host));
    w.window.workflow.FocusProcessNode(stat);

    // Del while the plate grid has the focus belongs to the plate.
    w.plate->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w.plate->hasFocus());
    int triggered = 0;
    // Counting the triggers shows that the key did reach the action; otherwise an unchanged
    // process count could just mean that the shortcut never fired.
    QObject::connect(w.host.actions().front(), &QAction::triggered, [&triggered] { ++triggered; });
    QTest::keyClick(w.plate, Qt::Key_Delete);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(chain->GetProcessCount(), before);

    // On the tree it deletes the selected process node, after the question.
    w.tree->setFocus();
    QApplication::processEvents();
    // The answer has to be queued first, as the question comes up while the key press is still
    // being handled.
    program.Boxes.EnqueueButton(1);
    QTest::keyClick(w.tree, Qt::Key_Delete);
    EXPECT_EQ(chain->GetProcessCount(), before - 1);
}
