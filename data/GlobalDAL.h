#pragma once
// The repository of databases as the data access layer reads it: each database with the type that selects its
// adapter, its folder and its driver.

#include "core/BaseClasses.h"

#include <QString>

#include <vector>

namespace kivo {

class TAdapter;

struct TDatabaseDef {
    QString Name; // DBNAME, "ZEPConfig"
    QString Type; // DBTYPE: "ttDBase" … (engine adapter) or "atXML" … (file adapter)
    QString Path; // PATH, placeholders resolved
    QString Driver; // DRIVER, placeholders resolved
    friend bool operator==(const TDatabaseDef&, const TDatabaseDef&) = default;
};
using TDatabaseList = std::vector<TDatabaseDef>;

class IDALRepository {
public:
    virtual ~IDALRepository() = default;
    // A copy of the list, read on the first request (without the user databases unless asked) and kept.
    virtual TDatabaseList GetAplicationDatabases(bool includeUserDatabases) = 0;
    // The last definition of that exact name; false (def untouched) without one.
    virtual bool GetDatabaseDef(const QString& name, TDatabaseDef& def) = 0;
    // The type of the last definition of that exact name; false (type untouched) without one.
    virtual bool GetDatabaseType(const QString& name, QString& type) = 0;
    virtual bool GetDBType(const QString& name, QString& type) = 0;
    // Empties the list and forgets the adapter.
    virtual void Clear() = 0;
    // The adapter through which the repository table is read.
    virtual void SetAdapter(TAdapter* adapter) = 0;
};

} // namespace kivo
