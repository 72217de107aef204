#include "data/zip/ZipArchive.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "data/zip/ZipShrink.h"
#include "data/zip/ZipStrings.h"
#include "platform/FileFailureHook.h"
#include "tests/data/DalFixture.h"
#include "tests/data/zip/TestEncoders.h"
#include "tests/data/zip/ZipTestSupport.h"
#include "tests/support/ScopedCurrentDir.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

using namespace kivo;
using namespace kivo::test;

namespace {

const QString kSep(kZipSpecSeparator);

QString joinSpecs(const QStringList& specs)
{
    return specs.join(kSep);
}

class ZipArchiveTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return tmp.FilePath(relative); }
    QString write(const QString& relative, const QByteArray& data) const { return tmp.WriteFile(relative, data); }
    QString mkdir(const QString& relative) const
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    QByteArray archiveBytes(const QString& relative) const { return ReadAll(path(relative)); }

    // Packs the specifications into the archive; the events are kept in zipEvents.
    bool pack(const QString& arc, const QStringList& specs)
    {
        TZip zip;
        zipEvents = ZipEvents();
        zipEvents.Attach(zip);
        zip.SetArcName(arc);
        zip.SetFiles(joinSpecs(specs));
        return zip.ZipFiles();
    }

    // Extracts with the given overwrite state into the target folder; the events are kept in unzipEvents.
    bool extract(const QString& arc, const QString& target, const QStringList& specs = {},
        TUnzipOverWriteState overwrite = tuYes)
    {
        unzip.SetOverwrite(overwrite);
        return extractAgain(arc, target, specs);
    }
    bool extractAgain(const QString& arc, const QString& target, const QStringList& specs = {})
    {
        unzipEvents = ZipEvents();
        unzipEvents.Attach(unzip);
        unzip.SetArcName(arc);
        unzip.SetExtrPath(target);
        unzip.SetFiles(joinSpecs(specs));
        return unzip.UnzipFiles();
    }

    TempDir tmp;
    ScopedScriptedMessageBoxes boxes;
    TUnZip unzip;
    ZipEvents zipEvents;
    ZipEvents unzipEvents;
};

} // namespace

TEST_F(ZipArchiveTest, RoundTripsThroughShrinkAndStoredAndUnzipAgrees)
{
    struct Case {
        const char* Name;
        QByteArray Data;
        int Method; // -1: either
    };
    const Case cases[] = {
        {"EMPTY.TXT", QByteArray(), 0},
        {"FOUR.BIN", QByteArray("abcd"), 0},
        {"EQUAL.TXT", QByteArray(100, 'x'), 1},
        {"RANDOM.BIN", RandomData(10000, 1), 0},
        {"TEMPLATE.XML", MixedData(200000, 2), 1},
        // Large enough to fill the code table again and again, so the partial clears meet unzip.
        {"LARGE.DAT", MixedData(3 << 20, 4) + RandomData(100000, 9) + MixedData(1 << 20, 5), 1},
    };
    for (const Case& c : cases)
        write(QStringLiteral("src/") + QLatin1String(c.Name), c.Data);

    ASSERT_TRUE(pack(path("ARC.ZIP"), {path("src") + QStringLiteral("/*.*")}));
    EXPECT_TRUE(zipEvents.Errors.isEmpty()) << zipEvents.Errors.join('\n').toStdString();
    const std::vector<ArchiveEntry> entries = ListArchive(archiveBytes("ARC.ZIP"));
    ASSERT_EQ(entries.size(), std::size(cases));
    QStringList names;
    for (const ArchiveEntry& e : entries)
        names.append(QString::fromLatin1(e.Name));
    EXPECT_EQ(names, (QStringList {"EMPTY.TXT", "EQUAL.TXT", "FOUR.BIN", "LARGE.DAT", "RANDOM.BIN", "TEMPLATE.XML"}))
        << "sorted by name";

    const ProcessResult test = RunUnzip({"-t", path("ARC.ZIP")});
    EXPECT_EQ(test.ExitCode, 0) << test.Out.toStdString() << test.Err.toStdString();
    mkdir("out");
    ASSERT_TRUE(extract(path("ARC.ZIP"), path("out")));
    EXPECT_TRUE(unzipEvents.Errors.isEmpty()) << unzipEvents.Errors.join('\n').toStdString();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto e = std::find_if(
            entries.begin(), entries.end(), [&](const ArchiveEntry& x) { return x.Name == QByteArray(c.Name); });
        ASSERT_NE(e, entries.end());
        if (c.Method >= 0) {
            EXPECT_EQ(e->Method, c.Method);
        }
        if (e->Method == 0) {
            EXPECT_EQ(e->PackedSize, e->Size);
        } else {
            EXPECT_LT(e->PackedSize, e->Size);
        }
        EXPECT_EQ(e->Size, quint32(c.Data.size()));
        EXPECT_EQ(e->Crc, Crc32(c.Data));
        EXPECT_TRUE(RunUnzip({"-p", path("ARC.ZIP"), QLatin1String(c.Name)}).Out == c.Data);
        const QString extracted = path(QStringLiteral("out/") + QLatin1String(c.Name));
        EXPECT_TRUE(ReadAll(extracted) == c.Data);
        // The file keeps its modification time to the two seconds a DOS time holds.
        const QDateTime source = QFileInfo(path(QStringLiteral("src/") + QLatin1String(c.Name))).lastModified();
        EXPECT_LE(std::abs(QFileInfo(extracted).lastModified().secsTo(source)), 2);
    }
}

