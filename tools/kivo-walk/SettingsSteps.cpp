/*
 * Carries out the walk's steps that change settings, sign, switch users, or work through layouts,
 * templates, comments and dialogs. DoSettingsStep picks a handler by the step's kind, and the
 * step's number then decides the variant, so one step text leads to the same choices again. A
 * handler returns an empty text when it has nothing to report and a finding otherwise. UseDialog
 * drives a window with the helpers that edit numbers and press buttons; a finding made there waits
 * in m_entryFinding until the window is done. What an action was told is read from m_boxes->Told,
 * starting at the size noted before the action.
 */
#include "tools/kivo-walk/Walker.h"

namespace kivo::walk {

// Three answers are possible: nullopt means the kind is not handled here, an empty text means the
// step was done without a finding, and any other text is the finding. A new kind needs its own
// case, or it falls through to nullopt.
std::optional<QString> TWalker::DoSettingsStep(const Step& step)
{
    const uint32_t arg = step.Arg;
    switch (step.Kind) {
    case StepKind::Reset:
        GiveCommand(TestRunCommand::ResetTestRunSettings, arg);
        return QString();
    case StepKind::Clear:
        GiveCommand(TestRunCommand::ClearTestRunSettings, arg);
        return QString();
    case StepKind::Save:
        // An execute-only user's save is refused.
        m_saved = GiveCommand(TestRunCommand::SaveTestRunSettings, arg) && !IsExecuteOnly();
        return QString();
    case StepKind::Sign:
        return SignCurrentRun(arg);
    case StepKind::ChangeUser:
        return ChangeUser(arg);
    case StepKind::Reopen:
        return Reopen();
    case StepKind::Dialog:
        return UseDialog(arg);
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

// Fills only row 0, columns 0 to 7, of each new layout. "Walk samples" gets eight wells named X1;
// "Walk standards" gets S1 to S4 in columns 0 to 3 and X1 in the other four.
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
            // A column without a well is skipped and the layout is still saved with the others.
            if (!well)
                continue;
            const bool standard = column < l.Standards;
            well->ContentID = standard ? CONTID_STANDARD : CONTID_SAMPLE;
            well->ContentName = standard ? QStringLiteral("S%1").arg(column + 1) : QStringLiteral("X1");
            // Standards rise tenfold: column 0 holds 1, column 1 holds 10, column 3 holds 1000.
            // Samples get NaN, which marks a concentration that is not known and cannot be
            // mistaken for a real 0.
            well->Concentration = standard ? std::pow(10.0, column) : std::nan("");
        }
        manager->SaveLayoutAs(QString::fromLatin1(l.Name));
    }
    manager->Clear();
}

// The number picks both the row and the answer. With 9 the row is clicked and OK pressed, as 9 % 4
// is 1; with 8 the row is clicked too, but the dialog is cancelled.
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
            // OK is looked at only after the row was clicked, since the selection can decide
            // whether it is enabled. A row that could not be picked or a disabled OK also ends in
            // the cancel button, so the modal window does not stay open.
            assigned = picked && ok && ok->isEnabled() && arg % 4 != 0;
            QTest::mouseClick(assigned ? ok : dialog.Button("BCancelOrClose"), Qt::LeftButton);
        });
    QApplication::processEvents();
    Figures.Applied += assigned ? 1 : 0;
    return {};
}

// Either creates a template from the current run or assigns an existing one. It creates when the
// user's folder holds no xml file or the number divides by 5: 10 types the name "Walk 1" (10 % 3),
// while 7 assigns if a template exists.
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
                // Typing replaces a proposed name only because the whole text is selected first.
                // Three names are possible, so later steps meet names that already exist.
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
    // Counted after the wait, and only when the confirm button was really clicked; a form whose
    // row could not be picked adds nothing.
    Figures.Applied += confirmed ? 1 : 0;
    return {};
}

