#include "tools/kivo-walk/Walker.h"

namespace kivo::walk {

std::optional<QString> TWalker::DoRunStep(const Step& step)
{
    const uint32_t arg = step.Arg;
    switch (step.Kind) {
    case StepKind::Open:
        return OpenFromManager(WalkRuns()[arg % WalkRuns().size()]);
    case StepKind::Recent:
        return OpenRecent(arg);
    case StepKind::ClickRun:
        return ClickRun(arg);
    case StepKind::ClickNode: {
        if (!Chain())
            return QString();
        TWorkflowNode* node = SomeNode(arg);
        if (!node)
            return QString();
        const QString caption = node->Caption;
        if (!W().ClickNode(node))
            return QStringLiteral("clicknode: the node \"%1\" could not be clicked").arg(caption);
        return QString();
    }
    case StepKind::TreeKey: {
        TWorkflowTreeView* view = W().form->WorkflowTree();
        if (!view || !Chain())
            return QString();
        view->setFocus();
        QTest::keyClick(view, arg % 2 ? Qt::Key_Down : Qt::Key_Up);
        QApplication::processEvents();
        return QString();
    }
    case StepKind::CloseCurrent:
        GiveCommand(TestRunCommand::CloseTestRun, step.Arg);
        return QString();
    case StepKind::CloseAll:
        GiveCommand(CalcCommand::CloseAll, step.Arg);
        return QString();
    case StepKind::CloseReopen:
        return CloseAndReopen(arg);
    default:
        return std::nullopt;
    }
}

QString TWalker::OpenRecent(uint32_t arg)
{
    const QList<QAction*> entries = W().form->CommandBars().Ribbon()->RecentRunActions();
    QList<QAction*> usable;
    for (QAction* action : entries)
        if (action->isVisible() && action->isEnabled() && TMruList::TestRunNoOf(action->text()))
            usable << action;
    if (usable.isEmpty())
        return {};
    QAction* entry = usable[int(arg % uint32_t(usable.size()))];
    const int32_t run = *TMruList::TestRunNoOf(entry->text());
    const int boxes = m_boxes->Shown;
    entry->trigger();
    QApplication::processEvents();
    // A box may have refused it (a run gone, a signed run's question answered No).
    if (m_deleted.contains(run) || !Chain() || m_boxes->Shown != boxes)
        return {};
    if (!QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000))
        return QStringLiteral("recent: run %1 from the recent list did not become current").arg(run);
    return {};
}

QString TWalker::ClickRun(uint32_t arg)
{
    const std::vector<int32_t> open = OpenRuns();
    if (open.empty())
        return {};
    const int32_t run = open[arg % open.size()];
    int32_t chainId = -1;
    if (!GetEngineProcessManager()->FindChainOfTestRun(run, chainId))
        return {};
    const int boxes = m_boxes->Shown;
    // Switching may select the run's own last node instead of the run's: the current run is what counts.
    const bool selected = W().ClickNode(W().Workflow().GetDataSource()->GetTestRunNode(chainId));
    if (!QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000) && m_boxes->Shown == boxes)
        return selected ? QStringLiteral("clickrun: a click on run %1 left run %2 current").arg(run).arg(CurrentRun())
                        : QStringLiteral("clickrun: the node of run %1 could not be clicked").arg(run);
    return {};
}

TWorkflowNode* TWalker::SomeNode(uint32_t arg) const
{
    if (!Chain())
        return nullptr;
    TWorkflowTreeDataSource& tree = *W().Workflow().GetDataSource();
    const std::vector<TSelectableTreeNode*> nodes = tree.Descendants(W().NodeOf(nullptr));
    return nodes.empty() ? nullptr : static_cast<TWorkflowNode*>(nodes[arg % nodes.size()]);
}

void TWalker::NoteDeleted(int32_t run)
{
    if (W().form->Controller().Lifecycle().FindOpenChain(run) >= 0)
        return;
    ITestRunManager* runs = GetTestRunManager();
    if (runs && !runs->GetTestRunRecord(run))
        m_deleted.insert(run);
}

QString TWalker::ChangeUser(uint32_t arg)
{
    const bool guest = arg % 2 == 0;
    if (guest)
        W().program.Credentials.EnqueueCredentials(QStringLiteral("Guest1"), QStringLiteral("Guest-1"));
    else
        W().program.Credentials.EnqueueCredentials(
            QStringLiteral("Operator1"), QString::fromLatin1(test::StartedInstallation::Operator1Password));
    const bool hadRuns = !OpenRuns().empty();
    if (!GiveCommand(MainCommand::ChangeUser, arg / 2))
        return {};
    const TUser* user = GetUserManager()->GetUser();
    // A Cancel on the question to close the runs keeps the user; else the login decides.
    if (hadRuns && !OpenRuns().empty())
        return {};
    const QString expected = guest ? QStringLiteral("Guest1") : QStringLiteral("Operator1");
    if (user->Name != expected || user->IsExecuteOnly() != guest)
        return QStringLiteral("user: after logging in as %1 the user is %2 (%3)")
            .arg(expected, user->Name,
                user->IsExecuteOnly() ? QStringLiteral("execute only") : QStringLiteral("full rights"));
    return {};
}

QString TWalker::AfterOpening(const QString& what, int32_t run, int boxes)
{
    if (W().form->Controller().Lifecycle().FindOpenChain(run) < 0 || m_boxes->Shown != boxes)
        return {};
    NoteOpened(run);
    if (!QTest::qWaitFor([&] { return CurrentRun() == run; }, 5000))
        return QStringLiteral("%1: run %2 opened but run %3 is current").arg(what).arg(run).arg(CurrentRun());
    return {};
}

} // namespace kivo::walk
