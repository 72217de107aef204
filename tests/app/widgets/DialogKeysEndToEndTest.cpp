// Every dialog command of the real main window, opened through its action on a run of the generated installation:
// a dialog with OK or Apply has one of them as its default button (Enter), no Alt+letter names two controls of one
// window, and Escape closes it. A modal dialog is inspected and closed from a timer while its own loop runs, once
// it is the active modal window: a dialog whose show handler spins the event loop is visible before its platform
// window is, and one closed then leaves its exec() waiting on nothing.
#include "app/mainwindow/pages/PlatePage.h"
#include "app/mainwindow/pages/ViewRefresh.h"
#include "app/widgets/OpenTestWindow.h"
#include "settings/KivoFormHost.h"
#include "tests/app/widgets/WindowFit.h"
#include "tests/app/widgets/WindowKeys.h"
#include "tests/support/gui/WidgetShots.h"
#include "tools/harness/MainWindowOnRun.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QWindow>

using namespace kivo;
using namespace kivo::test;

namespace {

// "OK" and "Apply" as a user reads them.
bool DialogKeysIsConfirm(const QPushButton* button)
{
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    return text.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0 || text == QLatin1String("Apply");
}

// Empty when the window has no OK or Apply, or one of them answers to Enter.
std::string DialogKeysDefaultProblem(const QWidget* window)
{
    QList<const QPushButton*> confirms;
    const QPushButton* enter = nullptr;
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->window() != window || !button->isVisible())
            continue;
        if (button->isDefault())
            enter = button;
        if (DialogKeysIsConfirm(button))
            confirms << button;
    }
    if (confirms.isEmpty() || (enter && confirms.contains(enter)))
        return {};
    return "Enter presses " + (enter ? "\"" + enter->text().toStdString() + "\"" : std::string("nothing"))
        + " instead of \"" + confirms.front()->text().toStdString() + "\"";
}

// What was seen of the window a command showed.
struct TDialogKeysSeen {
    QString Title;
    std::string Clashes;
    std::string DefaultButton;
    std::string Fit; // WindowFitProblem
    bool ClosedByEscape = false;
    bool Seen = false;
    bool Done = false;
    // Windows that came up modal beside the inspected one (a box it opened), closed so nothing waits on them.
    QStringList Strays;
};

bool DialogKeysIsDialogKind(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && !qobject_cast<const QMenu*>(window);
}

// Ready for keys: its platform window shows and, when modal, it is the modal window the application routes input
// to.
bool DialogKeysFullyShown(const QWidget* window)
{
    if (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->isVisible())
        return false;
    return !window->testAttribute(Qt::WA_ShowModal) || QApplication::activeModalWidget() == window;
}

void DialogKeysForceClose(QPointer<QWidget> window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window.data()))
        dialog->reject();
    if (window && window->isVisible())
        window->close();
    if (window && window->isVisible())
        window->hide();
}

// From repeating timers (a modal dialog's own loop runs them): inspects the first window the command shows once it
// is fully shown and presses Escape on its focused control; a window Escape leaves open is closed. Any other modal
// window that comes up meanwhile, or after the deadline, is closed and noted, so the command's exec() never waits.
class TDialogKeysInspector : public QObject {
public:
    explicit TDialogKeysInspector(TDialogKeysSeen& seen)
        : m_seen(seen)
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                m_before.insert(window);
        // Two timers: Qt does not fire a timer again while its own handler runs, and the inspection waits inside
        // the finder's.
        m_finder.setInterval(20);
        connect(&m_finder, &QTimer::timeout, this, [this] { Find(); });
        m_finder.start();
        m_guard.setInterval(20);
        connect(&m_guard, &QTimer::timeout, this, [this] {
            if (m_seen.Seen || m_deadline.hasExpired())
                CloseStrayModal();
        });
        m_guard.start();
    }

private:
    QWidget* NewWindow() const
    {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !m_before.contains(modal))
            return DialogKeysFullyShown(modal) ? modal : nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (!m_before.contains(window) && DialogKeysIsDialogKind(window) && DialogKeysFullyShown(window))
                return window;
        return nullptr;
    }
    void Find()
    {
        if (m_seen.Seen)
            return;
        if (QWidget* window = NewWindow()) {
            m_finder.stop();
            Inspect(window);
        }
    }
    void CloseStrayModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_inspected || m_before.contains(modal) || !DialogKeysFullyShown(modal))
            return;
        m_seen.Strays << QStringLiteral("%1 \"%2\"")
                             .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
        DialogKeysForceClose(modal);
    }
    void Inspect(QWidget* shown)
    {
        m_inspected = shown;
        QPointer<QWidget> window = shown;
        m_seen.Seen = true;
        MainWindowOnRun::Activate(window);
        QApplication::processEvents();
        if (window) {
            m_seen.Title = window->windowTitle();
            m_seen.Clashes = MnemonicClashes(window);
            m_seen.DefaultButton = DialogKeysDefaultProblem(window);
            m_seen.Fit = WindowFitProblem(window);
            SaveWidgetShot(*window, QStringLiteral("Dialog %1").arg(window->windowTitle()));
            QWidget* target = window->focusWidget() ? window->focusWidget() : window.data();
            QTest::keyClick(target, Qt::Key_Escape);
        }
        m_seen.ClosedByEscape = QTest::qWaitFor([&window] { return window.isNull() || !window->isVisible(); }, 2000);
        if (window && window->isVisible())
            DialogKeysForceClose(window);
        m_seen.Done = true;
    }

    TDialogKeysSeen& m_seen;
    QSet<QWidget*> m_before;
    QPointer<QWidget> m_inspected;
    QTimer m_finder;
    QTimer m_guard;
    QDeadlineTimer m_deadline {5000};
};

