#pragma once
// The journal of a change of the run folder that spans more than one file or more than one write of the test-run
// table: the guarded record change, merge, import, delete, Copy and Open, repair. Before its first write a change
// creates "<test-run table>.JNL" beside the table and writes, flushed, what it is and, before each step, what the
// step needs to be undone: the bytes of the records it will change (so that their old hash holds again), the
// files it creates or replaces. A change that has a point past which it counts as done (a merge's record commit,
// an import's commit in the export/import library) writes "commit" there, after what finishing it takes. The
// change commits by removing the journal. Recovery (data/testruns/ChangeRecovery.h) reads a journal left by a
// change that ended within it and undoes the change or finishes it.
//
// A journal acts only on the state of the folder it was written for. The folder's state is a random token in
// "<test-run table>.JNS" that every change replaces, after its first line and before its first step: the first line
// names the token the change starts from and the one it leads to, and each recovery names the one it leads to in
// turn. The recovery acts only while the folder holds a token its journal names, so a journal put back after a later
// change, or brought from another copy of the installation, is refused; a copy of the whole folder (a moved or
// restored installation) carries its token along and recovers its own cut change. A journal of its first line alone
// whose folder still holds the token its change started from was cut before its first step: it is dropped.
//
// The state file alone does not make a journal act: the journal binds to the records and settings documents it
// touches (data/testruns/JournalBinding.h), and the recovery acts only while each is in a state the journal knows.
//
// Every line carries an HMAC-SHA-256 under the installation's key over the line and the line before it, bound to the
// folder's name and the table: a journal that was changed, shortened in the middle or put together from others does
// not read, and the recovery leaves it as it is. Without a usable key the lines carry none and the recovery does not
// act on them. A last line without its line end was cut while being written: its step never began, and it is left
// out. A line that could not be written is taken back; one written but not flushed stays, and the lines after it
// chain to it.
//
// While a change runs it holds the folder's change lock (a whole-file lock on the folder, across the program's
// instances), so the recovery of another instance never takes a running change for an interrupted one.

#include "core/users/InstallationKey.h"
#include "data/dbase/DbfEngine.h"
#include "data/testruns/JournalBinding.h"
#include "platform/PosixIo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class TDatabaseBusySection;

// What became of a change that did not end as planned, once the recovery settled it (or tried to).
enum class TChangeOutcome {
    Nothing, // nothing was left to settle, or another program instance holds the folder
    Undone, // the change was put back (or had written nothing): the runs are as before it
    Finished, // the change was completed
    LeftToUndo, // it could not be settled: its journal stays, and the next start undoes it
    LeftToFinish, // ... and the next start finishes it
    Left // ... and the next start finishes or undoes it, as the export/import library finds its part
};

// A change left earlier that was settled before another one began.
struct TSettledChange {
    TChangeOutcome Outcome = TChangeOutcome::Nothing;
    QByteArray Kind; // "import", "copy", "change", ...
    QString What; // "the import of file X"
    QString File; // the file an import took its runs from
    QList<int32_t> Runs; // the runs it changed or added
};

// One line of a journal.
struct TJournalEntry {
    QByteArray Verb;
    QList<QByteArray> Args;

    QByteArray Arg(int i) const { return Args.value(i); }
    QString Text(int i) const { return QString::fromUtf8(Args.value(i)); }
    // The argument as a whole number; -1 when it is none.
    qint64 Number(int i) const;
};

// The lock of a run folder's changes.
class TRunFolderLock {
public:
    // Waits up to `wait` for the folder.
    TRunFolderLock(const QString& nativeFolder, std::chrono::milliseconds wait);
    bool Locked() const { return m_locked; }
    // Held elsewhere for the whole wait.
    bool Busy() const { return m_busy; }

private:
    io::File m_folder;
    bool m_locked = false;
    bool m_busy = false;
};

