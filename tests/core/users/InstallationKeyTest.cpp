/*
 * Checks which files are accepted as an installation key. Each case of the first test writes a key
 * file with given content and permission bits, loads it and compares validity, error text and key
 * bytes. The second test varies the kind of path instead: a symbolic link, a folder, a missing
 * file.
 */
#include "core/users/InstallationKey.h"
#include "tools/harness/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace kivo;

namespace {

// 64 hex digits for the 32 bytes 0x00 to 0x1f: byte i has the value i, so a loaded byte can be
// checked against its index.
const QByteArray kHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

QString writeKey(const test::TempDir& dir, const QByteArray& content, mode_t mode)
{
    const QString path = dir.WriteFile(QStringLiteral("kivo-hash.key"), content);
    // chmod sets the exact mode once the file exists, so the umask has no say in it. EXPECT is
    // used because ASSERT can't return from a function that yields a value.
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
}

} // namespace

TEST(InstallationKeyTest, AcceptsOnlyAWellFormedPrivateRegularFile)
{
    struct Case {
        const char* name;
        QByteArray content;
        mode_t mode;
        bool valid;
    };
    const QByteArray good = "kivo-hmac-sha256/1\n" + kHex + "\n";
    // The length rows miss by one byte each way: 62 digits make 31 bytes, 66 make 33.
    const Case cases[] = {
        {"owner only", good, 0600, true},
        {"group may read", good, 0640, true},
        {"read-only", good, 0400, true},
        {"CR LF lines, no final line end", "kivo-hmac-sha256/1\r\n" + kHex, 0600, true},
        {"others may read", good, 0644, false},
        {"group may write", good, 0660, false},
        {"executable", good, 0700, false},
        {"wrong first line", "kivo-hmac-sha256/2\n" + kHex + "\n", 0600, false},
        {"upper-case hex", "kivo-hmac-sha256/1\n" + kHex.toUpper() + "\n", 0600, false},
        {"short key", "kivo-hmac-sha256/1\n" + kHex.left(62) + "\n", 0600, false},
        {"long key", "kivo-hmac-sha256/1\n" + kHex + "00\n", 0600, false},
        {"a further line", good + "x\n", 0600, false},
        {"empty", "", 0600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const TInstallationKey key = TInstallationKey::LoadFile(writeKey(dir, c.content, c.mode));
        EXPECT_EQ(key.IsValid(), c.valid) << key.ErrorText().toStdString();
        EXPECT_EQ(key.ErrorText().isEmpty(), c.valid);
        if (c.valid) {
            for (int i = 0; i < TInstallationKey::Size; ++i)
                ASSERT_EQ(key.Data()[i], i);
        }
    }
}

TEST(InstallationKeyTest, RefusesLinksFoldersAndMissingFiles)
{
    test::TempDir dir;
    const QString real = writeKey(dir, "kivo-hmac-sha256/1\n" + kHex + "\n", 0600);
    // Loading the file directly first shows that the refusal below comes from the link, not from
    // content or mode.
    ASSERT_TRUE(TInstallationKey::LoadFile(real).IsValid());

    const QString link = dir.FilePath(QStringLiteral("link.key"));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()), 0);
    const TInstallationKey viaLink = TInstallationKey::LoadFile(link);
    EXPECT_FALSE(viaLink.IsValid());
    EXPECT_TRUE(viaLink.ErrorText().startsWith(QLatin1String("key unusable")));

    EXPECT_FALSE(TInstallationKey::LoadFile(dir.Path()).IsValid());
    EXPECT_FALSE(TInstallationKey::LoadFile(dir.FilePath(QStringLiteral("missing.key"))).IsValid());

    // Without an installation there is no key file to find.
    EXPECT_FALSE(TInstallationKey::Load().IsValid());
}
