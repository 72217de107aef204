#pragma once
// A reader installation as the reader libraries see it, below a folder: Reader/ExeDLL with copies of the built
// libraries and readerlib.ini, Reader/Stamm with the key file, and the run folder Users/Operator1/Data holding
// TESTRUN and one measurement table per run, written with the raw table layer (not with the program's engine).

#include <QByteArray>
#include <QString>

#include <string>
#include <sys/types.h>
#include <vector>

namespace kivo::test {

struct TestRunRow {
    int Number = 0;
    bool Marked = false; // SELEXP "S"
    QString Comment {};
    QString Audit {}; // memo texts (full schema only)
    QString Signatures {};
    QString Settings {};
    int Wells = 4;
    int Cycles = 3;
};

// A user of the tests' user stores.
struct TestUser {
    std::string Name;
    std::string Password;
    std::string Roles; // "evaluate,manage"
    bool Disabled = false;
};
// Operator1 (evaluate,manage), Reviewer1 (evaluate,manage,sign), Guest1 (evaluate), Signer2 (evaluate,sign),
// Disabled1 (disabled, evaluate,manage,sign), Keeper1 (admin,sign, no evaluate); each with a signing key, all
// with the user path C:\Users\Operator1. The password is the name in lower case followed by "-pw".
std::vector<TestUser> DefaultTestUsers();
// users.ini of the users: Argon2id strings and signing keys from salts derived from the names, computed once per
// process and user.
QByteArray UserStoreText(const std::vector<TestUser>& users = DefaultTestUsers());

// The readerlib.ini of the tests' installations.
QByteArray ReaderIniText(
    bool withSignatureAndAudit = true, const QByteArray& keyFileLine = "HashKeyFile=../Stamm/kivo-hash.key");
// The key every test installation uses (bytes 0..31).
QByteArray TestKeyFileText();

class ReaderInstallation {
public:
    // Creates the folders below root.
    explicit ReaderInstallation(const QString& root);

    QString ExeDll() const { return m_root + QStringLiteral("/Reader/ExeDLL"); }
    QString Stamm() const { return m_root + QStringLiteral("/Reader/Stamm"); }
    QString RunDir() const { return m_root + QStringLiteral("/Users/Operator1/Data"); }
    QString KeyFile() const { return Stamm() + QStringLiteral("/kivo-hash.key"); }
    QString TablePath(int number) const { return RunDir() + QStringLiteral("/%1.DBF").arg(number); }
    QString TestRunPath() const { return RunDir() + QStringLiteral("/TESTRUN.DBF"); }
    QString UserStorePath() const { return Stamm() + QStringLiteral("/users.ini"); }

    // Copies a library of the build (lib/kivo/<fileName>, or tests/fixtures for the fakes) into ExeDLL; its
    // native path.
    QString InstallLibrary(const QString& fileName) const;
    void WriteReaderIni(const QByteArray& text = ReaderIniText()) const;
    void WriteKey(mode_t mode = 0600) const;
    void WriteUserStore(const QByteArray& text = UserStoreText(), mode_t mode = 0600) const;
    // TESTRUN (full schema: with AUDIT, SIGNATURES and ST_MISC; legacy: without) and a measurement table per run.
    void WriteTestRuns(const std::vector<TestRunRow>& runs, bool legacySchema = false) const;
    // A measurement table of wells x cycles values; the seed varies the values.
    static void WriteMeasurementTable(const QString& path, int wells, int cycles, int seed);

private:
    QString m_root;
};

// The whole file.
QByteArray FileBytes(const QString& path);
// Appends a copy of the last record to the test-run table, as the reader software adds a run.
bool AppendCopyOfLastRun(const QString& testRunTable);

} // namespace kivo::test
