#pragma once
// The database engine adapter: the reader software's dBASE tables through our dBASE engine (data/dbase). A
// database is a folder given by its repository definition (path and driver "STANDARD"; there are no aliases);
// its tables are opened as TTable cursors and its queries as TQuery snapshots. Paths stay in Windows form and
// are mapped at every file access.
//
// Paradox and the engine's own text tables are recognised by their type names and reported as not supported: no
// reader database uses them. Lock conflicts are retried inside the engine (10 x 100 ms); the adapter makes one
// attempt per operation. Pack and the memo rebuild replace table files through the engine's safe replacement.

#include "data/Adapters.h"
#include "data/dbase/DbfTable.h"
#include "data/dbase/Select.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace kivo {

enum TTableType : quint8 { ttDefault = 0, ttParadox = 1, ttDBase = 2, ttFoxPro = 3, ttASCII = 4 };

struct TBDETypeMapEntry {
    const char* Name;
    TTableType Type;
    const char* Extension; // without the point; empty for none
};
// The five type names the adapter serves, compared exactly.
extern const TBDETypeMapEntry TBDETypeMap[5];

// A table type the adapter recognises but cannot read (sub code of category 33).
enum : quint8 { DbFileNotSupported = 12 };

class TBDEDataSet;

// A registered database: one folder of tables, registered per session under its name followed by the session's.
class TBDEDatabase {
public:
    TBDEDatabase(const QString& name, const QString& sessionName, TTableType tableType, const QString& path,
        const QString& driver);
    ~TBDEDatabase();

    // The engine name: the database name followed by the session name.
    const QString& DatabaseName() const { return m_databaseName; }
    const QString& Name() const { return m_name; }
    const QString& SessionName() const { return m_sessionName; }
    TTableType TableType() const { return m_tableType; }
    // The folder in Windows form, as the repository gives it.
    const QString& Path() const { return m_path; }
    const QString& Driver() const { return m_driver; }

    bool Connected() const;
    // Checks that the folder maps to a native path; raises EDatabaseError otherwise.
    void Open();
    // Closes every dataset bound to the database (they stay with their owners) and disconnects.
    void Close();
    // False once the adapter that registered the database has gone; its datasets then no longer open.
    bool Registered() const;
    void SetRegistered(bool registered);

    // The native folder, mapped now; raises EDatabaseError when the path does not map.
    QString NativeDirectory() const;
    // The native path of a table (folder + table name, without extension).
    QString TablePath(const QString& tableName) const;

    // Closes the bound datasets of one table (all with an empty name), except `keep`.
    void CloseDataSets(const QString& tableName = QString(), const TBDEDataSet* keep = nullptr);

private:
    friend class TBDEDataSet;
    void Attach(TBDEDataSet* dataSet);
    void Detach(TBDEDataSet* dataSet);

    QString m_databaseName;
    QString m_name;
    QString m_sessionName;
    TTableType m_tableType;
    QString m_path;
    QString m_driver;
    mutable std::mutex m_mutex;
    std::vector<TBDEDataSet*> m_dataSets;
    bool m_connected = false;
    bool m_registered = true;
};

// What the engine's tables and queries share: the database they are bound to and reading values through a cursor.
class TBDEDataSet : public TDataSet {
public:
    ~TBDEDataSet() override;

    const std::shared_ptr<TBDEDatabase>& Database() const { return m_database; }
    // Binds the dataset (closed) to a database; nullptr unbinds.
    void SetDatabase(std::shared_ptr<TBDEDatabase> database);
    // The engine name of the bound database; empty when unbound.
    QString DatabaseName() const;

    qint64 RecordCount() const override;
    qint64 RecNo() const override;
    // How many memo texts the open cursor has read from the memo file; 0 when closed.
    quint64 MemoReadCount() const;
    void First() override;
    void Last() override;
    void Next() override;
    void Prior() override;
    bool Eof() const override;
    bool Bof() const override;

