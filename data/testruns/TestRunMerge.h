#pragma once
// Joining two test runs of the reader database into one: the run with the higher number (the source) is appended
// to the run with the lower number (the target) as further cycles, further chromatics (wavelengths) or further
// cycles of a spectrum. The managers build the joined measurement table beside the target's as "<target>tmp",
// check it, put it in place of the target's table while keeping the former one, store the target's new protocol
// fields, and only then drop the former table, the source's record and its table; the audit entry and the new hash
// value of the target come last: the merge is an edit of the target's guarded record change
// (data/testruns/RunRecordChange.h). A failure up to the stored protocol fields leaves both runs as they were.

#include "core/SemaIds.h"
#include "data/dbase/DbfTable.h"
#include "data/dbase/DbfTypes.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace kivo {

class IDALInterface;
class TTestrunSMMap;
class TDataSet;
class TDatabaseBusySection;

enum TMergeKind : uint8_t { mkCycles = 0, mkChromatics = 1, mkSpectrum = 2 };

// The outcome of a merge, as MergeTestruns hands it to the window.
enum TMergeState : uint8_t {
    msMerged = 0,
    msError = 1,
    msMeasMode = 2, // well mode and plate mode
    msWellScan = 3,
    msLayout = 4,
    msFieldCount = 5, // cycles: the joined table exceeds the table level's limits; chromatics: different cycles
    msCopy = 6,
    msReplace = 7, // the target's table or protocol fields could not be replaced: both runs as they were
    msAuditTrail = 8,
    msHash = 9,
    msChromatics = 10,
    msSpectrum = 11, // at least one run is a measured spectrum (cycles and chromatics)
    msLambdaRange = 12,
    msNotSpectra = 13, // a spectrum merge of runs that are not both spectra
    msStartedEarlier = 14, // the source started before the target
    msSourceKept = 15 // merged and complete, but the source run (its record or its table) could not be removed
};

// The measurement type's two-channel flag and its single-channel counterpart.
bool IsTwoChannelMessTyp(int messTyp);
int SingleChannelMessTyp(int messTyp);
// The appended cycle field: the name's first character, the number, and the name's part from its first "_" on.
QString RenameCycleField(const QString& name, int number);

class TCopyManager {
public:
    // The target is the lower number. `held` is the busy section the caller holds for the whole merge.
    TCopyManager(TTestrunSMMap* map, int32_t numberA, int32_t numberB, const QString& database,
        TDatabaseBusySection* held = nullptr);
    virtual ~TCopyManager();
    TCopyManager(const TCopyManager&) = delete;
    TCopyManager& operator=(const TCopyManager&) = delete;

    virtual uint8_t CheckMerge();
    // True when the target holds the merged run with its audit entry and the source is removed (state msMerged);
    // its new hash is the caller's. Otherwise the state says what failed; a step left half done marks the journal
    // of the change unsettled, for the recovery to settle, and FailureText says why.
    bool Merge(uint8_t& state);
    const QString& FailureText() const { return m_failure; }
    // The system's reason when the joined table could not be written (a full or failing disk); empty otherwise.
    const QString& CopyError() const { return m_copyError; }

    int32_t Target() const { return m_target; }
    int32_t Source() const { return m_source; }

protected:
    virtual bool CheckLayout() = 0;
    // The field definitions of the joined table, with where each field's value comes from; false when the two
    // tables do not fit together.
    virtual bool PlanTable() = 0;
    virtual bool CopyRecords() = 0;
    // Stages the target record's protocol fields (posted in the records' transaction, not yet committed).
    virtual bool StageParameters() = 0;
    virtual QString AuditDetail() const = 0;

