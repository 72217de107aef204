#pragma once
// Where a finished workbook goes when the controller that built it ends. The program's sink asks for the file
// (suggested in the export folder, named after the test run), saves it and opens it with the desktop's opener; a
// cancel writes nothing, a failed save is shown and leaves an existing file as it was. Tests install a sink that
// keeps the workbooks with TScopedInstall on WorkbookSinkInstance().

#include "core/Manager.h"
#include "output/excel/Workbook.h"

#include <QString>

#include <memory>

namespace kivo {

class IWorkbookSink {
public:
    virtual ~IWorkbookSink() = default;
    // A workbook with at least one sheet; testName is the first header's test name (may be empty).
    virtual void TakeWorkbook(std::unique_ptr<Workbook> workbook, const QString& testName) = 0;
};

// Its factory makes the program's sink.
TManagerInstance<IWorkbookSink>& WorkbookSinkInstance();
// Never nullptr.
IWorkbookSink* GetWorkbookSink();

class TFileWorkbookSink : public IWorkbookSink {
public:
    void TakeWorkbook(std::unique_ptr<Workbook> workbook, const QString& testName) override;
};

// The file first offered: the export folder and the test name made fit for a file name ("Workbook" without
// one), with ".xlsx".
QString SuggestedWorkbookPath(const QString& testName);

// Workbooks of this many sheets and more are saved under a progress box.
inline constexpr int WorkbookProgressSheets = 6;

} // namespace kivo