    bool IsFieldNull(int index) const override;
    QVariant FieldValue(int index) const override;
    QString FieldText(int index) const override;
    std::optional<double> FieldFloat(int index) const override;

protected:
    virtual dbase::DbfDataSet* Cursor() const = 0;
    // Raises EDatabaseError when the database cannot serve tables of this type and name.
    void CheckTableType(TTableType type, const QString& tableName) const;
    void LoadFieldDefs();
    [[noreturn]] void Fail(const dbase::DbError& error) const;
    dbase::DbfDataSet* ActiveCursor() const;

    std::shared_ptr<TBDEDatabase> m_database;
};

// A dBASE table.
class TTable : public TBDEDataSet {
public:
    TTable();
    ~TTable() override;

    const QString& TableName() const { return m_tableName; }
    void SetTableName(const QString& name) { m_tableName = name; }
    TTableType TableType() const { return m_tableType; }
    void SetTableType(TTableType type) { m_tableType = type; }
    // Opened as the only user of the table (read and write).
    bool Exclusive() const { return m_exclusive; }
    void SetExclusive(bool exclusive) { m_exclusive = exclusive; }

    // The native table path (without extension); raises when unbound.
    QString NativeTablePath() const;
    bool Exists() const;
    // Creates (replacing an existing table) from the field definitions; raises on failure.
    void CreateTable();
    void DeleteTable();
    // The physical (0-based) index of the current record in the table file; -1 without one.
    qint64 PhysicalRecordIndex() const;
    // Takes the deletion mark off the record at that physical index; false (with LastError) when it cannot.
    bool RecallRecord(qint64 physicalIndex);

    void Open() override;
    void Close() override;
    TDataSetState State() const override;
    void Edit() override;
    void Append() override;
    void Post() override;
    void Cancel() override;
    void Delete() override;
    void SetFieldValue(int index, const QVariant& value) override;

    // Cached updates: changes stay in memory until ApplyUpdates.
    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool on);
    // Posts a pending edit, writes the cached changes and stops caching; raises on failure (changes kept).
    void ApplyUpdates();

protected:
    dbase::DbfDataSet* Cursor() const override { return m_cursor.get(); }
    void FilterChanged() override;

private:
    dbase::DbfTable* Table() const;
    std::unique_ptr<dbase::DbfTable> m_cursor;
    QString m_tableName;
    TTableType m_tableType = ttDefault;
    bool m_exclusive = false;
    bool m_cachedUpdates = false;
};

// A read-only query result: a snapshot of one table.
class TQuery : public TBDEDataSet {
public:
    TQuery();
    ~TQuery() override;

    const QString& SQL() const { return m_sql; }
    void SetSQL(const QString& sql);
    // The statement in its structured form (the text becomes empty); prepared at once.
    void SetSelect(const dbase::Select& select);
    // The statement once prepared or set.
    const std::optional<dbase::Select>& Statement() const { return m_select; }
    bool RequestLive() const { return m_requestLive; }
    // Results are snapshots whatever the flag says.
    void SetRequestLive(bool live) { m_requestLive = live; }
    bool Prepared() const { return m_prepared; }
    // Reads the statement; raises EDatabaseError (39/1) for a text of another shape.
    void Prepare();
    void UnPrepare();

    void Open() override;
    void Close() override;
    TDataSetState State() const override;
    void Edit() override;
    void Append() override;
    void Post() override;
    void Cancel() override { }
    void Delete() override;
    void SetFieldValue(int index, const QVariant& value) override;

protected:
    dbase::DbfDataSet* Cursor() const override { return m_result.get(); }

private:
    [[noreturn]] void ReadOnlyError() const;
    std::unique_ptr<dbase::DbfResult> m_result;
    std::optional<dbase::Select> m_select;
    QString m_sql;
    bool m_requestLive = false;
    bool m_prepared = false;
};

class TBDEAdapter : public TAdapter {
public:
    TBDEAdapter();
    ~TBDEAdapter() override;

