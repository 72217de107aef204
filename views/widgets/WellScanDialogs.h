#pragma once
// The dialogs the well-scan details window opens beside itself; the main window makes them and sets them here.

#include <QPointer>

namespace kivo {

class TWellBorderResizer;
class TWellScanThresholdDlg;

struct TWellScanDialogs {
    QPointer<TWellScanThresholdDlg> Thresholds;
    QPointer<TWellBorderResizer> Border;
};
TWellScanDialogs& WellScanDialogs();

} // namespace kivo