    bool Valid() const { return m_valid; }
    QString FieldName(TSemaId id, int index = 0) const;
    // The record of the run in the records dataset; false when it is not there.
    bool GotoRecordOf(int32_t number);
    QString RecordText(int32_t number, TSemaId id, int index = 0);
    QString RecordText(int32_t number, const QString& field);
    bool HasRecordField(const QString& field) const;
    bool SameMeasMode();
    bool SameWellScan();
    bool NoSpectrum();
    bool IsSpectrum(int32_t number);
    bool HasSampleIdField(const dbase::DbfTable& table) const;
    // Source start less target start, in ms; false when a date or time does not read.
    bool StartTimeDifference(qint64& milliseconds);
    // 14 when the source started before the target, 1 when a start does not read, 0 otherwise.
    uint8_t CheckStartTimes();
    // 5 when the planned table exceeds the limits of the target table's level.
    uint8_t CheckTableLimits();
    bool CreateNewTable();
    // The joined table as committed: record count, field list and the cycle-times record.
    bool VerifyNewTable(qint64 expectedRecords, const QList<QVariant>& expectedFirstRecord);
    bool RemoveNewTable();
    // Posts the edited target record into the records' transaction, the modified flag cleared.
    void PostParameters();
    bool ReplaceTable();
    bool RemoveSource();
    bool AppendMergeAuditTrail();
    // The target's audit entry of the merge; empty when the table keeps no audit trail.
    QString MergeAuditEntry() const;
    void CloseRecords();
    // A line of the change's journal (data/testruns/ChangeJournal.h), when one runs; false when it was not written.
    bool Journal(const QByteArray& verb, std::initializer_list<QByteArray> args = {});
    // The steps that finish the merge past the record's commit, and the commit, in the journal.
    bool JournalCommit();
    // The target's values before its protocol fields are staged, and, once they are, the fields they change in
    // the journal, whose values it accepts as they come.
    bool NoteTargetValues();
    bool JournalStagedFields();
    // A step left half done: the change's recovery settles it.
    void Unsettle(const QString& reason);
    // The engine's reason of the joined table's write that failed, kept for the answer; false.
    bool CopyFailed(const dbase::DbfTable& table);
    bool Unsettled() const;

    IDALInterface* m_dal = nullptr;
    TTestrunSMMap* m_map = nullptr;
    TDatabaseBusySection* m_held = nullptr;
    int32_t m_target = 0;
    int32_t m_source = 0;
    QString m_database;
    QString m_folder; // native folder of the user database
    std::unique_ptr<TDataSet> m_records; // the test-run table filtered on both numbers
    dbase::DbfTable m_targetTable;
    dbase::DbfTable m_sourceTable;
    QList<dbase::FieldDef> m_newFields; // planned
    bool m_microseconds = false;
    bool m_valid = false;
    QString m_failure;
    QStringList m_targetTexts; // the target's values before staging
    QString m_copyError;

    QString TablePath(const QString& name) const;
    QString NewTablePath() const { return TablePath(QString::number(m_target) + QStringLiteral("tmp")); }
};

class TCopyCyclesManager : public TCopyManager {
public:
    using TCopyManager::TCopyManager;
    uint8_t CheckMerge() override;

protected:
    bool CheckLayout() override;
    bool PlanTable() override;
    bool CopyRecords() override;
    bool StageParameters() override;
    QString AuditDetail() const override;
    int32_t CycleCountOf(int32_t number);

    int m_leading = 3;
    int32_t m_cycles = 0;
    // Per planned field: the target's field index, or (when fromSource) the source's; -1 for none.
    struct TFieldSource {
        int Index = -1;
        bool FromSource = false;
        bool CycleTime = false; // an appended cycle: the offset is added in the cycle-times record
    };
    QList<TFieldSource> m_plan;
};

class TCopySpectrumManager : public TCopyCyclesManager {
public:
    TCopySpectrumManager(TTestrunSMMap* map, int32_t numberA, int32_t numberB, const QString& database,
        TDatabaseBusySection* held = nullptr);
    uint8_t CheckMerge() override;
};

class TCopyChromManager : public TCopyManager {
public:
    TCopyChromManager(const QString& readerCode, TTestrunSMMap* map, int32_t numberA, int32_t numberB,
        const QString& database, TDatabaseBusySection* held = nullptr);
    uint8_t CheckMerge() override;

protected:
    bool CheckLayout() override;
    bool PlanTable() override;
    bool CopyRecords() override;
    bool StageParameters() override;
    QString AuditDetail() const override;
    bool ChromCountFits();
    bool SameFieldCount() const;
    // The run's measurement type keeps two channels per chromatic.
    bool IsTwoChannelRun(int32_t number);

    QString m_readerCode;
    int32_t m_targetChromatics = 0;
    int32_t m_sourceChromatics = 0;
};

// The manager of the kind; nil for an unknown kind.
std::unique_ptr<TCopyManager> CreateCopyManager(uint8_t kind, TTestrunSMMap* map, int32_t numberA, int32_t numberB,
    const QString& database, TDatabaseBusySection* held);

} // namespace kivo
