// The workflow tree's pop-up menu and the information bar's close button through the real main window on runs of
// the generated installation: the menu offers what the selected node allows, each item runs its command, and
// either closes the current run as the window's own Close does.
#include "app/mainwindow/commands/CommandLayout.h"
#include "app/widgets/trees/WorkflowTreeView.h"
#include "charts/widgets/FormatSettingsDialogs.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace kivo;
using namespace kivo::test;

namespace {

// The menu a right click on the node opens (the node selected first, as the press selects it).
QMenu* PopupOn(MainWindowOnRun& f, const TEvaluationProcess* process)
{
    if (!f.Click(process))
        return nullptr;
    TWorkflowTreeView* view = f.form->WorkflowTree();
    const QModelIndex index = view->currentIndex();
    const QPoint at(view->TextLeft(index) + 4, view->visualRect(index).center().y());
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QApplication::processEvents();
    auto* menu = view->findChild<QMenu*>(QStringLiteral("WorkflowPopup"));
    return menu && menu->isVisible() ? menu : nullptr;
}

QStringList Shown(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (action->isVisible() && !action->isSeparator())
            texts << action->text();
    return texts;
}

} // namespace

// On the raw data the menu offers the run's commands and no change or delete; on a calculation also those. The
// menu's own letters name one item each.
TEST(WorkflowPopupEndToEnd, TheMenuOffersWhatTheNodeAllows)
{
    MainWindowOnRun f({1});
    ASSERT_TRUE(f.Ready());
    TEvaluationProcess* statistic = f.MakeCalculation(f.Raw(), CalcCommand::ReplicateStatistics, tpReplicateStat);
    ASSERT_NE(statistic, nullptr) << f.LastBox();

    const QStringList runCommands {"&Close Test Run", "Create &Template...", "&Assign Template...",
        "Sa&ve Test Run Settings", "&Reset Test Run Settings", "Clear Test Run Settings"};
    const struct {
        const char* What;
        const TEvaluationProcess* Node;
        QStringList Offered;
        QStringList NotOffered;
    } cases[] = {
        {"the run", nullptr, runCommands, {"C&hange Calculation ", "&Delete"}},
        {"a calculation", statistic, runCommands + QStringList {"C&hange Calculation ", "&Delete"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QMenu* menu = PopupOn(f, c.Node);
        ASSERT_NE(menu, nullptr);
        const QStringList shown = Shown(*menu);
        for (const QString& text : c.Offered)
            EXPECT_TRUE(shown.contains(text))
                << text.toStdString() << " missing from " << shown.join('|').toStdString();
        for (const QString& text : c.NotOffered)
            EXPECT_FALSE(shown.contains(text)) << text.toStdString();
        QSet<QChar> letters;
        for (const QString& text : shown)
            if (const QChar letter = AcceleratorOf(text); !letter.isNull()) {
                EXPECT_FALSE(letters.contains(letter)) << text.toStdString();
                letters.insert(letter);
            }
        menu->close();
    }
}

// "Select/Deselect Data R&ow" toggles the node's data row (as the window's "Select/Deselect &Node" does), "Change
// &Format Settings..." opens the node's format dialog, "&Delete" deletes the calculation, "&Close Test Run" (its
// letter typed) closes the current run, and the information bar's close button the next.
TEST(WorkflowPopupEndToEnd, ItemsRunTheirCommandsAndTheBarClosesTheRun)
{
    MainWindowOnRun f({2, 1});
    ASSERT_TRUE(f.Ready());
    TEvaluationProcess* statistic = f.MakeCalculation(f.Raw(), CalcCommand::ReplicateStatistics, tpReplicateStat);
    ASSERT_NE(statistic, nullptr) << f.LastBox();

    const auto choose = [](QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text && action->isVisible()) {
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
                QApplication::processEvents();
                return true;
            }
        return false;
    };
    // "Select/Deselect Data R&ow" and the window's "Select/Deselect &Node" each toggle the node's data row.
    TWorkflowNode* node = f.NodeOf(statistic);
    ASSERT_NE(node, nullptr);
    for (const bool fromPopup : {true, false}) {
        SCOPED_TRACE(fromPopup ? "pop-up menu" : "window command");
        const int32_t row = node->RowIndex;
        if (fromPopup) {
            QMenu* menu = PopupOn(f, statistic);
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(choose(*menu, "Select/Deselect Data R&ow"));
        } else {
            ASSERT_TRUE(f.Click(statistic));
            ASSERT_TRUE(f.Trigger(CalcCommand::DeselectNodes));
        }
        EXPECT_NE(node->RowIndex, row);
        EXPECT_EQ(node->RowIndex < 0, row >= 0);
    }

    QMenu* menu = PopupOn(f, statistic);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(choose(*menu, "Change &Format Settings..."));
    TNumberSettingsDialog* format = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<TNumberSettingsDialog*>(w); shown && shown->isVisible())
            format = shown;
    ASSERT_NE(format, nullptr) << "no Change Format Settings";
    format->BCancel->click();

    menu = PopupOn(f, statistic);
    ASSERT_NE(menu, nullptr);
    f.program.Boxes.EnqueueButton(1); // "Yes", delete it
    ASSERT_TRUE(choose(*menu, "&Delete"));
    EXPECT_EQ(f.LastOf(tpReplicateStat), nullptr) << f.LastBox();

    menu = PopupOn(f, nullptr);
    ASSERT_NE(menu, nullptr);
    f.program.Boxes.EnqueueButton(2); // the run's changes are not saved
    QTest::keyClick(menu, Qt::Key_C);
    QApplication::processEvents();
    ASSERT_NE(f.Chain(), nullptr);
    EXPECT_EQ(f.form->Controller().Lifecycle().FindOpenChain(1), -1) << "run 1 stays open";
    EXPECT_EQ(f.Chain()->GetRawDataTestRunID(), 2);

    QToolButton* close = f.form->TestRunCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(f.form->TestRunInfoGroup()->isAncestorOf(close));
    EXPECT_TRUE(close->isVisible() && close->isEnabled());
    EXPECT_EQ(close->toolTip(), "Close Test Run");
    f.program.Boxes.EnqueueButton(2);
    QTest::mouseClick(close, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(f.Chain(), nullptr);
    EXPECT_FALSE(f.form->TestRunInfoGroup()->isVisible());
}
