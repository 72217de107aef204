#pragma once
// The data access layer: the one service through which stored data is read and written. It looks each database
// up in the repository and hands the operation to the adapter dispatch; operations on a dataset go by the
// dataset's class. The business layer publishes the repository with SetDALRepository; GetDALInterface
// (core/DALInterface.h) then creates the layer on first use, and GetLogManager (core/errors/LogInterface.h) the log
// manager (data/LogManager.h).
//
// The hash check, the hash recalculation and the repair of a test-run table are in data/testruns/DatabaseRepair.cpp.

#include "core/DALInterface.h"
#include "core/Manager.h"
#include "data/DALWrapper.h"
#include "data/GlobalDAL.h"
#include "data/dbase/Select.h"

#include <memory>

namespace kivo {

// What the data layer's own callers ask beyond the texts of IDALInterface: queries in their structured form, so
// that no value from stored data is ever spliced into a statement. core/ knows only the texts.
class IStructuredQueries {
public:
    virtual ~IStructuredQueries() = default;
    // The snapshot of the select on the database in the default session; none for an unknown database. A failed
    // query comes back closed with error filled (39/54: unknown field, the message names it; 33/2: missing table).
    virtual std::unique_ptr<TDataSet> SetUpSelect(
        const QString& dbName, const dbase::Select& select, DBErrorResult& error)
        = 0;
    // The physical (0-based) index of a table's current record in its file; -1 without one or for another kind of
    // dataset.
    virtual qint64 PhysicalRecordIndex(TDataSet* dataset) { return -1; }
    // Takes the deletion mark off the record at that physical index of the dataset's table (a record the dataset no
    // longer shows); false when it cannot.
    virtual bool RecallRecord(TDataSet* dataset, qint64 physicalIndex) { return false; }
    // Removes the deleted records of the dataset's table; every open of the table is closed for it.
    virtual bool PackTable(TDataSet* dataset) { return false; }
};

// The structured queries of a data access layer; none when the layer has none (a fake of core's tests).
IStructuredQueries* StructuredQueriesOf(IDALInterface* layer);

class TDALInterface : public TManager, public IDALInterface, public IStructuredQueries {
public:
    // Reads the repository (without the user databases) and registers every database.
    explicit TDALInterface(IDALRepository* repository);
    ~TDALInterface() override;

    void Reset() override { ResetDatabases(); }
    TDALWrapper* Wrapper() const { return m_wrapper.get(); }
    IDALRepository* Repository() const { return m_repository; }

    qint32 BlobFileSize(const QString& tableName, const QString& dbName) override;
    quint8 CheckBlobFileSize(qint32 expectedSize, const QString& tableName, const QString& dbName) override;
    QStringList CheckHashValues(
        const QString& dbName, const QString& tableName, const QString& fieldName, TProgressBox* progress) override;
    void CloseDataSet(std::unique_ptr<TDataSet>& dataset) override;
    void CommitTransaction(TDataSet* dataset) override;
    void CopyCurRecord(TDataSet* target, TDataSet* source) override;
    void CopyFieldDefs(TDataSet* target, TDataSet* source) override;
    void CopyRecords(TDataSet* target, TDataSet* source) override;
    QString CreateCSVFile(
        const QString& tableName, const QString& dbName, const QString& sessionName, const QString& text) override;
    std::unique_ptr<TDataSet> CreateDataSet(const QString& tableName, const QString& dbName, quint8 mode,
        const QString& sessionName, bool readOnly) override;
    std::unique_ptr<TDataSet> CreateFilteredDataSet(const QString& tableName, const QString& dbName, quint8 mode,
        const QString& filter, const QString& sessionName, bool readOnly) override;
    bool CreateTable(TDataSet* dataset) override;
    std::unique_ptr<TDataSet> CreateTableFromDataSet(TDataSet* dataset, const QString& tableName, bool force) override;
    std::unique_ptr<TXMLDocument> CreateXMLDocument(
        const QString& docName, const QString& dbName, const QString& sessionName, bool keepWhiteSpace) override;
    bool DeleteCurRec(TDataSet* dataset, bool pack) override;
    bool DeleteTable(TDataSet* dataset) override;
    bool DelFile(const QString& fileName) override;
    bool ExistsTable(const QString& tableName, const QString& dbName, const QString& sessionName) override;
    void FillDataSet(TDataSet* dataset) override;
    QString GetDBName(const TDataSet* dataset) override;
    QString GetDirectory(TDataSet* dataset) override;
    QString GetDirPath(const QString& dbName) override;
    qint32 GetFieldSize(TDataSet* dataset, const QString& fieldName) override;
    QString GetFileExtension(TDataSet* dataset) override;
    qint32 GetFileSize(const QString& tableName, const QString& dbName) override;
    QString GetTableName(TDataSet* dataset) override;
    std::unique_ptr<TXMLDocument> GetXMLDocument(
        const QString& docName, const QString& dbName, const QString& sessionName, bool keepWhiteSpace) override;
    QString ReadSignatures(const QString& tableName, const QString& dbName, qint32 testRunNo,
        const QString& keyFieldName, const QString& signatureFieldName) override;
    QString RecalcHashValues(
        const QString& dbName, const QString& tableName, const QString& fieldName, TProgressBox* progress) override;
    bool RepairDatabase(const QString& dbName, const QString& tableName, const QString& numberField,
        const QString& auditTrailField, const QString& signatureField, const QString& dateField,
        const QString& timeField, const QString& settingsField, const QStringList* furtherMemoFields,
        TProgressBox* progress) override;
    void ResetDatabases() override;
    bool SaveXMLDocument(TXMLDocument* document, const QString& dbName) override;
    std::unique_ptr<TDataSet> SetUpQuery(const QString& dbName, const QString& sql, const QString& sessionName,
        DBErrorResult& error, bool requestLive) override;
    bool SetUpQueryWithDataSet(TDataSet* dataset, const QString& sql, DBErrorResult& error, bool flag) override;
    std::unique_ptr<TDataSet> SetUpSelect(
        const QString& dbName, const dbase::Select& select, DBErrorResult& error) override;
    qint64 PhysicalRecordIndex(TDataSet* dataset) override;
    bool RecallRecord(TDataSet* dataset, qint64 physicalIndex) override;
    bool PackTable(TDataSet* dataset) override;
    void StartTransaction(TDataSet* dataset) override;
    bool TransferTable(TDataSet* source, const QString& tableName, bool force) override;

private:
    // The repository's definition of the name; empty for an unknown name (the dispatch then reports).
    TDatabaseDef DefOf(const QString& dbName) const;
    void RegisterDatabases(bool includeUserDatabases);

    std::unique_ptr<TDALWrapper> m_wrapper;
    IDALRepository* m_repository;
};

// The program-wide repository; while one is set, GetDALInterface can create the layer over it.
void SetDALRepository(IDALRepository* repository);
IDALRepository* GetDALRepository();

} // namespace kivo