// Appends to the comment through the visible memo, as key presses, and so passes through the same
// editing rules as a user's typing. A hidden or disabled protocol page makes the step do nothing.
QString TWalker::TypeComment(uint32_t arg)
{
    QTabWidget& tabs = *W().form->WorkingPages();
    if (!Chain() || !tabs.isTabVisible(int(TPageIndex::Protocol)) || !tabs.isTabEnabled(int(TPageIndex::Protocol)))
        return {};
    ShowPage(TPageIndex::Protocol);
    auto* page = dynamic_cast<TViewController*>(&W().form->ParameterPages().Protocol());
    // The cast can give null, and the memo may be absent or hidden; each of these ends the step
    // without a finding.
    TParameterMemo* memo = page ? test::CommentMemo(*page) : nullptr;
    if (!memo || !memo->Memo()->isVisible())
        return {};
    // Read before the first key press, because the check for an execute-only user below compares
    // against it.
    const QString before = Chain()->Comment();
    // The window is activated and the memo focused before typing, as key handling and focus
    // changes depend on both. The cursor goes to the end so that existing text stays: number 1234
    // adds " walk 34".
    MainWindowOnRun::Activate(W().form.get());
    memo->Memo()->setFocus();
    memo->Memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo->Memo(), QStringLiteral(" walk %1").arg(arg % 100));
    QApplication::processEvents();
    if (m_verbose)
        std::fprintf(stderr, "  comment of run %d typed into: %s\n", CurrentRun(), qPrintable(Chain()->Comment()));
    // The chain is asked for again, since processing events may have replaced or closed the run.
    if (IsExecuteOnly() && Chain() && Chain()->Comment() != before)
        return QStringLiteral("comment: an execute-only user changed the comment of run %1").arg(CurrentRun());
    return {};
}

// Signs the current run as one of two users and checks the outcome on disk. Numbers divisible by 4
// take the user without the role, who must leave the files unchanged; the others take the
// reviewer, whose signature must verify and be counted. The command receives the number divided by
// 4, so 9 signs as the reviewer and passes 2.
QString TWalker::SignCurrentRun(uint32_t arg)
{
    if (!Chain() || !EnabledAction(TestRunCommand::SignCurrentTestRun))
        return {};
    const int32_t run = CurrentRun();
    // Now and then the user without the sign role: refused, with its reason, and nothing written.
    const bool withoutRole = arg % 4 == 0;
    const QString user = withoutRole ? QStringLiteral("Operator1") : QStringLiteral("Reviewer1");
    // Only the refused signing is compared file by file, so the snapshot is taken for that case
    // alone. It has to come before the command.
    const TFileSnapshot files = withoutRole ? SnapshotFiles() : TFileSnapshot {};
    const int before = SignatureCount(run);
    W().program.Credentials.EnqueueCredentials(user,
        withoutRole ? QString::fromLatin1(test::StartedInstallation::Operator1Password) : QStringLiteral("Reviewer-1"));
    // Both sizes are noted before the command, so boxes and login requests of earlier steps are
    // not taken for answers to this one.
    const size_t toldBefore = m_boxes->Told.size();
    const size_t asked = W().program.Credentials.Requests().size();
    GiveCommand(TestRunCommand::SignCurrentTestRun, arg / 4);
    bool signedNow = false;
    bool reasonTold = false;
    for (size_t i = toldBefore; i < m_boxes->Told.size(); ++i) {
        const TTold& told = m_boxes->Told[i];
        signedNow = signedNow || told.Text == QLatin1String("Test run signed successfully");
        // The reason must name the user as well as the refusal; a box about somebody else does not
        // count.
        reasonTold = reasonTold || (told.Text.contains(user) && told.Text.contains(QLatin1String("may not sign")));
    }
    if (withoutRole) {
        ++Figures.SignsRefused;
        // Checked first: a signature that did go through explains any changed file better than the
        // file comparison would.
        if (signedNow)
            return QStringLiteral("sign: %1, without the sign role, signed run %2").arg(user).arg(run);
        // The signature's change, taken back, leaves its journal's bookkeeping and nothing for the next start.
        TFileSnapshot before = files;
        TFileSnapshot after = SnapshotFiles();
        // Change journals are dropped from both snapshots, as their bookkeeping may differ after a
        // refusal. In this block before and after are file snapshots, and the inner before hides
        // the signature count of the same name.
        std::erase_if(before, [](const auto& file) { return IsChangeJournal(file.first); });
        std::erase_if(after, [](const auto& file) { return IsChangeJournal(file.first); });
        if (const QString changed = FileChanges(before, after); !changed.isEmpty())
            return QStringLiteral("sign: the signature refused to %1 changed files: %2").arg(user, changed);
        // The journals were left out of the comparison, so a change still waiting in one has to be
        // asked for separately.
        if (JournalPending())
            return QStringLiteral("sign: the signature refused to %1 left a change for the next start").arg(user);
        // A cancelled login says nothing; a refused one says why.
        if (!reasonTold && W().program.Credentials.Requests().size() > asked)
            return QStringLiteral("sign: the signature refused to %1 does not say that the user may not sign (last "
                                  "box: %2)")
                .arg(user, m_boxes->Last);
        return {};
    }
    // The reviewer's signing may also end without a signature, for instance when the command was
    // cancelled. That is no finding, and the checks below would make no sense for it.
    if (!signedNow)
        return {};
    // A signature made verifies, the run passes its check, and its trail records it.
    QString verification;
    IExpImpManager* libraries = GetExpImpManager();
    if (!libraries || !libraries->VerifyTestRunSignatures(m_runPath, run, verification))
        return QStringLiteral("sign: the signatures of run %1 cannot be verified after signing: %2")
            .arg(run)
            .arg(libraries ? libraries->LastError() : QString());
    const int after = SignatureCount(run);
    // The verification reads as the count, a colon and one 0 for each signature: after a second
    // signature it must be "2:00". Any other digit after the colon, or a count that did not grow
    // by exactly one, is a finding.
    if (after != before + 1 || verification != QStringLiteral("%1:%2").arg(after).arg(QString(after, QLatin1Char('0'))))
        return QStringLiteral("sign: run %1 held %2 signatures, after signing its verification reads \"%3\"")
            .arg(run)
            .arg(before)
            .arg(verification);
    if (!HashPasses(run))
        return QStringLiteral("sign: run %1 fails its check after signing").arg(run);
    ++Figures.SignaturesVerified;
    return {};
}

