/*
 * Turns calls that name a database into calls that carry its definition: DefOf looks the name up
 * in the repository and TDALWrapper finds the adapter, while calls on an open dataset go straight
 * to the wrapper. Before that works, RegisterDatabases must have given the repository its file
 * adapter and the adapters their databases; the constructor and ResetDatabases see to it. Copying
 * records, checking the memo file size and reading signatures are built here on top of those
 * calls. Errors of queries are converted from the adapters' DBErrorRec to the DBErrorResult of the
 * interface.
 */
#include "data/DataAccessLayer.h"

#include "core/GlobalPaths.h"
#include "core/XMLDocument.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "data/BDEAdapter.h"
#include "data/LogManager.h"
#include "platform/PosixIo.h"

#include <limits>

namespace kivo {

namespace {

const QString kSender = QStringLiteral("TDALInterface");

// Private: publishing a repository also sets the layer's factory and the log's.
TManagerInstance<IDALRepository>& repositoryInstance()
{
    // Created on first use, so it doesn't depend on the order in which static objects of different
    // source files are initialised.
    static TManagerInstance<IDALRepository> instance;
    return instance;
}

// The values are given by position, so their order must follow that of DBErrorResult.
DBErrorResult toResult(const DBErrorRec& e)
{
    return DBErrorResult {e.Message, e.Category, e.SubCode};
}

} // namespace

void SetDALRepository(IDALRepository* repository)
{
    repositoryInstance().Install(repository);
    // The factory captures nothing and asks for the repository when it runs, so a layer created
    // later uses the repository published at that time. A layer that already exists keeps the
    // pointer it was built with. With no repository set, the factory yields no layer.
    SetDALInterfaceFactory([]() -> std::unique_ptr<IDALInterface> {
        IDALRepository* r = GetDALRepository();
        if (!r)
            return nullptr;
        return std::make_unique<TDALInterface>(r);
    });
    // The log lives in a database of the repository: from now on the error manager can report through it.
    if (repository)
        InstallLogManagerFactory();
}

IDALRepository* GetDALRepository()
{
    return repositoryInstance().Peek();
}

// The repository is not owned and must outlive the layer. Both members are initialised before the
// body runs, which RegisterDatabases needs.
TDALInterface::TDALInterface(IDALRepository* repository)
    : m_wrapper(std::make_unique<TDALWrapper>())
    , m_repository(repository)
{
    RegisterDatabases(false);
}

TDALInterface::~TDALInterface()
{
    m_wrapper.reset();
}

void TDALInterface::RegisterDatabases(bool includeUserDatabases)
{
    if (!m_repository)
        return;
    // Must come before the list is requested: the repository reads its table through this adapter.
    // The pointer is borrowed from m_wrapper, so it has to be set again whenever the wrapper is
    // replaced.
    m_repository->SetAdapter(m_wrapper->FindAdapter(QStringLiteral("atXML")));
    m_wrapper->FillDatabaseLists(m_repository->GetAplicationDatabases(includeUserDatabases));
}

// Starts over with new adapters and a newly read repository, this time with the user databases,
// which the constructor leaves out.
void TDALInterface::ResetDatabases()
{
    m_wrapper.reset();
    m_wrapper = std::make_unique<TDALWrapper>();
    if (!m_repository)
        return;
    // Clear drops the list already read, so that RegisterDatabases gets a fresh one. Until that
    // call the repository still holds the adapter of the old wrapper, so no definition may be
    // looked up in between.
    m_repository->Clear();
    RegisterDatabases(true);
}

// The result of the lookup is ignored on purpose: an unknown name leaves the definition at its
// defaults, and the wrapper deals with a type that no adapter supports.
TDatabaseDef TDALInterface::DefOf(const QString& dbName) const
{
    TDatabaseDef def;
    if (m_repository)
        m_repository->GetDatabaseDef(dbName, def);
    return def;
}

qint32 TDALInterface::BlobFileSize(const QString& tableName, const QString& dbName)
{
    return m_wrapper->BlobFileSize(DefOf(dbName), tableName);
}

// Returns 0 when the size lies between expectedSize and 2,000,000 bytes above it, 1 when smaller,
// 2 when larger, 3 when not checked. For an expected 1,000,000, a size of 999,999 gives 1,
// 3,000,000 gives 0 and 3,000,001 gives 2. The size 0 that stands for a missing adapter gives 1
// for a positive expectation.
quint8 TDALInterface::CheckBlobFileSize(qint32 expectedSize, const QString& tableName, const QString& dbName)
{
    try {
        // Widened before the addition, which could overflow in 32 bits. BlobFileSize returns a
        // qint32, so a limit beyond that range can't be compared: 2,146,000,000 expected gives a
        // limit of 2,148,000,000, above 2,147,483,647, and the answer is 3.
        const qint64 upper = qint64(expectedSize) + 2000000;
        if (upper > std::numeric_limits<qint32>::max())
            return 3;
        const qint64 size = BlobFileSize(tableName, dbName);
        if (size < expectedSize)
            return 1;
        if (size > upper)
            return 2;
        return 0;
    } catch (...) {
        // 3: the size cannot be checked; the check only warns of a growing memo file, so the work goes on.
        return 3;
    }
}

void TDALInterface::CloseDataSet(std::unique_ptr<TDataSet>& dataset)
{
    m_wrapper->CloseDataSet(dataset);
}

void TDALInterface::CommitTransaction(TDataSet* dataset)
{
    m_wrapper->CommitTransaction(dataset);
}

// Appends the source's current record to the target and leaves the target open or closed as it
// was. The source must be open and on a record, and its position isn't changed here.
void TDALInterface::CopyCurRecord(TDataSet* target, TDataSet* source)
{
    const bool opened = !target->Active();
    if (opened)
        target->Open();
    try {
        // Values are collected by name before Append, while the source still stands on its record;
        // they are then written by position, so the target's fields must be in the order of its
        // FieldDefs.
        QList<QVariant> values;
        for (const TFieldDef& def : target->FieldDefs())
            values.append(source->FieldByName(def.Name).Value());
        target->Append();
        for (int i = 0; i < values.size(); ++i)
            target->Fields(i).SetValue(values[i]);
        target->Post();
    } catch (...) {
        // Drops the half-filled record before closing, so it isn't left pending in a target the
        // caller had open; the exception then goes on to the caller.
        if (target->Active())
            target->Cancel();
        if (opened)
            target->Close();
        throw;
    }
    if (opened)
        target->Close();
}

void TDALInterface::CopyFieldDefs(TDataSet* target, TDataSet* source)
{
    // Closed first, as the structure of an open dataset can't be changed. The definitions are
    // added after those already present, so the target should start without any.
    target->Close();
    for (const TFieldDef& def : source->FieldDefs())
        target->FieldDefs().append(def);
}

// Copies from the first record to the end; both datasets must be open, and the source finishes at
// Eof. Fields are matched by name: with target fields A, B, C and source fields A, C, field B
// keeps what Append gave it, and a source field unknown to the target is left out.
void TDALInterface::CopyRecords(TDataSet* target, TDataSet* source)
{
    source->First();
    while (!source->Eof()) {
        target->Append();
        for (int i = 0; i < target->FieldCount(); ++i) {
            const int s = source->FieldIndex(target->FieldDefs()[i].Name);
            if (s >= 0)
                target->Fields(i).SetValue(source->Fields(s).Value());
        }
        target->Post();
        source->Next();
    }
}

QString TDALInterface::CreateCSVFile(
    const QString& tableName, const QString& dbName, const QString& sessionName, const QString& text)
{
    // Opened read-only and owned here, so the dataset is released on return, also when writing
    // throws.
    std::unique_ptr<TDataSet> dataset = CreateDataSet(tableName, dbName, omOpen, sessionName, true);
    if (!dataset)
        return QString();
    return m_wrapper->WriteCSV(dataset.get(), text, tableName);
}

std::unique_ptr<TDataSet> TDALInterface::CreateDataSet(
    const QString& tableName, const QString& dbName, quint8 mode, const QString& sessionName, bool readOnly)
{
    return m_wrapper->CreateDataSet(DefOf(dbName), tableName, mode, sessionName, readOnly);
}

std::unique_ptr<TDataSet> TDALInterface::CreateFilteredDataSet(const QString& tableName, const QString& dbName,
    quint8 mode, const QString& filter, const QString& sessionName, bool readOnly)
{
    return m_wrapper->CreateFilteredDataSet(DefOf(dbName), tableName, mode, filter, sessionName, readOnly);
}

bool TDALInterface::CreateTable(TDataSet* dataset)
{
    return m_wrapper->CreateTable(dataset);
}

std::unique_ptr<TDataSet> TDALInterface::CreateTableFromDataSet(TDataSet* dataset, const QString& tableName, bool force)
{
    return m_wrapper->CreateTableFromDataSet(dataset, tableName, force);
}

std::unique_ptr<TXMLDocument> TDALInterface::CreateXMLDocument(
    const QString& docName, const QString& dbName, const QString& sessionName, bool keepWhiteSpace)
{
    return m_wrapper->CreateXMLDocument(DefOf(dbName), docName, keepWhiteSpace, sessionName);
}

bool TDALInterface::DeleteCurRec(TDataSet* dataset, bool pack)
{
    return m_wrapper->DeleteCurRec(dataset, pack);
}

bool TDALInterface::DeleteTable(TDataSet* dataset)
{
    return m_wrapper->DeleteTable(dataset);
}

bool TDALInterface::DelFile(const QString& fileName)
{
    const QString native = NativePath(fileName);
    // An empty native path counts as a failure without any attempt to remove a file.
    if (native.isEmpty() || !io::removeFile(native))
        ReportHandledError(kSender, QStringLiteral("DataAccess: File not exits!"), QStringLiteral("EHandledException"),
            QStringLiteral("File ") + fileName + QStringLiteral(" not deleted!: ")
                + QStringLiteral("File does not exist or cannot be deleted "),
            QStringLiteral("TDALInterface.DelFile"), true);
    return true;
}

bool TDALInterface::ExistsTable(const QString& tableName, const QString& dbName, const QString& sessionName)
{
    return m_wrapper->ExistsTable(DefOf(dbName), tableName, sessionName);
}

void TDALInterface::FillDataSet(TDataSet* dataset)
{
    m_wrapper->FillDataSet(dataset);
}

QString TDALInterface::GetDBName(const TDataSet* dataset)
{
    return m_wrapper->GetDBName(dataset);
}

QString TDALInterface::GetDirectory(TDataSet* dataset)
{
    return m_wrapper->GetDirectory(dataset);
}

QString TDALInterface::GetDirPath(const QString& dbName)
{
    // Reads the definition without going through the wrapper, so an unknown name gives the default
    // path and no report.
    return DefOf(dbName).Path;
}

qint32 TDALInterface::GetFieldSize(TDataSet* dataset, const QString& fieldName)
{
    return m_wrapper->GetFieldSize(dataset, fieldName);
}

QString TDALInterface::GetFileExtension(TDataSet* dataset)
{
    return m_wrapper->GetFileExtension(dataset);
}

qint32 TDALInterface::GetFileSize(const QString& tableName, const QString& dbName)
{
    return m_wrapper->GetFileSize(DefOf(dbName), tableName);
}

QString TDALInterface::GetTableName(TDataSet* dataset)
{
    return m_wrapper->GetTableName(dataset);
}

std::unique_ptr<TXMLDocument> TDALInterface::GetXMLDocument(
    const QString& docName, const QString& dbName, const QString& sessionName, bool keepWhiteSpace)
{
    return m_wrapper->GetXMLDocument(DefOf(dbName), docName, keepWhiteSpace, sessionName);
}

// Gives the signature text of one test run, or an empty text when there is no matching record,
// more than one, or a reading error. Only the error is shown to the user.
QString TDALInterface::ReadSignatures(const QString& tableName, const QString& dbName, qint32 testRunNo,
    const QString& keyFieldName, const QString& signatureFieldName)
{
    QString text;
    try {
        // The filter is the field name and the number, such as "RunNo = 42" for the key field
        // RunNo and test run 42.
        std::unique_ptr<TDataSet> dataset = CreateFilteredDataSet(tableName, dbName, omOpen,
            keyFieldName + QStringLiteral(" = ") + QString::number(testRunNo), DefaultSessionName, true);
        // The dataset may be missing or come back closed, so both are tested before the count.
        // Requiring exactly one record avoids showing the signature of an arbitrary one among
        // duplicates.
        if (dataset && dataset->Active() && dataset->RecordCount() == 1) {
            dataset->First();
            text = dataset->FieldByName(signatureFieldName).AsString();
        }
        if (dataset)
            dataset->Close();
    } catch (const std::exception&) {
        Stop(QStringLiteral("Error reading signatures! Please contact support"), QStringLiteral("Read Signatures..."));
    }
    return text;
}

bool TDALInterface::SaveXMLDocument(TXMLDocument* document, const QString& dbName)
{
    return m_wrapper->SaveXMLDocument(DefOf(dbName), document);
}

std::unique_ptr<TDataSet> TDALInterface::SetUpQuery(
    const QString& dbName, const QString& sql, const QString& sessionName, DBErrorResult& error, bool requestLive)
{
    DBErrorRec rec;
    std::unique_ptr<TDataSet> query = m_wrapper->SetUpQuery(DefOf(dbName), sql, requestLive, sessionName, rec);
    // Copied whether or not a query came back, so the caller's earlier error content is replaced
    // in both cases.
    error = toResult(rec);
    return query;
}

std::unique_ptr<TDataSet> TDALInterface::SetUpSelect(
    const QString& dbName, const dbase::Select& select, DBErrorResult& error)
{
    DBErrorRec rec;
    std::unique_ptr<TDataSet> query = m_wrapper->SetUpSelect(DefOf(dbName), select, DefaultSessionName, rec);
    error = toResult(rec);
    return query;
}

qint64 TDALInterface::PhysicalRecordIndex(TDataSet* dataset)
{
    // Physical positions exist only for TTable. The cast gives null for another kind of dataset
    // and for a null pointer, and both end in -1.
    const TTable* table = dynamic_cast<const TTable*>(dataset);
    return table ? table->PhysicalRecordIndex() : -1;
}

bool TDALInterface::RecallRecord(TDataSet* dataset, qint64 physicalIndex)
{
    TTable* table = dynamic_cast<TTable*>(dataset);
    return table && table->RecallRecord(physicalIndex);
}

bool TDALInterface::PackTable(TDataSet* dataset)
{
    return m_wrapper->PackTable(dataset);
}

IStructuredQueries* StructuredQueriesOf(IDALInterface* layer)
{
    // A cast across to a sibling base: IDALInterface and IStructuredQueries are unrelated, but
    // TDALInterface derives from both. A null layer gives null.
    return dynamic_cast<IStructuredQueries*>(layer);
}

bool TDALInterface::SetUpQueryWithDataSet(TDataSet* dataset, const QString& sql, DBErrorResult& error, bool flag)
{
    DBErrorRec rec;
    const bool ok = m_wrapper->SetUpQueryWithDataSet(dataset, sql, rec, flag);
    error = toResult(rec);
    return ok;
}

void TDALInterface::StartTransaction(TDataSet* dataset)
{
    m_wrapper->StartTransaction(dataset);
}

// Creates a table shaped by the source and copies the records into it. If the table can't be
// created the source is left untouched; after a successful copy it is closed, even if the caller
// had it open.
bool TDALInterface::TransferTable(TDataSet* source, const QString& tableName, bool force)
{
    std::unique_ptr<TDataSet> target = CreateTableFromDataSet(source, tableName, force);
    if (!target)
        return false;
    if (!source->Active())
        source->Open();
    source->First();
    // The count is taken once, before copying, and bounds the loop.
    const qint64 count = source->RecordCount();
    for (qint64 i = 0; i < count; ++i) {
        // CopyCurRecord restores the target's state, so a target that comes back closed is opened
        // and closed again for each record.
        CopyCurRecord(target.get(), source);
        source->Next();
    }
    source->Close();
    return true;
}

} // namespace kivo
