// The hash check, the hash recalculation and the repair of a test-run table (members of TDALInterface).
//
// The repair changes nothing it has not secured first: it copies the table and its memo file and compares the
// copy, checks every run's hash, writes every run's memo texts to its backup file and reads each one back. Only
// runs whose hash passed are corrected and re-hashed; the others get their memo texts back unchanged, so a
// manipulated run stays recognisable. No run is ever deleted: what the repair cannot vouch for is listed in
// "chvErrorReport.txt" and kept.
#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/AuditTrail.h"
#include "core/errors/HandledException.h"
#include "data/DataAccessLayer.h"
#include "data/ExpImpManager.h"
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfFile.h"
#include "data/testruns/ChangeJournal.h"
#include "platform/AtomicFile.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <vector>

namespace kivo {

namespace {

const QString kRepairSender = QStringLiteral("TDALInterface");
const QString kRepairCaption = QStringLiteral("Repaire database...");
const QString kRepairUser = QStringLiteral("RepairDBEntry");
const QString kSettingsDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
const QString kHashReportName = QStringLiteral("chvErrorReport.txt");
// Longer audit trails and signatures are suspicious, yet kept unless their content is unreadable.
constexpr qsizetype kRepairSuspectLength = 1048576;

QString repairFolderWithDelimiter(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('\\');
}

// NUL or other control characters than tab, CR and LF: not a text the program wrote.
bool repairIsBinaryText(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F)
            return true;
    }
    return false;
}

