#include "tools/kivo-walk/Walker.h"

namespace kivo::walk {

QString TWalker::Run(const std::vector<Step>& steps)
{
    // The installation the walk works on: its own copy, kept while the program is started again.
    test::TempDir root;
    m_root = root.Path();
    if (!test::CopyGeneratedInstallation(m_root) || !StartProgram())
        return QStringLiteral("start: the program did not start on the generated installation");
    test::TempDir files;
    m_files = &files;
    // The files the program hands to the desktop (a saved workbook) are noted, not opened.
    SetDesktopOpener([this](const QString& path, QString*) {
        m_desktopOpened << path;
        return true;
    });
    // A modal dialog a command shows is cancelled, a popup closed: the walk drives the window, not them.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [this] { CloseStrayModals(); });
    watchdog.start(50);
    QString failure = Baseline();
    (void)TakeTold(); // what the start said is no step's
    for (size_t i = 0; i < steps.size() && failure.isEmpty(); ++i) {
        if (const QString error = RunStep(steps[i], i); !error.isEmpty())
            failure = error + QStringLiteral("\n  at step %1 (%2)").arg(i).arg(steps[i].Text());
        ++Figures.Steps;
    }
    if (failure.isEmpty())
        failure = CheckRunsOnDisk();
    watchdog.stop();
    CloseStrayModals();
    W().form->Controller().Closer().CloseAllTestRuns(false);
    QApplication::processEvents();
    StopProgram();
    m_files = nullptr;
    SetDesktopOpener({});
    return failure;
}

bool TWalker::StartProgram()
{
    m_window = std::make_unique<MainWindowOnRun>(std::vector<int32_t> {}, true, m_root);
    if (!m_window->started || !m_window->exposed)
        return false;
    m_w = m_window.get();
    m_ownBoxes = std::make_unique<TWalkBoxes>(m_w->program.Boxes);
    m_boxes = m_ownBoxes.get();
    // The login and signature dialogs get what the current step queued, none left over from an earlier step
    // that never asked for it (a sign command greyed, a Change User cancelled); else they are cancelled.
    m_w->program.Credentials.ClearQueue();
    m_printing = std::make_unique<TWalkPrinting>();
    m_prints = m_printing.get();
    m_errorsSeen = 0;
    return true;
}

void TWalker::StopProgram()
{
    if (m_boxes)
        Figures.Boxes += m_boxes->Shown;
    // In the order they came: the printer and the boxes restore what the program installed.
    m_prints = nullptr;
    m_printing.reset();
    m_boxes = nullptr;
    m_ownBoxes.reset();
    m_w = nullptr;
    m_window.reset();
}

QString TWalker::StartAgain(bool saveRuns)
{
    CloseStrayModals();
    if (saveRuns) {
        W().form->Controller().Closer().CloseAllTestRuns(false);
    } else {
        // Close All answered Save None, or No for one run.
        m_boxes->Forced.insert(QStringLiteral("Close All Testruns"), QStringLiteral("Save None"));
        m_boxes->Forced.insert(QStringLiteral("Save changes?"), QStringLiteral("No"));
        W().form->Controller().Closer().CloseAllTestRuns(true);
        m_boxes->Forced.clear();
    }
    QApplication::processEvents();
    StopProgram();
    m_changed.clear();
    if (!StartProgram())
        return QStringLiteral("start: the program did not start again on the walk's installation");
    // The program's start settles a change left to it once its main window (and with it the runs' settings store)
    // is there; the harness makes the window after the start-up, so that part of the start comes here.
    RecoverInterruptedChanges();
    QApplication::processEvents();
    ++Figures.Restarts;
    return {};
}

QString TWalker::RunStep(const Step& step, size_t index)
{
    m_boxes->Seed(step.Arg * 2654435761u + 1);
    m_failing = false;
    m_wrongEntries.clear();
    m_refusedEntries.clear();
    m_entryFinding.clear();
    W().program.Credentials.ClearQueue();
    // A file queued for a dialog the step never showed (a refused export) is no later step's.
    W().program.Files.ClearQueue();
    m_openedInStep.clear();
    const std::vector<int32_t> openBefore = OpenRuns();
    const int32_t currentBefore = CurrentRun();
    const bool limitedBefore = IsExecuteOnly();
    const std::set<int32_t> listedBefore = ListedRuns();
    const std::map<int32_t, TStoredRun> storedBefore = StoredRuns(openBefore);
    // The step begun, for the one who watches this process: a crash names its step.
    std::printf("STEP %zu\n", index);
    std::fflush(stdout);
    if (m_verbose)
        std::fprintf(stderr, "step %zu %s\n", index, qPrintable(step.Text()));
    // A change an execute-only user is refused leaves every file as it was; the tree's menu says itself whether its
    // entry is one.
    const bool mayBeRefused = IsExecuteOnly() && (IsRefusedChange(step) || step.Kind == StepKind::TreeMenu);
    const TFileSnapshot files = mayBeRefused ? SnapshotFiles() : TFileSnapshot {};
    m_refused = mayBeRefused && IsRefusedChange(step);
    QString error = Do(step);
    // A dialog shown without its own event loop is cancelled like one with.
    QApplication::processEvents();
    CloseStrayModals();
    QApplication::processEvents();
    if (Tolerated(error))
        NoteTolerated(step, error);
    else if (!error.isEmpty())
        return error;
    // The runs on disk after the steps that write them.
    static const StepKind writing[] = {StepKind::Save, StepKind::Sign, StepKind::Reset, StepKind::Clear,
        StepKind::Reopen, StepKind::CloseCurrent, StepKind::CloseAll, StepKind::ManagerDelete, StepKind::ManagerKey,
        StepKind::ManagerMenu, StepKind::CloseReopen, StepKind::ChangeUser, StepKind::Merge};
    // A failed change writes as the change does.
    const Step acting = step.Kind == StepKind::Fault ? FaultedChange(step.Arg) : step;
    const bool writes = std::find(std::begin(writing), std::end(writing), acting.Kind) != std::end(writing);
    const std::function<QString()> checks[] = {
        [&] {
            QString judged = JudgeStepTold(acting, openBefore, limitedBefore);
            NoteChanges(acting, openBefore, currentBefore);
            NoteNewRuns(listedBefore);
            return judged;
        },
        [&] { return m_refused ? RefusedLeftFiles(files) : QString(); },
        [&] { return Check(); },
        [&] { return writes ? CheckRunsOnDisk() : QString(); },
        // Signing saves the settings first as the program's own save, which writes no audit-trail entry.
        [&] {
            const QString unaudited = acting.Kind == StepKind::Sign ? QString() : SavesAudited(storedBefore);
            // A change cut by a failed file call is told apart: the next start is to settle settings and entry alike.
            return unaudited.isEmpty() || step.Kind != StepKind::Fault
                ? unaudited
                : QString(unaudited).replace(
                    QStringLiteral("audit:"), QStringLiteral("audit after a failed file call:"));
        },
        [&] { return CheckTrails(acting.Kind, openBefore); },
        [&] { return ChangesShownRun(acting) ? CheckIndependentResults() : QString(); },
    };
    // Every check runs, a tolerated finding passed over; the first other finding ends the step.
    for (const std::function<QString()>& check : checks) {
        if (const QString found = check(); Tolerated(found))
            NoteTolerated(step, found);
        else if (!found.isEmpty())
            return found;
    }
    return {};
}

std::map<int32_t, TWalker::TStoredRun> TWalker::StoredRuns(const std::vector<int32_t>& runs) const
{
    std::map<int32_t, TStoredRun> stored;
    for (const int32_t run : runs)
        stored[run] = {StoredText(run), GetBusinessLayer()->ReadAuditTrail(run)};
    return stored;
}

QString TWalker::SavesAudited(const std::map<int32_t, TStoredRun>& before)
{
    for (const auto& [run, old] : before) {
        const QString now = StoredText(run);
        if (m_deleted.contains(run) || now == old.Settings)
            continue;
        // Stored anew with other values, not only in another order. A value stored for the first time is the one
        // the run was opened or shown with (a page, a chart or a node shown for the first time), no change.
        const QString difference = SettingsDifference(old.Settings, now, true);
        if (difference.isEmpty())
            continue;
        ++Figures.SavesAudited;
        if (GetBusinessLayer()->ReadAuditTrail(run) == old.Trail)
            return QStringLiteral("audit: the settings of run %1 were stored without an entry in its audit trail (%2)")
                .arg(run)
                .arg(difference);
    }
    return {};
}

QString TWalker::RefusedLeftFiles(const TFileSnapshot& before)
{
    ++Figures.RefusedChecked;
    if (const QString changed = FileChanges(before, SnapshotFiles()); !changed.isEmpty())
        return QStringLiteral("refused: a change refused to execute-only user %1 changed files: %2")
            .arg(GetUserManager()->GetUser()->Name, changed);
    return {};
}

QString TWalker::JudgeStepTold(const Step& step, const std::vector<int32_t>& openBefore, bool limitedBefore)
{
    const std::vector<TTold> told = TakeTold();
    for (const TTold& t : told) {
        const QString line = QStringLiteral("%1 %2\n").arg(step.Text(), t.Line());
        if (m_verbose)
            std::fprintf(stderr, "  told: %s", qPrintable(line));
        if (QFile log(m_toldLog); !m_toldLog.isEmpty() && log.open(QIODevice::Append))
            log.write(line.toUtf8());
    }
    Figures.Judged += int(told.size());
    TToldContext context;
    context.Kind = step.Kind;
    context.ExecuteOnly = limitedBefore || IsExecuteOnly();
    context.FilesFailing = m_failing;
    context.WrongEntries = m_wrongEntries;
    context.RefusedEntries = m_refusedEntries;
    // Close All and reopening read each run's pages before they close, those they opened first among them: they
    // change what each shows.
    const bool readsOpenRuns = step.Kind == StepKind::CloseReopen || step.Kind == StepKind::Reopen;
    context.Changed = [&](int32_t run) {
        return m_changed.contains(run)
            || (readsOpenRuns
                && (m_openedInStep.contains(run)
                    || std::find(openBefore.begin(), openBefore.end(), run) != openBefore.end()));
    };
    context.FailsCheck = [this](int32_t run) { return m_hashed.contains(run) ? !m_hashed[run] : !HashPasses(run); };
    context.Gone = [this](int32_t run) { return m_deleted.contains(run); };
    return JudgeTold(told, context);
}

void TWalker::NoteChanges(const Step& step, const std::vector<int32_t>& openBefore, int32_t currentBefore)
{
    const std::vector<int32_t> open = OpenRuns();
    const auto wasOpen
        = [&](int32_t run) { return std::find(openBefore.begin(), openBefore.end(), run) != openBefore.end(); };
    // Close All closed every run: those open after these steps were opened again and read, printing among it.
    const bool reopened = step.Kind == StepKind::CloseReopen || step.Kind == StepKind::Reopen;
    std::set<int32_t> changed;
    for (const int32_t run : open) {
        // A run opened by any other step comes as it was stored.
        if (reopened || (wasOpen(run) && m_changed.contains(run)))
            changed.insert(run);
    }
    if (ChangesShownRun(step)) {
        for (const int32_t run : {currentBefore, CurrentRun()})
            if (run > 0 && std::find(open.begin(), open.end(), run) != open.end())
                changed.insert(run);
    }
    // Settings the program keeps for all runs may be kept with each: every open run counts as changed.
    if (ChangesAllOpenRuns(step))
        changed.insert(open.begin(), open.end());
    if (step.Kind == StepKind::Save && m_saved)
        changed.erase(CurrentRun());
    m_changed = std::move(changed);
}

TTold TWalker::ToldOf(const test::RecordingErrorManager::Entry& error)
{
    // A handled error is shown when it says so; any other reaches the user.
    return {false, error.Sender, error.UserText.isEmpty() ? error.Message : error.UserText, ICON_STOP, {}, {},
        !error.Handled || error.Show};
}

std::vector<TTold> TWalker::TakeTold()
{
    std::vector<TTold> told = std::move(m_boxes->Told);
    m_boxes->Told.clear();
    const std::vector<test::RecordingErrorManager::Entry> errors = W().program.Errors.Entries();
    for (size_t i = m_errorsSeen; i < errors.size(); ++i) {
        told.push_back(ToldOf(errors[i]));
    }
    m_errorsSeen = errors.size();
    return told;
}

void TWalker::NoteTolerated(const Step& step, const QString& finding) const
{
    const QString line = QStringLiteral("%1 tolerated: %2\n")
                             .arg(step.Text(), QString(finding).replace(QLatin1Char('\n'), QLatin1Char('|')));
    std::fprintf(stderr, "kivo-walk: %s", qPrintable(line));
    if (QFile log(m_toldLog); !m_toldLog.isEmpty() && log.open(QIODevice::Append))
        log.write(line.toUtf8());
}

bool TWalker::Tolerated(const QString& error)
{
    // A finding already known and being mended elsewhere may be passed over while a walk looks for others:
    // KIVO_WALK_TOLERATE holds a pattern of the findings to pass over.
    static const QString pattern = qEnvironmentVariable("KIVO_WALK_TOLERATE");
    return !error.isEmpty() && !pattern.isEmpty() && QRegularExpression(pattern).match(error).hasMatch();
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
    // The dialog a step works is left to it, also while a dialog it opens is on its way.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog != m_worked) {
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

bool TWalker::GiveCommand(const char* id, uint32_t how)
{
    QAction* action = EnabledAction(id);
    if (!action)
        return false;
    const QString command = QString::fromLatin1(id);
    TRibbonBar* ribbon = W().form->CommandBars().Ribbon();
    QToolButton* button = nullptr;
    for (QToolButton* shown : ribbon ? ribbon->ButtonsFor(command) : QList<QToolButton*> {})
        if (shown->isVisibleTo(W().form.get()) && shown->isEnabled() && !button)
            button = shown;
    if (how % 3 == 1 && button && ribbon->Tabs()->isVisible()) {
        // The tab that holds the button first, as the user brings it up.
        for (int tab = 0; tab < ribbon->Tabs()->count(); ++tab)
            if (ribbon->Page(tab) && ribbon->Page(tab)->isAncestorOf(button))
                ribbon->Tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        if (button->isVisible()) {
            ++Figures.Buttons;
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            return true;
        }
    }
    if (how % 3 == 2 && button && PressKeyTips(*ribbon, *button))
        return true;
    action->trigger();
    QApplication::processEvents();
    return true;
}

bool TWalker::PressKeyTips(TRibbonBar& ribbon, QToolButton& button)
{
    if (!MainWindowOnRun::Activate(W().form.get()))
        return false;
    const auto press = [](int key) {
        QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
            : QApplication::focusWidget()                   ? QApplication::focusWidget()
                                                            : QApplication::activeWindow();
        if (target)
            QTest::keyClick(target, Qt::Key(key));
        QApplication::processEvents();
    };
    const auto type = [&](const QString& tip) {
        for (const QChar c : tip)
            press(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'));
    };
    TRibbonKeyTips& tips = ribbon.KeyTips();
    const QStringList tabTips = tips.TabTips();
    for (int tab = 0; tab < tabTips.size(); ++tab) {
        if (!ribbon.Page(tab) || !ribbon.Page(tab)->isAncestorOf(&button))
            continue;
        press(Qt::Key_Alt);
        if (tips.Level() != TRibbonKeyTips::TLevel::Tabs)
            break;
        type(tabTips[tab]);
        const QHash<QString, QWidget*> shown = tips.Shown();
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (it.value() == &button) {
                ++Figures.Buttons;
                type(it.key());
                return true;
            }
        break;
    }
    tips.Leave();
    return false;
}

bool TWalker::SwitchTo(int32_t run)
{
    int32_t chainId = -1;
    if (!GetEngineProcessManager()->FindChainOfTestRun(run, chainId))
        return false;
    // A click on the run's node may select the node last selected in the run instead: the current run counts.
    (void)W().ClickNode(W().Workflow().GetDataSource()->GetTestRunNode(chainId));
    return QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000);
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

void TWalker::ShowPage(TPageIndex page)
{
    QTabBar* bar = W().form->WorkingPages()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(page)).center());
    QApplication::processEvents();
}

} // namespace kivo::walk
