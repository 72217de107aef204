// The reader installation generator: deterministic output, its self-checks, and the installation the build writes
// (opened with the program's dBASE engine and checked with the built reader library).

#include "data/dbase/DbfTable.h"
#include "readerlibs/common/KeyFile.h"
#include "readerlibs/dbfio/Dbfio.h"
#include "readerlibs/kivo_readerlib.h"
#include "tests/support/TempDir.h"
#include "tools/mkreaderfix/Generator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace kivo;

namespace {

QByteArray Manifest(const QString& root)
{
    QFile f(root + QStringLiteral("/MANIFEST.sha256"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Generates into a fresh folder below dir; the manifest, empty on failure (then *error says why).
QByteArray GenerateInto(
    const test::TempDir& dir, const QString& name, fix::GeneratorOptions options, std::string* error = nullptr)
{
    options.out = dir.FilePath(name).toStdString();
    std::string why;
    if (!fix::Generate(options, &why)) {
        if (error)
            *error = why;
        return {};
    }
    return Manifest(dir.FilePath(name));
}

QString RunDir(const QString& root)
{
    return root + QStringLiteral("/Users/Operator1/Data");
}

} // namespace

TEST(ReaderFixtureGenerator, SameOptionsGiveTheSameManifestAndSeedOrRandomKeyChangeIt)
{
    test::TempDir dir;
    fix::GeneratorOptions options;
    const QByteArray first = GenerateInto(dir, QStringLiteral("a"), options);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, GenerateInto(dir, QStringLiteral("b"), options));
    EXPECT_TRUE(first.contains("  Users/Operator1/Data/TESTRUN.DBF\n"));
    EXPECT_FALSE(first.contains(".so\n"));

    fix::GeneratorOptions otherSeed = options;
    otherSeed.seed = 7;
    EXPECT_NE(first, GenerateInto(dir, QStringLiteral("c"), otherSeed));
    fix::GeneratorOptions randomKey = options;
    randomKey.randomKey = true;
    const QByteArray random = GenerateInto(dir, QStringLiteral("d"), randomKey);
    ASSERT_FALSE(random.isEmpty());
    EXPECT_NE(first, random);
}

TEST(ReaderFixtureGenerator, FailedSelfChecksNameTheirItem)
{
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string spoilName;
        std::string keyEntry;
        const char* expected;
    } cases[] = {
        {"spoiled sema name", "SP_Comment", "", "SP_Comment_Spoiled"},
        {"key file elsewhere", "", "HashKeyFile=../Stamm/other.key", "HashKeyFile"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fix::GeneratorOptions options;
        options.spoilDbMapName = c.spoilName;
        options.hashKeyFileEntry = c.keyEntry;
        std::string error;
        EXPECT_TRUE(GenerateInto(dir, QString::number(n++), options, &error).isEmpty());
        EXPECT_NE(error.find("self-check"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(ReaderFixtureGenerator, NonEmptyOutputFolderIsRefusedWithoutForce)
{
    test::TempDir dir;
    const QString keep = dir.WriteFile(QStringLiteral("out/keep.txt"), "mine");
    fix::GeneratorOptions options;
    options.out = dir.FilePath(QStringLiteral("out")).toStdString();
    std::string error;
    EXPECT_FALSE(fix::Generate(options, &error));
    EXPECT_NE(error.find("not empty"), std::string::npos) << error;
    EXPECT_TRUE(QFile::exists(keep));

    options.force = true;
    EXPECT_TRUE(fix::Generate(options, &error)) << error;
    EXPECT_FALSE(QFile::exists(keep));
}

TEST(ReaderFixtureGenerator, CommandLine)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--out", "x"}, true},
        {{"--out", "x", "--variant", "base", "--seed", "12", "--lib-dir", "l", "--no-hash", "--force"}, true},
        {{"--out", "x", "--key-file", "k"}, true},
        {{}, false},
        {{"--out"}, false},
        {{"--out", "x", "--seed", "12a"}, false},
        {{"--out", "x", "--variant", "nonsense"}, false},
        {{"--out", "x", "--key-file", "k", "--random-key"}, false},
        {{"--out", "x", "--bogus"}, false},
    };
    for (const Case& c : cases) {
        fix::GeneratorOptions options;
        std::string error;
        EXPECT_EQ(fix::ParseOptions(c.args, &options, &error), c.ok) << testing::PrintToString(c.args) << error;
    }
    fix::GeneratorOptions options;
    std::string error;
    ASSERT_TRUE(fix::ParseOptions({"--out", "x", "--seed", "12", "--no-hash"}, &options, &error));
    EXPECT_EQ(options.seed, 12u);
    EXPECT_TRUE(options.noHash);
}

TEST(ReaderFixtureGenerator, NoHashLeavesEveryHashValueEmpty)
{
    test::TempDir dir;
    fix::GeneratorOptions options;
    options.noHash = true;
    ASSERT_FALSE(GenerateInto(dir, QStringLiteral("n"), options).isEmpty());
    dbfio::Table table;
    ASSERT_TRUE(table.open(RunDir(dir.FilePath(QStringLiteral("n"))).toStdString() + "/TESTRUN.DBF", false));
    ASSERT_EQ(table.recordCount(), 10);
    for (int r = 0; r < table.recordCount(); ++r)
        EXPECT_EQ(table.value(r, "AMHV"), "") << r;
}

TEST(GeneratedInstallation, EngineOpensEveryTable)
{
    const QString root = test::GeneratedInstallation();
    int tables = 0;
    QDirIterator it(root, {QStringLiteral("*.DBF")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        dbase::DbfTable table;
        ASSERT_TRUE(table.open(path));
        qint64 records = 0;
        for (bool more = table.first(); more && !table.eof(); more = table.next()) {
            for (int f = 0; f < table.fieldCount(); ++f) {
                bool ok = true;
                table.text(f, &ok);
                EXPECT_TRUE(ok) << f;
            }
            ++records;
        }
        EXPECT_EQ(records, table.recordCount());
        EXPECT_GT(records, 0);
        ++tables;
    }
    EXPECT_EQ(tables, 1 + 1 + 9); // TESTDEF, TESTRUN, runs 1-7, 10, 11
    EXPECT_FALSE(QFile::exists(RunDir(root) + QStringLiteral("/8.DBF")));
}

TEST(GeneratedInstallation, KineticRunHasItsWellsAndTheOneMissingValue)
{
    dbase::DbfTable table;
    ASSERT_TRUE(table.open(RunDir(test::GeneratedInstallation()) + QStringLiteral("/2.DBF")));
    const int well = table.fieldIndex(QStringLiteral("WELLNUM"));
    const int channel = table.fieldIndex(QStringLiteral("CH"));
    ASSERT_GE(table.fieldIndex(QStringLiteral("M30")), 0);
    EXPECT_LT(table.fieldIndex(QStringLiteral("M31")), 0);
    QStringList wells;
    int records = 0;
    QStringList missing;
    for (bool more = table.first(); more && !table.eof(); more = table.next()) {
        const QString name = table.text(well);
        if (name.isEmpty() || name.endsWith(QLatin1String("ABS")))
            continue;
        ++records;
        if (!wells.contains(name))
            wells << name;
        for (int c = 1; c <= 30; ++c)
            if (table.number(table.fieldIndex(QStringLiteral("M%1").arg(c))) == -1000000000.0)
                missing << QStringLiteral("%1/%2/%3").arg(name, table.text(channel)).arg(c);
    }
    EXPECT_EQ(wells.size(), 48);
    EXPECT_EQ(wells.first(), QStringLiteral("A01"));
    EXPECT_EQ(wells.last(), QStringLiteral("D12"));
    EXPECT_EQ(records, 48 * 2);
    EXPECT_EQ(missing, QStringList {QStringLiteral("B03/2/17")});
}

TEST(GeneratedInstallation, BuiltLibraryChecksTheHashValues)
{
    test::TempDir dir;
    ASSERT_TRUE(test::CopyGeneratedInstallation(dir.Path()));
    const QString library = dir.FilePath(QStringLiteral("Reader/ExeDLL/libkivo_expimp.so"));
    void* handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto check = reinterpret_cast<KrlCheckHVFn>(dlsym(handle, "CheckHV"));
    ASSERT_NE(check, nullptr);
    const QByteArray runDir = RunDir(dir.Path()).toLocal8Bit();
    const std::pair<int, int> expected[] = {{1, KRL_CHECK_VALID}, {2, KRL_CHECK_VALID}, {3, KRL_CHECK_VALID},
        {4, KRL_CHECK_VALID}, {5, KRL_CHECK_VALID}, {6, KRL_CHECK_VALID}, {7, KRL_CHECK_CHANGED},
        {8, KRL_CHECK_CANNOT_COMPUTE}, {10, KRL_CHECK_VALID}, {11, KRL_CHECK_VALID}};
    for (const auto& [run, result] : expected) {
        int32_t got = -1;
        EXPECT_EQ(check(runDir.constData(), run, &got), KRL_OK) << run;
        EXPECT_EQ(got, result) << run;
    }
    dlclose(handle);
}

TEST(GeneratedInstallation, CopyKeepsFileModes)
{
    test::TempDir dir;
    ASSERT_TRUE(test::CopyGeneratedInstallation(dir.Path()));
    const std::string key = dir.FilePath(QStringLiteral("Reader/Stamm/kivo-hash.key")).toStdString();
    struct stat st { };
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string error;
    {
        krl::HashKey loaded;
        EXPECT_TRUE(loaded.load(key, &error)) << error;
    }
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    krl::HashKey widened;
    EXPECT_FALSE(widened.load(key, &error));
    EXPECT_NE(error.find("key unusable"), std::string::npos) << error;
}