    bool SupportsDatabaseType(const QString& typeName) const override;
    bool HandlesDataSet(const TDataSet* dataset) const override;
    bool FillDatabaseLists(
        const QString& name, const QString& typeName, const QString& path, const QString& driver) override;
    void OpenDatabase(const QString& dbName, const QString& sessionName) override;
    void CloseDatabase(const QString& dbName, const QString& sessionName) override;
    std::unique_ptr<TDataSet> CreateDataSet(const QString& tableName, const QString& dbName, quint8 mode,
        const QString& sessionName, bool readOnly) override;
    std::unique_ptr<TDataSet> CreateFilteredDataSet(const QString& tableName, const QString& dbName, quint8 mode,
        const QString& filter, const QString& sessionName, bool readOnly) override;
    void CloseDataSet(std::unique_ptr<TDataSet>& dataset) override;
    void FillDataSet(TDataSet* dataset) override;
    bool CreateTable(TDataSet* dataset) override;
    std::unique_ptr<TDataSet> CreateTableFromDataSet(TDataSet* dataset, const QString& tableName, bool force) override;
    bool DeleteTable(TDataSet* dataset) override;
    bool DeleteCurRec(TDataSet* dataset, bool pack) override;
    bool ExistsTable(const QString& tableName, const QString& dbName, const QString& sessionName) override;
    QString GetDBName(const TDataSet* dataset) override;
    QString GetDirectory(TDataSet* dataset) override;
    qint32 GetFieldSize(TDataSet* dataset, const QString& fieldName) override;
    QString GetFileExtension(TDataSet* dataset) override;
    QString GetTableName(TDataSet* dataset) override;
    qint32 BlobFileSize(const QString& dbName, const QString& tableName) override;
    qint32 GetFileSize(const QString& dbName, const QString& tableName) override;
    bool CopyTable(TDataSet* dataset, const QString& newTableName) override;
    void StartTransaction(TDataSet* dataset) override;
    void CommitTransaction(TDataSet* dataset) override;
    // Raises EDatabaseError when the table cannot be packed.
    void PackTable(TDataSet* dataset) override;
    // 0 on success, else (category << 8) | sub code of the engine's error; the table is then unchanged.
    quint16 ClearMemoFields(const QString& tableName, const QString& dbName, const QString& sessionName) override;
    std::unique_ptr<TDataSet> SetUpQuery(const QString& dbName, const QString& sql, bool requestLive,
        const QString& sessionName, DBErrorRec& error) override;
    bool SetUpQueryWithDataSet(TDataSet* dataset, const QString& sql, DBErrorRec& error, bool flag) override;
    std::unique_ptr<TDataSet> SetUpSelect(
        const QString& dbName, const dbase::Select& select, const QString& sessionName, DBErrorRec& error) override;

    // The last database registered under the name followed by the session name; none when not registered.
    std::shared_ptr<TBDEDatabase> FindDatabase(const QString& dbName, const QString& sessionName) const;
    const QStringList& Sessions() const { return m_sessions; }

    // The type of a type name; false for a name not in the map.
    static bool TableTypeOfName(const QString& typeName, TTableType* type);
    // The file extension of a table type, without the point; empty for none.
    static QString ExtensionOf(TTableType type);

private:
    // Opens a table on a registered database; a failure leaves it closed with the reason in LastError.
    void OpenTable(const QString& dbName, const QString& sessionName, TTable* table, const QString& tableName);
    // A closed query bound to the registered database; none when it is not registered.
    std::unique_ptr<TQuery> NewQuery(const QString& dbName, const QString& sessionName) const;
    bool RunQuery(TQuery* query, const QString& sql, DBErrorRec& error);
    bool RunSelect(TQuery* query, const dbase::Select& select, DBErrorRec& error);
    // Opens the query; false with the error kept on it and copied to error.
    bool OpenQuery(TQuery* query, DBErrorRec& error);
    qint32 FileSizeOf(const QString& dbName, const QString& tableName, const QString& extension) const;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<TBDEDatabase>> m_databases;
    QStringList m_sessions;
};

} // namespace kivo
