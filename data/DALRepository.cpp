/*
 * Builds the list of databases the application can use by reading a repository table through the
 * adapter, then answers lookups by name from that list. The repository table lives in a fixed XML
 * configuration database, which is also added to the list as its last entry. Placeholders between
 * @ signs are expanded after the rows are copied. Lookups do not load anything, so the list must
 * be filled first.
 */
#include "data/DALRepository.h"

#include "core/GlobalPaths.h"
#include "core/errors/HandledException.h"
#include "core/errors/Termination.h"
#include "data/Adapters.h"

namespace kivo {

const char* const TDALRepository::ConfigDatabaseName = "ZEPConfig";
const char* const TDALRepository::RepositoryTableName = "DataBaseRepository";

namespace {

const QString kRepositorySender = QStringLiteral("TDALRepository");

TDatabaseDef configDatabase()
{
    return TDatabaseDef {QLatin1String(TDALRepository::ConfigDatabaseName), QStringLiteral("atXML"), SystemDir,
        QStringLiteral("STANDARD")};
}

// A column the table lacks yields an empty string instead of an error.
QString fieldText(TDataSet* ds, const char* name)
{
    const int i = ds->FieldIndex(QLatin1String(name));
    return i < 0 ? QString() : ds->Fields(i).AsString();
}

} // namespace

// Expands each @key@ pair through GetPathByKey, recursing on the text after the closing @. With
// "@A@x@B@", A is replaced, then "x@B@" is handled the same way. Inserted paths are not scanned
// again.
QString ReplacePlaceHolder(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return text;
    const QString first = text.left(at);
    const QString rest = text.mid(at + 1);
    const qsizetype close = rest.indexOf(QLatin1Char('@'));
    if (close < 0) {
        ReportHandledError(kRepositorySender, QStringLiteral("Final @ missing!"), QString(), QString(),
            QStringLiteral("ReplacePlaceHolder"), false);
        // An unpaired @ is dropped and the text kept: "a@b" gives "ab".
        return first + rest;
    }
    return first + GetPathByKey(rest.left(close)) + ReplacePlaceHolder(rest.mid(close + 1));
}

TDatabaseList TDALRepository::GetAplicationDatabases(bool includeUserDatabases)
{
    // A filled list is returned as it is, so includeUserDatabases counts only on the call that
    // fills it; Clear forces a new read.
    if (!m_list.empty())
        return m_list;
    if (!m_adapter) {
        ReportHandledError(kRepositorySender, QStringLiteral("No Adapter defined"), QStringLiteral("EHandledException"),
            QStringLiteral("The responsible adapter to access the repository data is not defined! Contact support!"),
            QStringLiteral("TDALRepository.GetAplicationDatabases"), false);
        return m_list;
    }
    const TDatabaseDef config = configDatabase();
    // The adapter is given the configuration database first, because CreateDataSet refers to it
    // only by name.
    m_adapter->FillDatabaseLists(config.Name, config.Type, config.Path, config.Driver);
    std::unique_ptr<TDataSet> dataset = m_adapter->CreateDataSet(
        QLatin1String(RepositoryTableName), config.Name, omOpen, QStringLiteral("default"), true);
    SetDBListFromTable(dataset.get(), includeUserDatabases);
    dataset.reset();
    // The configuration entry is expanded too; Type is left as read.
    for (TDatabaseDef& def : m_list) {
        def.Name = ReplacePlaceHolder(def.Name);
        def.Path = ReplacePlaceHolder(def.Path);
        def.Driver = ReplacePlaceHolder(def.Driver);
    }
    return m_list;
}

void TDALRepository::SetDBListFromTable(TDataSet* dataset, bool includeUserDatabases)
{
    if (!dataset || !dataset->Active() || dataset->IsEmpty()) {
        ReportHandledError(kRepositorySender, QStringLiteral("Database repository missing!"),
            QStringLiteral("EHandledException"),
            QStringLiteral("The database repository definition is not available! Please contact support!"),
            QStringLiteral("TDALRepository.SetDBListFromTable"), true);
        TerminateApplication();
    } else {
        dataset->First();
        const qint64 count = dataset->RecordCount();
        const int userDb = dataset->FieldIndex(QStringLiteral("USERDB"));
        for (qint64 i = 0; i < count; ++i) {
            // Without a USERDB column, every row counts as a non-user database and is kept.
            const bool user = userDb >= 0 && dataset->Fields(userDb).AsInteger() != 0;
            if (includeUserDatabases || !user)
                m_list.push_back(TDatabaseDef {fieldText(dataset, "DBNAME"), fieldText(dataset, "DBTYPE"),
                    fieldText(dataset, "PATH"), fieldText(dataset, "DRIVER")});
            dataset->Next();
        }
    }
    m_list.push_back(configDatabase());
}

bool TDALRepository::GetDatabaseDef(const QString& name, TDatabaseDef& def)
{
    // Searching from the end lets the configuration entry win over a repository row of the same
    // name, and later rows over earlier ones. On failure def stays untouched.
    for (auto it = m_list.rbegin(); it != m_list.rend(); ++it)
        if (it->Name == name) {
            def = *it;
            return true;
        }
    return false;
}

bool TDALRepository::GetDatabaseType(const QString& name, QString& type)
{
    TDatabaseDef def;
    if (!GetDatabaseDef(name, def))
        return false;
    type = def.Type;
    return true;
}

bool TDALRepository::GetDBType(const QString& name, QString& type)
{
    return GetDatabaseType(name, type);
}

// The adapter is dropped too, so one must be set again before the list can be refilled.
void TDALRepository::Clear()
{
    m_list.clear();
    m_adapter = nullptr;
}

} // namespace kivo
