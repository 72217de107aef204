// Formula files: the document in memory, export and import through scripted dialogs in a temporary installation.
// Nothing but the chosen archive is ever written.
#include "calcdialogs/formula/FormulaFile.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "data/zip/ZipArchive.h"
#include "platform/FileFailureHook.h"
#include "tests/calcdialogs/formula/FormulaScript.h"
#include "tests/support/ProgramInstallationFixture.h"
#include "tests/support/RecordingLog.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Builds a tree by running an editor script (see RunScript) and validating it. Null means that the
// script gave no formula, so a test that needs the tree has to check it first.
std::unique_ptr<TFormula> formulaOf(const QString& script)
{
    TFormulaInterpreter editor;
    RunScript(editor, script);
    QString message;
    editor.Validate(message);
    // The interpreter is local and its tree goes with it, so the caller gets a clone of its own.
    return editor.GetFormula() ? editor.GetFormula()->Clone() : nullptr;
}

// A file that cannot be opened gives the same empty array as an empty file. Where that difference
// matters, the test has to check for content first, as it does for the foreign archive.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FormulaFileTest : public ProgramInstallationFixture {
protected:
    void SetUp() override
    {
        ProgramInstallationFixture::SetUp();
        MainDir = QStringLiteral("C:\\Program\\");
        // The user's own file of the name the old program wrote and deleted.
        dir.WriteFile(QStringLiteral("Documents/KivoFormula.XML"), "mine");
    }
    // Every file below the root with its contents.
    QMap<QString, QByteArray> tree() const
    {
        // Two of these maps are equal only if paths and contents agree, so comparing a snapshot
        // from before with one from after shows a file that was added, removed or changed. Hidden
        // files count too, so a hidden leftover is noticed. Directories are not listed, so a new
        // empty one is not.
        QMap<QString, QByteArray> files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, readAll(path));
        }
        return files;
    }
    // Imports the archive bytes through the dialog; the result and what it gave.
    bool importBytes(const QByteArray& archive, TFormulaFileContents& contents)
    {
        // The archive is written before the snapshot is taken, so it belongs to the expected
        // state. Each call replaces the In.KWF of the call before.
        dir.WriteFile(QStringLiteral("In.KWF"), archive);
        const auto before = tree();
        // The answer has to be queued before the import, which asks for the file while it runs.
        dialogs.EnqueueFile(native(QStringLiteral("In.KWF")));
        const bool read = ImportFormulaFile(contents, nullptr);
        EXPECT_EQ(tree(), before);
        return read;
    }

    ScopedScriptedFileDialogs dialogs;
    RecordingLog log;
    // Declared after log and so destroyed before it: the recording log outlives its installation.
    TScopedInstall<ILogManager> logInstall {LogManagerInstance(), &log};
};

} // namespace

TEST(FormulaDocument, RoundTripsNameAndTreeAndLeavesOutMissingParts)
{
    // The bracket pair leaves the cursor inside it, so the line becomes x/(A01-Blank), a division
    // whose second operand is a nested formula. That puts wells, a content and a nested tree into
    // one document.
    const std::unique_ptr<TFormula> formula = formulaOf(QStringLiteral("x / () A01 - c:Blank"));
    ASSERT_TRUE(formula);
    const QByteArray text = BuildFormulaDocument(QStringLiteral("Ratio äß"), formula.get());
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\""));
    EXPECT_TRUE(text.contains("<KivoFormula>"));
    EXPECT_TRUE(text.contains("Operator=\"toDiv\""));
    TFormulaFileContents contents;
    ASSERT_TRUE(ReadFormulaDocument(text, contents));
    EXPECT_EQ(contents.Name, QStringLiteral("Ratio äß"));
    EXPECT_TRUE(SameFormula(contents.Formula.get(), formula.get()));

    // Read is the reader's result, the other two flags say what the contents hold afterwards. They
    // are separate because a document can be read although its formula is not taken.
    struct Case {
        const char* Name;
        QByteArray Text;
        bool Read;
        bool HasName;
        bool HasFormula;
    };
    const QByteArray abs = "<Formula Operator=\"toAbs\" NumParams=\"1\" FormulaType=\"Float\">";
    // A thousand abs formulas, each the operand of the one around it, with one more abs around the
    // well x in the middle: 1,001 levels, all properly closed, so the depth alone is what stands
    // out.
    const QByteArray deep = "<KivoFormula>" + (abs + "<Parameter ParamType=\"tParamFormula\">").repeated(1000) + abs
        + "<Parameter ParamType=\"tParamWell\"><Well>x</Well></Parameter></Formula>"
        + QByteArray("</Parameter></Formula>").repeated(1000) + "</KivoFormula>";
    // NumParams agrees with the operands that are really written, so the row does not test a wrong
    // count.
    QByteArray wide = "<KivoFormula><Formula Operator=\"toPlus\" NumParams=\"20000\" FormulaType=\"Float\">";
    for (int i = 0; i < 20000; ++i)
        wide += "<Parameter ParamType=\"tParamWell\"><Well>x</Well></Parameter>";
    wide += "</Formula></KivoFormula>";
    const Case cases[] = {
        {"name only", "<KivoFormula><FormulaName>N</FormulaName></KivoFormula>", true, true, false},
        {"neither", "<KivoFormula/>", true, false, false},
        {"another root", "<Other><FormulaName>N</FormulaName></Other>", false, false, false},
        {"malformed", "<KivoFormula><FormulaName>", false, false, false},
        {"nested 1,000 deep", deep, true, false, false},
        {"20,000 operands", wide, true, false, false},
        {"above 4 MiB", QByteArray(kMaxFormulaXMLSize + 1, ' '), false, false, false},
    };
    // The same contents object goes through all rows and still holds the name and tree of the
    // round trip. The rows therefore also show that a read clears what it does not find: "neither"
    // follows a row that set the name N.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadFormulaDocument(c.Text, contents), c.Read);
        EXPECT_EQ(contents.Name.has_value(), c.HasName);
        EXPECT_EQ(contents.Formula != nullptr, c.HasFormula);
    }
}

