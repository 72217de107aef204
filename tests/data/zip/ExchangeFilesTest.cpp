// Exchange files of the export/import manager with scripted file dialogs and boxes, in a temporary installation
// root whose drive C is the root folder.
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "data/ExpImpManager.h"
#include "tests/data/DalFixture.h"
#include "tests/data/zip/ZipTestSupport.h"
#include "tests/support/ProgramInstallationFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Drives the export and import of exchange archives from end to end: source files are written
// below the root, a scripted dialog answer picks the archive, and the archive or the unpacked
// files are read back. Each dialog answer or button has to be queued before the call that asks for
// it. Paths appear in two forms, the native one for disk access and the Windows one with drive C
// for program calls and messages. Failure cases also check what is left on disk, so a failed run
// must neither leave partial files nor lose existing ones.
const QString kExt = QStringLiteral("KLF");
const QString kTypeText = QStringLiteral("ZEP Norimat layout files");
const QString kFilter = QStringLiteral("ZEP Norimat layout files (*.KLF)|*.KLF");

// Holds the scripted dialogs for the length of a test and fixes the filter, extension and type
// text, so that a test varies only the files, names and target.
class ExchangeFilesTest : public ProgramInstallationFixture {
protected:
    void SetUp() override
    {
        ProgramInstallationFixture::SetUp();
        MainDir = QStringLiteral("C:\\Program\\"); // the dialogs start in "External" below it
    }
    QString write(const QString& relative, const QByteArray& data) const { return dir.WriteFile(relative, data); }

    bool exportFiles(const QStringList& files, const QString& defaultName = QStringLiteral("Layouts"))
    {
        return ExportFilesToZip(files, QStringLiteral("External"), kFilter, kExt, kTypeText, nullptr, defaultName);
    }
    // With an empty arcName the archive is asked for in the open dialog; any other name is used
    // directly.
    bool importFiles(const QString& target, bool ask, const QString& arcName = QString())
    {
        return ImportFilesFromZip(target, QStringLiteral("External"), kFilter, kExt, kTypeText, ask, nullptr, arcName);
    }

    ScopedScriptedFileDialogs dialogs;
};

} // namespace

// Two naming rules are checked. The proposed name gets a "+" when more than one file is exported,
// and the extension is added only if the chosen name doesn't already end in it, whatever its case:
// "y.Klf" stays, while "z.klf.txt" ends in another extension and becomes "z.klf.txt.KLF".
TEST_F(ExchangeFilesTest, ExportProposesTheDefaultNameAndAppendsAMissingExtension)
{
    const QString a = write(QStringLiteral("Docs/A.xml"), "<Layout Name=\"A\"/>");
    const QString b = write(QStringLiteral("Docs/B.xml"), "<Layout Name=\"B\"/>");
    struct Case {
        QStringList Files;
        const char* Proposed;
        const char* Chosen; // below the root
        const char* Written;
    };
    const Case cases[] = {
        {{a}, "Layouts.KLF", "Out/one", "Out/one.KLF"},
        {{a, b}, "Layouts+.KLF", "Out/two.KLF", "Out/two.KLF"},
        {{a, b}, "Layouts+.KLF", "Out/x.klf", "Out/x.klf"},
        {{a}, "Layouts.KLF", "Out/y.Klf", "Out/y.Klf"},
        {{a}, "Layouts.KLF", "Out/z.klf.txt", "Out/z.klf.txt.KLF"},
    };
    QDir().mkpath(native(QStringLiteral("Out")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Chosen);
        dialogs.EnqueueFile(native(QLatin1String(c.Chosen)));
        EXPECT_TRUE(exportFiles(c.Files));
        const TFileDialogRequest request = dialogs.Requests().back();
        EXPECT_TRUE(request.Save);
        EXPECT_EQ(request.Title, QStringLiteral("Export..."));
        EXPECT_EQ(request.SuggestedName, native(QStringLiteral("Program/External/")) + QLatin1String(c.Proposed));
        EXPECT_EQ(request.Filters, QStringList {QStringLiteral("ZEP Norimat layout files (*.KLF)")});
        // Reading the archive under the expected name proves where it was written, and the entry
        // count proves that each file went in.
        EXPECT_EQ(ListArchive(ReadAll(native(QLatin1String(c.Written)))).size(), size_t(c.Files.size()));
    }
    EXPECT_FALSE(QFileInfo::exists(native(QStringLiteral("Out/x.klf.KLF"))));
    // The name the user chose is the name an import reads back.
    QDir().mkpath(native(QStringLiteral("In")));
    EXPECT_TRUE(importFiles(native(QStringLiteral("In")), false, native(QStringLiteral("Out/x.klf"))));
    EXPECT_EQ(ReadAll(native(QStringLiteral("In/B.xml"))), QByteArray("<Layout Name=\"B\"/>"));
    EXPECT_EQ(boxes.Count(), 0);
}

