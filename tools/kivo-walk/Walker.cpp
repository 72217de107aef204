#include "tools/kivo-walk/Walker.h"

namespace kivo::walk {

QString TWalker::Run(const std::vector<Step>& steps)
{
    MainWindowOnRun window(std::vector<int32_t> {});
    if (!window.started || !window.exposed)
        return QStringLiteral("start: the program did not start on the generated installation");
    m_w = &window;
    TWalkBoxes boxes(window.program.Boxes);
    m_boxes = &boxes;
    // The login and signature dialogs get what the current step queued, none left over from an earlier step
    // that never asked for it (a sign command greyed, a Change User cancelled); else they are cancelled.
    window.program.Credentials.ClearQueue();
    TWalkPrinting printing;
    m_prints = &printing;
    // A modal dialog a command shows is cancelled, a popup closed: the walk drives the window, not them.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [this] { CloseStrayModals(); });
    watchdog.start(50);
    QString failure = Baseline();
    for (size_t i = 0; i < steps.size() && failure.isEmpty(); ++i) {
        boxes.Seed(steps[i].Arg * 2654435761u + 1);
        window.program.Credentials.ClearQueue();
        m_openedInStep.clear();
        const std::vector<int32_t> openBefore = OpenRuns();
        // The step begun, for the one who watches this process: a crash names its step.
        std::printf("STEP %zu\n", i);
        std::fflush(stdout);
        if (m_verbose)
            std::fprintf(stderr, "step %zu %s\n", i, qPrintable(steps[i].Text()));
        // A change an execute-only user is refused leaves every file as it was; the tree's menu says itself
        // whether its entry is one.
        const bool mayBeRefused = IsExecuteOnly() && (IsRefusedChange(steps[i]) || steps[i].Kind == StepKind::TreeMenu);
        const TFileSnapshot files = mayBeRefused ? SnapshotFiles() : TFileSnapshot {};
        m_refused = mayBeRefused && IsRefusedChange(steps[i]);
        QString error = Do(steps[i]);
        // A dialog shown without its own event loop is cancelled like one with.
        QApplication::processEvents();
        CloseStrayModals();
        QApplication::processEvents();
        if (error.isEmpty() && m_refused) {
            ++Figures.RefusedChecked;
            if (const QString changed = FileChanges(files, SnapshotFiles()); !changed.isEmpty())
                error = QStringLiteral("refused: a change refused to execute-only user %1 changed files: %2")
                            .arg(GetUserManager()->GetUser()->Name, changed);
        }
        if (error.isEmpty())
            error = Check();
        // The runs on disk after the steps that write them.
        static const StepKind writing[] = {StepKind::Save, StepKind::Sign, StepKind::Reset, StepKind::Clear,
            StepKind::Reopen, StepKind::CloseCurrent, StepKind::CloseAll, StepKind::ManagerDelete, StepKind::ManagerKey,
            StepKind::ManagerMenu, StepKind::CloseReopen, StepKind::ChangeUser, StepKind::Merge};
        if (error.isEmpty() && std::find(std::begin(writing), std::end(writing), steps[i].Kind) != std::end(writing))
            error = CheckRunsOnDisk();
        if (error.isEmpty())
            error = CheckTrails(steps[i].Kind, openBefore);
        ++Figures.Steps;
        if (!error.isEmpty())
            failure = error + QStringLiteral("\n  at step %1 (%2)").arg(i).arg(steps[i].Text());
    }
    if (failure.isEmpty())
        failure = CheckRunsOnDisk();
    watchdog.stop();
    CloseStrayModals();
    window.form->Controller().Closer().CloseAllTestRuns(false);
    QApplication::processEvents();
    Figures.Boxes += boxes.Shown;
    m_boxes = nullptr;
    m_prints = nullptr;
    m_w = nullptr;
    return failure;
}

std::vector<int32_t> TWalker::OpenRuns() const
{
    // Opening a signed run may open a copy of it under a new number: every number the installation may hold.
    std::vector<int32_t> open;
    for (int32_t run = 1; run <= 64; ++run)
        if (W().form->Controller().Lifecycle().FindOpenChain(run) >= 0)
            open.push_back(run);
    return open;
}

void TWalker::CloseStrayModals()
{
    if (m_driving)
        return;
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++Figures.DialogsClosed;
        dialog->reject();
    }
}

