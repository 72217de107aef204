#pragma once
// The one guarded change of a run's record. A run's record changes only inside the busy section, only after the
// run's hash check answered 0 ("unchanged"), and gets a new hash after the change, so that a run that was changed
// outside the program keeps failing its check and one changed by the program keeps passing it. The comment, the
// modified flag, the audit entries, the signature, the working copy of "Copy and Open" and the merge are edits
// run by this change.
//
// The change is journaled (data/testruns/ChangeJournal.h): the record's bytes before the edit are written, flushed,
// to the journal of the change that encloses it, or of its own, so that a change cut short is undone (or, past
// its commit, finished) by the recovery. A change of its own that cannot complete (a write or its new hash failed,
// its journal cannot be removed) is settled by the recovery at once, and the user is told what came of it; one
// within another change leaves that to the enclosing change.
//
// The hash check is always asked with flag 1, as every operation of the test-run manager asks it; the
// export/import library does not read the flag.
//
// Busy and unsettled changes are reported here, once (through the error manager, shown, and in the error log);
// a refusal and a failed edit are reported by the caller's handler when it gives one, else here.

#include "core/SemaIds.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/DatabaseBusySection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kivo {

// The log entry of a database error, in a guarded change and in the business layer's operations.
inline const QString kDatabaseErrorEntry = QStringLiteral("KIVO Database Error");

class IDALInterface;
class IExpImpManager;
class TDataSet;
class TTestrunSMMap;

// The names the test-run map gives for the record of a run, read once; empty without a map. The one way the
// program reads the map's field names for the test-run table.
class TRunRecordNames {
public:
    explicit TRunRecordNames(TTestrunSMMap* map);
    // Over the program-wide test-run map.
    TRunRecordNames();

    // The field's name, trimmed; empty when the map has none.
    QString Field(TSemaId id, int index = 0) const;
    bool IsValid() const { return !Table.isEmpty() && !NumberField.isEmpty(); }

    TTestrunSMMap* Map = nullptr;
    QString Database;
    QString Table;
    QString NumberField;
};

// The field name of the id in the map, trimmed; empty without a map or a name.
QString RunRecordFieldName(TTestrunSMMap* map, TSemaId id, int index = 0);

class TRunRecordChange {
public:
    // What an edit came to.
    enum TEditResult {
        erWritten, // the record changed: a new hash follows
        erHashed, // the record changed and the edit's last step stored the new hash itself (the signing library)
        erNothing, // nothing was written
        erFailed, // a later step failed: the record and its memo file are put back as they were before the edit
        erUnfinished // changed and cannot be put back, but incomplete: no new hash, so the run fails its check
    };
    // Why the change did not run.
    struct TRefusal {
        int32_t TestRunNo = 0;
        bool Marked = false; // opened although a manipulation was detected
        int Check = 0; // the hash check's answer
        QString Reason; // the library's text
    };
    using TEdit = std::function<TEditResult(TRunRecordChange&)>;
    using TRefusalReport = std::function<void(const TRefusal&)>;
    using TFailureReport = std::function<void(const QString& reason)>;

    // `what` names the change in reports ("the comment"), `method` is the logged method. Runs inside `held` when
    // the caller holds it, else in a section of its own taken with the usual wait.
    TRunRecordChange(int32_t testRunNo, const QString& what, const QString& method, TDatabaseBusySection* held);
    ~TRunRecordChange();
    TRunRecordChange(const TRunRecordChange&) = delete;
    TRunRecordChange& operator=(const TRunRecordChange&) = delete;

    // Only inside the caller's held section: without it the change answers Busy.
    TRunRecordChange& OnlyInHeldSection();
    // A run that fails its check still gets the change, without a new hash, so that it keeps failing (audit
    // entries): WrittenUnhashed, reported without a box.
    TRunRecordChange& EvenWhenFailing();
    // One step of a change the caller checked before and re-hashes after: neither check nor new hash here.
    TRunRecordChange& AsStepOfCallersChange();
    // Whether the run was opened although a manipulation was detected; without it the installed test-run manager
    // is asked.
    TRunRecordChange& ForMarkedRun(bool marked);
    TRunRecordChange& OnRefusal(TRefusalReport report);
    // An edit that threw: the reason is the exception's text.
    TRunRecordChange& OnFailure(TFailureReport report);

    // Checks, edits and re-hashes; what it came to.
    TRunRecordWrite Run(const TEdit& edit);

    int32_t TestRunNo() const { return m_testRunNo; }
    const TRunRecordNames& Names() const { return m_names; }
    IDALInterface* Dal() const { return m_dal; }
    // The folder of the user database, as the libraries take it.
    QString RunPath() const;
    // The section the change runs in; valid during Run.
    TDatabaseBusySection& Section();

    // The run's record, open for writing and positioned on it; nil when the table has no single record of it.
    TDataSet* Record();
    // Sets the fields (by name) and posts; a post that fails is cancelled and throws on. An edit answering erFailed
    // gets the record's former bytes back, and the memo blocks it appended go.
    void Write(const QList<QPair<QString, QString>>& values);
    // Before a step that writes fields of the record whose values cannot be told beforehand (a library's signature):
    // the journal accepts any value of them. False when it could not be written: the step must not begin.
    bool ExpectUnforeseen(const QStringList& fields);
    // Stores a new hash inside the edit (a later step needs the run valid); false when it could not.
    bool Rehash();
    // Closes the record before a step that opens the table itself (a library, a nested entry).
    void CloseRecord();
    // Why the change did not end as it should ("its hash value could not be stored."); empty when it did. A change
    // within another one leaves the message to that one. An edit gives the reason of a step it left to be settled.
    const QString& FailureText() const { return m_failure; }
    void SetFailureText(const QString& text) { m_failure = text; }
    // What the recovery made of a change of its own that could not complete; Nothing when it completed.
    TChangeOutcome Outcome() const { return m_outcome; }

private:
    // The check, the edit and the new hash, once the journal is there.
    TRunRecordWrite RunJournaled(const TEdit& edit);
    bool TakeSection();
    bool CheckRun();
    // Puts the record's bytes, the memo file and the settings documents the edit stored back as they were before
    // it; false when it could not.
    bool Restore();
    TRunRecordWrite StoreHash();
    void Report(const QString& message, const QString& text, bool show) const;

    int32_t m_testRunNo;
    QString m_what;
    QString m_method;
    TDatabaseBusySection* m_held;
    bool m_mayTakeOwn = true;
    bool m_evenWhenFailing = false;
    bool m_step = false;
    std::optional<bool> m_marked;
    TRefusalReport m_onRefusal;
    TFailureReport m_onFailure;

    TRunRecordNames m_names;
    IDALInterface* m_dal;
    IExpImpManager* m_libraries;
    std::optional<TDatabaseBusySection> m_own;
    bool m_passed = false;
    QString m_reason; // why the check did not pass
    std::unique_ptr<TDataSet> m_record;
    bool m_recordOpened = false;
    // The record and the memo file before the edit.
    qint64 m_imageIndex = -1;
    qsizetype m_documentMark = 0; // the journal's documents before the edit
    QByteArray m_image;
    dbase::MemoState m_memoBefore;
    QString m_failure;
    TChangeOutcome m_outcome = TChangeOutcome::Nothing;
};

} // namespace kivo