// Name and folder are both input and output. They go in as a bare file name and a folder without a
// trailing backslash, and come back as the full path and the chosen folder with the backslash.
TEST_F(ExchangeFilesTest, SaveDialogAnswersTheChoiceInWindowsFormAndCancelsCleanly)
{
    QString name = QStringLiteral("Report.PDF");
    QString folder = QStringLiteral("C:\\Users");
    dialogs.EnqueueFile(native(QStringLiteral("Users/Operator1/Report.PDF")));
    ASSERT_TRUE(
        ExecuteSaveDialog(name, folder, QString(), nullptr, QStringLiteral("Save"), QString(), QStringLiteral("PDF")));
    EXPECT_EQ(dialogs.Requests().back().SuggestedName, native(QStringLiteral("Users/Report.PDF")));
    EXPECT_EQ(name, QStringLiteral("C:\\Users\\Operator1\\Report.PDF"));
    EXPECT_EQ(folder, QStringLiteral("C:\\Users\\Operator1\\"));

    // A cancel leaves both texts, also when the name holds a folder.
    dialogs.EnqueueCancel();
    // This call starts from the full path left by the first one, so a cancel has to keep a name
    // that already contains a folder.
    EXPECT_FALSE(
        ExecuteSaveDialog(name, folder, QString(), nullptr, QStringLiteral("Save"), QString(), QStringLiteral("PDF")));
    EXPECT_EQ(name, QStringLiteral("C:\\Users\\Operator1\\Report.PDF"));
    EXPECT_EQ(folder, QStringLiteral("C:\\Users\\Operator1\\"));
}

