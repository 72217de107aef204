#pragma once
// The adapter contract. An adapter makes one kind of storage look the same to the data access layer: it
// registers databases of the types it serves, opens their tables as datasets, answers questions about files and
// fields and stores XML documents. The engine adapter (dBASE tables) and the file adapter (folders of text
// tables, data packets and XML documents) implement it; the dispatch routes every operation by database type or
// by dataset class.
//
// A dataset an adapter returns belongs to the caller; CloseDataSet of the same adapter closes and frees it.
// SupportsDatabaseType and HandlesDataSet never fail. Registering a name a second time is a success without
// effect.

#include "core/DALInterface.h"
#include "data/DataSet.h"
#include "data/dbase/Select.h"

#include <QString>

#include <memory>

namespace kivo {

class TXMLDocument;

class TAdapter {
public:
    TAdapter() = default;
    virtual ~TAdapter();
    TAdapter(const TAdapter&) = delete;
    TAdapter& operator=(const TAdapter&) = delete;

    virtual bool FillDatabaseLists(
        const QString& name, const QString& typeName, const QString& path, const QString& driver);
    virtual qint32 BlobFileSize(const QString& dbName, const QString& tableName);
    // Sets the dataset inactive and frees it (dataset becomes empty).
    virtual void CloseDataSet(std::unique_ptr<TDataSet>& dataset);
    // Posts the dataset.
    virtual void CommitTransaction(TDataSet* dataset);
    // 0 on success, else the error code of the storage.
    virtual quint16 ClearMemoFields(const QString& tableName, const QString& dbName, const QString& sessionName);
    virtual void CloseDatabase(const QString& dbName, const QString& sessionName) = 0;
    virtual bool CopyTable(TDataSet* dataset, const QString& newTableName) = 0;
    virtual std::unique_ptr<TDataSet> CreateDataSet(
        const QString& tableName, const QString& dbName, quint8 mode, const QString& sessionName, bool readOnly)
        = 0;
    virtual std::unique_ptr<TDataSet> CreateFilteredDataSet(const QString& tableName, const QString& dbName,
        quint8 mode, const QString& filter, const QString& sessionName, bool readOnly)
        = 0;
    virtual bool CreateTable(TDataSet* dataset);
    virtual std::unique_ptr<TDataSet> CreateTableFromDataSet(TDataSet* dataset, const QString& tableName, bool force);
    virtual std::unique_ptr<TXMLDocument> CreateXMLDocument(
        const QString& docName, const QString& dbName, bool keepWhiteSpace, const QString& sessionName);
    virtual bool DeleteTable(TDataSet* dataset);
    // Deletes the current record; false when that raised. The pack flag is for adapters that can pack.
    virtual bool DeleteCurRec(TDataSet* dataset, bool pack);
    virtual bool ExistsTable(const QString& tableName, const QString& dbName, const QString& sessionName) = 0;
    virtual void FillDataSet(TDataSet* dataset) = 0;
    virtual QString GetDirectory(TDataSet* dataset);
    virtual QString GetDBName(const TDataSet* dataset);
    virtual qint32 GetFieldSize(TDataSet* dataset, const QString& fieldName);
    virtual QString GetFileExtension(TDataSet* dataset);
    virtual QString GetTableName(TDataSet* dataset);
    virtual std::unique_ptr<TXMLDocument> GetXMLDocument(
        const QString& docName, const QString& dbName, bool keepWhiteSpace, const QString& sessionName);
    virtual bool HandlesDataSet(const TDataSet* dataset) const = 0;
    virtual bool SupportsDatabaseType(const QString& typeName) const = 0;
    virtual void OpenDatabase(const QString& dbName, const QString& sessionName) = 0;
    virtual void PackTable(TDataSet* dataset) = 0;
    virtual bool SaveXMLDocument(TXMLDocument* document);
    virtual std::unique_ptr<TDataSet> SetUpQuery(
        const QString& dbName, const QString& sql, bool requestLive, const QString& sessionName, DBErrorRec& error);
    virtual bool SetUpQueryWithDataSet(TDataSet* dataset, const QString& sql, DBErrorRec& error, bool flag);
    // A query in its structured form; none where the adapter runs no queries.
    virtual std::unique_ptr<TDataSet> SetUpSelect(
        const QString& dbName, const dbase::Select& select, const QString& sessionName, DBErrorRec& error);
    virtual void StartTransaction(TDataSet* dataset);
    virtual qint32 GetFileSize(const QString& dbName, const QString& tableName);
};

// An adapter that writes tables as CSV files offers this as well; the dispatch looks for it at run time.
class ICSVWriter {
public:
    virtual ~ICSVWriter() = default;
    virtual void WriteCSV(TDataSet* dataset, const QString& text, const QString& tableName, int flags, QString& result)
        = 0;
};

// File sizes as the contract gives them: 32 bits, larger files count as the largest value.
qint32 ClampFileSize(qint64 size);

} // namespace kivo
