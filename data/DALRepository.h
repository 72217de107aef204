#pragma once
// The repository of databases, read once from the XML table "DataBaseRepository" of the configuration database
// "ZEPConfig" (the system folder) through the file adapter. Paths and drivers may hold path keys between two "@"
// ("@User@", "@AllUserApp@Settings"), replaced by the program's path keys. A missing or empty repository is
// reported ("Database repository missing!") and the application asked to terminate.

#include "data/GlobalDAL.h"

namespace kivo {

class TDataSet;

// Replaces every "@key@" by the path key's value (unknown keys give ""); a lone "@" is dropped and reported.
QString ReplacePlaceHolder(const QString& text);

class TDALRepository : public TNoRefCountInterfacedObject, public IDALRepository {
public:
    TDALRepository() = default;

    TDatabaseList GetAplicationDatabases(bool includeUserDatabases) override;
    bool GetDatabaseDef(const QString& name, TDatabaseDef& def) override;
    bool GetDatabaseType(const QString& name, QString& type) override;
    bool GetDBType(const QString& name, QString& type) override;
    void Clear() override;
    void SetAdapter(TAdapter* adapter) override { m_adapter = adapter; }

    static const char* const ConfigDatabaseName; // "ZEPConfig"
    static const char* const RepositoryTableName; // "DataBaseRepository"

private:
    void SetDBListFromTable(TDataSet* dataset, bool includeUserDatabases);

    TAdapter* m_adapter = nullptr;
    TDatabaseList m_list;
};

} // namespace kivo
