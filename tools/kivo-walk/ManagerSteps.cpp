#include "tools/kivo-walk/Walker.h"

namespace kivo::walk {

std::optional<QString> TWalker::DoManagerStep(const Step& step)
{
    const uint32_t arg = step.Arg;
    switch (step.Kind) {
    case StepKind::ManagerDelete: {
        // Only the plain copies: the walk keeps its runs with values to compare.
        const int32_t run = arg % 2 ? 6 : 7;
        if (m_deleted.contains(run))
            return QString();
        TTestRunManagerController* manager = ManagerWindow();
        if (!manager)
            return QStringLiteral("mgrdelete: the manager window shows no runs");
        if (!SelectInManager(*manager, run))
            return QString();
        manager->DeleteSelected();
        QApplication::processEvents();
        W().form->CloseManagerWindow();
        NoteDeleted(run);
        return QString();
    }
    case StepKind::Merge:
        return MergeInManager(arg);
    case StepKind::ManagerKey:
        return PressInManager(arg);
    case StepKind::ManagerMenu:
        return PickInManagerMenu(arg);
    case StepKind::ExportImport:
        return ExportAndImport(arg);
    case StepKind::Fault:
        return FailNextChange(arg);
    default:
        return std::nullopt;
    }
}

QString TWalker::MergeInManager(uint32_t arg)
{
    // Run 10 continues run 2's cycles, run 11 measured run 1's plate with another filter; the signed run and
    // the changed one are refused.
    static const std::pair<int32_t, int32_t> pairs[] = {{2, 10}, {1, 11}, {6, 7}};
    const auto [a, b] = pairs[arg % std::size(pairs)];
    if (m_deleted.contains(a) || m_deleted.contains(b))
        return {};
    TTestRunManagerController* manager = ManagerWindow();
    TOpenTestWindow* form = W().form->ManagerWindow();
    if (!manager || !form)
        return QStringLiteral("merge: the manager window shows no runs");
    if (!SelectInManager(*manager, a))
        return {};
    const int rowA = manager->Model().RowOfTestRun(a);
    const int rowB = manager->Model().RowOfTestRun(b);
    if (rowA < 0 || rowB < 0)
        return {};
    form->SelectRows({rowA, rowB});
    QApplication::processEvents();
    static const char* buttons[]
        = {ManagerCommand::MergeCycles, ManagerCommand::MergeWavelengths, ManagerCommand::MergeSpectra};
    // Mostly the kind the pair was made for, sometimes another.
    const uint32_t kind = (arg / 4) % 4 == 0 ? (arg / 16) % 3 : (a == 1 ? 1 : 0);
    QPushButton* button = form->Button(buttons[kind]);
    if (!button || !button->isEnabled() || manager->SelectedTestRuns().size() != 2)
        return {};
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    W().form->CloseManagerWindow();
    QApplication::processEvents();
    NoteMerged(a, b);
    return {};
}

TTestRunManagerController* TWalker::ManagerWindow()
{
    if (!TriggerIfEnabled(CalcCommand::OpenMeasurement))
        W().form->Controller().OpenManagerWindow();
    TOpenTestWindow* form = W().form->ManagerWindow();
    if (!form)
        return nullptr;
    TTestRunManagerController* manager = &form->Controller();
    if (!QTest::qWaitFor(
            [manager] { return manager->AvailableTestRuns() > 0 && !manager->ReloadPending() && !manager->Busy(); },
            5000))
        return nullptr;
    return manager;
}

bool TWalker::SelectInManager(TTestRunManagerController& manager, int32_t run)
{
    // The run monitor reloads the list when a run changes on disk, which clears the selection: selected again
    // until it holds. A window left open by an earlier step may still hold two runs chosen to merge.
    const auto alone = [&] {
        return manager.SelectedTestRuns().size() == 1 && manager.GetSelectedTestRun(0, nullptr, nullptr) == run;
    };
    return QTest::qWaitFor(
        [&] {
            if (!alone())
                manager.SelectTestRun(run);
            return alone();
        },
        5000);
}

QString TWalker::OpenFromManager(int32_t run)
{
    if (m_deleted.contains(run))
        return {};
    // Opened and closed again within one step (Close All and reopening), it may still have written its trail.
    m_openedInStep.insert(run);
    TTestRunManagerController* manager = ManagerWindow();
    if (!manager)
        return QStringLiteral("open: the manager window shows no runs");
    if (!SelectInManager(*manager, run))
        return QStringLiteral("open: the manager window does not list run %1").arg(run);
    const size_t toldBefore = m_boxes->Told.size();
    manager->OpenSelected(true);
    QApplication::processEvents();
    if (run == kMissingTableRun)
        return MissingTableTold(toldBefore);
    if (W().form->Controller().Lifecycle().FindOpenChain(run) < 0)
        return {}; // a box refused it (the signed run's question, a cancelled answer)
    NoteOpened(run);
    if (!QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000))
        return QStringLiteral("open: run %1 opened but run %2 is current").arg(run).arg(CurrentRun());
    return {};
}

