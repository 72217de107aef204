// Merging two test runs: the checks, the joined measurement table and its safe replacement of the target's, the
// protocol fields, the audit entry and the hash value; and the test-run manager's operation that runs it.
#include "data/testruns/TestRunMerge.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/ErrorManager.h"
#include "core/errors/HandledException.h"
#include "core/errors/LogInterface.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfFile.h"
#include "data/dbase/SafeReplace.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/ChangeJournal.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/RunRecordChange.h"
#include "data/testruns/TestRunManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace kivo {

namespace {

const QString kMergeSender = QStringLiteral("TCopyManager");
const QString kMergeCaption = QStringLiteral("Merge Test Run");
// The field at which the joined cycles table takes up the source's cycle fields. PlanTable drops
// it from the new table, so a merged table has no field of this name.
const QString kPlatzField = QStringLiteral("PLATZ");
const QString kModeField = QStringLiteral("MODE");
const QString kDefaultMessTypField = QStringLiteral("MESSTYP");
// Compared with the reader code to decide how a two-channel run is merged: for this reader the
// second channel becomes chromatics of its own, for other readers a two-channel run is turned away
// by CheckMerge.
const QString kQuReader = QStringLiteral("QU");
// The limits of the table levels, as the engine enforces them when it creates a table.
constexpr int kLevel3MaxFields = 128;
// Counts the whole record, its leading deletion-flag byte included, which is why CheckTableLimits
// starts its sum at 1.
constexpr int kLevel3MaxRecord = 4000;
constexpr int kLevel7MaxFields = 255;

void reportCopyError(const QString& userText)
{
    ReportHandledError(kMergeSender, QStringLiteral("CopyManager: Error!"), HandledKind(), userText,
        QStringLiteral("TCopyManager.Create"), true);
}

// The bytes a field takes in a level 3 record. Memo, date and logical fields have a fixed width
// there, so their declared length is not used; the other types take their length as it stands.
// CheckTableLimits sums these.
int fieldBytes(const dbase::FieldDef& f)
{
    switch (f.type) {
    case dbase::FieldType::Memo:
        return 10;
    case dbase::FieldType::Date:
        return 8;
    case dbase::FieldType::Logical:
        return 1;
    default:
        return f.length;
    }
}

// Names are compared without regard to case, while type, length and decimals must match exactly. A
// narrower length or fewer decimals in the created table would cut values, so VerifyNewTable
// rejects it.
bool sameDefinition(const dbase::FieldDef& a, const dbase::FieldDef& b)
{
    return a.name.compare(b.name, Qt::CaseInsensitive) == 0 && a.type == b.type && a.length == b.length
        && a.decimals == b.decimals;
}

// The measurement type of a record's text: the ordinal, or its name.
int messTypOf(const QString& text)
{
    // A text that reads as a number is returned as it is, with no range check, so a caller can get
    // an ordinal outside the known types. Only other texts are looked up by name, with exact case.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok)
        return value;
    // The bound is inclusive, so the name table must have an entry for MESSID_UNDEF as well. An
    // empty or unknown text ends as MESSID_UNDEF.
    for (int i = 0; i <= MESSID_UNDEF; ++i)
        if (text == QLatin1String(TMessTypIDNames[i]))
            return i;
    return MESSID_UNDEF;
}

// What the joined table's field must read as: a number (NaN for NULL) for numeric fields, else the text.
QVariant mergeExpected(const dbase::DbfTable& table, int field, double add = 0)
{
    // A negative index stands for a field this table lacks. The joined record gets nothing written
    // there, so it must read back as empty text.
    if (field < 0)
        return QString();
    if (!table.field(field).isNumeric())
        return table.text(field);
    // NULL plus an offset stays NaN, so a missing cycle time is expected to stay missing. The
    // double type of the result also tells VerifyNewTable to compare with a tolerance instead of
    // as text.
    return table.isNull(field) ? std::nan("") : table.number(field) + add;
}

QString mergeWellName(const dbase::DbfTable& table, int field)
{
    // A missing field gives the same empty text as a blank one. A field that both tables lack
    // therefore compares as equal in the layout checks.
    return field < 0 ? QString() : table.text(field).trimmed();
}

} // namespace

bool IsTwoChannelMessTyp(int messTyp)
{
    return messTyp == MESSID_POLAR1 || messTyp == MESSID_TRF2 || messTyp == MESSID_DUALLUMI
        || messTyp == MESSID_DUALFLUO;
}

// The type a merged run gets once both channels have become separate chromatics. Types with one
// channel come back unchanged, so the call does no harm to them.
int SingleChannelMessTyp(int messTyp)
{
    switch (messTyp) {
    case MESSID_POLAR1:
    case MESSID_DUALFLUO:
        return MESSID_FLUOM;
    case MESSID_TRF2:
        return MESSID_TRF;
    case MESSID_DUALLUMI:
        return MESSID_LUMI;
    default:
        return messTyp;
    }
}

// Keeps the first character and everything from the first underscore on, and puts the new number
// between them: "T1_450" with 11 becomes "T11_450", and "T12" with 7 becomes "T7". Digits of the
// old number are dropped, however many there are.
QString RenameCycleField(const QString& name, int number)
{
    if (name.isEmpty())
        return QString::number(number);
    QString result = name.left(1) + QString::number(number);
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore >= 0)
        result += name.mid(underscore);
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// TCopyManager

TCopyManager::TCopyManager(
    TTestrunSMMap* map, int32_t numberA, int32_t numberB, const QString& database, TDatabaseBusySection* held)
    : m_map(map)
    , m_held(held)
    , m_database(database)
{
    // Each early return below leaves m_valid false, and CheckMerge then answers msError. The
    // constructor does not throw for a failed load, so callers must go through CheckMerge before
    // using the object.
    m_dal = GetDALInterface();
    if (numberA == numberB) {
        reportCopyError(QStringLiteral("CopyManager: Error! Test run can not be merged to itself!"));
        return;
    }
    // The lower number is kept and the higher one is appended and removed, whatever order the
    // caller gave: 12 and 7 give target 7 and source 12. MergeTestruns relies on the same choice
    // when it guards the target's record.
    m_target = std::min(numberA, numberB);
    m_source = std::max(numberA, numberB);
    const QString numberField = FieldName(SP_MeasDBNr);
    if (!m_dal || !m_map || numberField.isEmpty()) {
        reportCopyError(QStringLiteral("CopyManager: Error loading parameters for Testruns"));
        return;
    }
    try {
        m_records = m_dal->CreateDataSet(m_map->ParamTableName(), database, omOpen, DefaultSessionName, false);
        if (m_records && m_records->Active()) {
            // From here on the dataset shows just the two runs, so the searches in GotoRecordOf
            // stay short. A count other than 2, as when one run has no record, ends the load.
            m_records->SetFilterObject(dbase::Filter::anyOf(numberField, {m_target, m_source}));
            m_records->First();
        }
        if (!m_records || !m_records->Active() || m_records->RecordCount() != 2) {
            reportCopyError(QStringLiteral("CopyManager: Error loading parameters for Testruns"));
            return;
        }
        m_folder = NativePath(m_dal->GetDirPath(database));
        // Both measurement tables stay open from here through the checks and the copying.
        // ReplaceTable closes them before it asks for exclusive access.
        if (m_folder.isEmpty() || !m_targetTable.open(TablePath(QString::number(m_target)))
            || !m_sourceTable.open(TablePath(QString::number(m_source)))) {
            reportCopyError(QStringLiteral("CopyManager: Error loading testruns"));
            return;
        }
    } catch (const EDatabaseError&) {
        reportCopyError(QStringLiteral("CopyManager: Error loading testruns"));
        return;
    }
    m_valid = true;
}

