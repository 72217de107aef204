// Files given to the program through its file dialogs: runs exported and imported again in the manager window.
#include "tools/kivo-walk/Walker.h"

namespace kivo::walk {

std::set<int32_t> TWalker::ListedRuns() const
{
    std::set<int32_t> listed;
    ITestRunManager* runs = GetTestRunManager();
    // Tries every number up to the highest, since numbers may have gaps. Without a manager the set
    // stays empty.
    for (int32_t run = 1; runs && run <= kHighestRun; ++run)
        if (runs->GetTestRunRecord(run))
            listed.insert(run);
    return listed;
}

// The set has to be taken before the action that may add runs. Whether a new run passes its check
// and what its audit trail says are noted now, as the state later steps start from; runs already
// noted are not added twice.
void TWalker::NoteNewRuns(const std::set<int32_t>& before)
{
    for (const int32_t run : ListedRuns())
        if (!before.contains(run) && !m_hashed.contains(run)) {
            m_added.push_back(run);
            m_hashed[run] = HashPasses(run);
            m_trails[run] = GetBusinessLayer()->ReadAuditTrail(run);
        }
}

std::vector<int32_t> TWalker::KnownRuns() const
{
    // Deleted runs may still be in this list, so a caller has to check m_deleted itself.
    std::vector<int32_t> runs = WalkRuns();
    runs.insert(runs.end(), m_added.begin(), m_added.end());
    return runs;
}

// True means that the command was given, not that it succeeded. A run of 0 leaves the selection as
// it is, as importing needs none.
bool TWalker::ManagerCommandOn(int32_t run, const char* button, const char* menuEntry, bool viaMenu)
{
    TTestRunManagerController* manager = ManagerWindow();
    TOpenTestWindow* form = W().form->ManagerWindow();
    if (!manager || !form || (run > 0 && !SelectInManager(*manager, run)))
        return false;
    if (!viaMenu) {
        QPushButton* pressed = form->Button(button);
        if (!pressed || !pressed->isEnabled())
            return false;
        ++Figures.Buttons;
        QTest::mouseClick(pressed, Qt::LeftButton);
        QApplication::processEvents();
        return true;
    }
    QTableView* grid = form->Grid();
    // With no current row the menu is opened on the first one.
    const QModelIndex index = grid->currentIndex().isValid() ? grid->currentIndex() : grid->model()->index(0, 0);
    m_driving = true;
    QMenu* menu = RightClick(*grid, grid->visualRect(index).center());
    if (!menu) {
        m_driving = false;
        return false;
    }
    QAction* entry = menu->findChild<QAction*>(QString::fromLatin1(menuEntry));
    const bool enabled = entry && entry->isEnabled();
    // A missing or disabled entry still passes through here, with null, because the menu is
    // already open.
    ClickEntry(*menu, enabled ? entry : nullptr);
    return enabled;
}

QString TWalker::ExportAndImport(uint32_t arg)
{
    TExported exported;
    if (QString error = ExportRun(arg, exported); !error.isEmpty() || exported.File.isEmpty())
        return error;
    // Export takes the lowest bit to choose between button and menu, import the next one: number 6
    // exports by the button and imports by the menu.
    return ImportAndCompare(exported.File, exported.Run, exported.Source, arg / 2);
}

QString TWalker::ExportRun(uint32_t arg, TExported& exported)
{
    const std::vector<int32_t> known = KnownRuns();
    const int32_t run = known[arg % known.size()];
    if (m_deleted.contains(run))
        return {};
    // The counter gives each export a new name, so an older export cannot be taken for this one
    // when the file's size is checked.
    const QString file = m_files->FilePath(QStringLiteral("run%1-%2.RUN").arg(run).arg(++m_fileCount));
    // The run as it is before it leaves: exporting marks it in the table, nothing of what it holds.
    const TDumpedRun source = DumpRun(m_dumpProgram, W().program.Root(), run);
    // The name has to wait in the queue before the click, because the file dialog asks for it
    // during the command. Clearing the queue afterwards keeps an unused name from answering a
    // later dialog.
    W().program.Files.EnqueueFile(file);
    const bool pressed = ManagerCommandOn(run, ManagerCommand::Export, "MExport", arg % 2);
    W().program.Files.ClearQueue();
    if (!pressed)
        return {};
    W().form->CloseManagerWindow();
    // A file that does not exist has size 0, so missing and empty both count as not written.
    const bool written = QFileInfo(file).size() > 0;
    // Only a run that fails its check is refused, and said so (judged with the step's other boxes).
    if (FailsCheck(run) || run == kMissingTableRun) {
        if (written)
            return QStringLiteral("expimp: run %1, which fails its check, was exported to %2").arg(run).arg(file);
        return {};
    }
    if (!written)
        return QStringLiteral("expimp: run %1 was not exported to %2; last box: %3").arg(run).arg(file, m_boxes->Last);
    ++Figures.FilesExported;
    exported = {file, run, source};
    return {};
}

QString TWalker::ImportAndCompare(const QString& file, int32_t run, const TDumpedRun& source, uint32_t arg)
{
    const std::set<int32_t> before = ListedRuns();
    const bool limited = IsExecuteOnly();
    // Taken before the import: for an execute-only user the step is judged by the files it left,
    // not by the run it added.
    const TFileSnapshot files = limited ? SnapshotFiles() : TFileSnapshot {};
    W().program.Files.EnqueueFile(file);
    const bool pressed = ManagerCommandOn(0, ManagerCommand::Import, "MImport", arg % 2);
    W().program.Files.ClearQueue();
    if (!pressed)
        return {};
    W().form->CloseManagerWindow();
    if (limited)
        return RefusedLeftFiles(files);
    std::vector<int32_t> imported;
    for (const int32_t listed : ListedRuns())
        if (!before.contains(listed))
            imported.push_back(listed);
    // Comes before the checks that may return, so that the new runs are known to later steps even
    // when this one ends in a finding.
    NoteNewRuns(before);
    if (imported.size() != 1)
        return QStringLiteral("expimp: importing %1 (run %2) added %3 runs; last box: %4")
            .arg(file)
            .arg(run)
            .arg(imported.size())
            .arg(m_boxes->Last);
    ++Figures.FilesImported;
    const int32_t copy = imported.front();
    if (!HashPasses(copy))
        return QStringLiteral("expimp: run %1, imported from run %2, fails its check").arg(copy).arg(run);
    const QString trail = GetBusinessLayer()->ReadAuditTrail(copy);
    // The file as the library names it: the name the user chose, in the program's form of a path.
    const QString entry = QStringLiteral("Imported from file ");
    const QString former = QStringLiteral(" (former test run %1)").arg(run);
    // The last entry is the one of this import; a run imported before may carry older ones in its
    // trail.
    const qsizetype at = trail.lastIndexOf(entry);
    if (at < 0 || !trail.indexOf(former, at)
        || !trail.mid(at, trail.indexOf(former, at) - at).endsWith(QFileInfo(file).fileName()))
        return QStringLiteral("expimp: the audit trail of run %1 does not say \"%2\":\n%3")
            .arg(copy)
            .arg(entry, trail.right(400));
    // Compared with the dump made before the export, so a loss on the way out shows as well as one
    // on the way in.
    const TDumpedRun again = DumpRun(m_dumpProgram, W().program.Root(), copy);
    if (const QString differs = DumpDifferences(source.Text, again.Text); !differs.isEmpty())
        return QStringLiteral("expimp: run %1, imported from run %2, differs from it: %3")
            .arg(copy)
            .arg(run)
            .arg(differs);
    ++Figures.RunsReimported;
    return {};
}

} // namespace kivo::walk
