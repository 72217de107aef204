#pragma once
// The dialogs the well-scan details window opens beside itself; the main window makes them and sets them here.

#include <QPointer>

namespace kivo {

class TWellBorderResizerDialog;
class TWellScanThresholdDialog;

struct TWellScanDialogs {
    QPointer<TWellScanThresholdDialog> Thresholds;
    QPointer<TWellBorderResizerDialog> Border;
};
TWellScanDialogs& WellScanDialogs();

} // namespace kivo
