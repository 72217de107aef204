/*
 * Routes each operation to the adapters in m_adapters that claim it. Operations on a named
 * database go through ForType, which asks for the definition's type; those on an open dataset go
 * through ForDataSet, which asks who handles the object. Both call a lambda for each match, and
 * the lambda stores its answer in a local preset to the empty result, so a call that finds no
 * adapter still returns something defined. CloseDataSet and WriteCSV run loops of their own, the
 * first because it frees the object being asked about, the second because it picks adapters by an
 * interface.
 */
#include "data/DALWrapper.h"

#include "core/XMLDocument.h"
#include "core/errors/HandledException.h"
#include "data/ASCIIAdapter.h"
#include "data/BDEAdapter.h"

namespace kivo {

namespace {

// Gives the method text of a report: "CreateTable" becomes "DALWrapper.CreateTable".
QString methodName(const char* operation)
{
    return QStringLiteral("DALWrapper.") + QLatin1String(operation);
}

} // namespace

// The order of registration counts: where two adapters claim the same type or dataset, the later
// one has the last word in FindAdapter and in most of the operations below, while CloseDataSet
// stops at the first.
TDALWrapper::TDALWrapper()
{
    AddAdapter(std::make_unique<TBDEAdapter>());
    AddAdapter(std::make_unique<TASCIIAdapter>());
}

TDALWrapper::~TDALWrapper()
{
    // Frees the adapters one by one in the order they were added; the vector's own destructor does
    // not promise an order for its elements.
    for (std::unique_ptr<TAdapter>& a : m_adapters)
        a.reset();
    m_adapters.clear();
}

// Takes ownership. The adapter must not be null, since the loops call each entry without a check.
void TDALWrapper::AddAdapter(std::unique_ptr<TAdapter> adapter)
{
    m_adapters.push_back(std::move(adapter));
}

TAdapter* TDALWrapper::FindAdapter(const QString& typeName) const
{
    TAdapter* found = nullptr;
    // No break, so a later match replaces an earlier one. This agrees with the operations whose
    // lambda simply overwrites its result.
    for (const std::unique_ptr<TAdapter>& a : m_adapters)
        if (a->SupportsDatabaseType(typeName))
            found = a.get();
    return found;
}

void TDALWrapper::Report(const QString& userText, const QString& method) const
{
    ReportHandledError(QStringLiteral("TDALWrapper"), QStringLiteral("DatabaseWrapper: No Adapter Error!"),
        QStringLiteral("EHandledException"), userText, method, true);
}

// Chooses by def.Type; def.Name only appears in the report. As f can run more than once, it must
// bear repetition, and it runs before this method returns, so lambdas may capture locals by
// reference. The template is defined in this source file, so it can only be used from here.
// Returns whether an adapter was found, not whether its operation succeeded.
template <class F> bool TDALWrapper::ForType(const TDatabaseDef& def, const char* operation, F f)
{
    bool found = false;
    for (const std::unique_ptr<TAdapter>& a : m_adapters)
        if (a->SupportsDatabaseType(def.Type)) {
            f(a.get());
            found = true;
        }
    if (!found)
        Report(QStringLiteral("Database type not supported: No Adapter found for Database (") + def.Name
                + QStringLiteral(") type (") + def.Type + QStringLiteral(")"),
            methodName(operation));
    return found;
}

// Counterpart of ForType for an existing dataset. A null dataset is passed on to HandlesDataSet as
// it is, and the report then shows an empty name. The lambda must not free the dataset, because
// the loop goes on to show the same pointer to the remaining adapters.
template <class F> bool TDALWrapper::ForDataSet(const TDataSet* dataset, const QString& method, F f)
{
    bool found = false;
    for (const std::unique_ptr<TAdapter>& a : m_adapters)
        if (a->HandlesDataSet(dataset)) {
            f(a.get());
            found = true;
        }
    if (!found)
        Report(QStringLiteral("Database type not supported: No Adapter found to handle the DataSet  (")
                + (dataset ? dataset->Name() : QString()) + QStringLiteral(")"),
            method);
    return found;
}

void TDALWrapper::FillDatabaseLists(const TDatabaseList& definitions)
{
    // Each definition is dispatched on its own, so one without an adapter doesn't keep the later
    // ones from being registered. An exception from an adapter does end the loop.
    for (const TDatabaseDef& def : definitions)
        ForType(def, "FillDatabaseLists",
            [&](TAdapter* a) { a->FillDatabaseLists(def.Name, def.Type, def.Path, def.Driver); });
}

qint32 TDALWrapper::BlobFileSize(const TDatabaseDef& def, const QString& tableName)
{
    // A size of 0 can mean an empty file or that no adapter was found; the return value alone
    // doesn't tell them apart.
    qint32 result = 0;
    // Mind the argument order: the size calls take the database name first, whereas CreateDataSet,
    // ExistsTable and the document calls take the table or document name first. Both are QString,
    // so the compiler would accept a swap.
    ForType(def, "BlobFileSize", [&](TAdapter* a) { result = a->BlobFileSize(def.Name, tableName); });
    return result;
}

std::unique_ptr<TDataSet> TDALWrapper::CreateDataSet(
    const TDatabaseDef& def, const QString& tableName, quint8 mode, const QString& sessionName, bool readOnly)
{
    // Stays null when no adapter supports the type, so callers must test the pointer. If two
    // adapters match, assigning the second dataset destroys the first.
    std::unique_ptr<TDataSet> result;
    ForType(def, "CreateDataSet",
        [&](TAdapter* a) { result = a->CreateDataSet(tableName, def.Name, mode, sessionName, readOnly); });
    return result;
}

std::unique_ptr<TDataSet> TDALWrapper::CreateFilteredDataSet(const TDatabaseDef& def, const QString& tableName,
    quint8 mode, const QString& filter, const QString& sessionName, bool readOnly)
{
    std::unique_ptr<TDataSet> result;
    ForType(def, "CreateFilteredDataSet", [&](TAdapter* a) {
        result = a->CreateFilteredDataSet(tableName, def.Name, mode, filter, sessionName, readOnly);
    });
    return result;
}

std::unique_ptr<TXMLDocument> TDALWrapper::CreateXMLDocument(
    const TDatabaseDef& def, const QString& docName, bool keepWhiteSpace, const QString& sessionName)
{
    std::unique_ptr<TXMLDocument> result;
    ForType(def, "CreateXMLDocument",
        [&](TAdapter* a) { result = a->CreateXMLDocument(docName, def.Name, keepWhiteSpace, sessionName); });
    return result;
}

bool TDALWrapper::ExistsTable(const TDatabaseDef& def, const QString& tableName, const QString& sessionName)
{
    bool result = false;
    ForType(def, "ExistsTable", [&](TAdapter* a) { result = a->ExistsTable(tableName, def.Name, sessionName); });
    return result;
}

qint32 TDALWrapper::GetFileSize(const TDatabaseDef& def, const QString& tableName)
{
    qint32 result = 0;
    ForType(def, "GetFileSize", [&](TAdapter* a) { result = a->GetFileSize(def.Name, tableName); });
    return result;
}

std::unique_ptr<TXMLDocument> TDALWrapper::GetXMLDocument(
    const TDatabaseDef& def, const QString& docName, bool keepWhiteSpace, const QString& sessionName)
{
    std::unique_ptr<TXMLDocument> result;
    ForType(def, "GetXMLDocument",
        [&](TAdapter* a) { result = a->GetXMLDocument(docName, def.Name, keepWhiteSpace, sessionName); });
    return result;
}

bool TDALWrapper::SaveXMLDocument(const TDatabaseDef& def, TXMLDocument* document)
{
    bool result = false;
    // The definition serves only to choose the adapter; its name and path are not passed on, so
    // the adapter has just the document to work from.
    ForType(def, "SaveXMLDocument", [&](TAdapter* a) { result = a->SaveXMLDocument(document); });
    return result;
}

std::unique_ptr<TDataSet> TDALWrapper::SetUpQuery(
    const TDatabaseDef& def, const QString& sql, bool requestLive, const QString& sessionName, DBErrorRec& error)
{
    std::unique_ptr<TDataSet> result;
    // The adapter fills error directly. Without a matching adapter it keeps what the caller put
    // there, so the caller should pass a fresh record.
    ForType(def, "SetUpQuery",
        [&](TAdapter* a) { result = a->SetUpQuery(def.Name, sql, requestLive, sessionName, error); });
    return result;
}

std::unique_ptr<TDataSet> TDALWrapper::SetUpSelect(
    const TDatabaseDef& def, const dbase::Select& select, const QString& sessionName, DBErrorRec& error)
{
    std::unique_ptr<TDataSet> result;
    ForType(def, "SetUpSelect", [&](TAdapter* a) {
        // Unlike the other operations, the first adapter that returns a dataset wins. One that
        // returns null leaves the select to the next, and a null from a later adapter can't wipe
        // out a dataset already obtained.
        if (!result)
            result = a->SetUpSelect(def.Name, select, sessionName, error);
    });
    return result;
}

void TDALWrapper::CloseDataSet(std::unique_ptr<TDataSet>& dataset)
{
    // The first adapter that handles the dataset frees it; the others never see the freed object.
    for (const std::unique_ptr<TAdapter>& a : m_adapters)
        if (dataset && a->HandlesDataSet(dataset.get())) {
            a->CloseDataSet(dataset);
            return;
        }
    // Reached with an empty pointer or a dataset nobody handles; in the second case the caller
    // still owns the dataset.
    Report(QStringLiteral("Database type not supported: No Adapter found to handle the DataSet  (")
            + (dataset ? dataset->Name() : QString()) + QStringLiteral(")"),
        QStringLiteral("TDALWrapper.CloseDataSet"));
}

void TDALWrapper::CommitTransaction(TDataSet* dataset)
{
    ForDataSet(
        dataset, QStringLiteral("TDALWrapper.CommitTransaction"), [&](TAdapter* a) { a->CommitTransaction(dataset); });
}

bool TDALWrapper::CreateTable(TDataSet* dataset)
{
    bool result = false;
    ForDataSet(dataset, methodName("CreateTable"), [&](TAdapter* a) { result = a->CreateTable(dataset); });
    return result;
}

std::unique_ptr<TDataSet> TDALWrapper::CreateTableFromDataSet(TDataSet* dataset, const QString& tableName, bool force)
{
    // The new dataset belongs to the caller; the source dataset is merely lent and stays with its
    // owner.
    std::unique_ptr<TDataSet> result;
    ForDataSet(dataset, methodName("CreateTableFromDataSet"),
        [&](TAdapter* a) { result = a->CreateTableFromDataSet(dataset, tableName, force); });
    return result;
}

bool TDALWrapper::DeleteCurRec(TDataSet* dataset, bool pack)
{
    bool result = false;
    ForDataSet(dataset, methodName("DeleteCurRec"), [&](TAdapter* a) { result = a->DeleteCurRec(dataset, pack); });
    return result;
}

// The one operation here that turns an exception into a return value. Only EDatabaseError is
// treated so; other exceptions pass through.
bool TDALWrapper::PackTable(TDataSet* dataset)
{
    bool result = false;
    ForDataSet(dataset, methodName("PackTable"), [&](TAdapter* a) {
        try {
            a->PackTable(dataset);
            // Set after the call, so a throw from the adapter leaves the result false.
            result = true;
        } catch (const EDatabaseError& e) {
            dataset->SetLastError(e.Error());
        }
    });
    return result;
}

bool TDALWrapper::DeleteTable(TDataSet* dataset)
{
    bool result = false;
    ForDataSet(dataset, methodName("DeleteTable"), [&](TAdapter* a) { result = a->DeleteTable(dataset); });
    return result;
}

void TDALWrapper::FillDataSet(TDataSet* dataset)
{
    ForDataSet(dataset, methodName("FillDataSet"), [&](TAdapter* a) { a->FillDataSet(dataset); });
}

QString TDALWrapper::GetDBName(const TDataSet* dataset)
{
    QString result;
    ForDataSet(dataset, methodName("GetDBName"), [&](TAdapter* a) { result = a->GetDBName(dataset); });
    return result;
}

QString TDALWrapper::GetDirectory(TDataSet* dataset)
{
    QString result;
    ForDataSet(dataset, methodName("GetDirectory"), [&](TAdapter* a) { result = a->GetDirectory(dataset); });
    return result;
}

qint32 TDALWrapper::GetFieldSize(TDataSet* dataset, const QString& fieldName)
{
    qint32 result = 0;
    ForDataSet(dataset, methodName("GetFieldSize"), [&](TAdapter* a) { result = a->GetFieldSize(dataset, fieldName); });
    return result;
}

QString TDALWrapper::GetFileExtension(TDataSet* dataset)
{
    QString result;
    ForDataSet(dataset, methodName("GetFileExtension"), [&](TAdapter* a) { result = a->GetFileExtension(dataset); });
    return result;
}

QString TDALWrapper::GetTableName(TDataSet* dataset)
{
    QString result;
    ForDataSet(dataset, methodName("GetTableName"), [&](TAdapter* a) { result = a->GetTableName(dataset); });
    return result;
}

bool TDALWrapper::SetUpQueryWithDataSet(TDataSet* dataset, const QString& sql, DBErrorRec& error, bool flag)
{
    bool result = false;
    ForDataSet(dataset, methodName("SetUpQueryWithDataSet"),
        [&](TAdapter* a) { result = a->SetUpQueryWithDataSet(dataset, sql, error, flag); });
    return result;
}

void TDALWrapper::StartTransaction(TDataSet* dataset)
{
    ForDataSet(dataset, methodName("StartTransaction"), [&](TAdapter* a) { a->StartTransaction(dataset); });
}

QString TDALWrapper::WriteCSV(TDataSet* dataset, const QString& text, const QString& tableName)
{
    QString result;
    bool found = false;
    for (const std::unique_ptr<TAdapter>& a : m_adapters)
        if (ICSVWriter* writer = dynamic_cast<ICSVWriter*>(a.get())) {
            writer->WriteCSV(dataset, text, tableName, 0, result);
            found = true;
        }
    if (!found)
        Report(QStringLiteral("No Adapter found to write csv files: Missing Adapter which implements the WriteCSV "
                              "method "),
            methodName("WriteCSV"));
    return result;
}

} // namespace kivo