// Takes the part before the colon, so "2:00" gives 2. A run whose signatures cannot be verified
// gives -1, which keeps it apart from a run with none.
int TWalker::SignatureCount(int32_t run) const
{
    QString verification;
    IExpImpManager* libraries = GetExpImpManager();
    if (!libraries || !libraries->VerifyTestRunSignatures(m_runPath, run, verification))
        return -1;
    return verification.section(QLatin1Char(':'), 0, 0).toInt();
}

// One number makes three choices: 50 opens the ranges command (50 % 14 is 8), applies its changes
// because 50 / 16 is 3 and odd, and passes 50 / 32, which is 1, to the command. A command that is
// not enabled takes the cancelling branch whatever the number says.
QString TWalker::UseDialog(uint32_t arg)
{
    const char* command = DialogCommand(arg);
    // Every other time its choices changed and applied; else cancelled.
    if ((arg / 16) % 2 == 0 || !EnabledAction(command)) {
        GiveCommand(command, arg / 32);
        QApplication::processEvents();
    } else {
        QString title;
        bool applied = false;
        DriveWindow<QDialog>([&] { GiveCommand(command, arg / 32); },
            [&](QDialog& dialog) {
                // Read before anything is clicked, since the dialog may no longer exist when the
                // title is needed for the figures.
                title = dialog.windowTitle();
                ChangeSomeChoices(dialog, arg);
                const TTypedFields typed = EditSomeNumbers(dialog, arg);
                AddSomeEntries(dialog, arg);
                // A dialog that deletes itself when it closes may be gone after any click.
                const QPointer<QDialog> alive(&dialog);
                // Two attempts: the first presses with the changed numbers, and if the dialog
                // stays open the old numbers are typed back and the button is pressed once more.
                // The guarded pointer is tested before each use.
                for (int attempt = 0; attempt < 2 && alive && alive->isVisible(); ++attempt) {
                    QAbstractButton* ok = ApplyButton(*alive);
                    if (!ok)
                        break;
                    QTest::mouseClick(ok, Qt::LeftButton);
                    QApplication::processEvents();
                    applied = applied || attempt == 0;
                    // Numbers the dialog refused (and said why) are typed back as they were, as the user does.
                    for (const auto& [edit, before] : typed)
                        if (edit && edit->isVisible()) {
                            edit->setFocus();
                            edit->selectAll();
                            QTest::keyClicks(edit, before);
                            QTest::keyClick(edit, Qt::Key_Tab);
                        }
                }
                // A dialog its Apply leaves open is closed as the user closes it.
                if (alive && alive->isVisible())
                    alive->reject();
            });
        if (m_verbose)
            std::fprintf(stderr, "  dialog of %s on run %d: \"%s\" %s\n", command, CurrentRun(), qPrintable(title),
                applied ? "applied" : "not applied");
        if (applied) {
            ++Figures.DialogsApplied;
            ++Figures.AppliedDialogs[title];
        }
    }
    // EditSomeNumbers runs inside the dialog and cannot return its finding from there, so it is
    // picked up here.
    if (!m_entryFinding.isEmpty())
        return m_entryFinding;
    // The windows of these commands that are not modal are closed as the user closes them.
    CloseShown<TManageLayoutDialog>();
    CloseShown<TOpenOrSaveTemplateDialog>();
    CloseShown<TStdCurveWizardDialog>();
    return {};
}

