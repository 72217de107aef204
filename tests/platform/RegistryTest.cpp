/*
 * Loads a JSON machine registry from a temporary installation root, then exercises it at two
 * levels: through TRegistry, which opens a key and works relative to it, and through
 * TRegistryStore, which ties one file to a copy in memory. The installation root is shared state,
 * set before each test of the fixture and cleared after it. Lookups go to the copy in memory, so a
 * change made by another writer shows after reload or refresh, while a successful write reaches
 * the file.
 */
#include "platform/Registry.h"
#include "platform/InstallationRoot.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kivo;

namespace {

const char kMachine[] = R"({ "format": "kivo-registry/1",
  "keys": {
    "SOFTWARE\\ZEP Norimatics\\Halvar\\1\\ControlApp": {
      "MainDir": "C:\\Reader", "Version": "5.20", "USER": "Operator1",
      "ExecuteOnlyUser": false, "AUTOOPENTESTRUNNO": 7,
      "Path": {"expand": "%ROOT%\\x"}, "Flags": {"binary": "0f10"},
      "Broken": 1.5, "Huge": 4294967296 },
    "SOFTWARE\\ZEP Norimatics\\Kivo\\1\\RegisteredReaders\\quendo": {},
    "SOFTWARE\\ZEP Norimatics\\Kivo\\1\\RegisteredReaders\\Halvar": { "Version": "5.00" },
    "SOFTWARE\\ZEP Norimatics\\Kivo\\1\\RegisteredReaders\\corvin": {} } })";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.IsValid());
        dir.WriteFile(QStringLiteral("registry.json"), kMachine);
        QString error;
        ASSERT_TRUE(InstallationRoot().load(dir.Path(), &error)) << error.toStdString();
    }
    // gtest calls TearDown before it destroys the fixture, so the root is released while dir still
    // exists.
    void TearDown() override { InstallationRoot().clear(); }

    test::TempDir dir;
};

} // namespace

TEST_F(RegistryTest, ReadsMachineKeysWithoutRegardToCase)
{
    TRegistry reg(TRootKey::LocalMachine);
    ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("\\software\\zep norimatics\\HALVAR\\1\\controlapp")));
    bool ok = false;
    EXPECT_EQ(reg.readString(QStringLiteral("maindir"), &ok), QStringLiteral("C:\\Reader"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(reg.readInteger(QStringLiteral("AutoOpenTestRunNo"), &ok), 7);
    // False is also the value's own content here, so ok is what tells a successful read from a
    // failed one.
    EXPECT_FALSE(reg.readBool(QStringLiteral("ExecuteOnlyUser"), &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(reg.dataType(QStringLiteral("Path")), TRegDataType::ExpandString);
    EXPECT_EQ(reg.readString(QStringLiteral("Path")), QStringLiteral("%ROOT%\\x"));
    EXPECT_EQ(reg.readBinaryData(QStringLiteral("Flags")), QByteArray("\x0f\x10", 2));

    // Wrong kinds, missing and unsupported values read as failures, never as values.
    reg.readInteger(QStringLiteral("USER"), &ok);
    EXPECT_FALSE(ok);
    reg.readString(QStringLiteral("AUTOOPENTESTRUNNO"), &ok);
    EXPECT_FALSE(ok);
    reg.readString(QStringLiteral("Missing"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(reg.valueExists(QStringLiteral("Broken")));
    EXPECT_FALSE(reg.valueExists(QStringLiteral("Huge")));

    // Parents exist implicitly; subkeys come in case-insensitive order.
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\SOFTWARE\\ZEP Norimatics")));
    // A parent exists by whole path parts: ZEP is merely the start of the text "ZEP Norimatics",
    // not a key of its own.
    EXPECT_FALSE(reg.keyExists(QStringLiteral("\\SOFTWARE\\ZEP")));
    ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("\\SOFTWARE\\ZEP Norimatics\\Kivo\\1\\RegisteredReaders")));
    EXPECT_EQ(reg.keyNames(), (QStringList {"corvin", "Halvar", "quendo"}));
    ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("halvar"))); // relative to the open key
    EXPECT_EQ(reg.readString(QStringLiteral("Version")), QStringLiteral("5.00"));
}

TEST_F(RegistryTest, MachineKeysAreReadOnly)
{
    TRegistry reg(TRootKey::LocalMachine);
    // This key exists, so the refusal comes from the access asked for and not from a missing key.
    EXPECT_FALSE(reg.openKey(QStringLiteral("\\SOFTWARE\\ZEP Norimatics"), false));
    EXPECT_TRUE(reg.lastError().contains(QLatin1String("denied")));
    EXPECT_FALSE(reg.openKey(QStringLiteral("\\SOFTWARE\\New"), true));
    EXPECT_FALSE(reg.createKey(QStringLiteral("\\SOFTWARE\\New")));
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("\\SOFTWARE")));
    ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("\\SOFTWARE")));
    EXPECT_FALSE(reg.writeString(QStringLiteral("x"), QStringLiteral("y")));
}

