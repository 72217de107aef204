#include "data/testruns/BusinessLayer.h"

#include "core/AuditTrail.h"
#include "core/DALInterface.h"
#include "core/ErrorManager.h"
#include "core/GlobalPaths.h"
#include "core/HandledException.h"
#include "core/LogInterface.h"
#include "core/MessageBoxes.h"
#include "core/NumberFormats.h"
#include "core/SettingsManager.h"
#include "core/UserManager.h"
#include "data/DALRepository.h"
#include "data/DataAccessLayer.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/ProcessManagerInterface.h"
#include "data/WorkflowServices.h"
#include "data/rules/ParameterList.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/TestRunManager.h"
#include "model/Parameter.h"

#include <optional>

namespace kivo {

namespace {

const QString kBusinessSender = QStringLiteral("TBusinessLayer");
const QString kDatabaseErrorEntry = QStringLiteral("KIVO Database Error");

// The names the test-run map gives for the record of one run; empty without a map.
struct RunRecordNames {
    QString Database;
    QString Table;
    QString NumberField;

    explicit RunRecordNames(TTestrunSMMap* map)
    {
        if (!map)
            return;
        Database = map->DatabaseName();
        Table = map->ParamTableName();
        NumberField = Field(map, SP_MeasDBNr);
    }
    static QString Field(TTestrunSMMap* map, TSemaId id)
    {
        if (!map)
            return {};
        TFldName pattern;
        map->GetDBFieldName(id, 0, pattern);
        return pattern.Name.trimmed();
    }
    bool IsValid() const { return !Table.isEmpty() && !NumberField.isEmpty(); }
};

// The run's record, open with exactly one record on it; none otherwise.
std::unique_ptr<TDataSet> openRunRecord(
    IDALInterface* dal, const RunRecordNames& names, int32_t testRunNo, bool readOnly)
{
    if (!dal || !names.IsValid())
        return nullptr;
    // The filter holds a number the program formats itself, never text from stored data.
    std::unique_ptr<TDataSet> dataset = dal->CreateFilteredDataSet(names.Table, names.Database, omOpen,
        names.NumberField + QStringLiteral(" = ") + QString::number(testRunNo), DefaultSessionName, readOnly);
    if (dataset && dataset->Active() && dataset->RecordCount() == 1) {
        dataset->First();
        return dataset;
    }
    if (dataset)
        dal->CloseDataSet(dataset);
    return nullptr;
}

void closeRunRecord(IDALInterface* dal, std::unique_ptr<TDataSet>& dataset)
{
    if (!dataset)
        return;
    dataset->SetActive(false);
    dal->CloseDataSet(dataset);
    dataset.reset();
}

void logDatabaseError(const QString& detail, const QString& loggedBy)
{
    if (ILogManager* log = GetLogManager())
        log->LogError(detail, kDatabaseErrorEntry, loggedBy);
}

// Reported through the error manager and logged: a write on a run that did not happen, or not completely.
void reportRunWrite(const QString& message, const QString& text, const QString& method, bool show)
{
    ReportHandledError(kBusinessSender, message, HandledKind(), text, method, show);
    logDatabaseError(text, method);
}

// The names and the data access layer of a write on one run's record, inside the section the caller holds, else
// one of our own taken with the usual wait; a thread that holds the flag without handing its section over gets
// "busy" at once.
class RunRecordWriter {
public:
    // Without mayTakeOwn only the caller's held section lets the write go on.
    explicit RunRecordWriter(TDatabaseBusySection* held, bool mayTakeOwn = true)
        : Map(GetTestrunSemaMap())
        , Names(Map)
        , Dal(GetDALInterface())
    {
        if (!Dal || !Names.IsValid())
            return;
        if (held && held->Held())
            m_held = true;
        else if (mayTakeOwn)
            m_own.emplace();
    }
    // Nothing when the write may go on; else what it came to, a busy table reported.
    std::optional<TRunRecordWrite> Refusal(const QString& what, int32_t testRunNo, const QString& method) const;

    TTestrunSMMap* const Map;
    const RunRecordNames Names;
    IDALInterface* const Dal;

private:
    bool m_held = false;
    std::optional<TDatabaseBusySection> m_own;
};

// What the hash check before a change allows: a new hash only for a run whose check answered "unchanged".
struct HashBefore {
    IExpImpManager* Libraries = GetExpImpManager();
    QString Path;
    bool Valid = false;
    QString Reason;

