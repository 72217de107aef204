#pragma once
// The fit results window's workbook export and the window's fixed texts by kind: the texts, help page and object
// name of "Standards Curve Fit Results" and "Enzyme Kinetic Fit Results", and the size the window takes for its
// pages within the largest size and the screen.

#include "charts/ChartContracts.h"

#include <QSize>
#include <QString>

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

// One sheet per fit calculation of the current chain, under the header block, when the chain holds a standards
// or enzyme kinetics calculation; the workbook goes to the workbook sink when the exporter ends. The wait cursor
// shows while it runs.
void ExportFitResultsWorkbook(const THeaderInfo& header);

} // namespace kivo
