// One named root entry read into memory and one entry written from memory: what the formula and header files use
// instead of extracting into a folder.
#include "data/zip/ZipArchive.h"
#include "data/zip/ZipShrink.h"
#include "tests/data/zip/ZipTestSupport.h"
#include "tools/harness/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

const QString kName = QStringLiteral("KivoFormula.XML");
constexpr qint64 kLimit = 4096;

TZipEntryRead readEntry(const QByteArray& archive, QByteArray& data, QString* error = nullptr)
{
    return ReadZipRootEntryFromBytes(archive, kName, kLimit, data, error);
}

} // namespace

TEST(ZipEntryRead, FindsTheRootEntryInAnyCaseBehindOthersAndAgreesWithTheWriter)
{
    const QByteArray text = MixedData(3000, 3);
    const QByteArray shrunk = Shrink(text.constData(), text.size());
    struct Case {
        const char* Name;
        QByteArray Archive;
    };
    const Case cases[] = {
        {"written in memory", ZipOneEntry(kName, text, QDateTime(QDate(2024, 5, 1), QTime(10, 0)))},
        {"other case, shrunk", BuildArchive({MakeEntry("kivoformula.xml", 1, shrunk, text)})},
        {"behind a folder entry of that name and another file",
            BuildArchive({MakeEntry("sub/KivoFormula.XML", 0, "no", "no"), MakeEntry("Other.txt", 0, "o", "o"),
                MakeEntry("KIVOFORMULA.XML", 0, text, text)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray data;
        ASSERT_EQ(readEntry(c.Archive, data), TZipEntryRead::Read);
        EXPECT_EQ(data, text);
    }
    // The one-entry archive is an archive as the writer makes them: one entry, Shrink, its name and CRC.
    const std::vector<ArchiveEntry> listed = ListArchive(cases[0].Archive);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Name, kName.toLatin1());
    EXPECT_EQ(listed[0].Method, 1);
    EXPECT_EQ(listed[0].Crc, Crc32(text));
    // Data that does not shrink is stored.
    const QByteArray noise = RandomData(500, 9);
    EXPECT_EQ(ListArchive(ZipOneEntry(kName, noise, QDateTime::currentDateTime()))[0].Method, 0);
}

TEST(ZipEntryRead, HostileOrForeignArchivesGiveNothing)
{
    const QByteArray zeros(100000, 0);
    const QByteArray shrunkZeros = Shrink(zeros.constData(), zeros.size());
    RawEntry bomb = MakeEntry("KivoFormula.XML", 1, shrunkZeros, zeros);
    RawEntry liar = bomb;
    liar.Size = 10; // the data holds far more than the header says
    RawEntry declared = MakeEntry("KivoFormula.XML", 0, "x", "x");
    declared.Size = 100000000;
    RawEntry badCrc = MakeEntry("KivoFormula.XML", 0, "<a/>", "<a/>");
    badCrc.Crc ^= 1;
    RawEntry encrypted = MakeEntry("KivoFormula.XML", 0, "<a/>", "<a/>", 0x01);
    RawEntry unknownMethod = MakeEntry("KivoFormula.XML", 8, "<a/>", "<a/>");
    const QByteArray good = BuildArchive({MakeEntry("KivoFormula.XML", 0, "<a/>", "<a/>")});

    struct Case {
        const char* Name;
        QByteArray Archive;
        TZipEntryRead Expected;
    };
    const Case cases[] = {
        {"no archive", "plain text, no archive", TZipEntryRead::Failed},
        {"empty file", QByteArray(), TZipEntryRead::Failed},
        {"empty archive", BuildArchive({}), TZipEntryRead::Missing},
        {"parent folder", BuildArchive({MakeEntry("../KivoFormula.XML", 0, "e", "e")}), TZipEntryRead::Missing},
        {"sub folder", BuildArchive({MakeEntry("sub/KivoFormula.XML", 0, "e", "e")}), TZipEntryRead::Missing},
        {"backslash folder", BuildArchive({MakeEntry("sub\\KivoFormula.XML", 0, "e", "e")}), TZipEntryRead::Missing},
        {"declares 100 MB", BuildArchive({declared}), TZipEntryRead::Failed},
        {"bomb", BuildArchive({bomb}), TZipEntryRead::Failed},
        {"more data than declared", BuildArchive({liar}), TZipEntryRead::Failed},
        {"bad CRC", BuildArchive({badCrc}), TZipEntryRead::Failed},
        {"encrypted", BuildArchive({encrypted}), TZipEntryRead::Failed},
        {"unknown method", BuildArchive({unknownMethod}), TZipEntryRead::Failed},
        {"cut in the data", good.left(47), TZipEntryRead::Failed},
        {"cut header", good.left(20), TZipEntryRead::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray data = "untouched";
        QString error;
        EXPECT_EQ(readEntry(c.Archive, data, &error), c.Expected);
        EXPECT_EQ(data, "untouched");
        EXPECT_EQ(error.isEmpty(), c.Expected != TZipEntryRead::Failed) << error.toStdString();
    }
}

TEST(ZipEntryRead, ReadsFromAFileAndWritesOneEntryAtomically)
{
    TempDir tmp;
    const QString arc = tmp.FilePath(QStringLiteral("F.KWF"));
    ASSERT_TRUE(WriteZipOneEntry(arc, kName, "<KivoFormula/>"));
    QByteArray data;
    EXPECT_EQ(ReadZipRootEntry(arc, kName, kLimit, data), TZipEntryRead::Read);
    EXPECT_EQ(data, "<KivoFormula/>");
    // Only the archive was written.
    EXPECT_EQ(FolderEntries(tmp.Path()), QStringList {"F.KWF"});

    QString error;
    EXPECT_EQ(ReadZipRootEntry(tmp.FilePath(QStringLiteral("missing.KWF")), kName, kLimit, data, &error),
        TZipEntryRead::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(WriteZipOneEntry(tmp.FilePath(QStringLiteral("no/such/folder/F.KWF")), kName, "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
