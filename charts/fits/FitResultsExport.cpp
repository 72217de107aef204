/*
 * Supplies the fixed texts and size rules of the fit results window and writes the fits of the
 * current chain to a workbook. The size functions are plain arithmetic on their arguments. The
 * export walks the chain once to collect the fits and to see whether a standards or enzyme
 * kinetics calculation is among its processes, then writes one sheet per named fit through a
 * single exporter.
 */
#include "charts/fits/FitResultsExport.h"

#include "charts/FitPageLayout.h"

#include "core/boxes/ProgressBoxes.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "output/HeaderInfo.h"
#include "output/excel/ExcelExporters.h"

#include <algorithm>
#include <vector>

namespace kivo {

namespace {

constexpr int StandardsHelpContext = 610;
constexpr int EnzymeHelpContext = 660;

// The hourglass while an operation runs.
class TFitExportWaitCursor {
public:
    TFitExportWaitCursor()
    {
        if (IProgressBoxHandler* handler = GetProgressBoxHandler())
            handler->SetWaitCursor(true);
    }
    ~TFitExportWaitCursor()
    {
        if (IProgressBoxHandler* handler = GetProgressBoxHandler())
            handler->SetWaitCursor(false);
    }
    // A copy's destructor would switch the hourglass off while the operation still runs.
    TFitExportWaitCursor(const TFitExportWaitCursor&) = delete;
    TFitExportWaitCursor& operator=(const TFitExportWaitCursor&) = delete;
};

} // namespace

TFitResultsWindowTexts FitResultsWindowTexts(TFitResultsKind kind)
{
    if (kind == TFitResultsKind::Standards)
        return {
            QStringLiteral("FitResFormStandards"), QStringLiteral("Standards Curve Fit Results"), StandardsHelpContext};
    return {QStringLiteral("FitResFormEnzyme"), QStringLiteral("Enzyme Kinetic Fit Results"), EnzymeHelpContext};
}

// With 1000 x 590 wanted, a limit of 800 x 600 and a bar of 17, the width does not fit, so the
// height becomes 607; that no longer fits either, and the result is 800 x 600. The width needs no
// second look: once the height is over the limit, it is cut to the limit anyway.
QSize FitResultsWindowSize(QSize content, QSize chrome, QSize limit, int scrollBar)
{
    QSize wanted = content + chrome;
    if (wanted.width() > limit.width())
        wanted.rheight() += scrollBar;
    if (wanted.height() > limit.height())
        wanted.rwidth() += scrollBar;
    return wanted.boundedTo(limit);
}

QSize FitResultsWindowLimit(const QSize* available, QSize frame)
{
    const QSize limit(FitMaxWindowWidth, FitMaxWindowHeight);
    return available ? limit.boundedTo(*available - frame) : limit;
}

bool FitResultsTabsAtSide(size_t pageCount)
{
    return pageCount >= 2;
}

// With 200 needed and left at 100, a page 500 wide gives 392; a page 250 wide would give 142, so
// 200 is kept.
int FollowedFormulaWidth(int needed, int pageWidth, int left)
{
    return std::max(needed, pageWidth - 8 - left);
}

QSize FitPageMinimumSize(QSize pageControl)
{
    return {pageControl.width(), pageControl.height() - FitPageTop + 8};
}

void ExportFitResultsWorkbook(const THeaderInfo& header)
{
    // Declared before the exporter and so destroyed after it: the hourglass stays until the
    // exporter has ended.
    TFitExportWaitCursor wait;
    IEngineProcessManager* manager = GetEngineProcessManager();
    TProcessChain* chain = manager ? manager->GetChain(-1) : nullptr;
    if (!chain)
        return;
    std::vector<TFitCalcProcess*> fits;
    bool exportable = false;
    for (int i = 0; i < chain->GetProcessCount(); ++i) {
        TEvaluationProcess* process = chain->GetProcessByIndex(i);
        // Two kinds decide whether there is an export at all, but every TFitCalcProcess in the
        // chain is collected for it.
        exportable
            = exportable || dynamic_cast<TStandardsCalcProcess*>(process) || dynamic_cast<TEnzymKinProcess*>(process);
        if (auto* fit = dynamic_cast<TFitCalcProcess*>(process))
            fits.push_back(fit);
    }
    if (!exportable)
        return;
    // Its own controller hands the workbook to the workbook sink when the exporter ends.
    TExcelFitResultExporter exporter(&header, nullptr);
    exporter.Controller->NoteHeader(header);
    const std::unique_ptr<TNameMaker> names = TNameMaker::CreateFromProcessList(*chain);
    for (TFitCalcProcess* fit : fits) {
        const QString name = names->GetSheetName(fit);
        if (name.isEmpty())
            continue;
        // A refused sheet ends the loop, not the export: the exporter still ends normally with the
        // sheets written before.
        if (!exporter.AddSheet(name, true))
            break;
        // One exporter writes all sheets, so its row has to go back to the top for each.
        exporter.CurrentRow = 0;
        exporter.WriteHeaderBlock(header);
        exporter.ExportFitProcess(*fit);
    }
}

} // namespace kivo