TCopyManager::~TCopyManager()
{
    CloseRecords();
}

// Closing drops changes that were posted but not committed, which is how Merge takes back the
// staged protocol fields. Afterwards the record helpers find no dataset and answer empty or false,
// so whatever is needed from the records must be read before. A second call does nothing.
void TCopyManager::CloseRecords()
{
    if (m_records && m_dal)
        m_dal->CloseDataSet(m_records);
    m_records.reset();
}

QString TCopyManager::TablePath(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

QString TCopyManager::FieldName(TSemaId id, int index) const
{
    return RunRecordFieldName(m_map, id, index);
}

// Moves the cursor of the one dataset that all record helpers share. Any RecordText call may leave
// it on the other run, so code that edits must call this again directly before Edit. False leaves
// the cursor at the end.
bool TCopyManager::GotoRecordOf(int32_t number)
{
    if (!m_records || !m_records->Active())
        return false;
    const int numberField = m_records->FieldIndex(FieldName(SP_MeasDBNr));
    if (numberField < 0)
        return false;
    for (m_records->First(); !m_records->Eof(); m_records->Next())
        if (m_records->Fields(numberField).AsInteger() == number)
            return true;
    return false;
}

// A missing field, a missing record and a blank value all give empty text. Comparing the two runs
// through this function therefore treats a field that the table does not have as equal.
QString TCopyManager::RecordText(int32_t number, const QString& field)
{
    if (field.isEmpty() || !GotoRecordOf(number))
        return {};
    const int index = m_records->FieldIndex(field);
    return index < 0 ? QString() : m_records->FieldText(index).trimmed();
}

QString TCopyManager::RecordText(int32_t number, TSemaId id, int index)
{
    return RecordText(number, FieldName(id, index));
}

bool TCopyManager::HasRecordField(const QString& field) const
{
    return !field.isEmpty() && m_records && m_records->FieldIndex(field) >= 0;
}

// Besides comparing, this sets m_microseconds, which decides the unit of the time offset in the
// cycles' CopyRecords. The check must have run before the records are copied; with differing modes
// the flag is left as it was.
bool TCopyManager::SameMeasMode()
{
    const QString target = RecordText(m_target, SP_MessMode);
    if (target != RecordText(m_source, SP_MessMode))
        return false;
    m_microseconds = target == QLatin1String("6") || target == QLatin1String("10");
    return true;
}

bool TCopyManager::SameWellScan()
{
    if (!HasRecordField(FieldName(SP_ScanLayout)))
        return true;
    const QString targetMode = RecordText(m_target, SP_ScanMode);
    const QString sourceMode = RecordText(m_source, SP_ScanMode);
    // The scan geometry matters only when at least one run has mode "2". Modes "0" and "1" pass
    // here although they differ, while "2" against "1" fails at the next comparison.
    if (targetMode != QLatin1String("2") && sourceMode != QLatin1String("2"))
        return true;
    if (targetMode != sourceMode)
        return false;
    for (TSemaId id :
        {SP_ScanLayout, SP_ScanWidth, SP_ScanDirection, SP_ScanResolution, SP_ScanDiameter, SP_ScanMatrixDim})
        if (RecordText(m_target, id) != RecordText(m_source, id))
            return false;
    return true;
}

// The type is read from the mapped field, or from MESSTYP when the table lacks that one. With
// neither field the run counts as no spectrum.
bool TCopyManager::IsSpectrum(int32_t number)
{
    QString field = FieldName(SP_MeasTyp);
    if (!HasRecordField(field))
        field = kDefaultMessTypField;
    return HasRecordField(field) && messTypOf(RecordText(number, field)) == MESSID_SPECTRO;
}

bool TCopyManager::NoSpectrum()
{
    return !IsSpectrum(m_target) && !IsSpectrum(m_source);
}

bool TCopyManager::HasSampleIdField(const dbase::DbfTable& table) const
{
    const QString field = FieldName(SM_SampleId);
    return !field.isEmpty() && table.fieldIndex(field) >= 0;
}

bool TCopyManager::StartTimeDifference(qint64& milliseconds)
{
    // Both times are taken as UTC, so the difference is plain clock time and no daylight-saving
    // change can shift or invalidate one of them. A date or time that does not parse makes the
    // result invalid.
    auto startOf = [this](int32_t number) {
        const QDate date = QDate::fromString(RecordText(number, SP_Date), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(RecordText(number, SP_Time), QStringLiteral("HH:mm:ss"));
        return QDateTime(date, time, Qt::UTC);
    };
    const QDateTime target = startOf(m_target);
    const QDateTime source = startOf(m_source);
    if (!target.isValid() || !source.isValid())
        return false;
    // Positive when the source started after the target: 10:00:00 and 10:05:30 on the same day
    // give 330000. The sign is what CheckStartTimes and both CopyRecords test.
    milliseconds = target.msecsTo(source);
    return true;
}

uint8_t TCopyManager::CheckStartTimes()
{
    qint64 difference = 0;
    if (!StartTimeDifference(difference))
        return msError;
    // The source's times are shifted forward onto the target's time axis, so it must not have
    // started first. Equal start times are allowed and give an offset of 0.
    return difference < 0 ? msStartedEarlier : msMerged;
}

// Judges m_newFields, so PlanTable must have filled it before; an empty list would pass.
uint8_t TCopyManager::CheckTableLimits()
{
    const bool level3 = m_targetTable.level() == dbase::TableLevel::Dbase3;
    int length = 1;
    for (const dbase::FieldDef& f : m_newFields)
        length += fieldBytes(f);
    const int count = int(m_newFields.size());
    // Level 3 is limited both in fields and in record length: 129 short fields fail, and so do 20
    // character fields of 250 bytes, which make 5001 with the flag byte. For other levels only the
    // number of fields is tested.
    if (level3 ? (count > kLevel3MaxFields || length > kLevel3MaxRecord) : count > kLevel7MaxFields)
        return msFieldCount;
    return msMerged;
}

// The checks common to all kinds of merge. The first one that fails decides the code the user
// gets, and CheckLayout is the one of the derived class. An exception from a table or the data
// layer becomes msError.
uint8_t TCopyManager::CheckMerge()
{
    if (!m_valid)
        return msError;
    try {
        if (!SameMeasMode())
            return msMeasMode;
        if (!SameWellScan())
            return msWellScan;
        if (!CheckLayout())
            return msLayout;
        // Must stay the last check: TCopySpectrumManager takes msSpectrum as the sign that
        // everything before it passed.
        if (!NoSpectrum())
            return msSpectrum;
        return msMerged;
    } catch (const std::exception&) {
        return msError;
    }
}

// Keeps the first table error, since later ones are mostly consequences of it. The result is
// always false, so that a failing step can return this call directly.
bool TCopyManager::CopyFailed(const dbase::DbfTable& table)
{
    if (m_copyError.isEmpty() && table.error().isError())
        m_copyError = table.error().message;
    return false;
}

// The joined table gets the level of the target, the same level CheckTableLimits used. On failure
// the engine's message goes both into the report and into m_copyError, which MergeTestruns hands
// on.
bool TCopyManager::CreateNewTable()
{
    dbase::DbError error;
    if (!dbase::createTable(NewTablePath(), m_newFields, m_targetTable.level(), &error)) {
        m_copyError = error.message;
        ReportHandledError(kMergeSender, error.message, HandledKind(),
            QStringLiteral("The merged table of test run %1 could not be created.").arg(m_target),
            QStringLiteral("TCopyManager.BuildTable"), false);
        return false;
    }
    return true;
}

// Reads the joined table back from disk before it may replace the target's. It compares the number
// of records, every field definition and the values of the first record, where the cycles merge
// computes new times. Later records are covered by the count alone.
bool TCopyManager::VerifyNewTable(qint64 expectedRecords, const QList<QVariant>& expectedFirstRecord)
{
    dbase::DbfTable check;
    if (!check.open(NewTablePath()) || check.recordCount() != expectedRecords
        || check.fieldCount() != m_newFields.size() || expectedFirstRecord.size() != m_newFields.size())
        return false;
    for (int i = 0; i < check.fieldCount(); ++i)
        if (!sameDefinition(check.field(i), m_newFields[i]))
            return false;
    if (expectedRecords == 0)
        return true;
    check.first();
    for (int i = 0; i < check.fieldCount(); ++i) {
        const QVariant& expected = expectedFirstRecord[i];
        bool ok = false;
        // A double comes from mergeExpected for numeric fields and is compared with a tolerance,
        // because storing rounds it. With one decimal the tolerance is 0.05, so 3.14 stored as 3.1
        // passes and 3.2 does not. The tiny extra factor lets an exact half pass despite
        // floating-point error.
        if (expected.typeId() == QMetaType::Double) {
            const double value = check.number(i, &ok);
            const double wanted = expected.toDouble();
            // Stored with the field's decimals: half a unit of the last one apart at most.
            const double tolerance = 0.5 * std::pow(10.0, -check.field(i).decimals) * (1 + 1e-9);
            // NULL reads as NaN, which equals nothing, itself included. Both sides must be NaN or
            // neither; only then are real values subtracted.
            if (!ok || std::isnan(value) != std::isnan(wanted)
                || (!std::isnan(value) && std::abs(value - wanted) > tolerance))
                return false;
        } else if (check.text(i, &ok) != expected.toString() || !ok) {
            return false;
        }
    }
    return true;
}

// Posts the edited record into the transaction the caller opened. Nothing is stored for good until
// ReplaceTable commits it, after the new table is in place.
void TCopyManager::PostParameters()
{
    // The merged run is a run of its own now, no longer one modified after measuring.
    const int modified = m_records->FieldIndex(FieldName(SP_ModifState));
    if (modified >= 0 && m_records->FieldText(modified).trimmed().toUpper() == QLatin1String("M"))
        m_records->SetFieldValue(modified, QString());
    m_records->Post();
}

bool TCopyManager::RemoveNewTable()
{
    dbase::DbError error;
    return dbase::deleteTable(NewTablePath(), &error);
}

// Runs the stages in order: checks, joined table, replacement, removal of the source, audit entry.
// The state is set to the code of a stage before the stage starts, so that any failure inside it
// already reports the right one. The checks are repeated here because they also set up values the
// later stages use.
bool TCopyManager::Merge(uint8_t& state)
{
    state = CheckMerge();
    if (state != msMerged)
        return false;
    state = msCopy;
    // A joined table left from an earlier attempt is removed first, as creating the new one must
    // start clean. Its name goes into the journal before the file exists, so an interruption in
    // between leaves no unknown file.
    if (!RemoveNewTable() || !Journal("created", {QFileInfo(NewTablePath()).fileName().toUtf8() + ".DBF"}))
        return false;
    bool copied = false;
    try {
        // The order matters: the limits judge the plan, the records are copied by it, and the
        // target's texts must be noted before StageParameters changes them, or JournalStagedFields
        // would find no difference.
        copied = PlanTable() && CheckTableLimits() == msMerged && CreateNewTable() && CopyRecords()
            && NoteTargetValues() && StageParameters();
    } catch (const std::exception&) {
        copied = false;
    }
    // Up to here only the joined table and the uncommitted fields exist; both runs are untouched.
    // Dropping these two undoes everything.
    if (!copied) {
        CloseRecords(); // drops the staged protocol fields
        if (!RemoveNewTable())
            Unsettle(QStringLiteral("The joined table of test run %1 could not be removed.").arg(m_target));
        return false;
    }
    state = msReplace;
    if (!ReplaceTable()) {
        CloseRecords();
        // Once the journal is unsettled, the recovery decides about the files and may still need
        // the joined table, so it is removed here only in the settled case.
        if (!Unsettled() && !RemoveNewTable())
            Unsettle(QStringLiteral("The joined table of test run %1 could not be removed.").arg(m_target));
        return false;
    }
    // From here on the target holds the merged run: what fails now, the recovery finishes.
    if (!RemoveSource()) {
        state = msSourceKept;
        return false;
    }
    if (!AppendMergeAuditTrail()) {
        state = msAuditTrail;
        Unsettle(QStringLiteral("The audit-trail entry of the merge could not be written."));
        return false;
    }
    state = msMerged;
    return true;
}

// Hands the merge over to the recovery of the current journal. The first reason is kept, because
// failures after it usually follow from it. Without a journal only the reason is noted.
void TCopyManager::Unsettle(const QString& reason)
{
    if (TChangeJournal* journal = TChangeJournal::Current())
        journal->MarkUnsettled();
    if (m_failure.isEmpty())
        m_failure = reason;
}

bool TCopyManager::Unsettled() const
{
    const TChangeJournal* journal = TChangeJournal::Current();
    return journal && journal->Unsettled();
}

// Exchanges the target's measurement table and commits the protocol fields that belong to it.
// Before the swap, a failure leaves both runs as they were. After it, a failure marks the journal
// unsettled, since files and record could then disagree. A true result can still come with an
// unsettled journal, when just the kept former files could not be removed.
bool TCopyManager::ReplaceTable()
{
    // The merge's own handles must go first, or the exclusive opens below would be turned away by
    // them.
    m_targetTable.close();
    m_sourceTable.close();
    const QString targetFile = dbase::findTableFile(TablePath(QString::number(m_target)));
    const QString newFile = dbase::findTableFile(NewTablePath());
    if (targetFile.isEmpty() || newFile.isEmpty())
        return false;
    dbase::DbError error;
    // Neither table may be open anywhere while they are replaced and removed: the exclusive opens answer 33/4 then.
    dbase::DbfTable sourceLock;
    if (!sourceLock.open(TablePath(QString::number(m_source)), dbase::OpenMode::Exclusive))
        error = sourceLock.error();
    sourceLock.close();
    // The source is only probed and released again, while this lock is held until the replacement
    // is over, so that nobody opens the target's table during the exchange.
    dbase::DbfTable targetLock;
    if (!error.isError() && !targetLock.open(TablePath(QString::number(m_target)), dbase::OpenMode::Exclusive))
        error = targetLock.error();
    dbase::KeptReplacement kept;
    // The journal must know the changed fields and the two files before any file moves. If it
    // cannot be written, this branch sets the error, and the replacement in the else branch is not
    // tried.
    if (!error.isError()
        && (!JournalStagedFields()
            || !Journal(
                "replace", {QFileInfo(targetFile).fileName().toUtf8(), QFileInfo(newFile).fileName().toUtf8(), "1"})))
        dbase::setError(&error, dbase::DbCatFile, dbase::DbFileIo, QStringLiteral("The journal cannot be written."));
    // A replacement that failed put its files back itself, or leaves them to the recovery.
    else if (!error.isError() && !dbase::replaceFilesKeeping({{targetFile, newFile}}, &kept, &error))
        Unsettle(error.message);
    targetLock.close();
    if (error.isError()) {
        ReportHandledError(kMergeSender, error.message, HandledKind(),
            QStringLiteral("The measurement table of test run %1 could not be replaced.").arg(m_target),
            QStringLiteral("TCopyManager.ReplaceTable"), false);
        return false;
    }
    // The protocol fields belong to the new table: stored now, or the recovery puts back the former table and
    // record.
    try {
        m_dal->CommitTransaction(m_records.get());
    } catch (const EDatabaseError& e) {
        Unsettle(QStringLiteral("The protocol fields of test run %1 could not be stored: %2")
                     .arg(m_target)
                     .arg(e.Message()));
        return false;
    }
    // Past the record's commit the merge counts as done: what finishing it takes goes into the journal first.
    if (!JournalCommit()) {
        Unsettle(QStringLiteral("The journal of the merge cannot be written."));
        return false;
    }
    // The recovery removes a ".bak" that stays.
    if (!dbase::commitReplacement(&kept, &error))
        Unsettle(error.message);
    return true;
}

// True when no journal is current, so the callers need no separate path for a merge without one.
// False means that the entry could not be written and the step it announces must not be taken.
bool TCopyManager::Journal(const QByteArray& verb, std::initializer_list<QByteArray> args)
{
    TChangeJournal* journal = TChangeJournal::Current();
    return !journal || journal->Add(verb, args);
}

// Empty when the table has no audit-trail field or one of size 0, and then no entry is written at
// all. For source 12 and a cycles merge it reads "Appended test run 12 to this test run (added
// data as new cycle(s))". The records must still be open.
QString TCopyManager::MergeAuditEntry() const
{
    const QString field = FieldName(SP_AuditTrail);
    if (!HasRecordField(field) || m_dal->GetFieldSize(m_records.get(), field) <= 0)
        return {};
    return QStringLiteral("Appended test run %1 to this test run").arg(m_source) + AuditDetail();
}

// Writes down all that is left to do after the record's commit: removing the source's record and
// table, the audit entry, the new hash. The chain stops at the first failed line, so "commit"
// stands at the end only when the whole list before it was written.
bool TCopyManager::JournalCommit()
{
    TChangeJournal* journal = TChangeJournal::Current();
    if (!journal)
        return true;
    qint64 index = -1;
    QByteArray bytes;
    // The position of the source's record has to be read now, while the record still exists; the
    // journal names it together with the run number.
    if (!ReadRunRecordBytes(journal->TablePath(), FieldName(SP_MeasDBNr), m_source, &index, &bytes))
        return false;
    const QByteArray target = QByteArray::number(m_target);
    const QString entry = MergeAuditEntry();
    return journal->AddState(m_source)
        && journal->Add("drop", {QByteArray::number(m_source), QByteArray::number(index)})
        && journal->Add("remove", {QByteArray::number(m_source)})
        && (entry.isEmpty() || journal->Add("entry", {target, entry.toUtf8()})) && journal->Add("rehash", {target})
        && journal->Add("commit");
}

// Takes the target's record as text, field by field, before anything is edited. The list is
// indexed like the fields of the dataset.
bool TCopyManager::NoteTargetValues()
{
    m_targetTexts.clear();
    if (!GotoRecordOf(m_target))
        return false;
    for (int i = 0; i < m_records->FieldCount(); ++i)
        m_targetTexts << m_records->FieldText(i);
    return true;
}

bool TCopyManager::JournalStagedFields()
{
    TChangeJournal* journal = TChangeJournal::Current();
    if (!journal)
        return true;
    // The size test protects the indexing below: without a matching list from NoteTargetValues
    // there is nothing to compare with, and the replacement is refused.
    if (!GotoRecordOf(m_target) || m_targetTexts.size() != m_records->FieldCount())
        return false;
    QList<TExpectedValue> changed;
    for (int i = 0; i < m_records->FieldCount(); ++i)
        if (m_records->FieldText(i) != m_targetTexts[i])
            changed.append({m_records->FieldDefs()[i].Name, std::nullopt});
    return journal->AddExpected(m_target, changed);
}

// Removes the record first, then the table, and last makes sure that no memo file stayed behind.
// The first failure skips the rest and leaves the journal unsettled, because the target already
// contains the source's data at this point.
bool TCopyManager::RemoveSource()
{
    QString reason;
    try {
        dbase::DbError error;
        const QString table = TablePath(QString::number(m_source));
        if (!GotoRecordOf(m_source) || !m_dal->DeleteCurRec(m_records.get(), false))
            reason = m_records ? m_records->LastError().Message : QString();
        else if (!dbase::deleteTable(table, &error))
            reason = error.message;
        else if (!dbase::findTableFile(table, QStringLiteral("dbt")).isEmpty())
            reason = QStringLiteral("Its memo file could not be deleted.");
        else
            return true;
    } catch (const EDatabaseError& e) {
        reason = e.Message();
    }
    Unsettle(QStringLiteral("Test run %1 was appended to test run %2, but could not be removed: %3")
                 .arg(m_source)
                 .arg(m_target)
                 .arg(reason));
    return false;
}

bool TCopyManager::AppendMergeAuditTrail()
{
    // The entry must be composed before the records are closed. Afterwards the audit field would
    // seem to be missing, the entry would come out empty, and the merge would report success
    // without having written it.
    const QString entry = MergeAuditEntry();
    CloseRecords();
    if (entry.isEmpty())
        return true;
    IBusinessLayer* business = GetBusinessLayer();
    if (!business)
        return false;
    // The merge checked both runs before and gives the kept run its new hash next.
    return m_held && IsWritten(business->AppendAuditTrailEntry(entry, m_target, *m_held));
}

// ---------------------------------------------------------------------------------------------------------------
// Cycles and spectra

uint8_t TCopyCyclesManager::CheckMerge()
{
    // The table plan is made only after the layout and measurement mode have passed, then measured
    // against the limits. The start times come last, so a run pair that fails for several reasons
    // reports the structural one first.
    uint8_t code = TCopyManager::CheckMerge();
    if (code != msMerged)
        return code;
    if (!PlanTable())
        return msError;
    code = CheckTableLimits();
    return code != msMerged ? code : CheckStartTimes();
}

TCopySpectrumManager::TCopySpectrumManager(
    TTestrunSMMap* map, int32_t numberA, int32_t numberB, const QString& database, TDatabaseBusySection* held)
    : TCopyCyclesManager(map, numberA, numberB, database, held)
{
    // The index of the first cycle field. PlanTable both searches from here and numbers the cycles
    // from here, so a wrong value would shift every field of the plan.
    m_leading = 4;
}

uint8_t TCopySpectrumManager::CheckMerge()
{
    if (!Valid())
        return msError;
    // Only spectra have the wavelength field that the fourth leading field is.
    if (!IsSpectrum(m_target) || !IsSpectrum(m_source))
        return msNotSpectra;
    // For two spectra the base check has to end with msSpectrum; any other code is a real failure.
    // The call names TCopyManager because the check of the cycles class would stop at that same
    // code and never reach the plan.
    const uint8_t code = TCopyManager::CheckMerge();
    if (code != msSpectrum)
        return code;
    if (RecordText(m_target, SP_LambdaRange) != RecordText(m_source, SP_LambdaRange))
        return msLambdaRange;
    if (!PlanTable())
        return msError;
    const uint8_t limits = CheckTableLimits();
    return limits != msMerged ? limits : CheckStartTimes();
}

bool TCopyCyclesManager::CheckLayout()
{
    // CopyRecords pairs the records by position, so equal counts and the same well, content and
    // channel in every row are required. One well in a different place would put its values into
    // another well's row.
    if (m_targetTable.recordCount() != m_sourceTable.recordCount())
        return false;
    QList<int> targetFields, sourceFields;
    for (TSemaId id : {SM_Wellname, SM_ContentName, SM_Channel}) {
        const QString name = FieldName(id);
        targetFields << m_targetTable.fieldIndex(name);
        sourceFields << m_sourceTable.fieldIndex(name);
    }
    m_targetTable.first();
    m_sourceTable.first();
    while (!m_targetTable.eof() && !m_sourceTable.eof()) {
        for (int i = 0; i < targetFields.size(); ++i)
            if (mergeWellName(m_targetTable, targetFields[i]) != mergeWellName(m_sourceTable, sourceFields[i]))
                return false;
        m_targetTable.next();
        m_sourceTable.next();
    }
    return m_targetTable.eof() && m_sourceTable.eof();
}

// The number of cycles is the sum over the kinetic windows: two windows of 10 and 5 cycles give
// 15. Without the field for the number of windows, just the first window is read. Blank or
// unreadable texts count as 0, which PlanTable refuses.
int32_t TCopyCyclesManager::CycleCountOf(int32_t number)
{
    const QString windows = FieldName(SP_NoOfKinWindows);
    if (!HasRecordField(windows))
        return RecordText(number, SP_KinWindow, 0).toInt();
    const int count = RecordText(number, windows).toInt();
    int32_t cycles = 0;
    for (int w = 0; w < count; ++w)
        cycles += RecordText(number, SP_KinWindow, w).toInt();
    return cycles;
}

// Builds two parallel lists: the fields of the joined table, and for each of them the table and
// index it is copied from. CopyRecords uses the list position as the new field's index, so both
// must always be extended together. Each call starts afresh, which allows the check and the merge
// to plan independently.
bool TCopyCyclesManager::PlanTable()
{
    m_newFields.clear();
    m_plan.clear();
    m_cycles = CycleCountOf(m_source);
    QString insertion = FieldName(SM_Concentration);
    const QList<dbase::FieldDef> target = m_targetTable.fieldDefs();
    const QList<dbase::FieldDef> source = m_sourceTable.fieldDefs();
    // The cycle fields of both tables must be what their protocol fields count: the merged run's cycle count is
    // read from its kinetic windows.
    auto cyclesEndAt = [&](const QList<dbase::FieldDef>& fields, int cycles) {
        // With 4 leading fields and 10 cycles, the fields 4 to 13 must be numeric and field 14
        // must be the one that ends the cycles. A table that stops right after its cycles is
        // refused, since there is no such field to insert at.
        const int end = m_leading + cycles;
        if (cycles <= 0 || end >= fields.size())
            return false;
        for (int j = m_leading; j < end; ++j)
            if (!fields[j].isNumeric())
                return false;
        const QString next = fields[end].name;
        return next.compare(kPlatzField, Qt::CaseInsensitive) == 0 || next.compare(insertion, Qt::CaseInsensitive) == 0;
    };
    if (insertion.isEmpty() || !cyclesEndAt(target, CycleCountOf(m_target)) || !cyclesEndAt(source, m_cycles))
        return false;
    bool inserted = false;
    for (int i = 0; i < target.size(); ++i) {
        const QString& name = target[i].name;
        const bool platz = name.compare(kPlatzField, Qt::CaseInsensitive) == 0;
        // When this field comes before the concentration field, the cycles are inserted here
        // instead. The field itself is then left out of the plan.
        if (platz)
            insertion = name;
        if (!inserted && name.compare(insertion, Qt::CaseInsensitive) == 0) {
            inserted = true;
            for (int j = 0; j < m_cycles; ++j) {
                dbase::FieldDef d = source[m_leading + j];
                // Numbering goes on where the target's cycles end. With 4 leading fields and 10
                // target cycles the insertion is at i = 14, so the first source cycle becomes 14 -
                // 4 + 1 = 11 and the next one 12. Without renaming, two fields would have the same
                // name.
                d.name = RenameCycleField(d.name, i - m_leading + 1 + j);
                m_newFields << d;
                m_plan << TFieldSource {m_leading + j, true, true};
            }
        }
        if (!platz) {
            m_newFields << target[i];
            m_plan << TFieldSource {i, false, false};
        }
    }
    // A sample id only the source has would be lost with it, so its field is added at the end.
    // This counts on the field being the last one of the source table.
    if (!HasSampleIdField(m_targetTable) && HasSampleIdField(m_sourceTable)) {
        m_newFields << source.last();
        m_plan << TFieldSource {int(source.size()) - 1, true, false};
    }
    return inserted;
}

bool TCopyCyclesManager::CopyRecords()
{
    qint64 difference = 0;
    if (!StartTimeDifference(difference) || difference < 0)
        return false;
    // The offset follows the unit of the stored times: microseconds for the modes SameMeasMode
    // marked, else whole seconds. A difference of 330500 ms becomes 330500000 or 330; the rest of
    // a second is cut off.
    const double offset = m_microseconds ? double(difference) * 1000.0 : double(difference / 1000);
    dbase::DbfTable created;
    if (!created.open(NewTablePath(), dbase::OpenMode::Exclusive) || !created.startTransaction())
        return CopyFailed(created);
    QList<QVariant> firstRecord;
    bool first = true;
    m_targetTable.first();
    m_sourceTable.first();
    for (; !m_targetTable.eof() && !m_sourceTable.eof(); m_targetTable.next(), m_sourceTable.next()) {
        if (!created.append())
            return CopyFailed(created);
        for (int k = 0; k < m_plan.size(); ++k) {
            const TFieldSource& from = m_plan[k];
            const dbase::DbfTable& table = from.FromSource ? m_sourceTable : m_targetTable;
            if (first)
                firstRecord << mergeExpected(table, from.Index, from.CycleTime ? offset : 0);
            bool ok = true;
            // Cycle times stand in the first record only, so the shift is applied there and the
            // later records are copied unchanged. A time that is NULL takes the other branch and
            // stays NULL instead of becoming the bare offset.
            if (first && from.CycleTime && !table.isNull(from.Index)) {
                const double time = table.number(from.Index, &ok) + offset;
                ok = ok && created.setNumber(k, time);
            } else {
                // Copied as text, so the value keeps the digits it was stored with. The read sets
                // ok before the last operand looks at it, so a failed read counts even if the
                // write succeeded.
                ok = created.setText(k, table.text(from.Index, &ok)) && ok;
            }
            if (!ok)
                return CopyFailed(created);
        }
        if (!created.post())
            return CopyFailed(created);
        first = false;
    }
    const qint64 records = m_targetTable.recordCount();
    if (!created.commit())
        return CopyFailed(created);
    created.close();
    return VerifyNewTable(records, firstRecord);
}

bool TCopyCyclesManager::StageParameters()
{
    const QString windows = FieldName(SP_NoOfKinWindows);
    // The last kinetic window takes up the new cycles; with 2 windows that is index 1. A count of
    // 0 or an unreadable one falls back to the first window.
    const int last = HasRecordField(windows) ? std::max(0, RecordText(m_target, windows).toInt() - 1) : 0;
    const int windowIndex = m_records->FieldIndex(FieldName(SP_KinWindow, last));
    if (windowIndex < 0)
        return false;
    m_dal->StartTransaction(m_records.get());
    if (!GotoRecordOf(m_target))
        return false;
    m_records->Edit();
    // Keeps the protocol in step with the table. Windows of 10 and 5 plus 5 source cycles become
    // 10 and 10, and CycleCountOf then gives the 20 cycle fields the joined table has. A later
    // merge of this run depends on that.
    m_records->SetFieldValue(windowIndex, m_records->FieldText(windowIndex).trimmed().toInt() + m_cycles);
    const int mode = m_records->FieldIndex(kModeField);
    if (mode >= 0) {
        const QString value = m_records->FieldText(mode).trimmed();
        if (value == QLatin1String("10"))
            m_records->SetFieldValue(mode, 20);
        else if (value == QLatin1String("15"))
            m_records->SetFieldValue(mode, 25);
    }
    PostParameters();
    return true;
}

QString TCopyCyclesManager::AuditDetail() const
{
    return QStringLiteral(" (added data as new cycle(s))");
}

// ---------------------------------------------------------------------------------------------------------------
// Chromatics

TCopyChromManager::TCopyChromManager(const QString& readerCode, TTestrunSMMap* map, int32_t numberA, int32_t numberB,
    const QString& database, TDatabaseBusySection* held)
    : TCopyManager(map, numberA, numberB, database, held)
    , m_readerCode(readerCode)
{ }

uint8_t TCopyChromManager::CheckMerge()
{
    uint8_t code = TCopyManager::CheckMerge();
    if (code != msMerged)
        return code;
    // Only the "QU" reader's runs keep a second channel as chromatics of their own; elsewhere the merged run would
    // read the second channel's rows as chromatics and never read the source's.
    if (m_readerCode != kQuReader && (IsTwoChannelRun(m_target) || IsTwoChannelRun(m_source)))
        return msLayout;
    // Tested before the plan, since a total that does not fit its protocol field would make the
    // merged run unreadable even with a sound table.
    if (!ChromCountFits())
        return msChromatics;
    if (!SameFieldCount())
        return msFieldCount;
    if (!PlanTable())
        return msError;
    code = CheckTableLimits();
    return code != msMerged ? code : CheckStartTimes();
}

bool TCopyChromManager::CheckLayout()
{
    const QString wellName = FieldName(SM_Wellname);
    const QString contentName = FieldName(SM_ContentName);
    const int targetWell = m_targetTable.fieldIndex(wellName);
    const int sourceWell = m_sourceTable.fieldIndex(wellName);
    const int targetContent = m_targetTable.fieldIndex(contentName);
    const int sourceContent = m_sourceTable.fieldIndex(contentName);
    if (targetWell < 0 || sourceWell < 0)
        return false;
    // The walk allows a different number of records per well, as long as the wells come in the
    // same order. With target A1, A1, A2 and source A1, A2, A2, the first records pair up, the
    // target's second A1 is passed over as a further record of the previous well, the A2 records
    // pair up, and the source's last A2 is accepted by the loop at the end.
    QString targetPrevious, sourcePrevious;
    m_targetTable.first();
    m_sourceTable.first();
    while (!m_targetTable.eof() && !m_sourceTable.eof()) {
        const QString t = mergeWellName(m_targetTable, targetWell);
        const QString s = mergeWellName(m_sourceTable, sourceWell);
        if (t == s) {
            // Contents are compared only where two records are paired; the further records of a
            // well are not looked at.
            if (mergeWellName(m_targetTable, targetContent) != mergeWellName(m_sourceTable, sourceContent))
                return false;
            m_targetTable.next();
            m_sourceTable.next();
            targetPrevious = t;
            sourcePrevious = s;
        } else if (t != targetPrevious && s == sourcePrevious) {
            // The source has a further record of the previous well.
            m_sourceTable.next();
            // The target already stands on a new well here, so a source that ends has no partner
            // for it.
            if (m_sourceTable.eof())
                return false;
        } else if (s != sourcePrevious && t == targetPrevious) {
            m_targetTable.next();
            if (m_targetTable.eof())
                return false;
        } else {
            return false;
        }
    }
    // The table that goes on may only hold further records of the last well: other wells have no partner.
    for (; !m_targetTable.eof(); m_targetTable.next())
        if (mergeWellName(m_targetTable, targetWell) != targetPrevious)
            return false;
    for (; !m_sourceTable.eof(); m_sourceTable.next())
        if (mergeWellName(m_sourceTable, sourceWell) != sourcePrevious)
            return false;
    return true;
}

bool TCopyChromManager::SameFieldCount() const
{
    // A sample id field in just one of the tables is no difference, because the joined table takes
    // it from either. It is therefore taken out of both counts.
    const int target = m_targetTable.fieldCount() - (HasSampleIdField(m_targetTable) ? 1 : 0);
    const int source = m_sourceTable.fieldCount() - (HasSampleIdField(m_sourceTable) ? 1 : 0);
    if (target != source)
        return false;
    // The records are copied field by name: a source field the target lacks would be lost with the source run.
    const QString sampleId = FieldName(SM_SampleId);
    for (const dbase::FieldDef& f : m_sourceTable.fieldDefs())
        if (m_targetTable.fieldIndex(f.name) < 0 && f.name.compare(sampleId, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

bool TCopyChromManager::ChromCountFits()
{
    const QString field = FieldName(SP_NoOfChroma);
    if (!HasRecordField(field))
        return false;
    // What the field can hold: a total of 10^size cannot be written.
    const double maximum = std::pow(10.0, double(m_dal->GetFieldSize(m_records.get(), field))) - 1;
    // An example for the limit: a field of size 2 holds at most 99. A two-channel target with 40
    // chromatics counts as 80, and together with a source of 20 that makes 100, which is refused.
    // The sum is formed in floating point, so large counts cannot overflow.
    m_targetChromatics = RecordText(m_target, field).toInt();
    m_sourceChromatics = RecordText(m_source, field).toInt();
    // Each dual-emission run counts twice, as the protocol fields are written.
    const double total = (IsTwoChannelRun(m_target) ? 2.0 : 1.0) * m_targetChromatics
        + (IsTwoChannelRun(m_source) ? 2.0 : 1.0) * m_sourceChromatics;
    return total <= maximum;
}

bool TCopyChromManager::IsTwoChannelRun(int32_t number)
{
    QString typeField = FieldName(SP_MeasTyp);
    if (!HasRecordField(typeField))
        typeField = kDefaultMessTypField;
    return IsTwoChannelMessTyp(messTypOf(RecordText(number, typeField)));
}

// The joined table has the target's fields in the target's order, since this kind of merge adds
// records and not fields. The one exception is a sample id that only the source has, taken from
// the end of its fields.
bool TCopyChromManager::PlanTable()
{
    m_newFields = m_targetTable.fieldDefs();
    if (!HasSampleIdField(m_targetTable) && HasSampleIdField(m_sourceTable))
        m_newFields << m_sourceTable.fieldDefs().last();
    return true;
}

// Writes the target's records well by well and puts the source's records of the same well directly
// behind them, with their channels numbered on and their times shifted. Both tables are read
// forward once, which works because CheckLayout found the wells in the same order.
bool TCopyChromManager::CopyRecords()
{
    qint64 difference = 0;
    if (!StartTimeDifference(difference) || difference < 0)
        return false;
    const double offset = double(difference / 1000);
    dbase::DbfTable created;
    if (!created.open(NewTablePath(), dbase::OpenMode::Exclusive) || !created.startTransaction())
        return CopyFailed(created);
    const QString wellName = FieldName(SM_Wellname);
    const int targetWell = m_targetTable.fieldIndex(wellName);
    const int sourceWell = m_sourceTable.fieldIndex(wellName);
    const int channel = created.fieldIndex(FieldName(SM_Channel));
    const int time = created.fieldIndex(FieldName(SM_MeasTime));
    // Field by name: the new table's index of each field of a table.
    auto mapFields = [&](const dbase::DbfTable& table) {
        QList<int> to;
        for (const dbase::FieldDef& f : table.fieldDefs())
            to << created.fieldIndex(f.name);
        return to;
    };
    const QList<int> fromTarget = mapFields(m_targetTable);
    const QList<int> fromSource = mapFields(m_sourceTable);
    // Appends one record. A negative addToChannel copies it as it is, for the target; otherwise
    // the channel is raised and the measuring time shifted, for the source. After 2 target records
    // of a well, the source's channel 1 becomes 3. An unreadable channel number fails the copy.
    auto copy = [&](const dbase::DbfTable& table, const QList<int>& to, int addToChannel) {
        if (!created.append())
            return CopyFailed(created);
        for (int i = 0; i < to.size(); ++i) {
            const int k = to[i];
            if (k < 0)
                continue;
            bool ok = true;
            if (addToChannel >= 0 && k == channel) {
                const int value = table.text(i, &ok).trimmed().toInt(&ok) + addToChannel;
                ok = ok && created.setText(k, QString::number(value));
            } else if (addToChannel >= 0 && k == time && !table.isNull(i)) {
                ok = created.setNumber(k, table.number(i, &ok) + offset) && ok;
            } else {
                ok = created.setText(k, table.text(i, &ok)) && ok;
            }
            if (!ok)
                return CopyFailed(created);
        }
        return created.post();
    };

    QList<QVariant> firstRecord;
    // All target records and the source's records with a well name are expected. A source record
    // that the loop below passes over would make the count differ, and VerifyNewTable would then
    // refuse the table before any run is changed.
    qint64 expected = m_targetTable.recordCount();
    for (m_sourceTable.first(); !m_sourceTable.eof(); m_sourceTable.next())
        if (!mergeWellName(m_sourceTable, sourceWell).isEmpty())
            ++expected;
    QString previous;
    int count = 0;
    m_targetTable.first();
    m_sourceTable.first();
    while (!m_targetTable.eof()) {
        // The first joined record comes from the target unchanged, so it is expected without an
        // offset. A field only the source has is not found in the target and must read as empty.
        if (firstRecord.isEmpty())
            for (int k = 0; k < created.fieldCount(); ++k)
                firstRecord << mergeExpected(m_targetTable, m_targetTable.fieldIndex(created.field(k).name));
        if (!copy(m_targetTable, fromTarget, -1))
            return CopyFailed(created);
        ++count;
        m_targetTable.next();
        // The text at the end of the table differs from the previous well, so that the last well's
        // group is closed too and gets its source records.
        const QString current
            = m_targetTable.eof() ? QStringLiteral("ready") : mergeWellName(m_targetTable, targetWell);
        if (current == previous)
            continue;
        if (!previous.isEmpty()) {
            // Passes over source records without a well name and moves on to the well just
            // finished. The cursor does not go back, so each source record is copied at most once.
            while (!m_sourceTable.eof() && mergeWellName(m_sourceTable, sourceWell) != previous)
                m_sourceTable.next();
            while (!m_sourceTable.eof() && mergeWellName(m_sourceTable, sourceWell) == previous) {
                if (!copy(m_sourceTable, fromSource, count))
                    return CopyFailed(created);
                m_sourceTable.next();
            }
        }
        // Starts the count for the next well. The table is expected to begin with a record without
        // a well name: it is counted and cleared here, before the first well's records come.
        count = 0;
        previous = current;
    }
    if (!created.commit())
        return CopyFailed(created);
    created.close();
    return VerifyNewTable(expected, firstRecord);
}

bool TCopyChromManager::StageParameters()
{
    struct Texts {
        int Chromatics = 0;
        QString Excitation, Emission, Gain, Delay, Time, EmissionB, GainB, Optic;
        int Type = MESSID_UNDEF;
    };
    QString typeField = FieldName(SP_MeasTyp);
    if (!HasRecordField(typeField))
        typeField = kDefaultMessTypField;
    // Both runs are read completely before the transaction starts, because reading moves the
    // shared cursor between the two records.
    auto read = [&](int32_t number) {
        Texts t;
        t.Chromatics = RecordText(number, SP_NoOfChroma).toInt();
        t.Excitation = RecordText(number, SP_ExcitFilter);
        t.Emission = RecordText(number, SP_EmissFilter);
        t.Gain = RecordText(number, SP_Gain);
        t.Delay = RecordText(number, SP_IntegDelay);
        t.Time = RecordText(number, SP_IntegTime);
        t.Type = messTypOf(RecordText(number, typeField));
        if (m_readerCode == kQuReader) {
            t.EmissionB = RecordText(number, SP_EmissFilterB);
            t.GainB = RecordText(number, SP_GainB);
            t.Optic = RecordText(number, SP_OpticModul);
        }
        return t;
    };
    Texts target = read(m_target);
    Texts source = read(m_source);
    m_dal->StartTransaction(m_records.get());
    // The cursor is still on the source after the reading; without this the edit would go to the
    // record that is about to be removed.
    if (!GotoRecordOf(m_target))
        return false;
    m_records->Edit();
    // A field the table does not have is skipped silently, so the same list of writes serves
    // tables with different protocol fields.
    auto write = [&](const QString& field, const QVariant& value) {
        const int index = m_records->FieldIndex(field);
        if (index >= 0)
            m_records->SetFieldValue(index, value);
    };
    const bool targetTwo = IsTwoChannelMessTyp(target.Type);
    if (m_readerCode != kQuReader) {
        if (targetTwo)
            write(typeField, SingleChannelMessTyp(target.Type));
        target.Chromatics += source.Chromatics;
    } else {
        // The second channel's filter and gain move into the joined texts below. If they stayed in
        // their own fields too, they would describe a channel the merged run no longer has.
        write(FieldName(SP_EmissFilterB), QString());
        write(FieldName(SP_GainB), QString());
        // Turns a two-channel run into one with twice the chromatics. The second half gets its own
        // emission filter and gain, while excitation, delay, time and optic apply to both channels
        // and are repeated. A two-channel target with 2 chromatics and a simple source with 3 give
        // 4 + 3 = 7.
        auto doubleUp = [](Texts& t) {
            t.Excitation += t.Excitation;
            t.Emission += t.EmissionB;
            t.Gain += t.GainB;
            t.Delay += t.Delay;
            t.Time += t.Time;
            t.Optic += t.Optic;
            t.Chromatics *= 2;
        };
        if (targetTwo) {
            write(typeField, SingleChannelMessTyp(target.Type));
            doubleUp(target);
        }
        if (IsTwoChannelMessTyp(source.Type))
            doubleUp(source);
        write(FieldName(SP_OpticModul), target.Optic + source.Optic);
        target.Chromatics += source.Chromatics;
    }
    // The target's values come first and the source's behind them, in the order in which
    // CopyRecords numbers the channels. Swapping them would assign filters and gains to the wrong
    // chromatics.
    write(FieldName(SP_IntegDelay), target.Delay + source.Delay);
    write(FieldName(SP_IntegTime), target.Time + source.Time);
    write(FieldName(SP_EmissFilter), target.Emission + source.Emission);
    write(FieldName(SP_ExcitFilter), target.Excitation + source.Excitation);
    write(FieldName(SP_Gain), target.Gain + source.Gain);
    write(FieldName(SP_NoOfChroma), target.Chromatics);
    PostParameters();
    return true;
}

QString TCopyChromManager::AuditDetail() const
{
    return QStringLiteral(" (added data as new wavelength(s))");
}

std::unique_ptr<TCopyManager> CreateCopyManager(uint8_t kind, TTestrunSMMap* map, int32_t numberA, int32_t numberB,
    const QString& database, TDatabaseBusySection* held)
{
    // An unknown kind gives no manager, and MergeTestruns then ends with its initial msError. The
    // caller owns the result and must keep the busy section alive as long as the manager, which
    // holds on to the pointer.
    switch (kind) {
    case mkCycles:
        return std::make_unique<TCopyCyclesManager>(map, numberA, numberB, database, held);
    case mkChromatics:
        return std::make_unique<TCopyChromManager>(ReaderShortId, map, numberA, numberB, database, held);
    case mkSpectrum:
        return std::make_unique<TCopySpectrumManager>(map, numberA, numberB, database, held);
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The test-run manager's operation

namespace {

QString failedMergeCheck(int32_t number, bool manipulated, const QString& reason)
{
    // A detected manipulation takes precedence over the library's reason. An empty reason adds no
    // second line.
    return QStringLiteral("Test run no. %1 failed its hash check and can not be merged.").arg(number)
        + (manipulated ? QStringLiteral("\rManipulation of the test run detected!")
                       : (reason.isEmpty() ? QString() : QStringLiteral("\r") + reason));
}

// Why the first of the two runs that may not be merged may not; empty when both may. A run that fails its check or
// carries signatures is never merged: a merge would make a manipulated run valid again, or void the signatures. The
// source is only read, the target's check is its change's.
QString mergeRefusal(TTestRunManager& manager, int32_t first, int32_t second, int32_t target)
{
    IExpImpManager* libraries = GetExpImpManager();
    for (int32_t number : {first, second}) {
        // With runs 7 and 12, only 12 has its hash checked here; 7 counts as unchanged because its
        // guarded change does that check. Without the library the source's check is not available,
        // and that refuses the merge too. Signatures are tested for both runs.
        const int check = number == target ? hcUnchanged
            : libraries                    ? libraries->CheckHashValue(manager.TestRunPath(), number, 1)
                                           : hcNotAvailable;
        if (check != hcUnchanged)
            return failedMergeCheck(number, check == hcManipulated, libraries ? libraries->LastError() : QString());
        if (manager.HasSignatures(number))
            return QStringLiteral("Test run no. %1 is signed and can NOT be merged.\rPlease copy the signed test run "
                                  "first and merge the copied test run")
                .arg(number);
    }
    return {};
}

// The merge state the caller is given, from what the recovery made of a merge that could not complete.
uint8_t mergeStateAfter(TChangeOutcome outcome, TRunRecordWrite written, uint8_t state)
{
    // The journal's outcome outranks the state the merge stopped with, since the recovery may have
    // finished or undone it meanwhile. A merge that stopped with msSourceKept and was finished is
    // reported as merged. One taken back is reported as msReplace unless it had already failed
    // while copying.
    switch (outcome) {
    case TChangeOutcome::Nothing:
        return written == TRunRecordWrite::Incomplete ? uint8_t(msHash) : state;
    case TChangeOutcome::Finished:
        return msMerged;
    case TChangeOutcome::Undone:
        return state != msCopy ? uint8_t(msReplace) : state;
    case TChangeOutcome::LeftToFinish:
        return state != msAuditTrail ? uint8_t(msHash) : state;
    case TChangeOutcome::LeftToUndo:
    case TChangeOutcome::Left:
        return msError;
    }
    return state;
}

} // namespace

// The result tells how far the operation got, and state tells how the merge ended. 2 means not
// permitted or declined by the user, 1 a refusal or an error. 0 only says that the attempt ran: a
// merge that failed its checks also gives 0, so callers must look at state as well.
int TTestRunManager::MergeTestruns(int32_t first, int32_t second, uint8_t& state, uint8_t kind)
{
    state = msError;
    m_mergeFailure.clear();
    if (!CheckUserMayChange(TRunChange::Merge, kMergeCaption))
        return 2;
    TTestrunSMMap* map = GetTestrunSemaMap();
    if (!m_dal || !map)
        return 1;
    // Open runs are closed first, with their settings and audit entries saved: the merge replaces and removes
    // tables that must not be open anywhere.
    for (int32_t number : {first, second})
        if (!CloseIfOpen(number,
                QStringLiteral("Test run no. %1 is opened!\rClose and merge the test run?").arg(number),
                QStringLiteral("Merge Test Run(s)")))
            return 2;
    TDatabaseBusySection busy;
    if (!busy)
        return 1;
    int answer = 0;
    bool notify = false; // the listeners read the table again, so they are told once it is free
    // Must be the same run that TCopyManager keeps, since the guarded change below covers this
    // run's record and hash.
    const int32_t target = std::min(first, second);
    const auto refuse = [&](const QString& text) {
        Stop(text, kMergeCaption);
        notify = true;
        answer = 1;
    };
    try {
        if (const QString refusal = mergeRefusal(*this, first, second, target); !refusal.isEmpty()) {
            refuse(refusal);
            // The section is given up before the listeners are told, because they read the table
            // again and would otherwise meet it busy.
            busy.Release();
            NotifyListeners();
            return answer;
        }
        const bool checkMemo = IsLoggingSwitchedOn();
        const qint32 memoSize = checkMemo ? m_dal->BlobFileSize(TestRunTableName(), UserDatabaseName()) : 0;
        TRunRecordChange change(
            target, QStringLiteral("the merge"), QStringLiteral("TTestRunManager.MergeTestruns"), &busy);
        change.OnlyInHeldSection()
            .ForMarkedRun(IsTestRunMarked(target))
            .OnRefusal([&](const TRunRecordChange::TRefusal& refusal) {
                refuse(failedMergeCheck(
                    refusal.TestRunNo, refusal.Marked || refusal.Check == hcManipulated, refusal.Reason));
            });
        // The copy manager exists only inside this callback. Its destructor closes the records
        // before the change goes on with the new hash or its recovery, so the reasons needed later
        // are copied out before it returns.
        const TRunRecordWrite written = change.Run([&](TRunRecordChange& c) {
            std::unique_ptr<TCopyManager> manager
                = CreateCopyManager(kind, map, first, second, UserDatabaseName(), &c.Section());
            if (!manager)
                return TRunRecordChange::erNothing;
            // Called separately from Merge, which checks again, so that a pair that cannot be
            // merged ends here with its code: no failure text is set, and the listeners are not
            // told.
            state = manager->CheckMerge();
            if (state != msMerged)
                return TRunRecordChange::erNothing;
            notify = true;
            if (manager->Merge(state))
                return TRunRecordChange::erWritten;
            // A step left half done is settled by the change's recovery, which says why.
            c.SetFailureText(manager->FailureText());
            // An error from building the table is closer to the cause, so it is preferred over the
            // general reason. LastMergeFailure gives this text to the caller.
            m_mergeFailure = manager->CopyError().isEmpty() ? manager->FailureText() : manager->CopyError();
            return TRunRecordChange::erNothing;
        });
        state = mergeStateAfter(change.Outcome(), written, state);
        if (first != second) {
            // The joined table is in place or was never wanted: nothing of it stays behind.
            dbase::DbError ignored;
            dbase::deleteTable(
                QDir(NativePath(TestRunPath())).filePath(QString::number(std::min(first, second)) + "tmp"), &ignored);
        }
        if (checkMemo)
            CheckMemoFileGrowth(memoSize, QStringLiteral("TTestRunManager.MergeTestruns"));
    } catch (const std::exception&) {
        answer = 1;
    }
    busy.Release();
    if (notify)
        NotifyListeners();
    return answer;
}

} // namespace kivo
