#include "tests/support/ReaderRuns.h"

#include "readerlibs/common/Digest.h"
#include "readerlibs/common/UserStore.h"
#include "readerlibs/dbfio/Dbfio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace kivo::test {

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

} // namespace

std::vector<TestUser> DefaultTestUsers()
{
    return {{"Operator1", "operator1-pw", "evaluate,manage"}, {"Reviewer1", "reviewer1-pw", "evaluate,manage,sign"},
        {"Guest1", "guest1-pw", "evaluate"}, {"Signer2", "signer2-pw", "evaluate,sign"},
        {"Disabled1", "disabled1-pw", "evaluate,manage,sign", true}, {"Keeper1", "keeper1-pw", "admin,sign"}};
}

QByteArray UserStoreText(const std::vector<TestUser>& users)
{
    // Argon2id at the store's cost takes a while: each user's secrets are made once per process.
    static std::mutex mutex;
    static std::map<std::string, krl::StoreUser> made;
    std::lock_guard<std::mutex> lock(mutex);
    krl::UserStore store;
    for (const TestUser& u : users) {
        const std::string id = u.Name + '\n' + u.Password;
        auto it = made.find(id);
        if (it == made.end()) {
            krl::StoreUser s;
            s.name = u.Name;
            unsigned char salt[krl::kSaltSize] = {};
            for (size_t i = 0; i < u.Name.size() && i < sizeof salt; ++i)
                salt[i] = static_cast<unsigned char>(u.Name[i]);
            EXPECT_TRUE(krl::passwordHashString(u.Password, salt, &s.password));
            salt[krl::kSaltSize - 1] ^= 0x5A; // the signing salt differs from the password's
            krl::SigningKey key;
            EXPECT_TRUE(krl::deriveSigningKey(u.Password, salt, &key));
            s.signSalt = krl::toBase64(salt, sizeof salt);
            s.signKey = krl::toBase64(key.publicKey.data(), key.publicKey.size());
            it = made.emplace(id, s).first;
        }
        krl::StoreUser s = it->second;
        EXPECT_TRUE(krl::parseRoles(u.Roles, &s.roles)) << u.Roles;
        s.userPath = "C:\\Users\\Operator1";
        s.disabled = u.Disabled;
        store.users.push_back(s);
    }
    std::string text, error;
    EXPECT_TRUE(krl::writeUserStore(store, &text, &error)) << error;
    return QByteArray::fromStdString(text);
}

QByteArray ReaderIniText(bool withSignatureAndAudit, const QByteArray& keyFileLine)
{
    QByteArray text = "[Database]\r\nTestRunTable=TESTRUN\r\nNumberField=NR\r\nHashField=AMHV\r\nMarkField=SELEXP\r\n";
    if (withSignatureAndAudit)
        text += "SignatureField=SIGNATURES\r\nAuditField=AUDIT\r\n";
    text += "ModifiedField=MODIFSTAT\r\n[Security]\r\n" + keyFileLine + "\r\n";
    return text;
}

QByteArray TestKeyFileText()
{
    return "kivo-hmac-sha256/1\n000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n";
}

ReaderInstallation::ReaderInstallation(const QString& root)
    : m_root(root)
{
    for (const QString& folder : {ExeDll(), Stamm(), RunDir()})
        QDir().mkpath(folder);
}

QString ReaderInstallation::InstallLibrary(const QString& fileName) const
{
    QString source = QStringLiteral(KIVO_BINARY_DIR "/lib/kivo/") + fileName;
    if (!QFileInfo::exists(source))
        source = QStringLiteral(KIVO_BINARY_DIR "/tests/fixtures/") + fileName;
    const QString target = ExeDll() + QLatin1Char('/') + fileName;
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << source.toStdString();
    return target;
}

void ReaderInstallation::WriteReaderIni(const QByteArray& text) const
{
    writeFile(ExeDll() + QStringLiteral("/readerlib.ini"), text);
}

void ReaderInstallation::WriteKey(mode_t mode) const
{
    writeFile(KeyFile(), TestKeyFileText());
    ASSERT_EQ(::chmod(QFile::encodeName(KeyFile()).constData(), mode), 0);
}

void ReaderInstallation::WriteUserStore(const QByteArray& text, mode_t mode) const
{
    writeFile(UserStorePath(), text);
    ASSERT_EQ(::chmod(QFile::encodeName(UserStorePath()).constData(), mode), 0);
}