TEST_F(ZipArchiveTest, WritesOnlyTheHeaderValuesOfItsFormat)
{
    write("src/A.TXT", "abc");
    write("src/B.TXT", QByteArray(300, 'b'));
    const TDosDateTime stamp = DateTimeToDos(QFileInfo(path("src/A.TXT")).lastModified());
    ASSERT_TRUE(pack(path("H.ZIP"), {path("src/*.TXT")}));
    const QByteArray a = archiveBytes("H.ZIP");
    auto u16 = [&](qsizetype at) { return int(quint8(a[at]) | quint8(a[at + 1]) << 8); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };

    // Local header of A: stored, 3 bytes, then "A.TXT" and the data.
    EXPECT_EQ(u32(0), 0x04034B50u);
    EXPECT_EQ(u16(4), 10);
    EXPECT_EQ(u16(6), 0);
    EXPECT_EQ(u16(8), 0);
    EXPECT_EQ(u16(10), stamp.Time);
    EXPECT_EQ(u16(12), stamp.Date);
    EXPECT_EQ(u32(14), Crc32("abc"));
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(u32(22), 3u);
    EXPECT_EQ(u16(26), 5);
    EXPECT_EQ(u16(28), 0);
    EXPECT_EQ(a.mid(30, 8), QByteArray("A.TXTabc"));
    // Local header of B: shrunk.
    const qsizetype b = 38;
    EXPECT_EQ(u32(b), 0x04034B50u);
    EXPECT_EQ(u16(b + 8), 1);
    const quint32 bPacked = u32(b + 18);
    EXPECT_EQ(u32(b + 22), 300u);

    const qsizetype central = b + 30 + 5 + bPacked;
    qsizetype at = central;
    for (qsizetype local : {qsizetype(0), b}) {
        EXPECT_EQ(u32(at), 0x02014B50u);
        EXPECT_EQ(u16(at + 4), 10) << "made by: version 1.0 on MS-DOS";
        EXPECT_EQ(a.mid(at + 6, 26), a.mid(local + 4, 26));
        EXPECT_EQ(u16(at + 32), 0);
        EXPECT_EQ(u16(at + 34), 0);
        EXPECT_EQ(u16(at + 36), 0);
        EXPECT_EQ(u32(at + 38), 0x20u);
        EXPECT_EQ(u32(at + 42), quint32(local));
        at += 46 + 5;
    }
    EXPECT_EQ(u32(at), 0x06054B50u);
    EXPECT_EQ(u16(at + 4), 0);
    EXPECT_EQ(u16(at + 6), 0);
    EXPECT_EQ(u16(at + 8), 2);
    EXPECT_EQ(u16(at + 10), 2);
    EXPECT_EQ(u32(at + 12), quint32(at - central));
    EXPECT_EQ(u32(at + 16), quint32(central));
    EXPECT_EQ(u16(at + 20), 0);
    EXPECT_EQ(a.size(), at + 22);
}

TEST_F(ZipArchiveTest, ReportsProgressPerByteOfEachFile)
{
    write("src/F.BIN", "wxyz");
    write("src/G.BIN", "ab");
    ASSERT_TRUE(pack(path("P.ZIP"), {path("src/*.BIN")}));
    EXPECT_EQ(zipEvents.Progress, (std::vector<int> {25, 50, 75, 100, 50, 100}));

    // The reader counts down the compressed bytes left before each one it reads.
    mkdir("out");
    ASSERT_TRUE(extract(path("P.ZIP"), path("out"), {"F.BIN"}));
    EXPECT_EQ(unzipEvents.Progress, (std::vector<int> {0, 25, 50, 75}));
}