TTableViewController* TWalker::Table() const
{
    return dynamic_cast<TTableViewController*>(W().form->GetTableViewController());
}

QString TWalker::Do(const Step& step)
{
    for (const auto group : {&TWalker::DoRunStep, &TWalker::DoManagerStep, &TWalker::DoViewStep, &TWalker::DoCalcStep,
             &TWalker::DoSettingsStep})
        if (std::optional<QString> done = (this->*group)(step))
            return *done;
    return {};
}

QAction* TWalker::EnabledAction(const char* id) const
{
    QAction* action = W().form->CommandAction(QString::fromLatin1(id));
    return action && action->isEnabled() && action->isVisible() ? action : nullptr;
}

void TWalker::PickItem(QComboBox& box, int index)
{
    const QModelIndex item = box.model()->index(index, box.modelColumn(), box.rootModelIndex());
    if (!item.isValid() || !(box.model()->flags(item) & Qt::ItemIsEnabled))
        return;
    box.setCurrentIndex(index);
    const QString text = box.itemText(index);
    emit box.activated(index);
    emit box.textActivated(text);
}

void TWalker::ChangeSomeChoices(QWidget& dialog, uint32_t arg)
{
    std::mt19937 rng(arg);
    QList<QPointer<QComboBox>> boxes;
    for (QComboBox* box : dialog.findChildren<QComboBox*>())
        boxes << box;
    for (const QPointer<QComboBox>& box : boxes) {
        if (box && box->isVisible() && box->isEnabled() && !box->isEditable() && box->count() > 1 && rng() % 3 == 0) {
            PickItem(*box, int(rng() % uint32_t(box->count())));
            QApplication::processEvents();
        }
    }
    QList<QPointer<QCheckBox>> checks;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        checks << box;
    for (const QPointer<QCheckBox>& box : checks)
        if (box && box->isVisible() && box->isEnabled() && rng() % 4 == 0)
            box->click();
    QApplication::processEvents();
}

bool TWalker::ClickRow(QTableView* grid, uint32_t arg)
{
    const int rows = grid && grid->model() ? grid->model()->rowCount() : 0;
    if (rows == 0)
        return false;
    const QModelIndex index = grid->model()->index(int(arg % uint32_t(rows)), 0);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    QApplication::processEvents();
    return true;
}

bool TWalker::TriggerIfEnabled(const char* id)
{
    QAction* action = W().form->CommandAction(QString::fromLatin1(id));
    if (!action || !action->isEnabled() || !action->isVisible())
        return false;
    action->trigger();
    QApplication::processEvents();
    return true;
}

bool TWalker::SwitchTo(int32_t run)
{
    int32_t chainId = -1;
    if (!GetEngineProcessManager()->FindChainOfTestRun(run, chainId))
        return false;
    return W().ClickNode(W().Workflow().GetDataSource()->GetTestRunNode(chainId))
        && QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000);
}

bool TWalker::IsExecuteOnly()
{
    IUserManager* users = GetUserManager();
    return users && users->GetUser()->IsExecuteOnly();
}

QMenu* TWalker::RightClick(QAbstractScrollArea& view, const QPoint& at)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void TWalker::ClickEntry(QMenu& menu, QAction* entry)
{
    m_driving = false;
    if (!entry) {
        menu.close();
        return;
    }
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(entry).center());
    QApplication::processEvents();
    if (menu.isVisible())
        menu.close();
}

void TWalker::ShowPage(int page)
{
    QTabBar* bar = W().form->WorkingPages()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    QApplication::processEvents();
}

} // namespace kivo::walk