TEST_F(FormulaFileTest, ExportThenImportGivesTheSameNameAndTreeAndWritesOnlyTheArchive)
{
    // The ">" steps out of the function's brackets before the plus, which gives sqrt(dil(x)^0.5)+1
    // and not a sum below the root.
    const std::unique_ptr<TFormula> formula = formulaOf(QStringLiteral("sqrt dil(x) ^ 0.5 > + 1"));
    ASSERT_TRUE(formula);
    QDir().mkpath(native(QStringLiteral("Out")));
    const auto before = tree();
    // The name is given without an extension, and the archive is expected as Out/mine.KWF.
    dialogs.EnqueueFile(native(QStringLiteral("Out/mine")));
    EXPECT_TRUE(ExportFormulaFile(QStringLiteral("Root"), formula.get(), nullptr));
    const TFileDialogRequest request = dialogs.Requests().back();
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.SuggestedName, native(QStringLiteral("Program/External/KivoFormula.KWF")));
    EXPECT_EQ(request.Filters, QStringList {QStringLiteral("ZEP Norimat Formula file (*.KWF)")});
    auto after = tree();
    const QString arc = native(QStringLiteral("Out/mine.KWF"));
    ASSERT_TRUE(after.contains(arc));
    // With the archive taken out, the rest must equal the first snapshot, so an intermediate file
    // left anywhere below the root would fail here.
    after.remove(arc);
    EXPECT_EQ(after, before);

    dialogs.EnqueueFile(arc);
    TFormulaFileContents contents;
    EXPECT_TRUE(ImportFormulaFile(contents, nullptr));
    EXPECT_EQ(dialogs.Requests().back().Filters, request.Filters);
    EXPECT_EQ(contents.Name, QStringLiteral("Root"));
    EXPECT_TRUE(SameFormula(contents.Formula.get(), formula.get()));
    EXPECT_EQ(readAll(native(QStringLiteral("Documents/KivoFormula.XML"))), "mine");
    EXPECT_EQ(boxes.Count(), 0);

    // A cancelled dialog changes nothing.
    EXPECT_FALSE(ImportFormulaFile(contents, nullptr));
    // No answer is queued any more, which counts as a cancelled dialog. Export returns true for
    // it, since nothing went wrong, while import returns false because there is nothing to take
    // over.
    EXPECT_TRUE(ExportFormulaFile(QStringLiteral("Root"), formula.get(), nullptr));
    // The one file more is the archive of the first export.
    EXPECT_EQ(tree().size(), before.size() + 1);
}