TEST_F(RegistryTest, UserWritesPersistAtomicallyAndSurviveAReload)
{
    const QString file = dir.FilePath(QStringLiteral("registry-user.json"));
    EXPECT_FALSE(QFile::exists(file));
    {
        TRegistry reg(TRootKey::CurrentUser);
        // The second argument, true, creates the key, which the new user registry does not hold
        // yet.
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\ZEP Norimatics\\Kivo\\Bar0"), true));
        EXPECT_TRUE(reg.writeString(QStringLiteral("Caption"), QStringLiteral("Quick Access Bar")));
        EXPECT_TRUE(reg.writeExpandString(QStringLiteral("Home"), QStringLiteral("%HOME%")));
        EXPECT_TRUE(reg.writeInteger(QStringLiteral("ItemLinkCount"), -3));
        // A single zero byte has length 1; handled as a C string it would come back empty.
        EXPECT_TRUE(reg.writeBinaryData(QStringLiteral("UserDefine"), QByteArray(1, '\0')));
        EXPECT_TRUE(reg.createKey(QStringLiteral("ItemLink0")));
    }
    ASSERT_TRUE(QFile::exists(file));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask 0777 drops the file type bits and keeps the permissions: 0600 lets the owner alone
    // read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Names that start with a dot are hidden on Unix; without QDir::Hidden a temporary file left
    // behind would go unnoticed.
    EXPECT_TRUE(
        QDir(dir.Path()).entryList({QStringLiteral(".registry-user.json.*")}, QDir::Hidden | QDir::Files).isEmpty());

    // A fresh store reads the same values back, the empty key included.
    TRegistryStore again;
    again.open(file, false);
    EXPECT_TRUE(again.loadError().isEmpty()) << again.loadError().toStdString();
    TRegValue v;
    ASSERT_TRUE(again.value(QStringLiteral("software\\zep norimatics\\kivo\\bar0"), QStringLiteral("caption"), &v));
    EXPECT_EQ(v, TRegValue::string(QStringLiteral("Quick Access Bar")));
    ASSERT_TRUE(again.value(QStringLiteral("Software\\ZEP Norimatics\\Kivo\\Bar0"), QStringLiteral("Home"), &v));
    EXPECT_EQ(v, TRegValue::expandString(QStringLiteral("%HOME%")));
    ASSERT_TRUE(
        again.value(QStringLiteral("Software\\ZEP Norimatics\\Kivo\\Bar0"), QStringLiteral("ItemLinkCount"), &v));
    EXPECT_EQ(v, TRegValue::integer(-3));
    ASSERT_TRUE(again.value(QStringLiteral("Software\\ZEP Norimatics\\Kivo\\Bar0"), QStringLiteral("UserDefine"), &v));
    EXPECT_EQ(v, TRegValue::binary(QByteArray(1, '\0')));
    EXPECT_TRUE(again.keyExists(QStringLiteral("Software\\ZEP Norimatics\\Kivo\\Bar0\\ItemLink0")));

    // Deleting a key takes its subkeys along and leaves the parent.
    TRegistry reg(TRootKey::CurrentUser);
    EXPECT_TRUE(reg.deleteKey(QStringLiteral("\\Software\\ZEP Norimatics\\Kivo")));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("\\Software\\ZEP Norimatics\\Kivo\\Bar0")));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\Software\\ZEP Norimatics")));
    // A second delete of the same key fails, as a missing key is an error here and not a silent
    // success.
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("\\Software\\ZEP Norimatics\\Kivo")));
}

