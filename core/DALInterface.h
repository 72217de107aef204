#pragma once
// The data access layer as its callers see it. Every read and write of stored data goes through it: callers name a
// database by its logical name ("Logging", "DBMapping", "ZEPConfig") and a table or document by its name; the
// layer finds the database in the repository and hands the operation to the adapter of the database's type.
// Operations on a dataset the caller already holds go to the adapter of the dataset's class.
//
// The layer itself lives in data/ (TDALInterface); it installs its factory here, so that code below data/ (the
// settings documents, the audit-trail backups) reaches it through GetDALInterface as well.

#include "core/Manager.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kivo {

class TDataSet; // data/DataSet.h
class TXMLDocument; // core/XMLDocument.h
class TProgressBox; // core/boxes/ProgressBoxes.h

// How CreateDataSet and CreateFilteredDataSet open a table.
enum TOpenMode : quint8 {
    omPrepare = 0, // bound, not opened; a text table gives an open, empty dataset that appends what it posts
    omOpen = 1, // opened (loaded)
    omCreateMissing = 2, // as omPrepare; a database table is created when missing
    omRecreate = 3 // as omPrepare; a database table is deleted and created anew
};

// The name of the one session of the database engine; callers pass it.
inline const QString DefaultSessionName = QStringLiteral("Default");

// The error of a query as the database engine reports it; empty and 0, 0 after success. 39/54: unknown field,
// the message names it; 39/1: a statement of another shape; 33/2: missing table, the message names it.
struct DBErrorResult {
    QString ErrorMsg;
    quint8 ErrorCategory = 0;
    quint8 ErrorSubCode = 0;
};

class IDALInterface {
public:
    virtual ~IDALInterface() = default;

