#pragma once
// The adapter dispatch: owns the adapters and hands each operation to the adapter that serves it, by the
// database's type name or by the dataset's class. An operation nobody serves is reported ("DatabaseWrapper: No
// Adapter Error!", shown) and gives its empty result; exceptions of an adapter pass through unchanged.

#include "data/Adapters.h"
#include "data/GlobalDAL.h"

#include <memory>
#include <vector>

namespace kivo {

class TDALWrapper {
public:
    // The engine adapter, then the file adapter.
    TDALWrapper();
    ~TDALWrapper();
    TDALWrapper(const TDALWrapper&) = delete;
    TDALWrapper& operator=(const TDALWrapper&) = delete;

    void AddAdapter(std::unique_ptr<TAdapter> adapter);
    // The last adapter that supports the type name; none when no adapter does.
    TAdapter* FindAdapter(const QString& typeName) const;
    const std::vector<std::unique_ptr<TAdapter>>& Adapters() const { return m_adapters; }

    // Registers every definition with its adapter; a definition without adapter is reported and skipped.
    void FillDatabaseLists(const TDatabaseList& definitions);

    qint32 BlobFileSize(const TDatabaseDef& def, const QString& tableName);
    std::unique_ptr<TDataSet> CreateDataSet(
        const TDatabaseDef& def, const QString& tableName, quint8 mode, const QString& sessionName, bool readOnly);
    std::unique_ptr<TDataSet> CreateFilteredDataSet(const TDatabaseDef& def, const QString& tableName, quint8 mode,
        const QString& filter, const QString& sessionName, bool readOnly);
    std::unique_ptr<TXMLDocument> CreateXMLDocument(
        const TDatabaseDef& def, const QString& docName, bool keepWhiteSpace, const QString& sessionName);
    bool ExistsTable(const TDatabaseDef& def, const QString& tableName, const QString& sessionName);
    qint32 GetFileSize(const TDatabaseDef& def, const QString& tableName);
    std::unique_ptr<TXMLDocument> GetXMLDocument(
        const TDatabaseDef& def, const QString& docName, bool keepWhiteSpace, const QString& sessionName);
    bool SaveXMLDocument(const TDatabaseDef& def, TXMLDocument* document);
    std::unique_ptr<TDataSet> SetUpQuery(
        const TDatabaseDef& def, const QString& sql, bool requestLive, const QString& sessionName, DBErrorRec& error);
    std::unique_ptr<TDataSet> SetUpSelect(
        const TDatabaseDef& def, const dbase::Select& select, const QString& sessionName, DBErrorRec& error);

    void CloseDataSet(std::unique_ptr<TDataSet>& dataset);
    void CommitTransaction(TDataSet* dataset);
    bool CreateTable(TDataSet* dataset);
    std::unique_ptr<TDataSet> CreateTableFromDataSet(TDataSet* dataset, const QString& tableName, bool force);
    bool DeleteCurRec(TDataSet* dataset, bool pack);
    bool DeleteTable(TDataSet* dataset);
    // False when the adapter cannot pack the table (the reason is in the dataset's LastError).
    bool PackTable(TDataSet* dataset);
    void FillDataSet(TDataSet* dataset);
    QString GetDBName(const TDataSet* dataset);
    QString GetDirectory(TDataSet* dataset);
    qint32 GetFieldSize(TDataSet* dataset, const QString& fieldName);
    QString GetFileExtension(TDataSet* dataset);
    QString GetTableName(TDataSet* dataset);
    bool SetUpQueryWithDataSet(TDataSet* dataset, const QString& sql, DBErrorRec& error, bool flag);
    void StartTransaction(TDataSet* dataset);
    // Hands the dataset to every adapter that writes CSV files; none does, which is reported.
    QString WriteCSV(TDataSet* dataset, const QString& text, const QString& tableName);

private:
    // Calls f for every adapter that supports the type; reports when none does.
    template <class F> bool ForType(const TDatabaseDef& def, const char* operation, F f);
    template <class F> bool ForDataSet(const TDataSet* dataset, const QString& method, F f);
    void Report(const QString& userText, const QString& method) const;

    std::vector<std::unique_ptr<TAdapter>> m_adapters;
};

} // namespace kivo
