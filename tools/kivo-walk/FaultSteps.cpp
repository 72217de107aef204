// A file call of the next change made to fail, as a full or failing disk answers: what the program answers must be
// what the files hold, a change it says it did not make changed no file, and the next start settles what is left.
#include "tools/kivo-walk/Walker.h"

#include "platform/FileFailureHook.h"

namespace kivo::walk {

namespace {

TFailureTold ReadFailureTold(const std::vector<TTold>& told)
{
    TFailureTold read;
    for (const TTold& t : told) {
        read.Texts += t.Line() + QLatin1Char('\n');
        read.Pending = read.Pending || t.Text.contains(QLatin1String("when the program starts again"));
        read.Undone = read.Undone || t.Text.contains(QLatin1String(" was undone."));
        read.FirstStands = read.FirstStands
            || (t.Text.startsWith(QLatin1String("The reset of the settings of test run"))
                && t.Text.contains(QLatin1String(" was finished.")))
            || t.Text.contains(QLatin1String("The template will be assigned only to the test run."));
        // A failure is said with the stop picture; a warning tells of something done otherwise.
        read.Failed = read.Failed || (t.Shown && t.Icon == ICON_STOP);
    }
    return read;
}

// The files a change may leave changed whatever it answered: the logs, the journal's state token and a journal that
// tells of no step (whether a journal asks something of the next start is checked on its own), the registry's window
// places, and a run's audit-trail backup (written again from the trail whenever the run opens;
// only the repair reads it back, after writing it).
bool IsBookkeeping(const QString& path)
{
    static const QRegularExpression kept(QStringLiteral("(\\.(log|LOG|lock)$|^runtime/|/Log/|/Logging/"
                                                        "|^registry(-user)?\\.json$|/Backup/RODI\\d+\\.asb$)"));
    return IsChangeJournal(path) || kept.match(path).hasMatch();
}

// A replacement's temporary file (".name.XXXXXX" beside its target), which a disk that keeps failing does not let the
// program remove again.
bool IsLeftTemporary(const QString& path)
{
    static const QRegularExpression temporary(QStringLiteral("(^|/)\\.[^/]+\\.[A-Za-z0-9]{6}$"));
    return temporary.match(path).hasMatch();
}

// The installation's files as an undone change must leave them: tables by their records, bookkeeping left out,
// and temporary files too where every later call failed.
TFileSnapshot RecordsWithoutBookkeeping(const QString& root, bool temporariesToo = false)
{
    TFileSnapshot files = SnapshotFiles(root, TSnapshotKind::Records);
    std::erase_if(files, [&](const auto& entry) {
        return IsBookkeeping(entry.first) || (temporariesToo && IsLeftTemporary(entry.first));
    });
    return files;
}

} // namespace

Step FaultedChange(uint32_t arg)
{
    // The changes that write the installation's files or a file the user chose, with the step number that makes
    // each one a change (the manager's copy among its menu entries).
    static const StepKind kinds[] = {StepKind::Comment, StepKind::Save, StepKind::ManagerMenu, StepKind::ManagerDelete,
        StepKind::Merge, StepKind::ExportImport, StepKind::CloseAll, StepKind::Sign, StepKind::Template,
        StepKind::Workbook, StepKind::Csv, StepKind::Reset};
    const StepKind kind = kinds[arg % std::size(kinds)];
    const uint32_t inner = arg / 7;
    constexpr uint32_t copyEntry = 1; // "MCopy" in the manager's menu
    constexpr uint32_t menuEntries = 11;
    return {kind, kind == StepKind::ManagerMenu ? copyEntry + menuEntries * inner : inner};
}

QString TWalker::FailNextChange(uint32_t arg)
{
    const Step change = FaultedChange(arg);
    const int nth = 1 + int((arg / 13) % 40);
    const int error = (arg / 3) % 2 ? ENOSPC : EIO;
    const bool fromThenOn = (arg / 5) % 2;
    // An import's file is exported first, with every call as it is.
    TExported exported;
    if (change.Kind == StepKind::ExportImport) {
        if (QString exportError = ExportRun(change.Arg, exported); !exportError.isEmpty() || exported.File.isEmpty())
            return exportError;
    }
    // A template command saves the run's settings first, a save of its own with its own answer: it is made here, so
    // that what is judged is the template's part alone.
    if (change.Kind == StepKind::Template && Chain()
        && (EnabledAction(TestRunCommand::CreateTemplate) || EnabledAction(TestRunCommand::AssignTemplate)))
        if (IKivoFormSettings* settings = GetKivoFormSettings())
            settings->SaveTestRunSettings(QString());
    const TFileSnapshot before = RecordsWithoutBookkeeping(m_root);
    const size_t toldBefore = m_boxes->Told.size();
    bool fired = false;
    QString stepError;
    {
        ScopedChangeFailure failure(nth, error, fromThenOn);
        stepError = change.Kind == StepKind::ExportImport
            ? ImportAndCompare(exported.File, exported.Run, exported.Source, change.Arg / 2)
            : Do(change);
        QApplication::processEvents();
        CloseStrayModals();
        fired = failure.fired();
    }
    if (!fired)
        return stepError; // the change took another way, or was over before that call: a step as any other
    ++Figures.FailuresArmed;
    m_failing = true; // what the program said of the failure is judged here, not against the table
    const TFailureTold said = ReadFailureTold(PeekTold(toldBefore));
    const QString what = QStringLiteral("%1 with call %2 %3 failing (%4)")
                             .arg(change.Text())
                             .arg(nth)
                             .arg(fromThenOn ? QStringLiteral("and every later one") : QStringLiteral("alone"))
                             .arg(QLatin1String(error == ENOSPC ? "ENOSPC" : "EIO"));
    // What the step itself expected of a change that went through is no finding once the user is told it did not.
    if (said.Failed)
        stepError.clear();
    const QString answered = AnswerMatchesFiles(said, before, IsExport(change), fromThenOn);
    // The next start settles what is left: no journal is left, and a change to undo is gone. The runs open are
    // closed without saving, so the files hold what the change left. A walk that passes over a wrong answer goes on
    // from that start too.
    const QString again = StartAgain(false);
    if (!answered.isEmpty()) {
        (void)TakeTold();
        return QStringLiteral("fault: %1 %2\n%3").arg(what, answered, said.Texts);
    }
    if (!again.isEmpty())
        return again;
    QString started;
    for (const TTold& t : TakeTold())
        started += t.Line() + QLatin1Char('\n');
    if (JournalPending())
        return QStringLiteral(
            "fault: after %1 the next start left the journal in place; told at the change:\n%2told at "
            "the start:\n%3")
            .arg(what, said.Texts, started);
    if (said.Pending && said.Texts.contains(QLatin1String("is undone when")) && !said.FirstStands)
        if (const QString changed = FileChanges(before, RecordsWithoutBookkeeping(m_root, fromThenOn));
            !changed.isEmpty())
            return QStringLiteral("fault: %1 was to be undone by the next start, but files differ: %2")
                .arg(what, changed);
    ++Figures.FailuresSettled;
    return stepError;
}

QString TWalker::AnswerMatchesFiles(
    const TFailureTold& said, const TFileSnapshot& before, bool exported, bool keepsFailing) const
{
    const bool pending = JournalPending();
    if (pending != said.Pending)
        return QStringLiteral("%1 a change to the next start, but the user was told %2:")
            .arg(pending ? QStringLiteral("left") : QStringLiteral("left no"),
                said.Pending ? QStringLiteral("so") : QStringLiteral("otherwise"));
    // A change the program says it did not make (refused, not done, undone) changed no file; an export that failed
    // writes outside the installation.
    const bool finished = said.Texts.contains(QLatin1String(" was finished."));
    const bool notDone = !said.FirstStands && (said.Undone || (said.Failed && !said.Pending && !finished));
    if (notDone && !exported)
        if (const QString changed = FileChanges(before, RecordsWithoutBookkeeping(m_root, keepsFailing));
            !changed.isEmpty())
            return QStringLiteral("was answered as not done, but changed files: %1").arg(changed);
    return {};
}

std::vector<TTold> TWalker::PeekTold(size_t boxesFrom) const
{
    std::vector<TTold> told(m_boxes->Told.begin() + qsizetype(boxesFrom), m_boxes->Told.end());
    const std::vector<test::RecordingErrorManager::Entry> errors = W().program.Errors.Entries();
    for (size_t i = m_errorsSeen; i < errors.size(); ++i)
        told.push_back(ToldOf(errors[i]));
    return told;
}

bool TWalker::JournalPending() const
{
    // A journal that tells of no step (a change that could not even write it) asks nothing of the next start.
    QFile journal(QDir(NativePath(m_runPath)).filePath(QStringLiteral("TESTRUN.JNL")));
    return journal.open(QIODevice::ReadOnly) && journal.readAll().count('\n') > 1;
}

bool TWalker::IsExport(const Step& step)
{
    return step.Kind == StepKind::Workbook || step.Kind == StepKind::Csv;
}

} // namespace kivo::walk