    // Size in bytes of the table's memo file; 0 when missing, unreadable or the database has none.
    virtual qint32 BlobFileSize(const QString& tableName, const QString& dbName) = 0;
    // 0: memo file size within expected .. expected + 2,000,000; 1: smaller; 2: larger; 3: unknown.
    virtual quint8 CheckBlobFileSize(qint32 expectedSize, const QString& tableName, const QString& dbName) = 0;
    // Report lines of the hash check of every test run of the table; empty only when every run is valid.
    virtual QStringList CheckHashValues(
        const QString& dbName, const QString& tableName, const QString& fieldName, TProgressBox* progress)
        = 0;
    // Closes and frees the dataset (dataset becomes empty); a dataset no adapter handles is reported and kept.
    virtual void CloseDataSet(std::unique_ptr<TDataSet>& dataset) = 0;
    virtual void CommitTransaction(TDataSet* dataset) = 0;
    // Appends to target one record with source's current values, field by field of target's definitions.
    virtual void CopyCurRecord(TDataSet* target, TDataSet* source) = 0;
    // Closes target and adds one field definition per field of source.
    virtual void CopyFieldDefs(TDataSet* target, TDataSet* source) = 0;
    // Appends every record of source to target, copying the fields of equal names.
    virtual void CopyRecords(TDataSet* target, TDataSet* source) = 0;
    virtual QString CreateCSVFile(
        const QString& tableName, const QString& dbName, const QString& sessionName, const QString& text)
        = 0;
    virtual std::unique_ptr<TDataSet> CreateDataSet(
        const QString& tableName, const QString& dbName, quint8 mode, const QString& sessionName, bool readOnly)
        = 0;
    virtual std::unique_ptr<TDataSet> CreateFilteredDataSet(const QString& tableName, const QString& dbName,
        quint8 mode, const QString& filter, const QString& sessionName, bool readOnly)
        = 0;
    virtual bool CreateTable(TDataSet* dataset) = 0;
    virtual std::unique_ptr<TDataSet> CreateTableFromDataSet(TDataSet* dataset, const QString& tableName, bool force)
        = 0;
    // A new empty document that will be stored under that name (nothing is written yet); none for an unknown
    // database.
    virtual std::unique_ptr<TXMLDocument> CreateXMLDocument(
        const QString& docName, const QString& dbName, const QString& sessionName, bool keepWhiteSpace)
        = 0;
    virtual bool DeleteCurRec(TDataSet* dataset, bool pack) = 0;
    virtual bool DeleteTable(TDataSet* dataset) = 0;
    // Deletes a file (Windows form); a failure is reported. Always true.
    virtual bool DelFile(const QString& fileName) = 0;
    virtual bool ExistsTable(const QString& tableName, const QString& dbName, const QString& sessionName) = 0;
    // Reopens the dataset on its table; a query runs its text again.
    virtual void FillDataSet(TDataSet* dataset) = 0;
    virtual QString GetDBName(const TDataSet* dataset) = 0;
    virtual QString GetDirectory(TDataSet* dataset) = 0;
    // The folder of the database (Windows form); empty for an unknown name.
    virtual QString GetDirPath(const QString& dbName) = 0;
    virtual qint32 GetFieldSize(TDataSet* dataset, const QString& fieldName) = 0;
    virtual QString GetFileExtension(TDataSet* dataset) = 0;
    virtual qint32 GetFileSize(const QString& tableName, const QString& dbName) = 0;
    virtual QString GetTableName(TDataSet* dataset) = 0;
    // The stored document, loaded; none when it does not exist or cannot be parsed.
    virtual std::unique_ptr<TXMLDocument> GetXMLDocument(
        const QString& docName, const QString& dbName, const QString& sessionName, bool keepWhiteSpace)
        = 0;
    // The signature field of the one record whose key field equals the test-run number; empty otherwise.
    virtual QString ReadSignatures(const QString& tableName, const QString& dbName, qint32 testRunNo,
        const QString& keyFieldName, const QString& signatureFieldName)
        = 0;
    // The error text of the recalculation (each message followed by CR); empty when all went well.
    virtual QString RecalcHashValues(
        const QString& dbName, const QString& tableName, const QString& fieldName, TProgressBox* progress)
        = 0;
    virtual bool RepairDatabase(const QString& dbName, const QString& tableName, const QString& numberField,
        const QString& auditTrailField, const QString& signatureField, const QString& dateField,
        const QString& timeField, const QString& settingsField, const QStringList* furtherMemoFields,
        TProgressBox* progress)
        = 0;
    // Registers every database of the repository again, the user databases included.
    virtual void ResetDatabases() = 0;
    virtual bool SaveXMLDocument(TXMLDocument* document, const QString& dbName) = 0;
    virtual std::unique_ptr<TDataSet> SetUpQuery(
        const QString& dbName, const QString& sql, const QString& sessionName, DBErrorResult& error, bool requestLive)
        = 0;
    virtual bool SetUpQueryWithDataSet(TDataSet* dataset, const QString& sql, DBErrorResult& error, bool flag) = 0;
    virtual void StartTransaction(TDataSet* dataset) = 0;
    // Creates the table from source's field definitions and copies every record of source into it.
    virtual bool TransferTable(TDataSet* source, const QString& tableName, bool force) = 0;
};

// The holder of the program-wide layer; the data layer sets its factory when the repository is published.
TManagerInstance<IDALInterface>& DALInterfaceInstance();
// The program-wide layer, created on first use by the factory. Without a factory, or when the factory gives none
// (no repository), the message "Application ERROR: No Repository defined!" is shown, the application is asked to
// terminate and the result is none; a later call may still create the layer. While the layer is being created, a
// nested call (an error report that wants to log) gets none and shows nothing.
IDALInterface* GetDALInterface();
using TDALInterfaceFactory = TManagerInstance<IDALInterface>::Factory;
void SetDALInterfaceFactory(TDALInterfaceFactory factory);
// A layer the caller keeps owning takes precedence (tests install fakes); nullptr removes it.
void InstallDALInterface(IDALInterface* layer);
// The current layer without creating one.
IDALInterface* PeekDALInterface();
// Frees the created layer (program end, tests).
void FreeDALInterface();

} // namespace kivo
