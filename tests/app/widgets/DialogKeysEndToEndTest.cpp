// Every dialog command of the real main window, opened through its action on run 2 of the generated installation:
// a dialog with OK or Apply has one of them as its default button (Enter), no Alt+letter names two controls of one
// window, and Escape closes it. A modal dialog is inspected and closed from a timer while its own loop runs, so the
// test never waits on it.
#include "app/mainwindow/PlatePage.h"
#include "app/widgets/OpenTestForm.h"
#include "tests/app/widgets/MainWindowOnRun.h"
#include "tests/app/widgets/WindowKeys.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QSet>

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
    bool ClosedByEscape = false;
    bool Seen = false;
};

bool DialogKeysIsDialogKind(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && !qobject_cast<const QMenu*>(window);
}

// Waits in timer steps (a modal dialog's own loop runs them) for a window that was not shown before, inspects it
// and presses Escape on its focused control; a window Escape leaves open is closed, so nothing is left waiting.
class TDialogKeysInspector : public QObject {
public:
    explicit TDialogKeysInspector(TDialogKeysSeen& seen)
        : m_seen(seen)
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                m_before.insert(window);
        QTimer::singleShot(0, this, [this] { Poll(); });
    }

private:
    QWidget* NewWindow() const
    {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !m_before.contains(modal))
            return modal;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !m_before.contains(window) && DialogKeysIsDialogKind(window))
                return window;
        return nullptr;
    }
    void Poll()
    {
        QPointer<QWidget> window = NewWindow();
        if (!window) {
            if (!m_deadline.hasExpired())
                QTimer::singleShot(20, this, [this] { Poll(); });
            return;
        }
        m_seen.Seen = true;
        if (QTest::qWaitForWindowExposed(window))
            MainWindowOnRun::Activate(window);
        QApplication::processEvents();
        m_seen.Title = window->windowTitle();
        m_seen.Clashes = MnemonicClashes(window);
        m_seen.DefaultButton = DialogKeysDefaultProblem(window);
        QWidget* target = window->focusWidget() ? window->focusWidget() : window.data();
        QTest::keyClick(target, Qt::Key_Escape);
        m_seen.ClosedByEscape = QTest::qWaitFor([&window] { return window.isNull() || !window->isVisible(); }, 2000);
        if (window && window->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                dialog->reject();
            if (window)
                window->close();
            if (window)
                window->hide();
        }
    }

    TDialogKeysSeen& m_seen;
    QSet<QWidget*> m_before;
    QDeadlineTimer m_deadline {5000};
};

} // namespace

// Disabled: a run hung on one of the modal dialogs; to be mended before it runs.
TEST(DialogKeys, DISABLED_EveryDialogCommandHasItsDefaultButtonUniqueMnemonicsAndClosesOnEscape)
{
    MainWindowOnRun w({2});
    ASSERT_TRUE(w.Ready()) << w.LastBox();
    // Wells A1 and A2 chosen (well statistics, well details) and a curve on the signal page (its chart's dialogs).
    ASSERT_GT(w.FillSignalChart(), 0);
    const struct {
        const char* Id;
        int Page; // the working page the command acts on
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
        SCOPED_TRACE(c.Id);
        w.form->SetActivePage(c.Page);
        QApplication::processEvents();
        QAction* action = w.form->CommandAction(QString::fromLatin1(c.Id));
        ASSERT_NE(action, nullptr);
        if (!QTest::qWaitFor([action] { return action->isEnabled(); }, 2000)) {
            ADD_FAILURE() << "disabled: " << action->toolTip().toStdString();
            continue;
        }
        TDialogKeysSeen seen;
        {
            TDialogKeysInspector inspector(seen);
            MainWindowOnRun::Activate(w.form.get());
            action->trigger();
            EXPECT_TRUE(QTest::qWaitFor([&seen] { return seen.Seen; }, 5000))
                << "no window showed; the last box: " << w.LastBox();
        }
        SCOPED_TRACE(seen.Title.toStdString());
        EXPECT_EQ(seen.Clashes, "");
        EXPECT_EQ(seen.DefaultButton, "");
        EXPECT_TRUE(!seen.Seen || seen.ClosedByEscape) << "Escape leaves it open";
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000))
            << "a modal dialog stays open";
    }
}
