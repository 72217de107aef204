#pragma once
// The fit results window's workbook export and the window's fixed texts by kind: the texts, help page and object
// name of "Standards Curve Fit Results" and "Enzyme Kinetic Fit Results", and the size the window takes for its
// pages within the largest size and the screen.

#include "charts/ChartContracts.h"

#include <QSize>
#include <QString>

#include <cstddef>

namespace kivo {

class THeaderInfo;

struct TFitResultsWindowTexts {
    QString ObjectName;
    QString Title;
    int HelpContext = 0;
};
TFitResultsWindowTexts FitResultsWindowTexts(TFitResultsKind kind);

// The window's size for its content (the page control's minimum) and chrome (margins and button row), within
// limit; a scroll bar's thickness is added across where the other direction does not fit.
QSize FitResultsWindowSize(QSize content, QSize chrome, QSize limit, int scrollBar);
// The largest size the window takes: FitMaxWindowWidth x FitMaxWindowHeight, within the screen's available room
// less the window's frame; nil available: on no screen.
QSize FitResultsWindowLimit(const QSize* available, QSize frame);
// Two pages and more put their tabs at the side.
bool FitResultsTabsAtSide(size_t pageCount);
// A formula anchored right grows with its page (to 8 short of its right edge), never below what its text needs.
int FollowedFormulaWidth(int needed, int pageWidth, int left);
// The least size of a page: the room its controls take in the page control, less the tabs above.
QSize FitPageMinimumSize(QSize pageControl);

// One sheet per fit calculation of the current chain, under the header block, when the chain holds a standards
// or enzyme kinetics calculation; the workbook goes to the workbook sink when the exporter ends. The wait cursor
// shows while it runs.
void ExportFitResultsWorkbook(const THeaderInfo& header);

} // namespace kivo