    HashBefore(IDALInterface* dal, const RunRecordNames& names, int32_t testRunNo)
        : Path(dal->GetDirPath(names.Database))
    {
        Valid = Libraries && Libraries->CheckHashValue(Path, testRunNo) == hcUnchanged;
        if (!Valid)
            Reason = Libraries && !Libraries->LastError().isEmpty()
                ? Libraries->LastError()
                : QStringLiteral("The hash value of the test run could not be confirmed.");
    }
    // After the change: the new hash value, or Incomplete (shown and logged) when it could not be stored.
    TRunRecordWrite Store(int32_t testRunNo, const QString& method) const
    {
        if (Libraries->CalcHashValue(Path, testRunNo))
            return TRunRecordWrite::Written;
        const QString reason = Libraries->LastError();
        reportRunWrite(QStringLiteral("Hash value not written!"),
            QStringLiteral("The change of test run %1 is incomplete: its hash value could not be recalculated, "
                           "the test run now fails its check.")
                    .arg(testRunNo)
                + (reason.isEmpty() ? QString() : QStringLiteral("\r") + reason),
            method, true);
        return TRunRecordWrite::Incomplete;
    }
};

void reportBusy(const QString& what, int32_t testRunNo, const QString& method)
{
    reportRunWrite(QStringLiteral("Database busy!"),
        QStringLiteral("The test-run table is busy: %1 of test run %2 was not written.").arg(what).arg(testRunNo),
        method, true);
}

std::optional<TRunRecordWrite> RunRecordWriter::Refusal(
    const QString& what, int32_t testRunNo, const QString& method) const
{
    if (!Dal || !Names.IsValid())
        return TRunRecordWrite::NotWritten;
    if (m_held || (m_own && m_own->Held()))
        return std::nullopt;
    reportBusy(what, testRunNo, method);
    return TRunRecordWrite::Busy;
}

QString currentUserName()
{
    IUserManager* users = GetUserManager();
    return users ? users->GetUser()->Name : QString();
}

void showFlagError(const QString& text, const QString& caption)
{
    ZEPMessageBox(nullptr, text, caption, MB_OK, ICON_STOP);
}

class TSettingsTestRunServices : public ISettingsTestRunServices {
public:
    bool HasSignatures(int32_t testRunNo) override
    {
        ITestRunManager* manager = kivo::GetTestRunManager();
        return manager && manager->HasSignatures(testRunNo);
    }
    void NotifyListeners() override
    {
        if (ITestRunManager* manager = kivo::GetTestRunManager())
            manager->NotifyListeners();
    }
    bool WriteAuditTrail(const QString& text, int32_t testRunNo) override
    {
        IBusinessLayer* business = GetBusinessLayer();
        return business && IsWritten(business->WriteAuditTrail(text, testRunNo, nullptr));
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TBusinessLayer::TBusinessLayer()
{
    SetDecimalSeparatorMode(1);
}

TBusinessLayer::~TBusinessLayer()
{
    // The data access layer reads the repository it was created over: both go together.
    if (m_repository && GetDALRepository() == m_repository.get()) {
        FreeDALInterface();
        SetDALRepository(nullptr);
    }
}

ITestRunManager* TBusinessLayer::GetTestRunManager()
{
    return kivo::GetTestRunManager();
}

QString TBusinessLayer::GetUserDataPath()
{
    IUserManager* users = GetUserManager();
    return users ? users->GetUser()->DataPath : QString();
}

bool TBusinessLayer::DeleteChain(int32_t chainId)
{
    IProcessManager* processes = ProcessManagerInstance().Peek();
    return processes && processes->DeleteChain(chainId);
}

void TBusinessLayer::FillDataSet(TDataSet* dataset)
{
    if (IDALInterface* dal = GetDALInterface())
        dal->FillDataSet(dataset);
}

void TBusinessLayer::LoadIniFile(const QString& fileName)
{
    kivo::LoadIniFile(fileName);
}

bool TBusinessLayer::Relogin()
{
    if (ITestRunManager* manager = TestRunManagerInstance().Peek())
        manager->StopMonitor();
    IUserManager* users = GetUserManager();
    return users && users->Login();
}

void TBusinessLayer::Reset()
{
    if (ITestRunManager* manager = TestRunManagerInstance().Peek())
        manager->StopMonitor();
    if (IProcessManager* processes = ProcessManagerInstance().Peek())
        processes->ClearChains();
    if (IDALInterface* dal = PeekDALInterface())
        dal->ResetDatabases();
    if (!GetDALRepository()) {
        if (!m_repository)
            m_repository = std::make_unique<TDALRepository>();
        SetDALRepository(m_repository.get());
    }
    if (ProgramClosing)
        return;
    GetDALInterface();
    GetProcessManager();
    if (ITestRunManager* manager = TestRunManagerInstance().Peek())
        manager->Reset();
}

QString TBusinessLayer::ReadAuditTrail(int32_t testRunNo)
{
    if (NoAuditTrail)
        return {};
    TTestrunSMMap* map = GetTestrunSemaMap();
    const RunRecordNames names(map);
    IDALInterface* dal = GetDALInterface();
    std::unique_ptr<TDataSet> dataset = openRunRecord(dal, names, testRunNo, true);
    if (!dataset)
        return {};
    QString text;
    const QString field = RunRecordNames::Field(map, SP_AuditTrail);
    if (field.isEmpty() || dal->GetFieldSize(dataset.get(), field) < 1)
        NoAuditTrail = true;
    else
        text = dataset->FieldByName(field).AsString();
    closeRunRecord(dal, dataset);
    return text;
}

TRunRecordWrite TBusinessLayer::WriteAuditTrail(
    const QString& text, int32_t testRunNo, IProcessChain* chain, TDatabaseBusySection* held)
{
    return AppendEntry(text, testRunNo, chain, held, true);
}

TRunRecordWrite TBusinessLayer::AppendAuditTrailEntry(
    const QString& text, int32_t testRunNo, TDatabaseBusySection& held)
{
    return AppendEntry(text, testRunNo, nullptr, &held, false);
}

TRunRecordWrite TBusinessLayer::AppendEntry(
    const QString& text, int32_t testRunNo, IProcessChain* chain, TDatabaseBusySection* held, bool rehash)
{
    const QString method = QStringLiteral("TBusinessLayer.WriteAuditTrail");
    if (NoAuditTrail)
        return TRunRecordWrite::NotWritten;
    if (!chain && rehash) {
        IProcessManager* processes = ProcessManagerInstance().Peek();
        chain = processes ? processes->GetChain(-1) : nullptr;
        if (!IsChainReady(chain) || chain->GetRawDataTestRunID() != testRunNo)
            chain = nullptr;
    }
    // Without its own hash step the entry belongs to the caller's change: only inside the caller's section.
    const RunRecordWriter writer(held, rehash);
    if (const std::optional<TRunRecordWrite> refusal
        = writer.Refusal(QStringLiteral("the audit-trail entry"), testRunNo, method))
        return *refusal;
    TTestrunSMMap* map = writer.Map;
    const RunRecordNames& names = writer.Names;
    IDALInterface* dal = writer.Dal;
    std::optional<HashBefore> hash;
    if (rehash)
        hash.emplace(dal, names, testRunNo);
    std::unique_ptr<TDataSet> dataset = openRunRecord(dal, names, testRunNo, false);
    if (!dataset)
        return TRunRecordWrite::NotWritten;
    const QString field = RunRecordNames::Field(map, SP_AuditTrail);
    if (field.isEmpty() || dal->GetFieldSize(dataset.get(), field) < 1) {
        closeRunRecord(dal, dataset);
        NoAuditTrail = true;
        return TRunRecordWrite::NotWritten;
    }
    const bool checkMemo = IsLoggingSwitchedOn();
    const qint32 memoSize = checkMemo ? dal->BlobFileSize(names.Table, names.Database) : 0;
    QString trail;
    try {
        const TField audit = dataset->FieldByName(field);
        trail = audit.AsString();
        AppendUserComment(trail, currentUserName(), text);
        dataset->Edit();
        audit.SetAsString(trail);
        dataset->Post();
    } catch (const std::exception& e) {
        // Nothing was stored: the caller learns it, the run stays as it was.
        closeRunRecord(dal, dataset);
        reportRunWrite(QStringLiteral("Audit trail not written!"),
            QStringLiteral("The audit-trail entry of test run %1 could not be written: %2")
                .arg(testRunNo)
                .arg(QString::fromUtf8(e.what())),
            method, true);
        return TRunRecordWrite::NotWritten;
    }
    closeRunRecord(dal, dataset);

    if (IsChainReady(chain))
        if (TParameterList* parameters = chain->GetParameters())
            if (TParameter* parameter = parameters->GetParameter(SP_AuditTrail))
                parameter->SetValueText(trail, 0);
    TRunRecordWrite result = TRunRecordWrite::WrittenUnhashed;
    if (!hash) {
        // The caller's change is not complete yet: its own new hash follows.
    } else if (hash->Valid) {
        result = hash->Store(testRunNo, method);
    } else {
        // The entry is kept; a new hash would make a run that failed its check read as valid.
        reportRunWrite(QStringLiteral("Audit trail written without hash value!"),
            QStringLiteral("The audit-trail entry of test run %1 was written without a new hash value: the test run "
                           "fails its check.\r%2")
                .arg(testRunNo)
                .arg(hash->Reason),
            method, false);
    }
    const QString signatures = dal->ReadSignatures(
        names.Table, names.Database, testRunNo, names.NumberField, RunRecordNames::Field(map, SP_Signatures));
    WriteAuditTrailBackup({trail, signatures}, testRunNo);
    if (chain)
        chain->SetAuditTrail(trail);
    if (checkMemo)
        CheckMemoFileGrowth(dal, memoSize, names.Table, names.Database, method);
    return result;
}

namespace {

// The modified flag is written only on a run whose check answered "unchanged"; change gives the new text of the
// flag, or nothing to leave it.
TRunRecordWrite writeModifiedFlagField(int32_t testRunNo, TDatabaseBusySection* held, const QString& method,
    const QString& errorText, const QString& errorCaption, const std::function<std::optional<QString>(QString)>& change)
{
    const RunRecordWriter writer(held);
    if (const std::optional<TRunRecordWrite> refusal
        = writer.Refusal(QStringLiteral("the modified flag"), testRunNo, method))
        return *refusal;
    TTestrunSMMap* map = writer.Map;
    const RunRecordNames& names = writer.Names;
    IDALInterface* dal = writer.Dal;
    const HashBefore hash(dal, names, testRunNo);
    if (!hash.Valid) {
        reportRunWrite(QStringLiteral("Modified flag not written!"),
            QStringLiteral("The modified flag of test run %1 was not changed: the test run fails its check.\r%2")
                .arg(testRunNo)
                .arg(hash.Reason),
            method, true);
        return TRunRecordWrite::Refused;
    }
    const QString field = RunRecordNames::Field(map, SP_ModifState);
    std::unique_ptr<TDataSet> dataset;
    try {
        dataset = openRunRecord(dal, names, testRunNo, false);
        if (!dataset)
            return TRunRecordWrite::NotWritten;
        if (field.isEmpty() || dal->GetFieldSize(dataset.get(), field) <= 0) {
            closeRunRecord(dal, dataset);
            return TRunRecordWrite::NotWritten;
        }
        const TField flag = dataset->FieldByName(field);
        if (const std::optional<QString> value = change(flag.AsString().trimmed())) {
            dataset->Edit();
            flag.SetAsString(*value);
            dataset->Post();
        }
        closeRunRecord(dal, dataset);
        return hash.Store(testRunNo, method);
    } catch (const std::exception&) {
        if (dataset)
            closeRunRecord(dal, dataset);
        showFlagError(errorText, errorCaption);
        return TRunRecordWrite::NotWritten;
    }
}

} // namespace

TRunRecordWrite TBusinessLayer::ResetModifiedFlag(int32_t testRunNo, TDatabaseBusySection* held)
{
    return writeModifiedFlagField(testRunNo, held, QStringLiteral("TBusinessLayer.ResetModifiedFlag"),
        QStringLiteral("Error resetting modified flag! Please contact support"),
        QStringLiteral("Reset Modified Flag..."), [](const QString& value) -> std::optional<QString> {
            // Posted also without a change, as the flag field is rewritten on every reset.
            return value.toUpper() == QLatin1String("M") ? QString() : value;
        });
}

TRunRecordWrite TBusinessLayer::WriteModifiedFlag(bool lowerCase, int32_t testRunNo, TDatabaseBusySection* held)
{
    const QString flag = lowerCase ? QStringLiteral("m") : QStringLiteral("M");
    return writeModifiedFlagField(testRunNo, held, QStringLiteral("TBusinessLayer.WriteModifiedFlag"),
        QStringLiteral("Error writing modified flag! Please contact support"), QStringLiteral("Write Modified Flag..."),
        [flag](const QString& value) -> std::optional<QString> {
            if (value.toUpper() == QLatin1String("X"))
                return std::nullopt;
            return value == QLatin1String("m") ? value : flag;
        });
}

// ---------------------------------------------------------------------------------------------------------------

bool CheckMemoFileGrowth(
    IDALInterface* dal, qint32 sizeBefore, const QString& tableName, const QString& dbName, const QString& loggedBy)
{
    if (!dal || dal->CheckBlobFileSize(sizeBefore, tableName, dbName) != 2)
        return false;
    ZEPMessageBox(nullptr,
        QStringLiteral("Warning: Size of the memo-file unnaturaly raised!\rPlease close the Application and call "
                       "ZEP-Support to avoid lost of data!"),
        QStringLiteral("Database Warning!"), MB_OK, ICON_WARNING);
    logDatabaseError(QStringLiteral("MemoFileSize raised unnaturaly!"), loggedBy);
    return true;
}

void InstallSettingsTestRunServices()
{
    static TSettingsTestRunServices services;
    SettingsTestRunServicesInstance().Install(&services);
}

IBusinessLayer* GetBusinessLayer(const QString& iniFileName)
{
    if (IBusinessLayer* business = BusinessLayerInstance().Peek())
        return business;
    BusinessLayerInstance().SetFactory([] { return std::make_unique<TBusinessLayer>(); });
    IBusinessLayer* business = BusinessLayerInstance().Get();
    UseReaderTestRunManager();
    InstallSettingsTestRunServices();
    GetUserManager();
    if (business)
        business->LoadIniFile(iniFileName);
    return business;
}

} // namespace kivo