TEST_F(ZipArchiveTest, ALaterSpecificationReplacesAFileOfTheSameName)
{
    write("a/SAME.TXT", "from a");
    write("a/ONLY.TXT", "only in a");
    write("b/SAME.TXT", "from b");
    ASSERT_TRUE(pack(path("S.ZIP"), {path("a/*.TXT"), path("b/*.txt")}));
    const std::vector<ArchiveEntry> entries = ListArchive(archiveBytes("S.ZIP"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, "ONLY.TXT");
    EXPECT_EQ(entries[1].Name, "SAME.TXT");
    EXPECT_EQ(RunUnzip({"-p", path("S.ZIP"), "SAME.TXT"}).Out, QByteArray("from b"));
}

TEST_F(ZipArchiveTest, FindsTheFilesAFolderSearchFinds)
{
    for (const char* name : {"a.xml", "b.XML", "c.xmlx", "README", "d.txt", "e.tar.gz"})
        write(QStringLiteral("src/") + QLatin1String(name), name);
    mkdir("src/dir.xml");
    struct Case {
        const char* Pattern;
        QStringList Names;
    };
    const Case cases[] = {
        {"*.xml", {"a.xml", "b.XML"}},
        {"*.*", {"README", "a.xml", "b.XML", "c.xmlx", "d.txt", "e.tar.gz"}},
        {"*", {"README", "a.xml", "b.XML", "c.xmlx", "d.txt", "e.tar.gz"}},
        {"readme", {"README"}},
        {"?.TXT", {"d.txt"}},
        {"*.gz", {"e.tar.gz"}},
        {"README.*", {"README"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pattern);
        ASSERT_TRUE(pack(path("F.ZIP"), {path("src/") + QLatin1String(c.Pattern)}));
        QStringList names;
        for (const ArchiveEntry& e : ListArchive(archiveBytes("F.ZIP")))
            names.append(QString::fromLatin1(e.Name));
        EXPECT_EQ(names, c.Names);
    }
}

TEST_F(ZipArchiveTest, EmptyFilesPacksTheCurrentFolderWithoutTheArchive)
{
    write("work/a.txt", "a");
    write("work/.hidden", "h");
    write("work/sub/inner.txt", "not packed");
    const ScopedCurrentDir cwd(path("work"));
    ASSERT_TRUE(pack("OUT.ZIP", {}));
    // The second run finds the first archive in the folder and leaves it out.
    write("work/b.txt", "b");
    ASSERT_TRUE(pack("OUT.ZIP", {}));
    QStringList names;
    for (const ArchiveEntry& e : ListArchive(archiveBytes("work/OUT.ZIP")))
        names.append(QString::fromLatin1(e.Name));
    EXPECT_EQ(names, (QStringList {".hidden", "a.txt", "b.txt"}));
    EXPECT_EQ(FolderEntries(path("work")), (QStringList {".hidden", "OUT.ZIP", "a.txt", "b.txt", "sub"}))
        << "no temporary file left";
}

TEST_F(ZipArchiveTest, ArchiveNamesGetZipAsTheWriterAndTheReaderDecide)
{
    ASSERT_FALSE(tmp.Path().contains(QLatin1Char('.'))) << "the reader's rule looks at the whole path: TMPDIR must "
                                                           "not hold a dot for this test";
    write("src/X.TXT", "x");
    mkdir("dir.d");
    mkdir("out");
    ASSERT_TRUE(pack(path("plain"), {path("src/X.TXT")}));
    EXPECT_TRUE(QFileInfo::exists(path("plain.ZIP")));
    EXPECT_TRUE(extract(path("plain"), path("out")));
    EXPECT_EQ(ReadAll(path("out/X.TXT")), "x");

    // The writer looks at the name only; the reader adds nothing when there is a dot anywhere.
    ASSERT_TRUE(pack(path("dir.d/arc"), {path("src/X.TXT")}));
    EXPECT_TRUE(QFileInfo::exists(path("dir.d/arc.ZIP")));
    EXPECT_FALSE(extract(path("dir.d/arc"), path("out")));
    EXPECT_EQ(unzipEvents.Errors, QStringList {"File not found."});
}

TEST_F(ZipArchiveTest, RefusesMoreThanTwentyOneSpecificationsAndAnEmptyList)
{
    write("src/X.TXT", "x");
    QStringList specs;
    for (int i = 0; i < 21; ++i)
        specs.append(path("src/X.TXT"));
    EXPECT_FALSE(pack(path("MANY.ZIP"), specs));
    EXPECT_EQ(zipEvents.Errors, QStringList {"Number of file specifications > 21!"});
    EXPECT_FALSE(QFileInfo::exists(path("MANY.ZIP")));
    specs.removeLast();
    EXPECT_TRUE(pack(path("MANY.ZIP"), specs));

    EXPECT_FALSE(pack(path("NONE.ZIP"), {path("src/*.XML")}));
    EXPECT_EQ(zipEvents.Errors, QStringList {"ListHead = Nil!"});
    EXPECT_FALSE(QFileInfo::exists(path("NONE.ZIP")));
}

TEST_F(ZipArchiveTest, ReplacesAnExistingArchiveWhole)
{
    write("src/NEW.TXT", "new");
    write("OLD.ZIP", BuildArchive({MakeEntry("OLD.TXT", 0, "old", "old")}));
    ASSERT_TRUE(pack(path("OLD.ZIP"), {path("src/*.*")}));
    const std::vector<ArchiveEntry> entries = ListArchive(archiveBytes("OLD.ZIP"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "NEW.TXT");
}

TEST_F(ZipArchiveTest, KeepsCentralEuropeanNamesInTheirCodePage)
{
    const QString name = QStringLiteral("Žluťoučký kůň.xml");
    write(QStringLiteral("src/") + name, "kun");
    ASSERT_TRUE(pack(path("CP.ZIP"), {path("src/*.XML")}));
    const std::vector<ArchiveEntry> entries = ListArchive(archiveBytes("CP.ZIP"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, QByteArray("\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2.xml"));
    mkdir("out");
    ASSERT_TRUE(extract(path("CP.ZIP"), path("out"), {QStringLiteral("ŽLUŤOUČKÝ*.*")}));
    EXPECT_EQ(ReadAll(path(QStringLiteral("out/") + name)), "kun");
}

// A name marked UTF-8 (flag bit 11) reads as UTF-8, any other in the archives' code page; one marked so that is
// no UTF-8, and one with a NUL, are refused and nothing is written for them; a name with a NUL is never written.
TEST_F(ZipArchiveTest, ReadsNamesMarkedUtf8AsUtf8AndRefusesNamesWithANul)
{
    const QString umlauts = QStringLiteral("Plättß.xml");
    write("U.ZIP",
        BuildArchive({MakeEntry(umlauts.toUtf8(), 0, "u", "u", 0x0800), MakeEntry("\x8Elu.xml", 0, "c", "c")}));
    mkdir("out");
    ASSERT_TRUE(extract(path("U.ZIP"), path("out"))) << unzipEvents.Errors.join('\n').toStdString();
    EXPECT_EQ(FolderEntries(path("out")), (QStringList {umlauts, QStringLiteral("Žlu.xml")}));
    EXPECT_EQ(ReadAll(path(QStringLiteral("out/") + umlauts)), "u");
    QByteArray data;
    EXPECT_EQ(ReadZipRootEntryFromBytes(archiveBytes("U.ZIP"), QStringLiteral("PLÄTTSS.XML"), 10, data),
        TZipEntryRead::Missing);
    EXPECT_EQ(ReadZipRootEntryFromBytes(archiveBytes("U.ZIP"), umlauts, 10, data), TZipEntryRead::Read);
    EXPECT_EQ(data, "u");

    const QString shown = ZipUpperCase(path("R.ZIP"));
    const struct {
        const char* name;
        RawEntry entry;
        QString error;
    } refused[] = {
        {"marked UTF-8, but Latin-1", MakeEntry("Pl\xE4tt.xml", 0, "x", "x", 0x0800),
            "unzip of [" + shown + QStringLiteral("]: Plätt.xml refused: its name is marked UTF-8 but is none!")},
        {"a NUL in the name", MakeEntry(QByteArray("a\0b.xml", 7), 0, "x", "x"),
            "unzip of [" + shown + "]: a" + QChar(0)
                + "b.xml refused: entries are only extracted into the target "
                  "directory!"},
        {"a NUL in a UTF-8 name", MakeEntry(QByteArray("a\0b.xml", 7), 0, "x", "x", 0x0800),
            "unzip of [" + shown + "]: a" + QChar(0)
                + "b.xml refused: entries are only extracted into the target "
                  "directory!"},
    };
    mkdir("target");
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        write("R.ZIP", BuildArchive({r.entry}));
        EXPECT_FALSE(extract(path("R.ZIP"), path("target")));
        EXPECT_EQ(unzipEvents.Errors, QStringList {r.error});
        EXPECT_EQ(FolderEntries(path("target")), QStringList());
        EXPECT_EQ(
            ReadZipRootEntryFromBytes(archiveBytes("R.ZIP"), QStringLiteral("a"), 10, data), TZipEntryRead::Missing);
    }

    QString error;
    EXPECT_FALSE(WriteZipOneEntry(path("N.ZIP"), QString::fromUtf8("a\0b.xml", 7), "x", &error));
    EXPECT_TRUE(error.contains(QLatin1String("holds a control character"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path("N.ZIP")));
    EXPECT_TRUE(ZipOneEntry(QString::fromUtf8("a\0b.xml", 7), "x", QDateTime::currentDateTime()).isEmpty());
}

// A name with a C1 control, a text direction control, a byte order mark or a character that shows as nothing shows
// as another name (an override turns "a\u202Elmx.exe" into what looks like "aexe.xml", a zero width space makes
// two names look alike): the entry is refused, its name reported with the character written out, and a read of a
// root entry passes over it. Other characters beyond ASCII stay.
TEST_F(ZipArchiveTest, RefusesNamesThatHideWhatTheyAre)
{
    const QString shown = ZipUpperCase(path("H.ZIP"));
    const struct {
        const char* what;
        QByteArray stored;
        quint16 flags;
        const char* reported;
    } refused[] = {
        {"a next line (U+0085)", "a\xC2\x85.xml", 0x0800, "a<U+0085>.xml"},
        {"U+009F", "a\xC2\x9F.xml", 0x0800, "a<U+009F>.xml"},
        {"a right-to-left override", "a\xE2\x80\xAElmx.exe", 0x0800, "a<U+202E>lmx.exe"},
        {"a left-to-right embedding", "a\xE2\x80\xAA.xml", 0x0800, "a<U+202A>.xml"},
        {"a first strong isolate", "a\xE2\x81\xA8.xml", 0x0800, "a<U+2068>.xml"},
        {"a left-to-right mark", "a\xE2\x80\x8E.xml", 0x0800, "a<U+200E>.xml"},
        {"an Arabic letter mark", "a\xD8\x9C.xml", 0x0800, "a<U+061C>.xml"},
        {"a zero width space",
            "a\xE2\x80\x8B"
            "b.xml",
            0x0800, "a<U+200B>b.xml"},
        {"a zero width joiner", "a\xE2\x80\x8D.xml", 0x0800, "a<U+200D>.xml"},
        {"a word joiner", "a\xE2\x81\xA0.xml", 0x0800, "a<U+2060>.xml"},
        {"a soft hyphen", "a\xC2\xAD.xml", 0x0800, "a<U+00AD>.xml"},
        {"a tag letter", "a\xF3\xA0\x81\x81.xml", 0x0800, "a<U+E0041>.xml"},
        {"a line separator", "a\xE2\x80\xA8.xml", 0x0800, "a<U+2028>.xml"},
        {"a byte order mark",
            "\xEF\xBB\xBF"
            "a.xml",
            0x0800, "<U+FEFF>a.xml"},
        {"a byte of the code page left unassigned", "a\x81.xml", 0, "a<U+0081>.xml"},
    };
    mkdir("hidden");
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        unzipEvents.Errors.clear();
        write("H.ZIP", BuildArchive({MakeEntry(r.stored, 0, "x", "x", r.flags)}));
        EXPECT_FALSE(extract(path("H.ZIP"), path("hidden")));
        EXPECT_EQ(unzipEvents.Errors,
            QStringList {"unzip of [" + shown + "]: " + QString::fromUtf8(r.reported)
                + " refused: its name holds a control, text direction or invisible character!"});
        EXPECT_EQ(FolderEntries(path("hidden")), QStringList());
        QByteArray data;
        const QString name = r.flags ? QString::fromUtf8(r.stored) : ZipNameFromBytes(r.stored);
        EXPECT_EQ(ReadZipRootEntryFromBytes(archiveBytes("H.ZIP"), name, 10, data), TZipEntryRead::Missing);
    }
    // Visible characters beyond ASCII, and the code page's own letters, stay.
    const QString kept[]
        = {QStringLiteral("a\u2027b.xml"), QStringLiteral("\u00A0\u20AC.xml"), QStringLiteral("\u0160.xml")};
    unzipEvents.Errors.clear();
    write("K.ZIP",
        BuildArchive({MakeEntry(kept[0].toUtf8(), 0, "1", "1", 0x0800),
            MakeEntry(kept[1].toUtf8(), 0, "2", "2", 0x0800), MakeEntry("\x8A.xml", 0, "3", "3")}));
    ASSERT_TRUE(extract(path("K.ZIP"), path("hidden"))) << unzipEvents.Errors.join('\n').toStdString();
    QStringList expected(std::begin(kept), std::end(kept));
    expected.sort();
    QStringList found = FolderEntries(path("hidden"));
    found.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(ZipArchiveTest, WorksOnWindowsPathsOfTheInstallation)
{
    const TempInstallation installation;
    QDir().mkpath(installation.Native("Users/Operator1/Documents"));
    QDir().mkpath(installation.Native("External"));
    QFile f(installation.Native("Users/Operator1/Documents/KivoFormula.XML"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<KivoFormula/>");
    f.close();
    ASSERT_TRUE(pack(QStringLiteral("C:\\External\\F.KWF"), {"C:\\Users\\Operator1\\Documents\\KivoFormula.XML"}))
        << zipEvents.Errors.join('\n').toStdString();
    QFile::remove(installation.Native("Users/Operator1/Documents/KivoFormula.XML"));
    EXPECT_TRUE(extract(QStringLiteral("c:\\external\\f.kwf"), QStringLiteral("C:\\USERS\\operator1\\documents")));
    EXPECT_EQ(ReadAll(installation.Native("Users/Operator1/Documents/KivoFormula.XML")), "<KivoFormula/>");
}

TEST_F(ZipArchiveTest, AsksBeforeReplacingAndKeepsAnAnswerForAll)
{
    const QByteArray archive = BuildArchive({MakeEntry("A.TXT", 0, "new a", "new a"),
        MakeEntry("B.TXT", 0, "new b", "new b"), MakeEntry("C.TXT", 0, "new c", "new c")});
    write("X.ZIP", archive);
    struct Case {
        const char* Name;
        int Button; // Yes, No, No to All, Yes to All, Cancel
        int Questions;
        const char* A;
        const char* B;
        bool CWritten;
        TUnzipOverWriteState After;
        bool Result;
    };
    const Case cases[] = {
        {"yes", 1, 2, "new a", "new b", true, tuAsk, true},
        {"no", 2, 2, "old a", "old b", true, tuAsk, true},
        {"no to all", 3, 1, "old a", "old b", true, tuNo, true},
        {"yes to all", 4, 1, "new a", "new b", true, tuYes, true},
        {"cancel", 5, 1, "old a", "old b", false, tuAsk, false},
        {"closed", -1, 1, "old a", "old b", false, tuAsk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TempDir target;
        target.WriteFile("A.TXT", "old a");
        target.WriteFile("B.TXT", "old b");
        boxes.Clear();
        boxes.EnqueueButton(c.Button);
        boxes.EnqueueButton(c.Button);
        EXPECT_EQ(extract(path("X.ZIP"), target.Path(), {}, tuAsk), c.Result);
        EXPECT_EQ(boxes.Count(), c.Questions);
        EXPECT_EQ(ReadAll(target.FilePath("A.TXT")), c.A);
        EXPECT_EQ(ReadAll(target.FilePath("B.TXT")), c.B);
        EXPECT_EQ(QFileInfo::exists(target.FilePath("C.TXT")), c.CWritten);
        EXPECT_EQ(unzip.Overwrite(), c.After);
        ASSERT_GE(boxes.Count(), 1);
        const auto question = boxes.Records().front();
        EXPECT_EQ(question.Text,
            QStringLiteral("File ") + target.Path() + QStringLiteral("\\A.TXT already exists! Overwrite?"));
        EXPECT_EQ(question.Buttons, (QStringList {"Yes", "No", "No to All", "Yes to All", "Cancel"}));
        EXPECT_EQ(question.Icon, ICON_WARNING);
    }
}

TEST_F(ZipArchiveTest, NoToAllHoldsForTheNextCall)
{
    write("X.ZIP", BuildArchive({MakeEntry("A.TXT", 0, "new", "new"), MakeEntry("B.TXT", 0, "new", "new")}));
    write("out/A.TXT", "old");
    write("out/B.TXT", "old");
    boxes.EnqueueButton(3);
    EXPECT_TRUE(extract(path("X.ZIP"), path("out"), {}, tuAsk));
    EXPECT_EQ(unzip.Overwrite(), tuNo);
    EXPECT_TRUE(extractAgain(path("X.ZIP"), path("out")));
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(ReadAll(path("out/A.TXT")), "old");
    EXPECT_EQ(ReadAll(path("out/B.TXT")), "old");
}

TEST_F(ZipArchiveTest, SelectsEntriesBySpecification)
{
    write("X.ZIP",
        BuildArchive(
            {MakeEntry("a.xml", 0, "a", "a"), MakeEntry("b.txt", 0, "b", "b"), MakeEntry("c.xmlx", 0, "c", "c")}));
    mkdir("out");
    EXPECT_TRUE(extract(path("X.ZIP"), path("out"), {"*.XML"}));
    EXPECT_EQ(FolderEntries(path("out")), (QStringList {"a.xml", "c.xmlx"})) << "extensions compare three characters";
}

TEST_F(ZipArchiveTest, ReportsAndSkipsEntriesOfOtherMethods)
{
    const QByteArray plain("deflated elsewhere");
    write("M8.ZIP", BuildArchive({MakeEntry("DEFL.BIN", 8, "\x03\x00", plain), MakeEntry("OK.TXT", 0, "ok", "ok")}));
    mkdir("out");
    EXPECT_FALSE(extract(path("M8.ZIP"), path("out")));
    EXPECT_EQ(unzipEvents.Errors, QStringList {"unzip of [" + ZipUpperCase(path("M8.ZIP")) + "]: DEFL.BIN failed!"});
    EXPECT_EQ(FolderEntries(path("out")), QStringList {"OK.TXT"});
}

TEST_F(ZipArchiveTest, ExtractsReducedAndImplodedEntries)
{
    const QByteArray data = MixedData(60000, 21);
    std::vector<RawEntry> reduced;
    for (int factor = 1; factor <= 4; ++factor)
        reduced.push_back(
            MakeEntry("R" + QByteArray::number(factor) + ".DAT", quint16(factor + 1), Reduce(data, factor), data));
    std::vector<RawEntry> imploded;
    for (bool big : {false, true})
        for (bool literals : {false, true})
            imploded.push_back(MakeEntry("I" + QByteArray::number(ImplodeFlags(big, literals)) + ".DAT", 6,
                Implode(data, big, literals), data, quint16(ImplodeFlags(big, literals))));
    write("R.ZIP", BuildArchive(reduced));
    write("I.ZIP", BuildArchive(imploded));

    // unzip reads Implode (but not Reduce): it checks the test encoder and the decoder alike.
    const ProcessResult test = RunUnzip({"-t", path("I.ZIP")});
    EXPECT_EQ(test.ExitCode, 0) << test.Out.toStdString() << test.Err.toStdString();
    for (const RawEntry& e : imploded)
        EXPECT_TRUE(RunUnzip({"-p", path("I.ZIP"), QString::fromLatin1(e.Name)}).Out == data) << e.Name.toStdString();

    mkdir("out");
    EXPECT_TRUE(extract(path("R.ZIP"), path("out")));
    EXPECT_TRUE(extract(path("I.ZIP"), path("out")));
    EXPECT_TRUE(unzipEvents.Errors.isEmpty()) << unzipEvents.Errors.join('\n').toStdString();
    const QStringList files = FolderEntries(path("out"));
    EXPECT_EQ(files.size(), 8);
    for (const QString& f : files)
        EXPECT_TRUE(ReadAll(path("out/" + f)) == data) << f.toStdString();
}

TEST_F(ZipArchiveTest, RefusesHostileArchivesAndKeepsTheGoodFile)
{
    const QByteArray zeros(100000, 0);
    const QByteArray shrunkZeros = Shrink(zeros.constData(), zeros.size());
    RawEntry liar = MakeEntry("GOOD.TXT", 1, shrunkZeros, zeros);
    liar.Size = 10; // the data holds far more than the header says
    RawEntry huge = MakeEntry("GOOD.TXT", 1, shrunkZeros, zeros);
    huge.Size = quint32(kUnzipMaxTotalSize + 1);
    RawEntry badCrc = MakeEntry("GOOD.TXT", 0, "evil", "evil");
    badCrc.Crc ^= 1;
    const QByteArray text = MixedData(5000, 8);
    const QByteArray shrunk = Shrink(text.constData(), text.size());
    const QByteArray cutArchive = BuildArchive({MakeEntry("GOOD.TXT", 1, shrunk, text)}, false).left(200);
    RawEntry cutStream = MakeEntry("GOOD.TXT", 1, shrunk.left(shrunk.size() / 2), text);
    RawEntry badTree = MakeEntry("GOOD.TXT", 6, QByteArray("\x02\xF5\xF5\xF5") + QByteArray(40, 0), text);
    RawEntry storedSizes = MakeEntry("GOOD.TXT", 0, "evil", "evil");
    storedSizes.Size = 3;

    struct Case {
        const char* Name;
        QByteArray Archive;
        QString Error; // empty: an error of the entry
    };
    const QString shown = ZipUpperCase(path("H.ZIP"));
    const QString refused = QStringLiteral(" refused: entries are only extracted into the target directory!");
    const Case cases[] = {
        {"parent folder", BuildArchive({MakeEntry("../EVIL.TXT", 0, "e", "e")}),
            "unzip of [" + shown + "]: ../EVIL.TXT" + refused},
        {"parent folder, backslash", BuildArchive({MakeEntry("..\\EVIL.TXT", 0, "e", "e")}),
            "unzip of [" + shown + "]: ..\\EVIL.TXT" + refused},
        {"drive", BuildArchive({MakeEntry("C:EVIL.TXT", 0, "e", "e")}),
            "unzip of [" + shown + "]: C:EVIL.TXT" + refused},
        {"absolute", BuildArchive({MakeEntry(path("EVIL.TXT").toUtf8(), 0, "e", "e")}),
            "unzip of [" + shown + "]: " + path("EVIL.TXT") + refused},
        {"sub folder", BuildArchive({MakeEntry("sub/EVIL.TXT", 0, "e", "e")}),
            "unzip of [" + shown + "]: sub/EVIL.TXT" + refused},
        // The names the path map refuses: the program could never open them again.
        {"asterisk", BuildArchive({MakeEntry("EVIL*.TXT", 0, "e", "e")}),
            "unzip of [" + shown + "]: EVIL*.TXT" + refused},
        {"question mark", BuildArchive({MakeEntry("EVIL?.TXT", 0, "e", "e")}),
            "unzip of [" + shown + "]: EVIL?.TXT" + refused},
        {"less than", BuildArchive({MakeEntry("EVIL<.TXT", 0, "e", "e")}),
            "unzip of [" + shown + "]: EVIL<.TXT" + refused},
        {"greater than", BuildArchive({MakeEntry("EVIL>.TXT", 0, "e", "e")}),
            "unzip of [" + shown + "]: EVIL>.TXT" + refused},
        {"bar", BuildArchive({MakeEntry("EVIL|.TXT", 0, "e", "e")}), "unzip of [" + shown + "]: EVIL|.TXT" + refused},
        {"double quote", BuildArchive({MakeEntry("EVIL\".TXT", 0, "e", "e")}),
            "unzip of [" + shown + "]: EVIL\".TXT" + refused},
        {"delete character", BuildArchive({MakeEntry("EVIL\x7F.TXT", 0, "e", "e")}),
            "unzip of [" + shown + "]: EVIL\x7F.TXT" + refused},
        {"more than the limit", BuildArchive({huge}),
            "unzip of [" + shown + "]: GOOD.TXT refused: its size exceeds the limit of an extraction!"},
        {"more data than the header says", BuildArchive({liar}),
            "wrong CRC (" + path("target") + "\\GOOD.TXT CRC = "
                + QStringLiteral("%1h").arg(liar.Crc, 8, 16, QChar('0')).toUpper() + " calculated CRC = "
                + QStringLiteral("%1h").arg(Crc32(QByteArray(10, 0)), 8, 16, QChar('0')).toUpper()},
        {"bad CRC", BuildArchive({badCrc}), QString()},
        {"archive cut in the data", cutArchive, "unzip of [" + shown + "]: the archive is truncated!"},
        {"data cut", BuildArchive({cutStream}), "unzip of [" + shown + "]: GOOD.TXT: compressed data ends early!"},
        {"broken Shannon-Fano tree", BuildArchive({badTree}), "Bad_SF_Tree error!"},
        {"stored sizes disagree", BuildArchive({storedSizes}),
            "unzip of [" + shown + "]: GOOD.TXT failed: its sizes do not agree!"},
    };
    mkdir("target");
    write("target/GOOD.TXT", "good");
    write("H.ZIP", QByteArray());
    const QStringList around = FolderEntries(tmp.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        write("H.ZIP", c.Archive);
        EXPECT_FALSE(extract(path("H.ZIP"), path("target")));
        ASSERT_EQ(unzipEvents.Errors.size(), 1) << unzipEvents.Errors.join('\n').toStdString();
        if (!c.Error.isEmpty()) {
            EXPECT_EQ(unzipEvents.Errors.front(), c.Error);
        }
        EXPECT_EQ(FolderEntries(path("target")), QStringList {"GOOD.TXT"});
        EXPECT_EQ(ReadAll(path("target/GOOD.TXT")), "good");
        EXPECT_EQ(FolderEntries(tmp.Path()), around);
    }
}

TEST_F(ZipArchiveTest, AFolderNamedAmongTheSpecificationsIsNoTarget)
{
    write("X.ZIP", BuildArchive({MakeEntry("A.TXT", 0, "a", "a")}));
    mkdir("target");
    mkdir("elsewhere");
    EXPECT_TRUE(extract(path("X.ZIP"), path("target"), {"*.*", path("elsewhere")}));
    EXPECT_EQ(FolderEntries(path("target")), QStringList {"A.TXT"});
    EXPECT_TRUE(FolderEntries(path("elsewhere")).isEmpty());

    EXPECT_FALSE(extract(path("X.ZIP"), path("missing")));
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    EXPECT_EQ(unzipEvents.Errors, QStringList {"Target directory " + path("missing") + "\\ not found."});
}

TEST_F(ZipArchiveTest, AnInvalidHeaderEndsTheWalk)
{
    const QByteArray first = BuildArchive({MakeEntry("A.TXT", 0, "a", "a")}, false);
    write("X.ZIP",
        first + QByteArray("PK\x05\x07 not a header at all......") + BuildArchive({MakeEntry("B.TXT", 0, "b", "b")}));
    mkdir("out");
    EXPECT_FALSE(extract(path("X.ZIP"), path("out")));
    EXPECT_EQ(unzipEvents.Errors, QStringList {"Invalid file header"});
    EXPECT_EQ(FolderEntries(path("out")), QStringList {"A.TXT"});
}

TEST_F(ZipArchiveTest, ReportsLongNamesAndEntriesWithoutSizes)
{
    RawEntry described = MakeEntry("D.TXT", 0, "d", "d", 0x08);
    write("X.ZIP",
        BuildArchive({MakeEntry(QByteArray(300, 'n'), 0, "n", "n"), MakeEntry("OK.TXT", 0, "ok", "ok"), described,
            MakeEntry("LATE.TXT", 0, "l", "l")}));
    mkdir("out");
    EXPECT_FALSE(extract(path("X.ZIP"), path("out")));
    EXPECT_EQ(unzipEvents.Errors,
        (QStringList {"Invalid file name !", "unzip of [" + ZipUpperCase(path("X.ZIP")) + "]: D.TXT failed!"}));
    EXPECT_EQ(FolderEntries(path("out")), QStringList {"OK.TXT"}) << "the walk ends at the entry without sizes";
}

TEST_F(ZipArchiveTest, AFailedWriteIsReportedAndTheWalkGoesOn)
{
    write("X.ZIP", BuildArchive({MakeEntry("D.TXT", 0, "d", "d"), MakeEntry("E.TXT", 0, "e", "e")}));
    mkdir("out/D.TXT");
    EXPECT_FALSE(extract(path("X.ZIP"), path("out")));
    ASSERT_EQ(unzipEvents.Errors.size(), 1);
    EXPECT_TRUE(unzipEvents.Errors.front().contains("D.TXT")) << unzipEvents.Errors.front().toStdString();
    EXPECT_TRUE(QFileInfo(path("out/D.TXT")).isDir());
    EXPECT_EQ(ReadAll(path("out/E.TXT")), "e");
    EXPECT_EQ(FolderEntries(path("out")), (QStringList {"D.TXT", "E.TXT"})) << "no temporary file left";
}

// The entries of an extraction are made durable together: each file's data flushed once, the folder once per batch
// of entries instead of once per entry. A later entry of the same name still finds the first in place and asks
// before it replaces it.
TEST_F(ZipArchiveTest, ExtractionFlushesEachFileOnceAndTheFolderOncePerBatch)
{
    std::vector<RawEntry> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back(MakeEntry(QByteArray("L") + QByteArray::number(i) + ".XML", 0, "<l/>", "<l/>"));
    write("L.ZIP", BuildArchive(entries));
    mkdir("out");
    {
        ScopedFileFailure counted(FileCall::Fsync, 1 << 30);
        ASSERT_TRUE(extract(path("L.ZIP"), path("out")));
        EXPECT_EQ(counted.calls(), 300 + 3); // batches of 128, 128 and 44 entries
    }
    const QStringList files = FolderEntries(path("out"));
    ASSERT_EQ(files.size(), 300);
    for (const QString& f : files)
        EXPECT_EQ(ReadAll(path(QStringLiteral("out/") + f)), "<l/>") << f.toStdString();

    write("D.ZIP", BuildArchive({MakeEntry("SAME.TXT", 0, "first", "first"), MakeEntry("SAME.TXT", 0, "2nd", "2nd")}));
    mkdir("twice");
    boxes.Clear();
    boxes.EnqueueButton(1);
    EXPECT_TRUE(extract(path("D.ZIP"), path("twice"), {}, tuAsk));
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(ReadAll(path("twice/SAME.TXT")), "2nd");
    EXPECT_EQ(FolderEntries(path("twice")), QStringList {"SAME.TXT"});
}

TEST_F(ZipArchiveTest, FailedReadsOfArchiveAndFilesAreReportedAndLeaveOnlyWholeFiles)
{
    const QString arc
        = write("X.ZIP", BuildArchive({MakeEntry("D.TXT", 0, "dd", "dd"), MakeEntry("E.TXT", 0, "e", "e")}));
    // Every read of the archive in turn: the walk stops there, with what it extracted before whole.
    for (int nth = 1;; ++nth) {
        const QString out = mkdir(QStringLiteral("out%1").arg(nth));
        ScopedFileFailure failure(FileCall::Read, nth, EIO, arc);
        const bool extracted = extract(arc, out);
        if (!failure.fired()) {
            EXPECT_TRUE(extracted);
            EXPECT_GT(nth, 3);
            break;
        }
        EXPECT_FALSE(extracted) << nth;
        ASSERT_EQ(unzipEvents.Errors.size(), 1) << nth;
        EXPECT_TRUE(unzipEvents.Errors.front().contains(QLatin1String("cannot read")))
            << unzipEvents.Errors.front().toStdString();
        const QStringList files = FolderEntries(out);
        EXPECT_EQ(files, QStringList({"D.TXT", "E.TXT"}).mid(0, files.size())) << nth;
        const QByteArray contents[] = {"dd", "e"};
        for (int i = 0; i < files.size(); ++i)
            EXPECT_EQ(ReadAll(out + QLatin1Char('/') + files[i]), contents[i]) << nth;
    }

    // A file that cannot be read is left out of a new archive, and said so.
    const QString in = mkdir("in");
    write("in/A.TXT", "a");
    write("in/B.TXT", "b");
    {
        ScopedFileFailure failure(FileCall::Read, 1, EIO, path("in/A.TXT"));
        pack(path("N.ZIP"), {in + QStringLiteral("/*.*")});
        EXPECT_TRUE(failure.fired());
    }
    ASSERT_EQ(zipEvents.Errors.size(), 1);
    EXPECT_TRUE(zipEvents.Errors.front().contains(QLatin1String("A.TXT"))) << zipEvents.Errors.front().toStdString();
    const QString out = mkdir("packed");
    ASSERT_TRUE(extract(path("N.ZIP"), out));
    EXPECT_EQ(FolderEntries(out), QStringList {"B.TXT"});
}

TEST_F(ZipArchiveTest, ShowsErrorsInAWarningBoxWithoutAnErrorEvent)
{
    TZip zip;
    zip.SetArcName(path("E.ZIP"));
    zip.SetFiles(path("nothing/*.*"));
    EXPECT_FALSE(zip.ZipFiles());
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "ListHead = Nil!");
    EXPECT_EQ(boxes.Last().Icon, ICON_WARNING);
    EXPECT_EQ(boxes.Last().Buttons, QStringList {"OK"});

    TUnZip reader;
    reader.SetArcName(QString());
    EXPECT_FALSE(reader.UnzipFiles());
    EXPECT_EQ(boxes.Last().Text, "Syntax error.");
}

TEST(ZipDosTime, ConvertsAndClampsLocalTimes)
{
    struct Case {
        QDateTime Time;
        quint16 Date;
        quint16 DosTime;
    };
    const Case cases[] = {
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)), 0x0021, 0x0000},
        {QDateTime(QDate(2024, 2, 29), QTime(13, 45, 59)), quint16(44 << 9 | 2 << 5 | 29),
            quint16(13 << 11 | 45 << 5 | 29)},
        {QDateTime(QDate(1979, 12, 31), QTime(23, 59, 59)), 0x0021, 0x0000},
        {QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58)), quint16(127 << 9 | 12 << 5 | 31),
            quint16(23 << 11 | 59 << 5 | 29)},
        {QDateTime(QDate(2200, 1, 1), QTime(0, 0)), quint16(127 << 9 | 12 << 5 | 31), quint16(23 << 11 | 59 << 5 | 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Time.toString(Qt::ISODate).toStdString());
        const TDosDateTime d = DateTimeToDos(c.Time);
        EXPECT_EQ(d.Date, c.Date);
        EXPECT_EQ(d.Time, c.DosTime);
    }
    EXPECT_EQ(DosToDateTime(quint16(44 << 9 | 2 << 5 | 29), quint16(13 << 11 | 45 << 5 | 29)),
        QDateTime(QDate(2024, 2, 29), QTime(13, 45, 58)));
    EXPECT_FALSE(DosToDateTime(0, 0).isValid()) << "month 0";
    EXPECT_FALSE(DosToDateTime(0x0021, quint16(24 << 11)).isValid());
}

TEST(ZipPercent, RoundsHalvesToEven)
{
    const int cases[][3]
        = {{1, 8, 12}, {3, 8, 38}, {1, 4, 25}, {4, 4, 100}, {1, 3, 33}, {2, 3, 67}, {0, 0, 0}, {5, 0, 0}, {1, 200, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ZipPercent(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
    EXPECT_EQ(ZipPercent(3000000000LL, 4000000000LL), 75);

    // The per-byte form agrees with it for every part, counted up as the writer does and down as the reader does.
    for (qint64 whole : {1, 2, 3, 4, 7, 8, 100, 199, 200, 201, 1000, 4096, 12345}) {
        TZipPercent up(whole);
        TZipPercent down(whole);
        for (qint64 part = 0; part <= whole; ++part) {
            ASSERT_EQ(up.Of(part), ZipPercent(part, whole)) << part << "/" << whole;
            ASSERT_EQ(down.Of(whole - part), ZipPercent(whole - part, whole)) << whole - part << "/" << whole;
        }
    }
}