TEST_F(FormulaFileTest, AFailedRenameKeepsTheOldArchiveAndShowsExportError)
{
    const std::unique_ptr<TFormula> formula = formulaOf(QStringLiteral("x * 2"));
    dir.WriteFile(QStringLiteral("Old.KWF"), "old archive");
    const QString arc = native(QStringLiteral("Old.KWF"));
    {
        // The failure is limited to this block, so the checks after it read the disk with working
        // file calls.
        ScopedFileFailure failure(FileCall::Rename, 1);
        dialogs.EnqueueFile(arc);
        EXPECT_FALSE(ExportFormulaFile(QStringLiteral("N"), formula.get(), nullptr));
    }
    EXPECT_EQ(readAll(arc), "old archive");
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Export Error"));
    // The listing would show a temporary file left beside the archive. The registry.json is not
    // written by this test but belongs to the installation.
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList({"Old.KWF", "registry.json"}));
}

TEST_F(FormulaFileTest, ForeignMissingAndHostileArchivesChangeNothing)
{
    const QByteArray nameOnly = "<KivoFormula><FormulaName>Only the name</FormulaName></KivoFormula>";
    TFormulaFileContents contents;
    ASSERT_TRUE(importBytes(ZipOneEntry(QString::fromLatin1(FormulaFileEntryName), nameOnly, QDateTime()), contents));
    EXPECT_EQ(contents.Name, QStringLiteral("Only the name"));
    EXPECT_FALSE(contents.Formula);

    // Another program's archive: a document of that root, but no formula tree in it; the user learns so.
    const QByteArray foreign = readAll(QStringLiteral(KIVO_SOURCE_DIR "/tests/fixtures/exchange/KivoFormula.KWF"));
    ASSERT_FALSE(foreign.isEmpty());
    EXPECT_TRUE(importBytes(foreign, contents));
    EXPECT_FALSE(contents.Name);
    EXPECT_FALSE(contents.Formula);
    // The count runs through the whole test. One box here also shows that the import of a name
    // without a formula, just before, showed none.
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().Text.endsWith(QStringLiteral("Its formula can not be read (error 4).")))
        << boxes.Last().Text.toStdString();

    // No such entry: one log line naming the archive, and the warning says what the file lacks.
    EXPECT_FALSE(importBytes(ZipOneEntry(QStringLiteral("sub/KivoFormula.XML"), nameOnly, QDateTime()), contents));
    // The entry lies in a folder of the archive, and its bare name alone is no match. A count of
    // one also shows that the two imports before logged no error.
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors.front().contains(QStringLiteral("In.KWF"))) << log.errors.front().toStdString();
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("holds no entry KivoFormula.XML")))
        << boxes.Last().Text.toStdString();

    // A damaged archive: the reader's warning.
    EXPECT_FALSE(importBytes("not an archive at all", contents));
    ASSERT_EQ(boxes.Count(), 3);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Warning"));
    EXPECT_FALSE(contents.Name);
    EXPECT_EQ(readAll(native(QStringLiteral("Documents/KivoFormula.XML"))), "mine");
}

// A document the page cannot take, or a formula in it that does not read, is refused with the reason; the name of
// a document whose formula does not read is still taken.
TEST_F(FormulaFileTest, ARefusedDocumentSaysWhy)
{
    const QByteArray abs = "<Formula Operator=\"toAbs\" NumParams=\"1\" FormulaType=\"Float\">";
    const QByteArray deep = "<KivoFormula><FormulaName>Deep</FormulaName>"
        + (abs + "<Parameter ParamType=\"tParamFormula\">").repeated(1000) + abs
        + "<Parameter ParamType=\"tParamWell\"><Well>x</Well></Parameter></Formula>"
        + QByteArray("</Parameter></Formula>").repeated(1000) + "</KivoFormula>";
    const struct {
        const char* what;
        QByteArray document;
        bool read;
        const char* says;
    } cases[] = {
        {"another root", "<Other><FormulaName>N</FormulaName></Other>", false, "root element"},
        {"not XML", "<KivoFormula><FormulaName>", false, "no well-formed XML"},
        {"a formula nested too deep", deep, true, "only its name was taken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFormulaFileContents contents;
        // Boxes add up over the rows, so each row compares with the count before its own import
        // and expects exactly one more.
        const int shown = boxes.Count();
        EXPECT_EQ(
            importBytes(ZipOneEntry(QString::fromLatin1(FormulaFileEntryName), c.document, QDateTime()), contents),
            c.read);
        EXPECT_FALSE(contents.Formula);
        ASSERT_EQ(boxes.Count(), shown + 1);
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Import Formula"));
        EXPECT_TRUE(boxes.Last().Text.contains(QLatin1String(c.says))) << boxes.Last().Text.toStdString();
    }
}