class TChangeJournal {
public:
    // The journal beside the table in nativeFolder; windowsFolder (the folder as the repository names it) and the
    // folder itself bind its lines to the folder.
    TChangeJournal(const QString& nativeFolder, const QString& table, const QString& windowsFolder);
    // ... under the given key instead of the installation's.
    TChangeJournal(
        const QString& nativeFolder, const QString& table, const QString& windowsFolder, const TInstallationKey& key);
    // A journal neither completed nor left stays as it is: the process is ending within the change.
    ~TChangeJournal();
    TChangeJournal(const TChangeJournal&) = delete;
    TChangeJournal& operator=(const TChangeJournal&) = delete;

    // "<table>.JNL".
    static QString FileName(const QString& table);
    // "<table>.JNS": the folder's state token.
    static QString StateFileName(const QString& table);
    // The journal of a change of this thread that runs now; nil when none does. A change run within another one
    // (an audit entry of a merge or an import) writes into it instead of a journal of its own.
    static TChangeJournal* Current();

    // Takes the folder's change lock and writes the first line. A journal left by an interrupted change is
    // recovered first, within `section` (the caller's busy section), and the user told what came of it. False with
    // *error when the folder is busy, the left journal could not be recovered, or the journal cannot be written.
    bool Begin(const QByteArray& kind, int32_t run, const QString& what, TDatabaseBusySection& section, QString* error);
    // The change left earlier that Begin settled first; Outcome Nothing when there was none.
    const TSettledChange& SettledBefore() const { return m_settledBefore; }
    bool IsOpen() const { return m_file.isOpen(); }
    // Appends a line and flushes it; false when it could not be written or flushed (the step must then not begin,
    // and the change is settled by the recovery, which reads what the journal holds).
    bool Add(const QByteArray& verb, std::initializer_list<QByteArray> args = {});
    // A new token for the folder's state, named in a line of the verb first: the recovery's writes follow it.
    bool AdvanceState(const QByteArray& verb);
    // "image" (before a step) or "after" (past the commit): the stored bytes of the run's record and where they
    // stand (also in *index and *bytes). False when the line could not be written; a run without a single readable
    // record adds nothing (*found false).
    bool AddRecord(const QByteArray& verb, int32_t run, bool* found = nullptr, qint64* index = nullptr,
        QByteArray* bytes = nullptr);
    // "memo" (before a step that writes memo texts): the size and next free block of the table's memo file, so
    // that undoing the step also takes its appended blocks back. False when the line could not be written or the
    // file read; *state gets what the line holds.
    bool AddMemoState(dbase::MemoState* state);
    // "expect": the values a write of the run's record is about to store (a value none can tell matches any). False
    // when the line could not be written: the write must then not begin.
    bool AddExpected(int32_t run, const QList<TExpectedValue>& values);
    // "expect <run> -": the run's record is about to be removed.
    bool AddExpectedGone(int32_t run);
    // "state": the run's record as it stands now, a state the recovery accepts; "-" when it has none.
    bool AddState(int32_t run);
    // "document": the settings document (database, document name) as it stands, and the bytes the change replaces
    // it with (none: the change removes it), before either is written. False with *error when the document cannot
    // be read or the line written.
    bool AddDocument(
        const QString& database, const QString& document, const std::optional<QByteArray>& after, QString* error);
    // How many documents AddDocument journaled so far: a mark for PutBackDocuments.
    qsizetype DocumentMark() const { return qsizetype(m_documents.size()); }
    // Puts the documents journaled since the mark back as they were, the last first (one that had none goes);
    // false with *error when one could not be.
    bool PutBackDocuments(qsizetype mark, QString* error);
    // "rebuild": the files a pack (memoFile false) or a memo rebuild (true) of the test-run table replaces, before
    // it starts. The recovery puts a rebuild cut short back either way: it removes nothing a run needs.
    bool AddRebuild(bool memoFile);
    // Whether such a rebuild left a file of its own behind (a ".bak" it could not remove): its change is then
    // settled by the recovery, which takes the rebuild back.
    bool RebuildLeftFiles(bool memoFile) const;
    // The change is done: the tables are flushed, the journal removed (or, when it cannot be removed, emptied, which
    // tells the recovery nothing), the lock released. False when the tables could not be flushed or the journal
    // neither removed nor emptied: the journal then stays, and the recovery would act on it.
    bool Complete(QString* error = nullptr);
    // The change could not be completed nor put back: the journal stays for the recovery; the lock is released.
    void Leave();
    // A journal that tells of no step goes (or is emptied); the lock is released. False when it stays as it is.
    bool Discard(QString* error = nullptr);
    // A step of the change (a change run within it, a file it could not remove) was left half done: the change
    // cannot complete, the recovery must settle it.
    void MarkUnsettled() { m_unsettled = true; }
    bool Unsettled() const { return m_unsettled; }