// Presses about a third of the usable buttons that add entries. The generator is seeded from the
// step's number with another constant than in EditSomeNumbers, so the two draw different sequences
// from one number and each can be repeated.
void TWalker::AddSomeEntries(QDialog& dialog, uint32_t arg)
{
    std::mt19937 rng(arg ^ 0x27d4eb2du);
    // Collected as guarded pointers before the first click, because a click may create or delete
    // buttons while the list is walked.
    QList<QPointer<QAbstractButton>> adders;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->objectName().startsWith(QLatin1String("BAdd")) || button->objectName() == QLatin1String("BNewRange")
            || button->objectName() == QLatin1String("BPageBreak"))
            adders << button;
    for (const QPointer<QAbstractButton>& button : adders)
        if (button && button->isVisible() && button->isEnabled() && rng() % 3 == 0) {
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
        }
}

// Finds the button that keeps the changes, in the order OK, Apply, Close; null when the dialog
// shows none of them enabled.
QAbstractButton* TWalker::ApplyButton(QDialog& dialog)
{
    QAbstractButton* found = nullptr;
    QAbstractButton* close = nullptr;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || !button->isEnabled() || qobject_cast<QCheckBox*>(button))
            continue;
        const QString name = button->objectName();
        // The mnemonic mark is removed, so "&OK" compares equal to "OK".
        const QString text = button->text().remove(QLatin1Char('&'));
        // OK before Apply: OK closes the dialog with what Apply keeps.
        if (name == QLatin1String("BOK") || text == QLatin1String("OK"))
            return button;
        // The search goes on after an Apply, since an OK may still follow among the children.
        if (name == QLatin1String("BApply") || text == QLatin1String("Apply")
            || text == QLatin1String("Apply and Save"))
            found = button;
        if (name == QLatin1String("BClose"))
            close = button;
    }
    // A dialog whose changes take effect as they are made closes with them.
    return found ? found : close;
}

