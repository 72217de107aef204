#pragma once
// A temporary reader installation for the data access tests: kivo-root.ini with drive C at the root, the folder
// tree of the program, the user and the special folders, the database repository and small dBASE tables.

#include "core/DALInterface.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "data/DALRepository.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kivo::dbfio {
class Table;
}

namespace kivo::test {

class TempInstallation {
public:
    TempInstallation();
    // A copy of the reader installation the build's generator wrote for the variant (build/fixtures/<variant>),
    // with its own repository and tables.
    explicit TempInstallation(const QString& generatedVariant);
    // An installation that is already there (another test's copy), used as it is and not removed.
    struct TExistingRoot {
        QString Path;
    };
    explicit TempInstallation(const TExistingRoot& existing);
    ~TempInstallation();
    TempInstallation(const TempInstallation&) = delete;
    TempInstallation& operator=(const TempInstallation&) = delete;

    // The native path of a file below the root ("Users/Operator1/Data/TESTRUN.DBF").
    QString Native(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }
    QString Root() const { return m_root; }
    // Names a test library of the build (tests/fixtures) in the copy's KIVO.INI instead of the entry
    // ("ExpImpDLL=libkivo_expimp.so") and copies it into the library folder.
    void UseTestLibrary(const char* entry, const char* fileName);

    // The repository of the reader installation: fifteen rows, USERDB 1 for the user's databases.
    static QByteArray RepositoryPacket();
    void WriteRepository(const QByteArray& packet);
    void RemoveRepository();
    // TESTRUN (NR, TESTNAME, DATE, TIME, SELEXP, AUDIT, SIGNATURES, ST_MISC; runs 1 to 3 with memo texts) and
    // the measurement tables 1 to 3 in the user's data folder; TESTDEF (level 7, without MODE) in the user folder.
    void WriteReaderTables();

private:
    void UseRoot();
    TempDir m_dir;
    QString m_root = m_dir.Path();
};

// The data access layer over the installation's repository, for one test; the user databases registered too
// unless asked otherwise.
class ScopedDataAccessLayer {
public:
    explicit ScopedDataAccessLayer(bool withUserDatabases = true);
    ~ScopedDataAccessLayer();
    IDALInterface* operator->() const { return m_layer; }
    IDALInterface* Get() const { return m_layer; }
    TDALRepository& Repository() { return m_repository; }

private:
    TDALRepository m_repository;
    IDALInterface* m_layer = nullptr;
};

// The runs of a generated installation, opened as the program opens them while it lives: a copy of the variant
// with its KIVO.INI loaded, reader HA1 5.20, the data access layer, the export/import library and the test-run
// manager installed, boxes scripted. At its end the library is unloaded, the semantic map freed and the reader's
// globals put back.
class GeneratedRunAccess {
public:
    explicit GeneratedRunAccess(const QString& variant = QStringLiteral("base"));
    ~GeneratedRunAccess();
    GeneratedRunAccess(const GeneratedRunAccess&) = delete;
    GeneratedRunAccess& operator=(const GeneratedRunAccess&) = delete;

    ScriptedMessageBoxHandler& Boxes();

private:
    struct Services;
    TempInstallation m_installation;
    QString m_shortId;
    QString m_version;
    std::unique_ptr<Services> m_services;
};

// Every field of every record (not deleted) of a test-run table, by run number (-1 for a record without one):
// memo texts for memo fields, stored text for the others.
using TestRunRecords = std::map<int, std::map<std::string, std::string>>;
TestRunRecords ReadTestRunRecords(const QString& dbf);

// Opens the test-run table writable and lets `edit` change the record (not deleted) of the run; false when there is
// no such record, the edit fails or the table cannot be written.
bool EditRunRecord(const QString& dbf, int run, const std::function<bool(dbfio::Table&, int record)>& edit);

// Reads a whole file.
QByteArray ReadAll(const QString& nativePath);

} // namespace kivo::test