TEST_F(RegistryTest, TwoWritersOnOneFileKeepBothChanges)
{
    const QString file = dir.FilePath(QStringLiteral("shared.json"));
    TRegistryStore a, b;
    a.open(file, false);
    b.open(file, false);
    ASSERT_TRUE(a.setValue(QStringLiteral("K"), QStringLiteral("A"), TRegValue::integer(1)));
    // The copy in b dates from before a's write, so setValue has to join its change to what is on
    // disk now; saving b's own copy would drop A=1. K ends with A=1 and B=2.
    ASSERT_TRUE(b.setValue(QStringLiteral("K"), QStringLiteral("B"), TRegValue::integer(2))); // b had read nothing
    a.reload();
    // A null last argument asks for presence alone.
    EXPECT_TRUE(a.value(QStringLiteral("k"), QStringLiteral("a"), nullptr));
    EXPECT_TRUE(a.value(QStringLiteral("k"), QStringLiteral("b"), nullptr));
}

TEST_F(RegistryTest, MalformedFilesReadAsEmptyAndAreKeptAside)
{
    // Each text goes wrong one level deeper than the one before: JSON syntax, the format name, the
    // type of keys, the type of one key's entry.
    const char* const bad[] = {
        "{ not json",
        R"({"format": "other/1", "keys": {}})",
        R"({"format": "kivo-registry/1", "keys": []})",
        R"({"format": "kivo-registry/1", "keys": {"A": 5}})",
    };
    // The file name is the same in each round, so from the second on a bad.json.bad already lies
    // there and must be replaced, or readAll would give the earlier text.
    for (const char* text : bad) {
        const QString file = dir.WriteFile(QStringLiteral("bad.json"), text);
        TRegistryStore store;
        store.open(file, false);
        EXPECT_FALSE(store.loadError().isEmpty()) << text;
        EXPECT_TRUE(store.subKeys(QString()).isEmpty()) << text;

        // The first write keeps the damaged file for the user.
        ASSERT_TRUE(store.setValue(QStringLiteral("New"), QStringLiteral("V"), TRegValue::string(QStringLiteral("x"))));
        QFile kept(file + QStringLiteral(".bad"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray(text));
        EXPECT_TRUE(store.loadError().isEmpty());
    }
}

TEST_F(RegistryTest, RefreshSeesAnotherProgramsChangeAndKeepsTheCopyWhenTheFileIsBad)
{
    TRegistryStore& machine = RegistryStore(TRootKey::LocalMachine);
    const QString key = QStringLiteral("SOFTWARE\\ZEP Norimatics\\Halvar\\1\\ControlApp");
    auto user = [&] {
        TRegValue value;
        return machine.value(key, QStringLiteral("USER"), &value) ? value.Text : QString();
    };
    QByteArray changed(kMachine);
    changed.replace(R"("USER": "Operator1")", R"("USER": "Guest1")");
    dir.WriteFile(QStringLiteral("registry.json"), changed);
    EXPECT_EQ(user(), QStringLiteral("Operator1")); // reads come from memory
    EXPECT_TRUE(machine.refresh());
    EXPECT_EQ(user(), QStringLiteral("Guest1"));

    // An empty or half-written file is what a reader can meet while another program is saving;
    // refresh then reports false and leaves the last good copy, Guest1, in place.
    for (const char* bad : {"", "{ half written"}) {
        dir.WriteFile(QStringLiteral("registry.json"), bad);
        EXPECT_FALSE(machine.refresh()) << bad;
        EXPECT_EQ(user(), QStringLiteral("Guest1")) << bad;
    }
    // A missing file counts as a failed refresh too, not as an empty registry.
    QFile::remove(machine.fileName());
    EXPECT_FALSE(machine.refresh());
    EXPECT_EQ(user(), QStringLiteral("Guest1"));
}