// The command triggered from the main window on its working page; what its window showed is checked.
void DialogKeysCheckCommand(MainWindowOnRun& w, const char* id, TPageIndex page)
{
    SCOPED_TRACE(id);
    w.form->SetActivePage(page);
    QApplication::processEvents();
    QAction* action = w.form->CommandAction(QString::fromLatin1(id));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([action] { return action->isEnabled(); }, 2000))
        << "disabled: " << action->toolTip().toStdString();
    TDialogKeysSeen seen;
    {
        TDialogKeysInspector inspector(seen);
        MainWindowOnRun::Activate(w.form.get());
        action->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&seen] { return seen.Done; }, 5000))
            << "no window showed; the last box: " << w.LastBox();
    }
    SCOPED_TRACE(seen.Title.toStdString());
    EXPECT_EQ(seen.Clashes, "");
    EXPECT_EQ(seen.DefaultButton, "");
    EXPECT_EQ(seen.Fit, "") << "it does not fit the screen";
    EXPECT_TRUE(!seen.Seen || seen.ClosedByEscape) << "Escape leaves it open";
    EXPECT_EQ(seen.Strays.join(QStringLiteral(", ")).toStdString(), "") << "a further modal window came up";
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000))
        << "a modal dialog stays open";
}

// The first node below the parent that the match takes, depth first.
TWorkflowNode* DialogKeysNodeBelow(
    TWorkflowTreeDataSource& tree, TSelectableTreeNode* parent, const std::function<bool(const TWorkflowNode&)>& match)
{
    for (TSelectableTreeNode* child : tree.Children(parent)) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (match(*node))
            return node;
        if (TWorkflowNode* found = DialogKeysNodeBelow(tree, child, match))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(DialogKeys, EveryDialogCommandHasItsDefaultButtonUniqueMnemonicsAndClosesOnEscape)
{
    MainWindowOnRun w({2});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    // Wells A1 and A2 chosen (well statistics, well details) and a curve on the signal page (its chart's dialogs).
    ASSERT_GT(w.FillSignalChart(), 0);
    // What a command needs before it is offered: the plate in colour mode, a node that shows values.
    const auto colours = [&w] {
        w.form->Controller().FormHost().SetViewMode(int32_t(TPlateViewMode::Colors));
        w.form->Controller().FormHost().ChangeViewClick();
    };
    const auto values = [&w] {
        w.form->Controller().FormHost().SetViewMode(int32_t(TPlateViewMode::Values));
        w.form->Controller().FormHost().ChangeViewClick();
    };
    const auto dataNode = [&w] {
        TWorkflowTreeDataSource& tree = *w.Workflow().GetDataSource();
        TWorkflowNode* data = DialogKeysNodeBelow(tree, w.NodeOf(nullptr),
            [](const TWorkflowNode& node) { return node.DataList() && node.DataList()->Count() == 1; });
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(w.ClickNode(data));
    };
    const struct {
        const char* Id;
        TPageIndex Page; // the working page the command acts on
        std::function<void()> Before = {};
        std::function<void()> After = {};
    } commands[] = {
        {CalcCommand::OpenMeasurement, TPageIndex::Plate},
        {TestRunCommand::Calculations, TPageIndex::Plate},
        {ShellCommand::Ranges, TPageIndex::Plate},
        {CalcCommand::WellStatistic, TPageIndex::Plate},
        {TestRunCommand::CreateTemplate, TPageIndex::Plate},
        {TestRunCommand::AssignTemplate, TPageIndex::Plate},
        {ShellCommand::ManageTemplates, TPageIndex::Plate},
        {ShellCommand::ManageTemplateButtons, TPageIndex::Plate},
        {TestRunCommand::LayoutView, TPageIndex::Plate},
        {TestRunCommand::ChangeTestRunLayout, TPageIndex::Plate},
        {TestRunCommand::CreateLayoutFromRun, TPageIndex::Plate},
        {TestRunCommand::AssignLayout, TPageIndex::Plate},
        {ShellCommand::ManageLayouts, TPageIndex::Plate},
        {PlateCommand::WellDetails, TPageIndex::Plate},
        {ShellCommand::ColorSettings, TPageIndex::Plate, colours, values},
        {TestRunCommand::ChangeFormatSettings, TPageIndex::Plate, dataNode},
        {ShellCommand::NumberFormatSettings, TPageIndex::Plate},
        {ShellCommand::AxisSettings, TPageIndex::Signal},
        {ShellCommand::CurveSettings, TPageIndex::Signal},
        {ShellCommand::KivoSettings, TPageIndex::Plate},
        {ShellCommand::PrintSettings, TPageIndex::Plate},
        {ShellCommand::FileExportSettings, TPageIndex::Plate},
        {ShellCommand::ExcelExportSettings, TPageIndex::Plate},
        {ShellCommand::SpectrumSettings, TPageIndex::Plate},
        {TestRunCommand::PrintPages, TPageIndex::Plate},
        {ShellCommand::About, TPageIndex::Plate},
    };
    for (const auto& c : commands) {
        if (c.Before) {
            SCOPED_TRACE(c.Id);
            c.Before();
        }
        DialogKeysCheckCommand(w, c.Id, c.Page);
        if (c.After)
            c.After();
    }
}

// The standard-curve wizard offers itself on a run of one wavelength without cycles.
TEST(DialogKeys, TheStandardsWizardHasItsDefaultButtonUniqueMnemonicsAndClosesOnEscape)
{
    MainWindowOnRun w({1});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    ASSERT_TRUE(w.Click(nullptr));
    DialogKeysCheckCommand(w, TestRunCommand::Wizard, TPageIndex::Plate);
}
