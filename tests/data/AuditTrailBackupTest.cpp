#include "core/GlobalPaths.h"
#include "core/errors/AuditTrail.h"
#include "tests/data/DalFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace kivo;

namespace {

const QByteArray kKey = "kivo-hmac-sha256/1\n" + QByteArray(64, 'c') + "\n";

class AuditTrailBackupTest : public ::testing::Test {
protected:
    AuditTrailBackupTest() { ControlSoftwareDir = QStringLiteral("C:\\Reader\\"); }

    QString keyFile(const char* folder = "Stamm") const
    {
        return inst.Native(QStringLiteral("Reader/") + QLatin1String(folder) + QStringLiteral("/kivo-hash.key"));
    }
    void writeKey(const QByteArray& content, mode_t mode, const char* folder = "Stamm") const
    {
        QDir().mkpath(QFileInfo(keyFile(folder)).path());
        QFile f(keyFile(folder));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(keyFile(folder)).constData(), mode), 0);
    }
    QString backup(int run) const
    {
        return inst.Native(QStringLiteral("Users/Operator1/Data/Backup/RODI%1.asb").arg(run));
    }

    test::TempInstallation inst;
    ScopedScriptedMessageBoxes boxes;
    test::ScopedRecordingErrors errors;
    test::ScopedDataAccessLayer dal;
    const QStringList lines {QStringLiteral("Created\r\n05.03.2024 - 14:02:31, User 'Operator1': Checked"),
        QStringLiteral("[Signature 1]\r\nName=Reviewer1\r\n"), QStringLiteral("<TestrunProp/>")};
};

} // namespace

TEST_F(AuditTrailBackupTest, WrittenBackupReadsBackIntact)
{
    writeKey(kKey, 0600);
    ASSERT_EQ(WriteAuditTrailBackup(lines, 7), abwProtected);
    ASSERT_TRUE(QFileInfo(backup(7)).isFile());
    QStringList read;
    EXPECT_EQ(ReadAuditTrailBackup(7, &read), abIntact);
    EXPECT_EQ(read, lines);

    // A new backup replaces the old one.
    const QStringList longer = lines + QStringList {QStringLiteral("further memo")};
    ASSERT_EQ(WriteAuditTrailBackup(longer, 7), abwProtected);
    read.clear();
    EXPECT_EQ(ReadAuditTrailBackup(7, &read), abIntact);
    EXPECT_EQ(read, longer);
    EXPECT_EQ(QDir(QFileInfo(backup(7)).path()).entryList(QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral("RODI7.asb")});
    EXPECT_EQ(errors.Count(), 0);
}

TEST_F(AuditTrailBackupTest, ChangedCopiedAndMissingBackups)
{
    writeKey(kKey, 0600);
    ASSERT_EQ(WriteAuditTrailBackup(lines, 7), abwProtected);
    ASSERT_EQ(WriteAuditTrailBackup({QStringLiteral("run 8")}, 8), abwProtected);
    QStringList read;
    EXPECT_EQ(ReadAuditTrailBackup(8, &read), abIntact);

    // Run 7's backup copied over run 8's.
    ASSERT_TRUE(QFile::remove(backup(8)));
    ASSERT_TRUE(QFile::copy(backup(7), backup(8)));
    EXPECT_EQ(ReadAuditTrailBackup(8, &read), abChanged);

    // One character of a line changed in the file.
    QByteArray content = test::ReadAll(backup(7));
    content.replace("User 'Operator1'", "User 'Operator2'");
    QFile f(backup(7));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    EXPECT_EQ(ReadAuditTrailBackup(7, &read), abChanged);

    EXPECT_EQ(ReadAuditTrailBackup(9, &read), abMissing);
    EXPECT_EQ(ReadAuditTrailBackup(7, nullptr), abMissing);
}

TEST_F(AuditTrailBackupTest, WithoutAUsableKeyBackupsAreUnprotectedAndNeverIntact)
{
    struct Case {
        const char* name;
        QByteArray content; // empty: no key file
        mode_t mode;
    };
    const Case cases[] = {
        {"no key file", QByteArray(), 0600},
        {"readable by others", kKey, 0644},
        {"writable by the group", kKey, 0660},
        {"malformed", "kivo-hmac-sha256/1\nnot hex\n", 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(keyFile());
        if (!c.content.isEmpty())
            writeKey(c.content, c.mode);
        EXPECT_EQ(WriteAuditTrailBackup(lines, 7), abwUnprotected);
        EXPECT_TRUE(test::ReadAll(backup(7)).endsWith("\nMAC none\n"));
        QStringList read;
        EXPECT_EQ(ReadAuditTrailBackup(7, &read), abCannotVerify);
        EXPECT_EQ(read, lines);
    }
    // A usable key later does not vouch for a backup written without one.
    writeKey(kKey, 0600);
    QStringList read;
    EXPECT_EQ(ReadAuditTrailBackup(7, &read), abCannotVerify);

    // A protected backup cannot be checked once the key is gone.
    ASSERT_EQ(WriteAuditTrailBackup(lines, 7), abwProtected);
    ASSERT_TRUE(QFile::remove(keyFile()));
    EXPECT_EQ(ReadAuditTrailBackup(7, &read), abCannotVerify);
}

TEST_F(AuditTrailBackupTest, KeyIsFoundInTheUserDatabaseFolderOfTheIniFile)
{
    IniFile = std::make_unique<TMemIniFile>();
    IniFile->writeString(QStringLiteral("Control"), QStringLiteral("UserDBPath"), QStringLiteral("Keys\\"));
    writeKey(kKey, 0600); // in Stamm: not the configured folder
    EXPECT_EQ(WriteAuditTrailBackup(lines, 7), abwUnprotected);
    writeKey(kKey, 0600, "Keys");
    EXPECT_EQ(WriteAuditTrailBackup(lines, 7), abwProtected);
}
