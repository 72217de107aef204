#pragma once
// The formatted description of a workflow node: what its process computes, on which data, with which settings and
// ranges. Written line by line into any IDisplayInfo: the process information panel, the node hints (plain text)
// and the workbook cells of exports. Plain mode (hints, workbooks) leaves out the heading and the fit tables.

#include "core/settings/DisplayInfo.h"
#include "model/FitTypes.h"
#include "views/ValueContainer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {

class TEvaluationDataList;
class TEvaluationProcess;
class TPlateManager;
class TProcessChain;
class TSpectraDataGroup;

// What a workflow node holds, as the description reads it.
struct TDescribedNode {
    QString Caption;
    const TPlateManager* PlateManager = nullptr; // the test settings nodes
    const TEvaluationDataList* DataList = nullptr;
    const TSpectraDataGroup* Spectra = nullptr;
    const TEvaluationProcess* Process = nullptr;
};

void WriteNodeDescription(const TDescribedNode& node, IDisplayInfo& target);
// Nothing for a process whose calculation did not finish; otherwise the target is cleared first.
void WriteProcessDescription(const TEvaluationProcess* process, const TDescribedNode& node, IDisplayInfo& target);
void WritePlateDescription(const QString& caption, const TPlateManager* plates, IDisplayInfo& target);

void SetPlainDescriptionMode(bool on);
bool PlainDescriptionMode();
// Holds plain mode for its life and restores the mode it found.
class TPlainDescriptionGuard {
public:
    TPlainDescriptionGuard();
    ~TPlainDescriptionGuard();
    TPlainDescriptionGuard(const TPlainDescriptionGuard&) = delete;
    TPlainDescriptionGuard& operator=(const TPlainDescriptionGuard&) = delete;

private:
    bool m_previous;
};

// The scan points a well-scanning chain leaves out, as the workflow data source keeps them; none without it.
using TScanExclusionsHook = std::function<std::optional<TWellScanThresholds>(const TProcessChain* chain)>;
// Installs the hook (an empty one removes it) and answers the one installed before.
TScanExclusionsHook SetScanExclusionsHook(TScanExclusionsHook hook);

// The cycle the main window shows (-1 none): the reference values of percentage qualities are read there.
using TSelectedCycleHook = std::function<int32_t()>;
TSelectedCycleHook SetSelectedCycleHook(TSelectedCycleHook hook);

// The drawn formula of a fit type with its logarithmic axes; an empty graphic when there is none. Targets that
// draw (the process information panel) show it instead of the formula text.
using TFormulaPictureHook = std::function<TDisplayGraphic(TFitType fitType, bool logX, bool logY)>;
TFormulaPictureHook SetFormulaPictureHook(TFormulaPictureHook hook);

// The well names joined by ", " and cut into lines no wider than the width (the target's measure).
QStringList WrapWellList(
    const QStringList& names, int32_t width, const std::function<int32_t(const QString&)>& measure);
// The same with the separator in front of each entry chosen by its index (from 1); a wrapped line keeps the
// separator's mark ("," or ":") at its end.
QStringList WrapEntries(const QStringList& entries, int32_t width,
    const std::function<int32_t(const QString&)>& measure, const std::function<QString(qsizetype)>& separatorBefore);

} // namespace kivo