QString TWalker::MissingTableTold(size_t toldBefore)
{
    if (W().form->Controller().Lifecycle().FindOpenChain(kMissingTableRun) >= 0)
        return QStringLiteral("open: run %1, whose measurement table is missing, opened").arg(kMissingTableRun);
    const QString expected = QStringLiteral("Test run no. %1 is listed, but its measurement table is missing from the "
                                            "database: it cannot be opened.")
                                 .arg(kMissingTableRun);
    for (size_t i = toldBefore; i < m_boxes->Told.size(); ++i)
        if (m_boxes->Told[i].Text == expected) {
            NoteOpened(kMissingTableRun);
            return {};
        }
    return QStringLiteral("open: run %1, whose measurement table is missing, was refused without saying why")
        .arg(kMissingTableRun);
}

void TWalker::NoteOpened(int32_t run)
{
    ++Figures.RunsOpened;
    ++Figures.OpenedRuns[run];
}

QString TWalker::PressInManager(uint32_t arg)
{
    const Qt::Key key = ManagerKeyOf(arg);
    const int32_t run = key == Qt::Key_Delete ? ((arg / 4) % 2 ? 6 : 7) : WalkRuns()[(arg / 4) % WalkRuns().size()];
    if (m_deleted.contains(run))
        return {};
    TTestRunManagerController* manager = ManagerWindow();
    TOpenTestWindow* form = W().form->ManagerWindow();
    if (!manager || !form)
        return QStringLiteral("mgrkey: the manager window shows no runs");
    if (!SelectInManager(*manager, run))
        return {};
    const int boxes = m_boxes->Shown;
    form->Grid()->setFocus();
    QTest::keyClick(form->Grid(), key);
    QApplication::processEvents();
    if (key == Qt::Key_Delete) {
        W().form->CloseManagerWindow();
        NoteDeleted(run);
    }
    if (key == Qt::Key_Return)
        return AfterOpening(QStringLiteral("mgrkey"), run, boxes);
    return {};
}

QString TWalker::PickInManagerMenu(uint32_t arg)
{
    const QString name = QString::fromLatin1(ManagerMenuEntryOf(arg));
    static const std::pair<int32_t, int32_t> pairs[] = {{2, 10}, {1, 11}, {6, 7}};
    const bool merge = name.startsWith(QLatin1String("MMerge"));
    const auto [a, b] = merge ? pairs[(arg / 16) % std::size(pairs)] : std::pair<int32_t, int32_t> {0, 0};
    const int32_t run = merge              ? a
        : name == QLatin1String("MDelete") ? ((arg / 16) % 2 ? 6 : 7)
                                           : WalkRuns()[(arg / 16) % WalkRuns().size()];
    if (m_deleted.contains(run) || (merge && m_deleted.contains(b)))
        return {};
    TTestRunManagerController* manager = ManagerWindow();
    TOpenTestWindow* form = W().form->ManagerWindow();
    if (!manager || !form)
        return QStringLiteral("mgrmenu: the manager window shows no runs");
    if (!SelectInManager(*manager, run))
        return {};
    if (merge) {
        const int rowB = manager->Model().RowOfTestRun(b);
        if (rowB < 0)
            return {};
        form->SelectRows({manager->Model().RowOfTestRun(a), rowB});
        QApplication::processEvents();
    }
    QTableView* grid = form->Grid();
    const QModelIndex index = grid->currentIndex().isValid() ? grid->currentIndex() : grid->model()->index(0, 0);
    m_driving = true;
    QMenu* menu = RightClick(*grid, grid->visualRect(index).center());
    if (!menu) {
        m_driving = false;
        return QStringLiteral("mgrmenu: a right-click on the list shows no menu");
    }
    const int boxes = m_boxes->Shown;
    ClickEntry(*menu, menu->findChild<QAction*>(name));
    if (name == QLatin1String("MDelete")) {
        W().form->CloseManagerWindow();
        NoteDeleted(run);
    }
    if (merge) {
        W().form->CloseManagerWindow();
        QApplication::processEvents();
        NoteMerged(a, b);
    }
    if (name == QLatin1String("MOpen"))
        return AfterOpening(QStringLiteral("mgrmenu"), run, boxes);
    return {};
}

void TWalker::NoteMerged(int32_t target, int32_t source)
{
    ITestRunManager* runs = GetTestRunManager();
    if (runs && !runs->GetTestRunRecord(source)) {
        m_deleted.insert(source);
        // The target holds other data now: mapped anew when next compared.
        m_dumps.remove(target);
        ++Figures.Applied;
    }
}

} // namespace kivo::walk
