// The end of a workbook: the program's sink asks for the file, saves it and opens it; a cancel writes nothing; a
// failed save shows a box and leaves the old file as it was.
#include "output/excel/WorkbookSink.h"

#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "core/boxes/ScriptedProgressBoxHandler.h"
#include "output/excel/ExcelExport.h"
#include "platform/FileFailureHook.h"
#include "platform/InstallationRoot.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace kivo;
using namespace kivo::test;

namespace {

// The program's sink with a desktop opener that records what it is asked to open.
class ProgramWorkbookSink : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDesktopOpener([this](const QString& path, QString*) {
            Opened << path;
            return true;
        });
    }
    void TearDown() override { SetDesktopOpener({}); }

    // A controller's workbook of that many sheets, handed to the sink as the controller ends.
    void Export(int sheets, const QString& testName = QStringLiteral("ABS Standard"))
    {
        TExcelExporter exporter;
        for (int i = 0; i < sheets; ++i)
            exporter.AddSheet(QStringLiteral("Cycle %1").arg(sheets - i), false);
        THeaderInfo header;
        header.TestName = testName;
        exporter.WriteHeaderBlock(header);
    }
    QByteArray Bytes(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TFileWorkbookSink sink;
    TScopedInstall<IWorkbookSink> install {WorkbookSinkInstance(), &sink};
    ScopedScriptedFileDialogs dialogs;
    ScopedScriptedMessageBoxes boxes;
    ScopedScriptedProgressBoxes progress;
    ScopedRecordingErrors errors;
    TempDir dir;
    QStringList Opened;
};

} // namespace

TEST_F(ProgramWorkbookSink, TheChosenFileIsWrittenAndOpenedOnce)
{
    const QString path = dir.FilePath(QStringLiteral("export.xlsx"));
    dialogs.EnqueueFile(path);
    Export(1);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const TFileDialogRequest request = dialogs.Requests()[0];
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.SuggestedName, "ABS Standard.xlsx"); // no export folder known
    EXPECT_EQ(request.Filters, QStringList {"Excel workbooks (*.xlsx)"});
    EXPECT_TRUE(Bytes(path).startsWith("PK"));
    EXPECT_EQ(Opened, QStringList {path});
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(progress.Count(), 0); // one sheet: no progress box

    // A name without an extension gets one; many sheets are saved under a progress box.
    dialogs.EnqueueFile(dir.FilePath(QStringLiteral("cycles")));
    Export(WorkbookProgressSheets);
    EXPECT_EQ(Opened.last(), dir.FilePath(QStringLiteral("cycles.xlsx")));
    ASSERT_EQ(progress.Count(), 1);
    EXPECT_EQ(progress.Last().Positions.back(), 100);
    EXPECT_FALSE(progress.Last().Open);
}

TEST_F(ProgramWorkbookSink, CancelWritesNothingAndOpensNothing)
{
    dialogs.EnqueueCancel();
    Export(2);
    EXPECT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(ProgramWorkbookSink, AFailedSaveShowsABoxAndKeepsTheOldFile)
{
    const QString path = dir.WriteFile(QStringLiteral("kept.xlsx"), "the old workbook");
    for (FileCall call : {FileCall::Write, FileCall::Rename}) {
        SCOPED_TRACE(fileCallName(call));
        ScopedFileFailure failure(call, 1);
        dialogs.EnqueueFile(path);
        const int before = boxes.Count();
        Export(1);
        EXPECT_TRUE(failure.fired());
        EXPECT_EQ(Bytes(path), "the old workbook");
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList {"kept.xlsx"});
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Last().Caption, "Excel Export");
        EXPECT_TRUE(boxes.Last().Text.contains(path));
        EXPECT_TRUE(Opened.isEmpty());
    }
}

TEST_F(ProgramWorkbookSink, TheSuggestedFileLiesInTheExportFolderNamedAfterTheRun)
{
    dir.WriteFile(QStringLiteral("kivo-root.ini"), "");
    ASSERT_TRUE(InstallationRoot().load(dir.Path()));
    ExportDir = QStringLiteral("C:\\Users\\Operator1\\Report");
    const QString folder = NativePath(ExportDir);
    ASSERT_FALSE(folder.isEmpty());
    const struct {
        QString testName;
        QString file;
    } cases[] = {
        {"ABS Standard", "ABS Standard.xlsx"},
        {"..\\..\\evil/name", "_.._evil_name.xlsx"},
        {"", "Workbook.xlsx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SuggestedWorkbookPath(c.testName), QDir(folder).filePath(c.file)) << c.testName.toStdString();
    ExportDir.clear();
    InstallationRoot().clear();
}
