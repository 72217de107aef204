#pragma once
// Data access layers for tests of code below data/: a base whose every operation does nothing and answers empty,
// and a document store that keeps the XML documents of named databases as files, one folder per database, as the
// file adapter does.

#include "core/DALInterface.h"

#include <QHash>
#include <QString>

namespace kivo::test {

class FakeDALInterface : public IDALInterface {
public:
    qint32 BlobFileSize(const QString&, const QString&) override { return 0; }
    quint8 CheckBlobFileSize(qint32, const QString&, const QString&) override { return 3; }
    QStringList CheckHashValues(const QString&, const QString&, const QString&, TProgressBox*) override { return {}; }
    void CloseDataSet(std::unique_ptr<TDataSet>& dataset) override;
    void CommitTransaction(TDataSet*) override { }
    void CopyCurRecord(TDataSet*, TDataSet*) override { }
    void CopyFieldDefs(TDataSet*, TDataSet*) override { }
    void CopyRecords(TDataSet*, TDataSet*) override { }
    QString CreateCSVFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    std::unique_ptr<TDataSet> CreateDataSet(const QString&, const QString&, quint8, const QString&, bool) override;
    std::unique_ptr<TDataSet> CreateFilteredDataSet(
        const QString&, const QString&, quint8, const QString&, const QString&, bool) override;
    bool CreateTable(TDataSet*) override { return false; }
    std::unique_ptr<TDataSet> CreateTableFromDataSet(TDataSet*, const QString&, bool) override;
    std::unique_ptr<TXMLDocument> CreateXMLDocument(const QString&, const QString&, const QString&, bool) override;
    bool DeleteCurRec(TDataSet*, bool) override { return false; }
    bool DeleteTable(TDataSet*) override { return false; }
    bool DelFile(const QString&) override { return true; }
    bool ExistsTable(const QString&, const QString&, const QString&) override { return false; }
    void FillDataSet(TDataSet*) override { }
    QString GetDBName(const TDataSet*) override { return {}; }
    QString GetDirectory(TDataSet*) override { return {}; }
    QString GetDirPath(const QString&) override { return {}; }
    qint32 GetFieldSize(TDataSet*, const QString&) override { return 0; }
    QString GetFileExtension(TDataSet*) override { return {}; }
    qint32 GetFileSize(const QString&, const QString&) override { return 0; }
    QString GetTableName(TDataSet*) override { return {}; }
    std::unique_ptr<TXMLDocument> GetXMLDocument(const QString&, const QString&, const QString&, bool) override;
    QString ReadSignatures(const QString&, const QString&, qint32, const QString&, const QString&) override
    {
        return {};
    }
    QString RecalcHashValues(const QString&, const QString&, const QString&, TProgressBox*) override { return {}; }
    bool RepairDatabase(const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
        const QString&, const QString&, const QStringList*, TProgressBox*) override
    {
        return false;
    }
    void ResetDatabases() override { }
    bool SaveXMLDocument(TXMLDocument*, const QString&) override { return false; }
    std::unique_ptr<TDataSet> SetUpQuery(const QString&, const QString&, const QString&, DBErrorResult&, bool) override;
    bool SetUpQueryWithDataSet(TDataSet*, const QString&, DBErrorResult&, bool) override { return false; }
    void StartTransaction(TDataSet*) override { }
    bool TransferTable(TDataSet*, const QString&, bool) override { return false; }
};

// Database D is the folder <root>/D; document N of it the file N.xml there. Installs itself as the program's data
// access layer while it lives.
class FolderDocumentStore : public FakeDALInterface {
public:
    explicit FolderDocumentStore(const QString& rootFolder);
    ~FolderDocumentStore() override;

    // The native path of a document's file.
    QString DocumentPath(const QString& dbName, const QString& docName) const;
    // Successful saves per database.
    int Saves(const QString& dbName) const { return m_saves.value(dbName); }

    std::unique_ptr<TXMLDocument> CreateXMLDocument(
        const QString& docName, const QString& dbName, const QString& sessionName, bool keepWhiteSpace) override;
    std::unique_ptr<TXMLDocument> GetXMLDocument(
        const QString& docName, const QString& dbName, const QString& sessionName, bool keepWhiteSpace) override;
    bool SaveXMLDocument(TXMLDocument* document, const QString& dbName) override;
    bool ExistsTable(const QString& tableName, const QString& dbName, const QString& sessionName) override;
    QString GetDirPath(const QString& dbName) override;
    bool DelFile(const QString& fileName) override;

private:
    QString m_root;
    QHash<QString, int> m_saves;
    IDALInterface* m_previous;
};

} // namespace kivo::test