// The two directions answer a cancel differently: a cancelled export still returns true, as does
// one with no files, while a cancelled import returns false.
TEST_F(ExchangeFilesTest, CancelledDialogsWriteAndReadNothing)
{
    const QString a = write(QStringLiteral("Docs/A.xml"), "a");
    EXPECT_TRUE(exportFiles({}));
    EXPECT_TRUE(dialogs.Requests().empty()) << "an empty list shows no dialog";

    dialogs.EnqueueCancel();
    EXPECT_TRUE(exportFiles({a}));
    // An empty listing shows that even the External folder isn't created for a cancelled export.
    EXPECT_EQ(
        QDir(native(QStringLiteral("Program"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList {});

    dialogs.EnqueueCancel();
    EXPECT_FALSE(importFiles(QStringLiteral("C:\\Docs"), false));
    const TFileDialogRequest open = dialogs.Requests().back();
    EXPECT_FALSE(open.Save);
    EXPECT_EQ(open.Title, QStringLiteral("Import..."));
    EXPECT_EQ(open.AcceptLabel, QStringLiteral("Import"));
    EXPECT_EQ(open.SuggestedName, native(QStringLiteral("Program/External/")));
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(ExchangeFilesTest, ExportThenImportGivesTheDocumentsBackByteForByte)
{
    const QByteArray first = MixedData(50000, 7);
    const QByteArray second = "<?xml version=\"1.0\"?>\r\n<KivoFormula Name=\"\xc3\xa4\"/>\r\n";
    // One name is upper case and the other lower case, so the import also has to keep the spelling
    // of each.
    const QStringList files
        = {write(QStringLiteral("Docs/LAYOUT1.XML"), first), write(QStringLiteral("Docs/layout2.xml"), second)};
    QDir().mkpath(native(QStringLiteral("Program/External")));
    dialogs.EnqueueFile(native(QStringLiteral("Program/External/Both.KLF")));
    ASSERT_TRUE(exportFiles(files));
    const QString arc = QStringLiteral("C:\\Program\\External\\Both.KLF");

    // A given archive name shows no dialog.
    QDir().mkpath(native(QStringLiteral("In")));
    const size_t dialogsBefore = dialogs.Requests().size();
    ASSERT_TRUE(importFiles(QStringLiteral("C:\\In"), false, arc));
    EXPECT_EQ(dialogs.Requests().size(), dialogsBefore);
    EXPECT_EQ(ReadAll(native(QStringLiteral("In/LAYOUT1.XML"))), first);
    EXPECT_EQ(ReadAll(native(QStringLiteral("In/layout2.xml"))), second);

    // Asking before replacing: a kept file is the user's choice, a cancel is no complete import.
    write(QStringLiteral("In/layout2.xml"), "mine");
    // Both documents are already in the target from the first import, so the question comes twice
    // and needs two answers. Refusing both still counts as success.
    boxes.EnqueueButton(2); // No, for either file
    boxes.EnqueueButton(2);
    EXPECT_TRUE(importFiles(QStringLiteral("C:\\In"), true, arc));
    EXPECT_EQ(ReadAll(native(QStringLiteral("In/layout2.xml"))), QByteArray("mine"));
    // One answer is enough here, because Cancel ends the import at the first question.
    boxes.EnqueueButton(5); // Cancel
    EXPECT_FALSE(importFiles(QStringLiteral("C:\\In"), true, arc));
    EXPECT_EQ(ReadAll(native(QStringLiteral("In/layout2.xml"))), QByteArray("mine"));

    // The archive comes from the open dialog.
    dialogs.EnqueueFile(native(QStringLiteral("Program/External/Both.KLF")));
    // Without asking, the import replaces the "mine" text that the two earlier runs kept.
    ASSERT_TRUE(importFiles(QStringLiteral("C:\\In"), false));
    EXPECT_EQ(ReadAll(native(QStringLiteral("In/layout2.xml"))), second);
}

TEST_F(ExchangeFilesTest, TheFirstWriterErrorIsShownAndTheExportFails)
{
    QStringList many;
    // Makes L0.xml to L20.xml, 21 files, the number at which the limit message is expected.
    for (int i = 0; i < 21; ++i)
        many.append(write(QStringLiteral("Docs/L%1.xml").arg(i), "x"));
    struct Case {
        QStringList Files;
        const char* Error;
    };
    const Case cases[] = {
        {many, "Number of file specifications > 21!"},
        {{native(QStringLiteral("Docs/missing.xml"))}, "ListHead = Nil!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        // Cleared for each case, so that the count of one and the last box belong to this export
        // alone.
        boxes.Clear();
        dialogs.EnqueueFile(native(QStringLiteral("Out.KLF")));
        EXPECT_FALSE(exportFiles(c.Files));
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Export Error"));
        EXPECT_EQ(boxes.Last().Icon, ICON_STOP);
        EXPECT_EQ(boxes.Last().Text,
            QStringLiteral("During exporting into file \"C:\\Out.KLF\" the following error happened:\r")
                + QLatin1String(c.Error));
        // A failed export must not leave an archive behind under the chosen name.
        EXPECT_FALSE(QFile::exists(native(QStringLiteral("Out.KLF"))));
    }
    // The next export starts without the old error.
    boxes.Clear();
    dialogs.EnqueueFile(native(QStringLiteral("Out.KLF")));
    EXPECT_TRUE(exportFiles({many.first()}));
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(ExchangeFilesTest, AnArchiveWithABadEntryFailsAndKeepsTheFileItWouldReplace)
{
    const QByteArray good = "<Layout Name=\"Good\"/>";
    const QByteArray bad = "<Layout Name=\"Bad\"/>";
    // Method 0 means stored in the zip format, so the packed bytes are the data itself.
    RawEntry damaged = MakeEntry("BAD.XML", 0, bad, bad);
    // Flipping one bit of the checksum leaves the data readable, so the fault shows only when the
    // CRC is compared.
    damaged.Crc ^= 1;
    // The good entry stands first and is unpacked before the damaged one fails. It stays on disk
    // although the import as a whole returns false.
    const QString arc = write(QStringLiteral("Bad.KLF"), BuildArchive({MakeEntry("GOOD.XML", 0, good, good), damaged}));
    write(QStringLiteral("In/BAD.XML"), "previous");

    EXPECT_FALSE(importFiles(QStringLiteral("C:\\In"), false, arc));
    EXPECT_EQ(ReadAll(native(QStringLiteral("In/GOOD.XML"))), good);
    EXPECT_EQ(ReadAll(native(QStringLiteral("In/BAD.XML"))), QByteArray("previous"));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("wrong CRC ("))) << boxes.Last().Text.toStdString();
}

// Archives of earlier exports (Shrink entries) and one packed by another tool (Stored, with extra fields).
TEST_F(ExchangeFilesTest, ImportsStoredExchangeFiles)
{
    const struct {
        const char* Archive;
        QStringList Documents;
    } cases[] = {
        {"Layouts+.KLF", {QStringLiteral("LAYOUT1.XML"), QStringLiteral("Layout2.xml")}},
        {"KivoFormula.KWF", {QStringLiteral("KivoFormula.XML")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Archive);
        // A separate folder for each archive lets the listing below be compared with that
        // archive's documents alone.
        const QString target = QStringLiteral("In/") + QLatin1String(c.Archive);
        QDir().mkpath(native(target));
        // The replacement works on a copy, since QString::replace changes its object and target is
        // needed with forward slashes afterwards.
        ASSERT_TRUE(importFiles(QStringLiteral("C:\\") + QString(target).replace(QLatin1Char('/'), QLatin1Char('\\')),
            false, FixturePath(QStringLiteral("exchange/") + QLatin1String(c.Archive))));
        EXPECT_EQ(FolderEntries(native(target)), c.Documents);
        for (const QString& doc : c.Documents)
            EXPECT_EQ(ReadAll(native(target + QLatin1Char('/') + doc)),
                ReadAll(FixturePath(QStringLiteral("exchange/") + doc)));
    }
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(ExchangeFilesTest, ATruncatedArchiveFailsAndLeavesNoPartialFile)
{
    // Cut inside the second entry, as an interrupted copy leaves it.
    const QByteArray whole = ReadAll(FixturePath(QStringLiteral("exchange/Layouts+.KLF")));
    const std::vector<ArchiveEntry> entries = ListArchive(whole);
    // The offsets below index both entries, so the test stops here if the fixture holds another
    // number.
    ASSERT_EQ(entries.size(), 2U);
    // Size of the fixed part of a zip local file header, before the name.
    constexpr qsizetype kLocalHeader = 30;
    // Offset of the second entry's packed data, counting no extra fields. With two names of 11
    // characters and P packed bytes in the first entry it is 30 + 11 + P + 30 + 11 = P + 82, and
    // the cut falls 20 bytes later. The central directory at the end of the archive is lost too,
    // yet the first document must still come out.
    const qsizetype secondData
        = kLocalHeader + entries[0].Name.size() + entries[0].PackedSize + kLocalHeader + entries[1].Name.size();
    const QString arc = write(QStringLiteral("Cut.KLF"), whole.left(secondData + 20));
    write(QStringLiteral("In/Layout2.xml"), "previous");

    EXPECT_FALSE(importFiles(QStringLiteral("C:\\In"), false, arc));
    EXPECT_EQ(ReadAll(native(QStringLiteral("In/LAYOUT1.XML"))),
        ReadAll(FixturePath(QStringLiteral("exchange/LAYOUT1.XML"))));
    EXPECT_EQ(ReadAll(native(QStringLiteral("In/Layout2.xml"))), QByteArray("previous"));
    // The exact listing would also reveal a temporary file left beside the two documents.
    EXPECT_EQ(FolderEntries(native(QStringLiteral("In"))),
        (QStringList {QStringLiteral("LAYOUT1.XML"), QStringLiteral("Layout2.xml")}));
    // Only a minimum is required, as the number of messages isn't part of what this test fixes.
    EXPECT_GE(boxes.Count(), 1);
}
