#pragma once
// A data access layer over in-memory tables for the semantic map's tests: the rule document is a text the test
// gives, tables are client datasets filled from rows, and structured selects filter a copy of a table.

#include "data/ClientDataSet.h"
#include "data/DataAccessLayer.h"
#include "tests/support/FakeDALInterface.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace kivo::test {

// One table: field definitions and rows (an invalid QVariant is NULL).
struct MemoryTable {
    TFieldDefs Fields;
    QList<QList<QVariant>> Rows;

    // A text field of width 20 per name ("NR:N" makes a number field).
    static MemoryTable Of(const QStringList& fields, const QList<QList<QVariant>>& rows);
    std::unique_ptr<TClientDataSet> Open() const;
};

class MemoryReaderDal : public FakeDALInterface, public IStructuredQueries {
public:
    // Installs itself as the program's data access layer while it lives.
    MemoryReaderDal();
    ~MemoryReaderDal() override;

    // The document "DbMap" of "DBMapping".
    QByteArray DbMap;
    // Tables by name (compared without regard to case), of any database.
    QHash<QString, MemoryTable> Tables;
    int Selects = 0;

    std::unique_ptr<TDataSet> CreateDataSet(const QString& tableName, const QString& dbName, quint8 mode,
        const QString& sessionName, bool readOnly) override;
    std::unique_ptr<TXMLDocument> GetXMLDocument(
        const QString& docName, const QString& dbName, const QString& sessionName, bool keepWhiteSpace) override;
    std::unique_ptr<TDataSet> SetUpSelect(
        const QString& dbName, const dbase::Select& select, DBErrorResult& error) override;

private:
    const MemoryTable* Find(const QString& name) const;
    IDALInterface* m_previous;
};

} // namespace kivo::test
