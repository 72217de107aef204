#include "tools/kivo-walk/Walker.h"

namespace kivo::walk {

std::optional<QString> TWalker::DoSettingsStep(const Step& step)
{
    const uint32_t arg = step.Arg;
    switch (step.Kind) {
    case StepKind::Reset:
        TriggerIfEnabled(TestRunCommand::ResetTestRunSettings);
        return QString();
    case StepKind::Clear:
        TriggerIfEnabled(TestRunCommand::ClearTestRunSettings);
        return QString();
    case StepKind::Save:
        TriggerIfEnabled(TestRunCommand::SaveTestRunSettings);
        return QString();
    case StepKind::Sign:
        if (Chain()) {
            W().program.Credentials.EnqueueCredentials(QStringLiteral("Reviewer1"), QStringLiteral("Reviewer-1"));
            TriggerIfEnabled(TestRunCommand::SignCurrentTestRun);
        }
        return QString();
    case StepKind::ChangeUser:
        return ChangeUser(arg);
    case StepKind::Reopen:
        return Reopen();
    case StepKind::Dialog:
        // Their dialogs are modal: the watch cancels each once it shows.
        TriggerIfEnabled(DialogCommand(arg));
        QApplication::processEvents();
        // The windows of these commands that are not modal are closed as the user closes them.
        CloseShown<TManageLayoutDialog>();
        CloseShown<TOpenOrSaveTemplateDialog>();
        CloseShown<TStdCurveWizardDialog>();
        return QString();
    case StepKind::Layout:
        return AssignLayout(arg);
    case StepKind::Template:
        return UseTemplate(arg);
    case StepKind::Comment:
        return TypeComment(arg);
    default:
        return std::nullopt;
    }
}

void TWalker::SaveWalkLayouts()
{
    TLayoutManager* manager = GetLayoutManager();
    if (!manager)
        return;
    const struct {
        const char* Name;
        int Standards;
    } layouts[] = {{"Walk samples", 0}, {"Walk standards", 4}};
    for (const auto& l : layouts) {
        manager->NewLayout(96);
        for (int column = 0; column < 8; ++column) {
            TWellContent* well = manager->CurrentLayout()->FindWell(0, column);
            if (!well)
                continue;
            const bool standard = column < l.Standards;
            well->ContentID = standard ? CONTID_STANDARD : CONTID_SAMPLE;
            well->ContentName = standard ? QStringLiteral("S%1").arg(column + 1) : QStringLiteral("X1");
            well->Concentration = standard ? std::pow(10.0, column) : std::nan("");
        }
        manager->SaveLayoutAs(QString::fromLatin1(l.Name));
    }
    manager->Clear();
}

QString TWalker::AssignLayout(uint32_t arg)
{
    QAction* action = Chain() ? EnabledAction(TestRunCommand::AssignLayout) : nullptr;
    if (!action)
        return {};
    bool assigned = false;
    DriveWindow<TManageLayoutDialog>([action] { action->trigger(); },
        [&](TManageLayoutDialog& dialog) {
            const bool picked = ClickRow(dialog.List(), arg);
            QPushButton* ok = dialog.Button("BOK");
            assigned = picked && ok && ok->isEnabled() && arg % 4 != 0;
            QTest::mouseClick(assigned ? ok : dialog.Button("BCancelOrClose"), Qt::LeftButton);
        });
    QApplication::processEvents();
    Figures.Applied += assigned ? 1 : 0;
    return {};
}

QString TWalker::UseTemplate(uint32_t arg)
{
    if (!Chain())
        return {};
    const bool none = QDir(NativePath(TTemplateManager::GetUserTemplateDir()))
                          .entryList({QStringLiteral("*.xml")}, QDir::Files)
                          .isEmpty();
    if (none || arg % 5 == 0) {
        QAction* create = EnabledAction(TestRunCommand::CreateTemplate);
        if (!create)
            return {};
        DriveWindow<TOpenOrSaveTemplateDialog>([create] { create->trigger(); },
            [arg](TOpenOrSaveTemplateDialog& form) {
                form.NameEdit()->selectAll();
                QTest::keyClicks(form.NameEdit(), QStringLiteral("Walk %1").arg(arg % 3));
                if (form.ConfirmButton()->isEnabled())
                    QTest::mouseClick(form.ConfirmButton(), Qt::LeftButton);
            });
        return {};
    }
    QAction* assign = EnabledAction(TestRunCommand::AssignTemplate);
    if (!assign)
        return {};
    bool confirmed = false;
    DriveWindow<TOpenOrSaveTemplateDialog>([assign] { assign->trigger(); },
        [&](TOpenOrSaveTemplateDialog& form) {
            if (ClickRow(form.TemplateGrid(), arg) && form.ConfirmButton()->isEnabled()) {
                confirmed = true;
                QTest::mouseClick(form.ConfirmButton(), Qt::LeftButton);
            }
        });
    // The run is loaded again from the template: a moment for it.
    (void)QTest::qWaitFor([this] { return Chain() != nullptr; }, 5000);
    Figures.Applied += confirmed ? 1 : 0;
    return {};
}

QString TWalker::TypeComment(uint32_t arg)
{
    QTabWidget& tabs = *W().form->WorkingPages();
    if (!Chain() || !tabs.isTabVisible(TPageIndex::Protocol) || !tabs.isTabEnabled(TPageIndex::Protocol))
        return {};
    ShowPage(TPageIndex::Protocol);
    auto* page = dynamic_cast<TViewController*>(&W().form->ParameterPages().Protocol());
    TParameterMemo* memo = page ? test::CommentMemo(*page) : nullptr;
    if (!memo || !memo->Memo()->isVisible())
        return {};
    const QString before = Chain()->Comment();
    MainWindowOnRun::Activate(W().form.get());
    memo->Memo()->setFocus();
    memo->Memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo->Memo(), QStringLiteral(" walk %1").arg(arg % 100));
    QApplication::processEvents();
    if (m_verbose)
        std::fprintf(stderr, "  comment of run %d typed into: %s\n", CurrentRun(), qPrintable(Chain()->Comment()));
    if (IsExecuteOnly() && Chain() && Chain()->Comment() != before)
        return QStringLiteral("comment: an execute-only user changed the comment of run %1").arg(CurrentRun());
    return {};
}

} // namespace kivo::walk