// Types new values into about a third of the numeric edits and steps about a third of the spin
// boxes. Returns each edit with its earlier text, so that the caller can restore what the dialog
// refuses.
TWalker::TTypedFields TWalker::EditSomeNumbers(QWidget& dialog, uint32_t arg)
{
    TTypedFields typed;
    std::mt19937 rng(arg ^ 0x5bd1e995u);
    QList<QPointer<QLineEdit>> edits;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        edits << edit;
    for (const QPointer<QLineEdit>& edit : edits) {
        if (!edit || !edit->isVisible() || !edit->isEnabled() || edit->isReadOnly() || rng() % 3 != 0)
            continue;
        bool number = false;
        // The text is read in the C locale with a comma turned into a point, so "1,5" counts as
        // 1.5 under any system locale. Empty or worded fields are no numbers and stay untouched.
        const double value
            = QLocale::c().toDouble(edit->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &number);
        if (!number)
            continue;
        // A value nearby, typed as the user types it, then Tab to leave the field. A number field now and then
        // gets it with a decimal comma, or an entry that is no number.
        static const double factors[] = {0.5, 0.9, 1.1, 2.0};
        // Scaling zero would give zero again, so a digit from 0 to 9 is drawn instead. A held 40
        // becomes 20, 36, 44 or 80.
        const double nearby = value == 0 ? double(rng() % 10) : value * factors[rng() % std::size(factors)];
        auto* field = qobject_cast<TZEPNumberEntryField*>(edit.data());
        const uint32_t how = rng() % 6;
        // Wrong entries and decimal commas go only to number fields, about one in six each; a
        // plain line edit gets a plain number.
        const bool wrong = field && how == 0;
        // No number, nor any of their beginnings, which is what a field of few characters holds of them.
        static const char* wrongEntries[] = {"abc", "x1.5", "--2", "#1", "n/a", ",,"};
        QString entry = QString::number(nearby, 'g', 4);
        if (wrong)
            entry = QLatin1String(wrongEntries[rng() % std::size(wrongEntries)]);
        else if (field && field->AllowFloat() && how == 1)
            entry.replace(QLatin1Char('.'), QLatin1Char(','));
        // Stored before the typing, or the text to restore would be the new one.
        typed << qMakePair(edit, edit->text());
        const size_t toldBefore = m_boxes->Told.size();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, entry);
        // What the field took of it: the entry judged.
        entry = edit->text().trimmed();
        if (wrong)
            m_wrongEntries << entry;
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
        // field is a plain pointer to the widget that edit guards, so edit is tested after each
        // round of events before field is used again.
        if (!field || !edit)
            continue;
        // What a pressed button sees: an entry the window's focus did not finish yet is finished.
        field->FinishPendingEntry();
        QApplication::processEvents();
        if (!edit)
            continue;
        QString finding = JudgeNumberEntry(*field, entry, wrong, toldBefore);
        if (const QString refusal = RefusalOfEntry(*field); !refusal.isEmpty()) {
            m_refusedEntries << refusal;
            // Compares the whole text, so only the very message that RefusalOfEntry predicts
            // counts as having been told.
            const auto said = [&](const TTold& t) { return t.Text == refusal; };
            // A dialog checks a number when it changes: one it held already is not told again.
            if (finding.isEmpty() && typed.back().second.trimmed() != QString::number(field->IntValue())
                && std::none_of(m_boxes->Told.begin() + ptrdiff_t(toldBefore), m_boxes->Told.end(), said))
                finding = QStringLiteral("the number \"%1\" was taken without a word, though the dialog refuses it "
                                         "(\"%2\")")
                              .arg(entry, refusal);
        }
        // Only the first finding is kept, as later ones may merely follow from it.
        if (!finding.isEmpty() && m_entryFinding.isEmpty())
            m_entryFinding = QStringLiteral("entry: in \"%1\" %2").arg(edit->window()->windowTitle(), finding);
        // The number typed back after a refusal, as the user does.
        if (edit && wrong) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, typed.back().second);
            QTest::keyClick(edit, Qt::Key_Tab);
            if (edit)
                field->FinishPendingEntry();
            QApplication::processEvents();
        }
    }
    for (QAbstractSpinBox* spin : dialog.findChildren<QAbstractSpinBox*>())
        if (spin->isVisible() && spin->isEnabled() && !spin->isReadOnly() && rng() % 3 == 0) {
            const int step = rng() % 2 ? 1 : -1;
            // The refusal is worked out before stepBy moves the value. The expected value is held
            // within the box's limits: a box at its maximum of 10 stepped up is judged as 10.
            if (auto* box = qobject_cast<QSpinBox*>(spin))
                if (QString refusal
                    = RefusalOfStep(*box, std::clamp(box->value() + step, box->minimum(), box->maximum()));
                    !refusal.isEmpty())
                    m_refusedEntries << refusal;
            spin->stepBy(step);
            QApplication::processEvents();
        }
    return typed;
}

