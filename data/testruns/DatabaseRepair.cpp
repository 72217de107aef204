// The hash check, the hash recalculation and the repair of a test-run table (members of TDALInterface).
//
// The repair changes nothing it has not secured first: it copies the table and its memo file and compares the
// copy, checks every run's hash, writes every run's memo texts to its backup file and reads each one back. Only
// runs whose hash passed are corrected and re-hashed; the others get their memo texts back unchanged, so a
// manipulated run stays recognisable. No run is ever deleted: what the repair cannot vouch for is listed in
// "chvErrorReport.txt" and kept.
#include "core/AuditTrail.h"
#include "core/GlobalPaths.h"
#include "core/HandledException.h"
#include "core/MessageBoxes.h"
#include "core/ProgramServices.h"
#include "core/ProgressBoxes.h"
#include "data/BDEAdapter.h"
#include "data/DataAccessLayer.h"
#include "data/ExpImpManager.h"
#include "data/dbase/DbfEngine.h"
#include "data/dbase/DbfFile.h"
#include "platform/AtomicFile.h"
#include "platform/PosixIo.h"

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
        if (failed)
            *failed = true;
        return QString();
    }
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

bool TDALInterface::RepairDatabase(const QString& dbName, const QString& tableName, const QString& numberField,
    const QString& auditTrailField, const QString& signatureField, const QString& dateField, const QString& timeField,
    const QString& settingsField, const QStringList* furtherMemoFields, TProgressBox* progress)
{
    const QString method = QStringLiteral("TDALInterface.RepairDatabase");
    const auto fail = [&](const QString& message, const QString& userText) {
        ReportHandledError(kRepairSender, message, HandledKind(), userText, method, true);
        return false;
    };
    const QString folder = repairFolderWithDelimiter(GetDirPath(dbName));
    const QString nativeTable = NativePath(folder + tableName);
    const QString dbfName = folder + tableName + QStringLiteral(".dbf");
    if (folder.isEmpty() || dbase::findTableFile(nativeTable).isEmpty()) {
        ZEPMessageBox(nullptr,
            QStringLiteral("DBasefile not found!\rPlease check if the Databasepath is correct and the DBaseFile "
                           "exists:\r")
                + dbfName,
            kRepairCaption, 0, 48);
        return false;
    }
    if (dbase::findTableFile(nativeTable, QStringLiteral("dbt")).isEmpty()) {
        ZEPMessageBox(nullptr,
            QStringLiteral("Blobfile not found!\rPlease check if the Memofile exists in the path:\r") + folder
                + tableName + QStringLiteral(".dbt"),
            kRepairCaption, 0, 48);
        return false;
    }
    TAdapter* adapter = m_wrapper->FindAdapter(QStringLiteral("ttDBase"));
    IExpImpManager* manager = GetExpImpManager();
    if (!adapter || !manager)
        return fail(QStringLiteral("Repair not possible!"),
            QStringLiteral("The database engine or the reader software's libraries are not available. Nothing was "
                           "changed."));

    // 1. A verified copy of the table before anything changes.
    SetProgressText(progress, QStringLiteral("Copy test-run table..."));
    const QString copyTable = nativeTable + QStringLiteral("_REPAIR");
    {
        dbase::DbError error;
        bool copied = dbase::copyTable(nativeTable, copyTable, &error);
        if (copied) {
            QByteArray sourceDbf, sourceDbt, copyDbf, copyDbt;
            copied = io::readFile(dbase::findTableFile(nativeTable), &sourceDbf)
                && io::readFile(dbase::findTableFile(nativeTable, QStringLiteral("dbt")), &sourceDbt)
                && io::readFile(dbase::findTableFile(copyTable), &copyDbf)
                && io::readFile(dbase::findTableFile(copyTable, QStringLiteral("dbt")), &copyDbt) && !copyDbf.isEmpty()
                && sourceDbf.startsWith(copyDbf.chopped(1)) && sourceDbt == copyDbt;
            if (!copied)
                error.message = QStringLiteral("the copy differs from the table");
        }
        if (!copied)
            return fail(QStringLiteral("Repair stopped!"),
                QStringLiteral("The copy of the test-run table %1 could not be made (%2). Nothing was changed.")
                    .arg(tableName, error.message));
    }

    // 2. Every run's hash, before any change: only runs that pass may be corrected and re-hashed.
    QStringList report;
    QSet<int> passed;
    std::vector<RepairSavedRecord> saved;
    std::vector<bool> correct; // per record: its run passed the check
    SetProgressPositionFloat(progress, 0);
    SetProgressText(progress, QStringLiteral("Check hash values..."));
    {
        std::unique_ptr<TDataSet> ds = adapter->CreateDataSet(tableName, dbName, omOpen, DefaultSessionName, true);
        if (!ds || !ds->Active()) {
            if (ds)
                adapter->CloseDataSet(ds);
            return fail(QStringLiteral("Repair stopped!"),
                QStringLiteral("The test-run table %1 could not be opened. Nothing was changed.").arg(tableName));
        }
        const qint64 total = ds->RecordCount();
        qint64 m = 1;
        for (ds->First(); !ds->Eof(); ds->Next(), ++m) {
            bool ok = false;
            const int run = repairCheckCurrentRun(manager, folder, ds.get(), numberField, m, progress, report, &ok);
            if (ok && passed.contains(run)) {
                ok = false;
                report << QStringLiteral("Test run no. %1 appears more than once: kept unchanged.").arg(run);
            } else if (ok) {
                passed.insert(run);
            }
            saved.push_back(RepairSavedRecord {run, {}});
            correct.push_back(ok);
            repairSetProgressPosition(progress, m, total);
        }

        // 3. The memo texts, corrected for the runs that passed, into backup files that are read back.
        ds->First();
        for (qsizetype k = 0; k < qsizetype(saved.size()) && !ds->Eof(); ++k, ds->Next()) {
            SetProgressText(
                progress, QStringLiteral("Save memo entries (%1 of %2)").arg(k + 1).arg(qsizetype(saved.size())));
            RepairSavedRecord& record = saved[size_t(k)];
            bool unreadable = false;
            QString audit = repairFieldText(ds.get(), auditTrailField, &unreadable);
            if (unreadable)
                report << QStringLiteral("Test run no. %1: the audit trail could not be read.").arg(record.RunNo);
            QString signatures = repairFieldText(ds.get(), signatureField);
            QString settings = repairFieldText(ds.get(), settingsField);
            if (correct[size_t(k)]) {
                bool auditChanged = false;
                if (ds->FieldIndex(auditTrailField) >= 0
                    && (audit.trimmed().isEmpty()
                        || (audit.size() >= kRepairSuspectLength && repairIsBinaryText(audit)))) {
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
                if (!settings.trimmed().isEmpty() && settings != QLatin1String("*")
                    && !settings.contains(kSettingsDeclaration))
                    settings.clear();
            }
            record.Lines << audit << signatures << settings;
            if (furtherMemoFields)
                for (const QString& field : *furtherMemoFields)
                    record.Lines << repairFieldText(ds.get(), field);
            if (record.RunNo > 0) {
                QStringList readBack;
                const bool secured = WriteAuditTrailBackup(record.Lines, record.RunNo) != abwNotWritten
                    && ReadAuditTrailBackup(record.RunNo, &readBack) != abMissing && readBack == record.Lines;
                if (!secured) {
                    adapter->CloseDataSet(ds);
                    return fail(QStringLiteral("Repair stopped!"),
                        QStringLiteral("The backup of the memo fields of test run no. %1 could not be written or "
                                       "read back. Nothing was changed.")
                            .arg(record.RunNo));
                }
            }
            repairSetProgressPosition(progress, k + 1, qint64(saved.size()));
        }
        adapter->CloseDataSet(ds);
    }

    // 4. A new table without memo contents; the memo texts are held in memory and in the backups.
    SetProgressText(progress, QStringLiteral("Clear memo fields..."));
    SetProgressPositionFloat(progress, 0);
    for (;;) {
        const quint16 code = adapter->ClearMemoFields(tableName, dbName, DefaultSessionName);
        if (code == 0)
            break;
        const int answer = ZEPDefMessageBox(nullptr,
            QStringLiteral("Error clearing memo fields! ErrorCode: ") + repairErrorCodeText(code)
                + QStringLiteral("\rCheck if an other process is using the database!"),
            kRepairCaption, QStringLiteral("Retry#Cancel"), 16);
        // Nothing was cleared: stopping here leaves the table exactly as it was, with the backups in place.
        if (answer != 1)
            return fail(QStringLiteral("Repair cancelled!"),
                QStringLiteral("The memo fields of the test-run table %1 could not be cleared (error %2). The table "
                               "was not changed.")
                    .arg(tableName, repairErrorCodeText(code)));
    }
    SetProgressPositionFloat(progress, 100);

    // 5. The memo texts back, record by record in the same order; incomplete runs are listed and kept.
    bool failed = false;
    {
        std::unique_ptr<TDataSet> ds = adapter->CreateDataSet(tableName, dbName, omOpen, DefaultSessionName, false);
        if (!ds || !ds->Active()) {
            if (ds)
                adapter->CloseDataSet(ds);
            ZEPMessageBox(nullptr, QStringLiteral("Can not open new Database file!"), kRepairCaption, 0, 0);
            return fail(QStringLiteral("Repair incomplete!"),
                QStringLiteral("The memo fields of the test-run table %1 were not written back; they are kept in "
                               "the backup files and in the copy %2.")
                    .arg(tableName, tableName + QStringLiteral("_REPAIR")));
        }
        SetProgressText(progress, QStringLiteral("Refill memo fields..."));
        const qint64 total = ds->RecordCount();
        if (total != qint64(saved.size())) {
            report << QStringLiteral("The test-run table holds %1 records instead of %2.").arg(total).arg(saved.size());
            failed = true;
        }
        QStringList fields {auditTrailField, signatureField, settingsField};
        if (furtherMemoFields)
            fields << *furtherMemoFields;
        qint64 m = 0;
        for (ds->First(); !ds->Eof() && m < qint64(saved.size()); ds->Next(), ++m) {
            const RepairSavedRecord& record = saved[size_t(m)];
            const int run = repairRunNumber(ds.get(), numberField);
            if (run != record.RunNo) {
                report << QStringLiteral("Record %1: the test-run number changed during the repair; its memo fields "
                                         "were not written back.")
                              .arg(m + 1);
                failed = true;
                continue;
            }
            if (run > 0) {
                if (repairFieldText(ds.get(), dateField).trimmed().isEmpty()
                    || repairFieldText(ds.get(), timeField).trimmed().isEmpty())
                    report << QStringLiteral("Test run no. %1 has no date or time: kept.").arg(run);
                const QString values = QString::number(run);
                std::unique_ptr<TDataSet> measured = adapter->ExistsTable(values, dbName, DefaultSessionName)
                    ? adapter->CreateDataSet(values, dbName, omOpen, DefaultSessionName, true)
                    : nullptr;
                if (!measured || !measured->Active() || measured->RecordCount() < 2)
                    report << QStringLiteral("Test run no. %1 has fewer than 2 measurement records: kept.").arg(run);
                if (measured)
                    adapter->CloseDataSet(measured);
            }
            try {
                ds->Edit();
                for (qsizetype f = 0; f < fields.size() && f < record.Lines.size(); ++f)
                    if (!fields[f].isEmpty() && adapter->GetFieldSize(ds.get(), fields[f]) > 0)
                        ds->FieldByName(fields[f]).SetAsString(record.Lines[f]);
                ds->Post();
            } catch (const std::exception& e) {
                if (ds->State() != dsBrowse)
                    ds->Cancel();
                report << QStringLiteral("Test run no. %1: the memo fields could not be written back (%2).")
                              .arg(record.RunNo)
                              .arg(QString::fromUtf8(e.what()));
                failed = true;
            }
            repairSetProgressPosition(progress, m + 1, total);
        }
        try {
            adapter->PackTable(ds.get());
        } catch (const std::exception& e) {
            report << QStringLiteral("The test-run table could not be packed (%1).").arg(QString::fromUtf8(e.what()));
        }
        adapter->CloseDataSet(ds);
    }

    // 6. New hash values for the runs that passed before the repair, and their check.
    SetProgressText(progress, QStringLiteral("Recalc hash values..."));
    QString recalcErrors;
    QList<int> runs = passed.values();
    std::sort(runs.begin(), runs.end());
    for (int run : runs) {
        if (!manager->CalcHashValue(folder, run) || manager->CheckHashValue(folder, run, 0) != hcUnchanged) {
            recalcErrors += manager->LastError() + QLatin1Char('\r');
            report << QStringLiteral("Hash value of test run no. %1 could not be recalculated.").arg(run);
        }
    }
    if (!recalcErrors.isEmpty())
        ZEPDefMessageBox(nullptr, QStringLiteral("Calculation of hash values produced one or more erros!"),
            kRepairCaption, QStringLiteral("OK"), 48);

    // 7. The report of everything listed.
    if (!report.isEmpty()) {
        const QString reportFile = folder + kHashReportName;
        QString error;
        if (!WriteFileAtomically(NativePath(reportFile), report.join(QStringLiteral("\r\n")).toUtf8() + "\r\n", &error))
            return fail(QStringLiteral("Repair report not written!"),
                QStringLiteral("The report %1 could not be written: %2").arg(reportFile, error));
        const int answer = ZEPDefMessageBox(nullptr,
            QStringLiteral("Checking of hash values failed for some test runs.\rSee report file: chvErrorReport.txt "
                           "in the data path"),
            kRepairCaption, QStringLiteral("OK#Open File"), 48);
        if (answer == 2)
            EditTextFile(reportFile, QStringLiteral("Check Hashvalue Error Report"), false);
    }
    return report.isEmpty() && !failed && recalcErrors.isEmpty();
}

} // namespace kivo
