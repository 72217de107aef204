/*
 * Carries out the walk's steps on calculations the way a user would, with clicks, keys and menu
 * entries in the run's window. DoCalcStep picks the method by the step's kind, and the step's
 * number then decides which node, command and dialog choices are taken, so the same number on the
 * same state repeats the same picks. Steps that open the calculations dialog end in ApplyAndClose.
 * An empty text means nothing to report, also when the step found nothing to act on; other text is
 * a finding.
 */
#include "tools/kivo-walk/Walker.h"

namespace kivo::walk {

std::optional<QString> TWalker::DoCalcStep(const Step& step)
{
    const uint32_t arg = step.Arg;
    switch (step.Kind) {
    case StepKind::NewCalc:
        return NewCalculation(arg);
    case StepKind::ChangeCalc:
        return ChangeCalculation(arg);
    case StepKind::DeleteCalc: {
        TEvaluationProcess* process = SomeCalculation(arg);
        // The node is clicked before the command is given, since the command names no process
        // itself. The number is divided by 8 before it is passed on, so the command's own choice
        // differs from the one that picked the process.
        if (process && W().Click(process))
            GiveCommand(TestRunCommand::DeleteNode, arg / 8);
        return QString();
    }
    case StepKind::Wizard:
        return RunWizard(arg);
    case StepKind::TreeDelete:
        return DeleteKeyInTree(arg);
    case StepKind::TreeMenu:
        return PickInTreeMenu(arg);
    default:
        // No value says that the kind is not one of these, unlike an empty text, which says that
        // the step was handled.
        return std::nullopt;
    }
}

QString TWalker::RunWizard(uint32_t arg)
{
    QAction* action = Chain() ? EnabledAction(TestRunCommand::Wizard) : nullptr;
    if (!action)
        return {};
    // Whether the wizard made anything is judged by the number of processes before and after; a
    // wizard left without OK adds none and is not counted.
    const int before = W().Processes();
    DriveWindow<TStdCurveWizardDialog>([action] { action->trigger(); },
        [arg](TStdCurveWizardDialog& wizard) {
            ChangeSomeChoices(wizard, arg);
            if (wizard.OkButton()->isEnabled())
                QTest::mouseClick(wizard.OkButton(), Qt::LeftButton);
        });
    QApplication::processEvents();
    if (Chain() && W().Processes() > before)
        ++Figures.CalculationsMade;
    return {};
}

TEvaluationProcess* TWalker::SomeCalculation(uint32_t arg) const
{
    // Index 0 is never picked, so at least two processes are needed. With 4 processes the range is
    // 1 to 3: number 5 gives 1 + 5 % 3 = 3.
    if (!Chain() || W().Processes() < 2)
        return nullptr;
    return Chain()->GetProcessByIndex(1 + int(arg % uint32_t(W().Processes() - 1)));
}

void TWalker::ApplyAndClose(uint32_t arg)
{
    // Some of the dialog's choices changed as the user makes them: an entry of a list, a box ticked.
    if (TCalculationsDialog* dialog = W().Dialog())
        ChangeSomeChoices(*dialog, arg);
    // Changed choices may leave Apply disabled; then nothing is applied and the dialog is
    // cancelled below.
    if (auto* apply = W().Find<QPushButton>("BApply"); apply && apply->isEnabled()) {
        m_driving = false;
        QTest::mouseClick(apply, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Cleared here too, for the case that Apply was missing or disabled and the block above did
    // not run.
    m_driving = false;
    // A dialog that Apply has closed needs nothing more. One still open is cancelled and given up
    // to 5 seconds to go, so that it does not stand in the way of the next step.
    if (W().Dialog() && W().Dialog()->isVisible()) {
        if (auto* cancel = W().Dialog()->findChild<QAbstractButton*>(QStringLiteral("Cancel")))
            QTest::mouseClick(cancel, Qt::LeftButton);
        (void)QTest::qWaitFor([this] { return !W().Dialog() || !W().Dialog()->isVisible(); }, 5000);
    }
}

QString TWalker::NewCalculation(uint32_t arg)
{
    if (!Chain())
        return {};
    static const char* commands[]
        = {CalcCommand::Corrections, CalcCommand::ReplicateStatistics, CalcCommand::ChannelCalculation,
            CalcCommand::Smoothing, CalcCommand::KineticCalc, CalcCommand::StandardsCurveCalc,
            CalcCommand::ConcentrationsCalc, CalcCommand::TableCalc, CalcCommand::GoodBadDecision,
            CalcCommand::QualityCalc, CalcCommand::WellBasedFormula, CalcCommand::CurveScaling,
            CalcCommand::KineticFitCalc, CalcCommand::EnzymKinCalc, CalcCommand::SpectrumCalculation};
    // One number feeds several choices. Number 50 takes command 50 % 15 = 5, the standards curve;
    // 50 / 16 = 3 is odd, so it goes on calculation SomeCalculation(1), or on the raw data when
    // there is none.
    const char* command = commands[arg % std::size(commands)];
    // On the raw data or on a calculation.
    TEvaluationProcess* on = (arg / 16) % 2 ? SomeCalculation(arg / 32) : nullptr;
    if (!on)
        on = W().Raw();
    if (!W().CloseDialog() || !W().Click(on))
        return {};
    QAction* action = W().form->CommandAction(QString::fromLatin1(command));
    if (!action || !action->isEnabled())
        return {};
    const int before = W().Processes();
    // Set before the action fires, and cleared either on the way out below, when no dialog shows,
    // or by ApplyAndClose.
    m_driving = true;
    action->trigger();
    QApplication::processEvents();
    if (!W().Dialog() || !QTest::qWaitFor([this] { return W().Dialog()->isVisible(); }, 2000)) {
        m_driving = false;
        return {};
    }
    ApplyAndClose(arg);
    if (Chain() && W().Processes() > before)
        ++Figures.CalculationsMade;
    return {};
}

QString TWalker::ChangeCalculation(uint32_t arg)
{
    // Works on a calculation that exists, never on the process at index 0; without one the step
    // does nothing.
    TEvaluationProcess* process = SomeCalculation(arg);
    if (!process || !W().CloseDialog() || !W().Click(process))
        return {};
    QAction* action = W().form->CommandAction(QString::fromLatin1(TestRunCommand::ChangeCalculation));
    if (!action || !action->isEnabled())
        return {};
    m_driving = true;
    action->trigger();
    QApplication::processEvents();
    if (!W().Dialog() || !QTest::qWaitFor([this] { return W().Dialog()->isVisible(); }, 2000)) {
        m_driving = false;
        return {};
    }
    ApplyAndClose(arg);
    return {};
}

QString TWalker::DeleteKeyInTree(uint32_t arg)
{
    TEvaluationProcess* process = SomeCalculation(arg);
    TWorkflowTreeView* view = W().form->WorkflowTree();
    if (!process || !view || !W().CloseDialog() || !W().Click(process))
        return {};
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QApplication::processEvents();
    return {};
}

QString TWalker::PickInTreeMenu(uint32_t arg)
{
    TWorkflowNode* node = SomeNode(arg);
    TWorkflowTreeView* view = W().form->WorkflowTree();
    if (!node || !view || !W().CloseDialog() || !W().ClickNode(node))
        return {};
    const QModelIndex index = test::WorkflowTreeIndexOf(view, node);
    if (!index.isValid())
        return {};
    m_driving = true;
    // The click lands on the entry's text, 4 pixels in from its left edge and at half the height
    // of its row.
    QMenu* menu = RightClick(*view, QPoint(view->TextLeft(index) + 4, view->visualRect(index).center().y()));
    if (!menu) {
        m_driving = false;
        return QStringLiteral("treemenu: a right-click on the node \"%1\" shows no menu").arg(node->Caption);
    }
    QList<QAction*> entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            entries << action;
    // Separators are already left out, so the number picks among real entries: 200 / 64 = 3 takes
    // the fourth of five. A menu without entries gives null, which the loop below and ClickEntry
    // are handed as it is.
    QAction* entry = entries.isEmpty() ? nullptr : entries[int((arg / 64) % uint32_t(entries.size()))];
    // The entry's command: a refused change for an execute-only user when it saves, resets or clears.
    for (const TShownPopupItem& shown :
        ShownPopupItems(MainCommandLayout().WorkflowPopup, W().form->Controller().Commands()))
        if (entry && shown.Item.Caption == entry->text())
            m_refused = IsExecuteOnly()
                && QStringList {QString::fromLatin1(TestRunCommand::SaveTestRunSettings),
                    QString::fromLatin1(TestRunCommand::ResetTestRunSettings),
                    QString::fromLatin1(TestRunCommand::ClearTestRunSettings)}
                       .contains(shown.Item.Runs);
    ClickEntry(*menu, entry);
    // Only some entries open the calculations dialog; it is then changed and closed as after the
    // other steps.
    if (W().Dialog() && W().Dialog()->isVisible()) {
        m_driving = true;
        ApplyAndClose(arg);
    }
    CloseShown<TOpenOrSaveTemplateDialog>();
    return {};
}

} // namespace kivo::walk