    const QString& NativeFolder() const { return m_folder; }
    const QString& Table() const { return m_table; }
    QString TablePath() const;
    QString Path() const;

    enum TReadResult {
        rrNone, // no journal
        rrRead,
        rrBusy, // another change holds the folder
        rrUnreadable // damaged, unverifiable or from elsewhere: *error says why
    };
    // Takes the folder's change lock, waiting up to `wait`, and keeps it until Complete, Leave or the end of this
    // object: rrRead when it is held, rrBusy when another change holds it, rrUnreadable (*error) when the folder
    // cannot be locked.
    TReadResult Lock(std::chrono::milliseconds wait, QString* error);
    // Takes the folder's change lock unless held already (waiting up to `wait`) and reads the journal an
    // interrupted change left. With rrRead this object carries that journal on: Current() answers it, so the
    // recovery's steps write into it, and Complete() ends it. Otherwise the lock is released; *entries holds the
    // lines when they verified but the journal could not be carried on.
    TReadResult Adopt(std::chrono::milliseconds wait, QList<TJournalEntry>* entries, QString* error);

private:
    bool AddLine(const QByteArray& verb, const QList<QByteArray>& args);
    QByteArray Chain(const QByteArray& previous, const QByteArray& payload, const QByteArray& tag) const;
    QString StatePath() const;
    // The folder's state token; "-" when there is none, "?" when the file holds none. False when it cannot be read.
    bool ReadState(QByteArray* token, QString* error) const;
    bool WriteState(const QByteArray& token, QString* error) const;
    // Whether the lines read were written for the folder as it is, or by a change cut before it wrote its state
    // (its first line alone).
    bool ActsOnThisState(QList<TJournalEntry>* entries, QString* error) const;
    // The lines of the left journal; *complete gets the length of its whole lines.
    TReadResult Read(QList<TJournalEntry>* entries, qint64* complete, QString* error);
    void Close();

    QString m_folder;
    QString m_table;
    QByteArray m_binding;
    QByteArray m_oldBinding;
    TInstallationKey m_key;
    io::File m_file;
    std::unique_ptr<TRunFolderLock> m_lock;
    QByteArray m_last; // the chain value of the last line written
    qint64 m_size = 0; // the length of the whole lines written
    bool m_broken = false; // a line written in part could not be taken back: nothing more is appended
    bool m_unsettled = false;
    TSettledChange m_settledBefore;
    struct TDocumentBefore {
        QString Path;
        std::optional<QByteArray> Bytes; // none: there was no document
    };
    std::vector<TDocumentBefore> m_documents;
};

// The bytes of a journal argument: printable ASCII but "%" as it is, all else as %XX.
QByteArray EncodeJournalArgument(const QByteArray& bytes);

// The physical index and stored bytes of the one record (not deleted) of the run in the test-run table; false
// when there is no single such record or it cannot be read.
bool ReadRunRecordBytes(
    const QString& tablePath, const QString& numberField, int32_t run, qint64* index, QByteArray* bytes);

} // namespace kivo
