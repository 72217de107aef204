#include "tests/support/FakeDALInterface.h"

#include "core/XMLDocument.h"
// Only for the complete type that destroying the answered datasets needs; nothing of the data layer is linked.
#include "data/DataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kivo::test {

void FakeDALInterface::CloseDataSet(std::unique_ptr<TDataSet>& dataset)
{
    dataset.reset();
}

std::unique_ptr<TDataSet> FakeDALInterface::CreateDataSet(const QString&, const QString&, quint8, const QString&, bool)
{
    return nullptr;
}

std::unique_ptr<TDataSet> FakeDALInterface::CreateFilteredDataSet(
    const QString&, const QString&, quint8, const QString&, const QString&, bool)
{
    return nullptr;
}

std::unique_ptr<TDataSet> FakeDALInterface::CreateTableFromDataSet(TDataSet*, const QString&, bool)
{
    return nullptr;
}

std::unique_ptr<TXMLDocument> FakeDALInterface::CreateXMLDocument(const QString&, const QString&, const QString&, bool)
{
    return nullptr;
}

std::unique_ptr<TXMLDocument> FakeDALInterface::GetXMLDocument(const QString&, const QString&, const QString&, bool)
{
    return nullptr;
}

std::unique_ptr<TDataSet> FakeDALInterface::SetUpQuery(
    const QString&, const QString&, const QString&, DBErrorResult&, bool)
{
    return nullptr;
}

FolderDocumentStore::FolderDocumentStore(const QString& rootFolder)
    : m_root(rootFolder)
    , m_previous(DALInterfaceInstance().Install(this))
{ }

FolderDocumentStore::~FolderDocumentStore()
{
    DALInterfaceInstance().Install(m_previous);
}

QString FolderDocumentStore::DocumentPath(const QString& dbName, const QString& docName) const
{
    return m_root + QLatin1Char('/') + dbName + QLatin1Char('/') + docName + QStringLiteral(".xml");
}

std::unique_ptr<TXMLDocument> FolderDocumentStore::CreateXMLDocument(
    const QString& docName, const QString& dbName, const QString&, bool keepWhiteSpace)
{
    return std::make_unique<TXMLDocument>(DocumentPath(dbName, docName), keepWhiteSpace);
}

std::unique_ptr<TXMLDocument> FolderDocumentStore::GetXMLDocument(
    const QString& docName, const QString& dbName, const QString&, bool keepWhiteSpace)
{
    const QString path = DocumentPath(dbName, docName);
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto document = std::make_unique<TXMLDocument>(path, keepWhiteSpace);
    return document->LoadFromFile() ? std::move(document) : nullptr;
}

bool FolderDocumentStore::SaveXMLDocument(TXMLDocument* document, const QString& dbName)
{
    if (!document)
        return false;
    QDir().mkpath(QFileInfo(document->FileName()).absolutePath());
    if (!document->SaveToFile())
        return false;
    ++m_saves[dbName];
    return true;
}

bool FolderDocumentStore::ExistsTable(const QString& tableName, const QString& dbName, const QString&)
{
    return QFileInfo(DocumentPath(dbName, tableName)).isFile();
}

QString FolderDocumentStore::GetDirPath(const QString& dbName)
{
    return m_root + QLatin1Char('/') + dbName + QLatin1Char('/');
}

bool FolderDocumentStore::DelFile(const QString& fileName)
{
    QFile::remove(fileName);
    return true;
}

} // namespace kivo::test