// The library's error text, one report line per line.
void repairAddLibraryText(QStringList& list, const QString& text)
{
    for (const QString& line : text.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            list << line.trimmed();
}

// A field's text; missing fields read as empty, read errors too (listed by the caller when it cares).
QString repairFieldText(TDataSet* ds, const QString& field, bool* failed = nullptr)
{
    if (failed)
        *failed = false;
    const int index = field.isEmpty() ? -1 : ds->FieldIndex(field);
    if (index < 0)
        return QString();
    try {
        return ds->Fields(index).AsString();
    } catch (...) {
        // The caller lists the field as unreadable when it asked for failures.
        if (failed)
            *failed = true;
        return QString();
    }
}

// A line of the journal the repair runs in (the test-run manager's); true without one.
bool repairJournal(const QByteArray& verb, std::initializer_list<QByteArray> args = {})
{
    TChangeJournal* journal = TChangeJournal::Current();
    return !journal || journal->Add(verb, args);
}

bool repairJournalRebuild(bool memoFile)
{
    TChangeJournal* journal = TChangeJournal::Current();
    return !journal || journal->AddRebuild(memoFile);
}

// The run number of the current record; -1 when it has none.
int repairRunNumber(TDataSet* ds, const QString& field, QString* text = nullptr)
{
    const QString t = repairFieldText(ds, field).trimmed();
    if (text)
        *text = t;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : -1;
}

void repairSetProgressPosition(TProgressBox* progress, qint64 done, qint64 total)
{
    if (total > 0)
        SetProgressPositionFloat(progress, double(done) * 100.0 / double(total));
}

// The saved memo texts of one record of the test-run table, in the order of its backup file.
struct RepairSavedRecord {
    int RunNo = -1;
    QStringList Lines;
    bool Repeat = false; // its number appeared in an earlier record: no backup file of its own
};

QString repairErrorCodeText(quint16 code)
{
    return QString::number(code >> 8) + QLatin1Char('/') + QString::number(code & 0xFF);
}

// The table opened read-only; none when it cannot be opened.
std::unique_ptr<TDataSet> repairOpenReadOnly(IDALInterface* dal, const QString& tableName, const QString& dbName)
{
    std::unique_ptr<TDataSet> ds;
    try {
        ds = dal->CreateDataSet(tableName, dbName, omOpen, DefaultSessionName, true);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (ds && !ds->Active()) {
        dal->CloseDataSet(ds);
        return nullptr;
    }
    return ds;
}

// Checks the hash of the current record's run; a run that does not pass (or has no number) adds its report lines.
// The run number, -1 for none; passed tells whether the check gave "unchanged".
int repairCheckCurrentRun(IExpImpManager* manager, const QString& folder, TDataSet* ds, const QString& numberField,
    qint64 record, TProgressBox* progress, QStringList& list, bool* passed)
{
    *passed = false;
    QString text;
    const int run = repairRunNumber(ds, numberField, &text);
    if (run < 0) {
        list << QStringLiteral("Test run without a valid number (record %1): not checked.").arg(record);
        return run;
    }
    SetProgressText(progress, QStringLiteral("Checking hash value of test run no. ") + text);
    *passed = manager->CheckHashValue(folder, run, 0) == hcUnchanged;
    if (!*passed) {
        repairAddLibraryText(list, manager->LastError());
        list << QStringLiteral("Wrong hash value found: Test run no.: ") + text;
    }
    return run;
}

} // namespace

QStringList TDALInterface::CheckHashValues(
    const QString& dbName, const QString& tableName, const QString& fieldName, TProgressBox* progress)
{
    QStringList list;
    const QString folder = GetDirPath(dbName);
    IExpImpManager* manager = GetExpImpManager();
    std::unique_ptr<TDataSet> ds = repairOpenReadOnly(this, tableName, dbName);
    if (!ds || !manager) {
        // An empty list would read as "every test run is valid".
        list << QStringLiteral("Test-run table %1 could not be opened: no hash value was checked.").arg(tableName);
        if (ds)
            CloseDataSet(ds);
        return list;
    }
    const qint64 count = ds->RecordCount();
    qint64 i = 1;
    for (ds->First(); !ds->Eof(); ds->Next(), ++i) {
        bool passed = false;
        repairCheckCurrentRun(manager, folder, ds.get(), fieldName, i, progress, list, &passed);
        repairSetProgressPosition(progress, i, count);
    }
    CloseDataSet(ds);
    return list;
}

QString TDALInterface::RecalcHashValues(
    const QString& dbName, const QString& tableName, const QString& fieldName, TProgressBox* progress)
{
    QString errors;
    const QString cr = QStringLiteral("\r");
    const QString folder = GetDirPath(dbName);
    IExpImpManager* manager = GetExpImpManager();
    std::unique_ptr<TDataSet> ds = repairOpenReadOnly(this, tableName, dbName);
    if (!ds || !manager) {
        if (ds)
            CloseDataSet(ds);
        return QStringLiteral("Test-run table %1 could not be opened: no hash value was calculated.").arg(tableName)
            + cr;
    }
    const qint64 count = ds->RecordCount();
    qint64 i = 1;
    for (ds->First(); !ds->Eof(); ds->Next(), ++i) {
        QString text;
        const int run = repairRunNumber(ds.get(), fieldName, &text);
        if (run >= 0) {
            SetProgressText(progress, QStringLiteral("Recalc hash value of test run no. ") + text);
            // A run that does not pass its check now keeps its hash: a new one would launder whatever changed it.
            if (manager->CheckHashValue(folder, run, 0) != hcUnchanged) {
                errors += QStringLiteral("Hash value of test run no. %1 not recalculated: its hash check failed.")
                              .arg(text)
                    + cr;
                for (const QString& line : manager->LastError().split(cr, Qt::SkipEmptyParts))
                    errors += line + cr;
            } else if (!manager->CalcHashValue(folder, run)) {
                const QString message = manager->LastError();
                errors += (message.isEmpty() ? QStringLiteral("Hash value of test run no. %1 not stored.").arg(text)
                                             : message)
                    + cr;
            }
        }
        repairSetProgressPosition(progress, i, count);
    }
    CloseDataSet(ds);
    return errors;
}

namespace {

// The repair of one test-run table, step by step; each step answers false when the repair ends there (reported).
// Records are read and written through the data access layer, the table as a whole is copied and cleared through
// the dBASE engine.
class TDatabaseRepair {
public:
    TDatabaseRepair(TDALInterface* dal, const QString& dbName, const QString& tableName, const QString& numberField,
        const QStringList& memoFields, const QString& dateField, const QString& timeField, TProgressBox* progress)
        : m_dal(dal)
        , m_dbName(dbName)
        , m_tableName(tableName)
        , m_numberField(numberField)
        , m_memoFields(memoFields)
        , m_dateField(dateField)
        , m_timeField(timeField)
        , m_progress(progress)
        , m_folder(repairFolderWithDelimiter(dal->GetDirPath(dbName)))
        , m_nativeTable(NativePath(m_folder + tableName))
        , m_libraries(GetExpImpManager())
    { }

    bool Run()
    {
        if (!FilesExist())
            return false;
        // A repair that stops once it has begun to write, or leaves a run that passed failing, is put back from its
        // copy of the table by the recovery of its journal.
        const bool ran = CopyTable() && CheckHashes() && SaveMemoTexts() && ClearMemoFields() && RefillMemoFields();
        if (ran && !m_failed)
            RecalcHashes();
        if (!ran || m_failed) {
            if (TChangeJournal* journal = TChangeJournal::Current())
                journal->MarkUnsettled();
            return false;
        }
        return WriteReport() && m_report.isEmpty() && m_recalcErrors.isEmpty();
    }

private:
    // The memo fields in the order of the saved texts: audit trail, signatures, settings, then further ones.
    QString AuditField() const { return m_memoFields.value(0); }
    QString SignatureField() const { return m_memoFields.value(1); }
    QString SettingsField() const { return m_memoFields.value(2); }

    bool Fail(const QString& message, const QString& userText) const
    {
        ReportHandledError(
            kRepairSender, message, HandledKind(), userText, QStringLiteral("TDALInterface.RepairDatabase"), true);
        return false;
    }
    std::unique_ptr<TDataSet> OpenTable(bool readOnly)
    {
        std::unique_ptr<TDataSet> ds
            = m_dal->CreateDataSet(m_tableName, m_dbName, omOpen, DefaultSessionName, readOnly);
        if (ds && !ds->Active())
            m_dal->CloseDataSet(ds);
        return ds;
    }

    bool FilesExist();
    // 1. A verified copy of the table before anything changes.
    bool CopyTable();
    // 2. Every run's hash, before any change: only runs that pass may be corrected and re-hashed.
    bool CheckHashes();
    // 3. The memo texts, corrected for the runs that passed, into backup files that are read back.
    bool SaveMemoTexts();
    // The memo texts of the current record, corrected when its run passed.
    QStringList MemoTexts(TDataSet* ds, const RepairSavedRecord& record, bool correct);
    // 4. A new table without memo contents; the memo texts are held in memory and in the backups.
    bool ClearMemoFields();
    // 5. The memo texts back, record by record in the same order; incomplete runs are listed and kept.
    bool RefillMemoFields();
    void ListIncompleteRun(TDataSet* ds, int run);
    // 6. New hash values for the runs that passed before the repair, and their check.
    void RecalcHashes();
    // 7. The report of everything listed.
    bool WriteReport();

    TDALInterface* m_dal;
    QString m_dbName;
    QString m_tableName;
    QString m_numberField;
    QStringList m_memoFields;
    QString m_dateField;
    QString m_timeField;
    TProgressBox* m_progress;
    QString m_folder;
    QString m_nativeTable;
    IExpImpManager* m_libraries;

    QStringList m_report;
    QSet<int> m_passed;
    std::vector<RepairSavedRecord> m_saved;
    std::vector<bool> m_correct; // per record: its run passed the check
    bool m_failed = false;
    QString m_recalcErrors;
};

bool TDatabaseRepair::FilesExist()
{
    if (m_folder.isEmpty() || dbase::findTableFile(m_nativeTable).isEmpty()) {
        Warn(QStringLiteral("DBasefile not found!\rPlease check if the Databasepath is correct and the DBaseFile "
                            "exists:\r")
                + m_folder + m_tableName + QStringLiteral(".dbf"),
            kRepairCaption);
        return false;
    }
    if (dbase::findTableFile(m_nativeTable, QStringLiteral("dbt")).isEmpty()) {
        Warn(QStringLiteral("Blobfile not found!\rPlease check if the Memofile exists in the path:\r") + m_folder
                + m_tableName + QStringLiteral(".dbt"),
            kRepairCaption);
        return false;
    }
    if (!m_libraries)
        return Fail(QStringLiteral("Repair not possible!"),
            QStringLiteral("The reader software's libraries are not available. Nothing was changed."));
    return true;
}

bool TDatabaseRepair::CopyTable()
{
    SetProgressText(m_progress, QStringLiteral("Copy test-run table..."));
    dbase::DbError error;
    // A repair cut short is undone from the copy; a copy it began goes with it.
    const QString table = QFileInfo(m_nativeTable).fileName();
    const QString copy = table + QStringLiteral("_REPAIR");
    bool journaled = true;
    for (const QString& extension : {QStringLiteral("dbt"), QStringLiteral("dbf")})
        if (dbase::findTableFile(m_nativeTable + QStringLiteral("_REPAIR"), extension).isEmpty())
            journaled
                = journaled && repairJournal("created", {(copy + QLatin1Char('.') + extension.toUpper()).toUtf8()});
    if (!journaled)
        dbase::setError(&error, dbase::DbCatFile, dbase::DbFileIo, QStringLiteral("its journal cannot be written"));
    else if (dbase::copyTableVerified(m_nativeTable, m_nativeTable + QStringLiteral("_REPAIR"), &error)) {
        if (repairJournal("backup", {table.toUtf8(), copy.toUtf8()}))
            return true;
        dbase::setError(&error, dbase::DbCatFile, dbase::DbFileIo, QStringLiteral("its journal cannot be written"));
    }
    return Fail(QStringLiteral("Repair stopped!"),
        QStringLiteral("The copy of the test-run table %1 could not be made (%2). Nothing was changed.")
            .arg(m_tableName, error.message));
}

bool TDatabaseRepair::CheckHashes()
{
    SetProgressPositionFloat(m_progress, 0);
    SetProgressText(m_progress, QStringLiteral("Check hash values..."));
    std::unique_ptr<TDataSet> ds = OpenTable(true);
    if (!ds)
        return Fail(QStringLiteral("Repair stopped!"),
            QStringLiteral("The test-run table %1 could not be opened. Nothing was changed.").arg(m_tableName));
    const qint64 total = ds->RecordCount();
    QSet<int> seen;
    qint64 m = 1;
    for (ds->First(); !ds->Eof(); ds->Next(), ++m) {
        bool ok = false;
        const int run
            = repairCheckCurrentRun(m_libraries, m_folder, ds.get(), m_numberField, m, m_progress, m_report, &ok);
        RepairSavedRecord record {run, {}};
        // A repeated number has no backup file of its own: the first record's would be overwritten.
        if (run > 0 && seen.contains(run)) {
            ok = false;
            record.Repeat = true;
            m_report << QStringLiteral("Test run no. %1 appears more than once: kept unchanged; record %2 has no "
                                       "backup file of its own.")
                            .arg(run)
                            .arg(m);
        } else if (ok) {
            m_passed.insert(run);
        }
        seen.insert(run);
        m_saved.push_back(record);
        m_correct.push_back(ok);
        repairSetProgressPosition(m_progress, m, total);
    }
    m_dal->CloseDataSet(ds);
    return true;
}

QStringList TDatabaseRepair::MemoTexts(TDataSet* ds, const RepairSavedRecord& record, bool correct)
{
    bool unreadable = false;
    QString audit = repairFieldText(ds, AuditField(), &unreadable);
    if (unreadable)
        m_report << QStringLiteral("Test run no. %1: the audit trail could not be read.").arg(record.RunNo);
    QString signatures = repairFieldText(ds, SignatureField());
    QString settings = repairFieldText(ds, SettingsField());
    if (correct) {
        bool auditChanged = false;
        if (ds->FieldIndex(AuditField()) >= 0
            && (audit.trimmed().isEmpty() || (audit.size() >= kRepairSuspectLength && repairIsBinaryText(audit)))) {
            audit.clear();
            AppendUserComment(audit, kRepairUser, QStringLiteral("Audit trail entry missing or wrong!"));
            auditChanged = true;
        }
        if (!signatures.trimmed().isEmpty()) {
            if ((signatures.size() >= kRepairSuspectLength && repairIsBinaryText(signatures))
                || !signatures.contains(QLatin1String("Name="))) {
                signatures.clear();
                AppendUserComment(signatures, kRepairUser, QStringLiteral("Signature invalid!"));
            } else if (auditChanged) {
                signatures.clear();
                AppendUserComment(signatures, kRepairUser,
                    QStringLiteral("Signature invalid because of missing or wrong audit trail!"));
            }
        }
        if (!settings.trimmed().isEmpty() && settings != QLatin1String("*") && !settings.contains(kSettingsDeclaration))
            settings.clear();
    }
    QStringList lines {audit, signatures, settings};
    for (qsizetype f = 3; f < m_memoFields.size(); ++f)
        lines << repairFieldText(ds, m_memoFields[f]);
    return lines;
}

bool TDatabaseRepair::SaveMemoTexts()
{
    std::unique_ptr<TDataSet> ds = OpenTable(true);
    if (!ds)
        return Fail(QStringLiteral("Repair stopped!"),
            QStringLiteral("The test-run table %1 could not be opened. Nothing was changed.").arg(m_tableName));
    ds->First();
    for (qsizetype k = 0; k < qsizetype(m_saved.size()) && !ds->Eof(); ++k, ds->Next()) {
        SetProgressText(
            m_progress, QStringLiteral("Save memo entries (%1 of %2)").arg(k + 1).arg(qsizetype(m_saved.size())));
        RepairSavedRecord& record = m_saved[size_t(k)];
        record.Lines = MemoTexts(ds.get(), record, m_correct[size_t(k)]);
        if (record.RunNo > 0 && !record.Repeat) {
            QStringList readBack;
            const bool secured = WriteAuditTrailBackup(record.Lines, record.RunNo) != abwNotWritten
                && ReadAuditTrailBackup(record.RunNo, &readBack) != abMissing && readBack == record.Lines;
            if (!secured) {
                m_dal->CloseDataSet(ds);
                return Fail(QStringLiteral("Repair stopped!"),
                    QStringLiteral("The backup of the memo fields of test run no. %1 could not be written or read "
                                   "back. Nothing was changed.")
                        .arg(record.RunNo));
            }
        }
        repairSetProgressPosition(m_progress, k + 1, qint64(m_saved.size()));
    }
    m_dal->CloseDataSet(ds);
    return true;
}

bool TDatabaseRepair::ClearMemoFields()
{
    SetProgressText(m_progress, QStringLiteral("Clear memo fields..."));
    SetProgressPositionFloat(m_progress, 0);
    if (!repairJournalRebuild(true))
        return Fail(QStringLiteral("Repair stopped!"),
            QStringLiteral("The journal of the repair cannot be written. The table %1 was not changed.")
                .arg(m_tableName));
    for (;;) {
        dbase::DbError error;
        if (dbase::clearMemoFields(m_nativeTable, &error)) {
            // A ".bak" the rebuild could not remove: the recovery takes the whole repair back.
            const TChangeJournal* journal = TChangeJournal::Current();
            m_failed = journal && journal->RebuildLeftFiles(true);
            if (m_failed)
                return Fail(QStringLiteral("Repair stopped!"),
                    QStringLiteral("The former files of the test-run table %1 could not be removed.").arg(m_tableName));
            break;
        }
        const quint16 code = quint16((quint16(error.category) << 8) | error.subCode);
        // The system's own words name what failed: another process's lock, or a full or failing disk.
        const int answer = AskChoice(QStringLiteral("Error clearing memo fields! ErrorCode: ")
                + repairErrorCodeText(code) + QStringLiteral("\rCheck if an other process is using the database!")
                + (error.message.isEmpty() ? QString() : QStringLiteral("\r") + error.message),
            kRepairCaption, {QStringLiteral("Retry"), QStringLiteral("Cancel")}, ICON_STOP);
        // Nothing was cleared: stopping here leaves the table exactly as it was, with the backups in place.
        if (answer != 1)
            return Fail(QStringLiteral("Repair cancelled!"),
                QStringLiteral("The memo fields of the test-run table %1 could not be cleared (error %2: %3). The "
                               "table was not changed.")
                    .arg(m_tableName, repairErrorCodeText(code), error.message));
    }
    SetProgressPositionFloat(m_progress, 100);
    return true;
}

void TDatabaseRepair::ListIncompleteRun(TDataSet* ds, int run)
{
    if (repairFieldText(ds, m_dateField).trimmed().isEmpty() || repairFieldText(ds, m_timeField).trimmed().isEmpty())
        m_report << QStringLiteral("Test run no. %1 has no date or time: kept.").arg(run);
    const QString values = QString::number(run);
    std::unique_ptr<TDataSet> measured = m_dal->ExistsTable(values, m_dbName, DefaultSessionName)
        ? m_dal->CreateDataSet(values, m_dbName, omOpen, DefaultSessionName, true)
        : nullptr;
    if (!measured || !measured->Active() || measured->RecordCount() < 2)
        m_report << QStringLiteral("Test run no. %1 has fewer than 2 measurement records: kept.").arg(run);
    if (measured)
        m_dal->CloseDataSet(measured);
}

bool TDatabaseRepair::RefillMemoFields()
{
    std::unique_ptr<TDataSet> ds = OpenTable(false);
    if (!ds) {
        StopUnreported(QStringLiteral("Can not open new Database file!"), kRepairCaption);
        return Fail(QStringLiteral("Repair incomplete!"),
            QStringLiteral("The memo fields of the test-run table %1 were not written back.").arg(m_tableName));
    }
    SetProgressText(m_progress, QStringLiteral("Refill memo fields..."));
    const qint64 total = ds->RecordCount();
    if (total != qint64(m_saved.size())) {
        m_report << QStringLiteral("The test-run table holds %1 records instead of %2.").arg(total).arg(m_saved.size());
        m_failed = true;
    }
    qint64 m = 0;
    for (ds->First(); !ds->Eof() && m < qint64(m_saved.size()); ds->Next(), ++m) {
        const RepairSavedRecord& record = m_saved[size_t(m)];
        const int run = repairRunNumber(ds.get(), m_numberField);
        if (run != record.RunNo) {
            m_report << QStringLiteral("Record %1: the test-run number changed during the repair; its memo fields "
                                       "were not written back.")
                            .arg(m + 1);
            m_failed = true;
            continue;
        }
        if (run > 0)
            ListIncompleteRun(ds.get(), run);
        try {
            ds->Edit();
            for (qsizetype f = 0; f < m_memoFields.size() && f < record.Lines.size(); ++f)
                if (!m_memoFields[f].isEmpty() && m_dal->GetFieldSize(ds.get(), m_memoFields[f]) > 0)
                    ds->FieldByName(m_memoFields[f]).SetAsString(record.Lines[f]);
            ds->Post();
        } catch (const std::exception& e) {
            if (ds->State() != dsBrowse)
                ds->Cancel();
            m_report << QStringLiteral("Test run no. %1: the memo fields could not be written back (%2).")
                            .arg(record.RunNo)
                            .arg(QString::fromUtf8(e.what()));
            m_failed = true;
        }
        repairSetProgressPosition(m_progress, m + 1, total);
    }
    TChangeJournal* journal = TChangeJournal::Current();
    if (!repairJournalRebuild(false) || !m_dal->PackTable(ds.get()) || (journal && journal->RebuildLeftFiles(false))) {
        m_report << QStringLiteral("The test-run table could not be packed.");
        m_failed = true;
    }
    m_dal->CloseDataSet(ds);
    return true;
}

void TDatabaseRepair::RecalcHashes()
{
    SetProgressText(m_progress, QStringLiteral("Recalc hash values..."));
    QList<int> runs = m_passed.values();
    std::sort(runs.begin(), runs.end());
    for (int run : runs) {
        const bool stored = m_libraries->CalcHashValue(m_folder, run);
        const QString reason = m_libraries->LastError();
        // A run that passed before the repair must pass after it.
        const bool passes = m_libraries->CheckHashValue(m_folder, run, 0) == hcUnchanged;
        if (!stored || !passes) {
            m_recalcErrors += reason + QLatin1Char('\r');
            m_report << QStringLiteral("Hash value of test run no. %1 could not be recalculated.").arg(run);
            m_failed = m_failed || !passes;
        }
    }
    if (!m_recalcErrors.isEmpty())
        Warn(QStringLiteral("Calculation of hash values produced one or more erros!"), kRepairCaption);
}

bool TDatabaseRepair::WriteReport()
{
    if (m_report.isEmpty())
        return true;
    const QString reportFile = m_folder + kHashReportName;
    QString error;
    if (!WriteFileAtomically(NativePath(reportFile), m_report.join(QStringLiteral("\r\n")).toUtf8() + "\r\n", &error))
        return Fail(QStringLiteral("Repair report not written!"),
            QStringLiteral("The report %1 could not be written: %2").arg(reportFile, error));
    const int answer = AskChoice(
        QStringLiteral("Checking of hash values failed for some test runs.\rSee report file: chvErrorReport.txt in "
                       "the data path"),
        kRepairCaption, {QStringLiteral("OK"), QStringLiteral("Open File")}, ICON_WARNING);
    if (answer == 2)
        EditTextFile(reportFile, QStringLiteral("Check Hashvalue Error Report"), false);
    return true;
}

} // namespace

bool TDALInterface::RepairDatabase(const QString& dbName, const QString& tableName, const QString& numberField,
    const QString& auditTrailField, const QString& signatureField, const QString& dateField, const QString& timeField,
    const QString& settingsField, const QStringList* furtherMemoFields, TProgressBox* progress)
{
    QStringList memoFields {auditTrailField, signatureField, settingsField};
    if (furtherMemoFields)
        memoFields << *furtherMemoFields;
    return TDatabaseRepair(this, dbName, tableName, numberField, memoFields, dateField, timeField, progress).Run();
}

} // namespace kivo