void ReaderInstallation::WriteTestRuns(const std::vector<TestRunRow>& runs, bool legacySchema) const
{
    using dbfio::Field;
    std::vector<Field> fields {{"NR", 'N', 6, 0}, {"TESTNAME", 'C', 40, 0}, {"COMMENT", 'C', 80, 0},
        {"DATE", 'C', 10, 0}, {"TIME", 'C', 8, 0}, {"KFACTOR", 'N', 8, 4}, {"PUMPUSED1", 'L', 1, 0},
        {"MODIFSTAT", 'C', 1, 0}, {"AMHV", 'C', 64, 0}};
    if (!legacySchema)
        for (const char* memo : {"AUDIT", "SIGNATURES", "ST_MISC"})
            fields.push_back({memo, 'M', 10, 0});
    fields.push_back({"SELEXP", 'C', 1, 0});
    dbfio::Table t;
    ASSERT_TRUE(t.create(TestRunPath().toStdString(), dbfio::Level::Dbase3, fields)) << t.error();
    for (const TestRunRow& run : runs) {
        const int r = t.appendRecord();
        EXPECT_TRUE(t.setNumber(r, "NR", run.Number));
        EXPECT_TRUE(t.setValue(r, "TESTNAME", "Test " + std::to_string(run.Number)));
        EXPECT_TRUE(t.setValue(r, "COMMENT", run.Comment.toStdString()));
        EXPECT_TRUE(t.setValue(r, "DATE", "2024-03-05"));
        EXPECT_TRUE(t.setValue(r, "TIME", "14:02:33"));
        EXPECT_TRUE(t.setNumber(r, "KFACTOR", 1.2));
        EXPECT_TRUE(t.setValue(r, "PUMPUSED1", run.Number % 2 ? "T" : "F"));
        EXPECT_TRUE(t.setValue(r, "SELEXP", run.Marked ? "S" : ""));
        if (!legacySchema) {
            EXPECT_TRUE(t.setMemo(r, t.fieldIndex("AUDIT"), run.Audit.toStdString())) << t.error();
            EXPECT_TRUE(t.setMemo(r, t.fieldIndex("SIGNATURES"), run.Signatures.toStdString())) << t.error();
            EXPECT_TRUE(t.setMemo(r, t.fieldIndex("ST_MISC"), run.Settings.toStdString())) << t.error();
        }
        WriteMeasurementTable(TablePath(run.Number), run.Wells, run.Cycles, run.Number);
    }
    ASSERT_TRUE(t.close()) << t.error();
}

void ReaderInstallation::WriteMeasurementTable(const QString& path, int wells, int cycles, int seed)
{
    using dbfio::Field;
    std::vector<Field> fields {{"WELLNUM", 'C', 4, 0}, {"CONTENT", 'C', 6, 0}, {"CH", 'C', 2, 0}};
    for (int c = 1; c <= cycles; ++c)
        fields.push_back({"M" + std::to_string(c), 'N', 16, 4});
    for (const Field& f : {Field {"KONZ_MANT", 'N', 10, 5}, Field {"TEMP", 'N', 5, 1}, Field {"SAMPLEID", 'C', 20, 0}})
        fields.push_back(f);
    dbfio::Table t;
    ASSERT_TRUE(t.create(path.toStdString(), dbfio::Level::Dbase3, fields)) << t.error();
    for (int w = 0; w < wells; ++w) {
        const int r = t.appendRecord();
        const std::string well
            = std::string(1, char('A' + w / 12)) + (w % 12 < 9 ? "0" : "") + std::to_string(w % 12 + 1);
        EXPECT_TRUE(t.setValue(r, "WELLNUM", well));
        EXPECT_TRUE(t.setValue(r, "CONTENT", w == 0 ? "B" : "X" + std::to_string(w)));
        EXPECT_TRUE(t.setValue(r, "CH", "1"));
        for (int c = 1; c <= cycles; ++c)
            EXPECT_TRUE(t.setNumber(r, "M" + std::to_string(c), 0.05 + 0.1 * w + 0.01 * c + 0.001 * seed));
        if (w == 1)
            EXPECT_TRUE(t.setNumber(r, "KONZ_MANT", 1.0));
        EXPECT_TRUE(t.setNumber(r, "TEMP", 25.0));
    }
    ASSERT_TRUE(t.close()) << t.error();
}

bool AppendCopyOfLastRun(const QString& testRunTable)
{
    dbfio::Table t;
    if (!t.open(testRunTable.toStdString(), true))
        return false;
    const std::string last(t.raw(t.recordCount() - 1));
    return t.appendRecord(last) >= 0 && t.close();
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace kivo::test
