/*
 * Carries a finished workbook through a chain in which each step runs only if the one before it
 * succeeded: choose a path, save, open on the desktop. The caller gives up ownership, so the
 * workbook is destroyed once TakeWorkbook is done, saved or not. SuggestedWorkbookPath supplies
 * the offered name, and WorkbookSinkInstance is the place where the sink can be swapped.
 */
#include "output/excel/WorkbookSink.h"

#include "core/ExportNames.h"
#include "core/GlobalPaths.h"
#include "core/ProgramServices.h"
#include "core/boxes/FileDialogs.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/ProgressBoxes.h"
#include "core/boxes/UserMessages.h"

#include <QDir>
#include <QFileInfo>

namespace kivo {

namespace {

const QString Caption = QStringLiteral("Excel Export");

} // namespace

TManagerInstance<IWorkbookSink>& WorkbookSinkInstance()
{
    // A function-local static is built on the first call, so static initialisation elsewhere
    // cannot meet it unbuilt.
    static TManagerInstance<IWorkbookSink> instance([] { return std::make_unique<TFileWorkbookSink>(); });
    return instance;
}

IWorkbookSink* GetWorkbookSink()
{
    return WorkbookSinkInstance().Get();
}

QString SuggestedWorkbookPath(const QString& testName)
{
    QString name = CleanExportNameToken(testName);
    if (name.isEmpty())
        name = QStringLiteral("Workbook");
    name += QStringLiteral(".xlsx");
    const QString folder = ExportDir.isEmpty() ? QString() : NativePath(ExportDir);
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

void TFileWorkbookSink::TakeWorkbook(std::unique_ptr<Workbook> workbook, const QString& testName)
{
    if (!workbook || workbook->SheetCount() == 0)
        return;
    TFileDialogRequest request;
    request.Save = true;
    request.Title = Caption;
    request.SuggestedName = SuggestedWorkbookPath(testName);
    request.Filters = {QStringLiteral("Excel workbooks (*.xlsx)")};
    QString path;
    if (!ZEPChooseFile(request, path))
        return;
    // Only a name with no suffix is extended: "run" becomes "run.xlsx", while "run.v2" keeps its
    // own suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");

    const int sheets = workbook->SheetCount();
    TProgressBoxPtr box;
    // With 5 sheets or fewer the box stays empty and the progress callback passes a null pointer
    // on.
    if (sheets >= WorkbookProgressSheets)
        box = ShowProgressMessage(Caption, QStringLiteral("Saving the workbook ..."), 0, sheets, false);
    QString error;
    const bool saved = workbook->Save(path, &error, [&](int done, int) { SetProgressPosition(box.get(), done); });
    CloseProgressMessage(box);
    if (!saved) {
        Stop(QStringLiteral("The workbook could not be saved as ") + path + QStringLiteral(":\r") + error, Caption);
        return;
    }
    QString openError;
    if (!OpenWithDesktop(path, &openError))
        Warn(QStringLiteral("The workbook was saved as ") + path + QStringLiteral(" but could not be opened:\r")
                + openError,
            Caption);
}

} // namespace kivo