// Predicts the message for the digits field of the number settings dialog, and an empty text for
// other fields. The limit itself is allowed: with a limit of 6, an entry of 6 passes and 7 or -1
// is refused.
QString TWalker::RefusalOfEntry(const TZEPNumberEntryField& field)
{
    const int32_t most = GetNumberFormatOptions().MaxAfterDecDigits;
    if (field.objectName() != QLatin1String("EDigits") || !qobject_cast<TNumberSettingsDialog*>(field.window())
        || !field.IsValid() || (field.IntValue() >= 0 && field.IntValue() <= most))
        return {};
    return QStringLiteral("Please enter a integer number between 0 and %1").arg(most);
}

// Predicts the message when one end of a cycle range would pass the other. Equal ends are allowed:
// with the stop at 5, a start of 5 passes and 6 is refused.
QString TWalker::RefusalOfStep(const QSpinBox& spin, int value)
{
    const QString name = spin.objectName();
    const bool start = name.startsWith(QLatin1String("SEStartRange"));
    if (!start && !name.startsWith(QLatin1String("SEStopRange")))
        return {};
    // The partner has the same last character, so SEStartRange2 is held against SEStopRange2.
    // Without a partner under the same parent there is nothing to compare and no refusal.
    const QString other = (start ? QStringLiteral("SEStopRange") : QStringLiteral("SEStartRange")) + name.right(1);
    const QSpinBox* bound = spin.parentWidget() ? spin.parentWidget()->findChild<QSpinBox*>(other) : nullptr;
    if (!bound || (start ? value <= bound->value() : value >= bound->value()))
        return {};
    return (start ? QStringLiteral("The stop cycle must be higher or equal the start cycle!")
                  : QStringLiteral("The start cycle must be less or equal the stop cycle!"))
        + QStringLiteral("\nPlease change the range boundaries!");
}

// Judges a field's answer to a finished entry. A wrong entry must have been told as no number; a
// decimal comma must have been accepted and read as a point. Numbers typed without a comma are not
// judged.
QString TWalker::JudgeNumberEntry(TZEPNumberEntryField& field, const QString& typed, bool wrong, size_t toldBefore)
{
    // Only the first 40 characters of the entry are expected in the message, and it is matched by
    // its beginning, so text may follow.
    const QString notANumber = typed.isEmpty() ? QStringLiteral("An empty entry is not a number.")
                                               : QStringLiteral("\"%1\" is not a number.").arg(typed.left(40));
    bool refusedAsNoNumber = false;
    for (size_t i = toldBefore; i < m_boxes->Told.size(); ++i)
        refusedAsNoNumber = refusedAsNoNumber
            || (m_boxes->Told[i].Caption == QLatin1String("Wrong Input Value!")
                && m_boxes->Told[i].Text.startsWith(notANumber));
    if (wrong) {
        ++Figures.WrongEntries;
        if (!refusedAsNoNumber)
            return QStringLiteral("the entry \"%1\" was not told as \"Wrong Input Value!\" (the field holds \"%2\", "
                                  "last box: %3)")
                .arg(typed, field.text(), m_boxes->Last);
        return {};
    }
    if (!typed.contains(QLatin1Char(',')))
        return {};
    ++Figures.CommaEntries;
    if (refusedAsNoNumber)
        return QStringLiteral("the number \"%1\" typed with a decimal comma was refused as no number").arg(typed);
    // A number the owner refused, with its own message or none, is the owner's to judge.
    if (!field.IsValid())
        return {};
    // The expected value is brought within the field's limits, each only if set: "1,5" in a field
    // with a minimum of 2 must be held as 2.
    double expected = QLocale::c().toDouble(QString(typed).replace(QLatin1Char(','), QLatin1Char('.')));
    if (const QVariant low = field.MinimumValue(); low.isValid())
        expected = std::max(expected, low.toDouble());
    if (const QVariant high = field.MaximumValue(); high.isValid())
        expected = std::min(expected, high.toDouble());
    const double held = field.FloatValue();
    // The tolerance grows with the size of the number and does not shrink below 1e-9: for 1000 it
    // is 1e-6.
    if (std::abs(held - expected) > 1e-9 * std::max(1.0, std::abs(expected)))
        return QStringLiteral("the number \"%1\" typed with a decimal comma reads as %2")
            .arg(typed)
            .arg(held, 0, 'g', 12);
    return {};
}

} // namespace kivo::walk
