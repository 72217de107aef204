#pragma once
// The mechanics that the four chart pages share: which controller a page shows, the ribbon's axis group (showing an
// axis state in its six controls and applying them), the crosshair group's layout, zoom around a popup point, the
// routing of mouse presses, the comment limit and the tree's check-box mode per page. The widgets keep the
// controls; these rules take and give their states so they run without a window.

#include "charts/ChartContracts.h"
#include "charts/CurveRules.h"
#include "output/WorkingPageIndex.h"

#include <QPointF>
#include <QString>
#include <QtCore/qnamespace.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {

class ICurvePlotController;

namespace ChartPageText {
inline constexpr const char* ApplyAxisCaption = "Apply axis settings!";
inline constexpr const char* CrosshairCaption = "      Show crosshair for active curve ";
} // namespace ChartPageText

// A chart may hold at most this many comments.
inline constexpr int32_t MaxChartComments = 5;

// The controllers of the chart pages; any may be missing.
struct TChartPageControllers {
    std::function<ICurvePlotController*()> Signal;
    std::function<ICurvePlotController*()> Spectrum;
    std::function<ICurvePlotController*()> Standards;
    std::function<ICurvePlotController*()> ActiveEnzyme; // nil when no enzyme chart is active
};
// 2 signal, 3 spectrum, 4 standards, 5 active enzyme-kinetic; nil for the other pages.
ICurvePlotController* GetPageChartController(const TChartPageControllers& controllers, TPageIndex page);

// The six controls of one axis in the ribbon's axis group.
struct TAxisRibbonControls {
    bool Log = false;
    bool Lin = true;
    bool AutoScale = true;
    bool StartZero = true;
    bool StartZeroEnabled = true;
    QString Min;
    QString Max;
    bool MinMaxEnabled = false;
    QString EditRegex;
    friend bool operator==(const TAxisRibbonControls&, const TAxisRibbonControls&) = default;
};
enum class TAxisRibbonSender { Other, Log, Lin, AutoScale, StartZero, Min, Max };

// The axis group is shown in the modern menu style on the chart pages only.
bool AxisRibbonVisible(bool modernStyle, TPageIndex page);
// The controls that show an axis state.
TAxisRibbonControls AxisRibbonControlsFor(const TAxisScaleState& state);
// "X Axis (" + title + ")".
QString XAxisRibbonCaption(const QString& title);

// What applying the six controls asks of the controller: the scaling check (log in/out, messages appended) and,
// when the check gives no message, refreshing the labels and applying the settings.
struct TAxisScalingRequest {
    bool AutoScale = true;
    bool StartZero = false;
    double Minimum = kNaN;
    double Maximum = kNaN;
    bool Log = false;
};
struct TAxisRibbonTarget {
    std::function<bool(const TAxisScalingRequest& request, bool& log, QString& message)> CheckScaling;
    std::function<void()> ApplySettings;
    std::function<void(const QString& text, const QString& caption)> ShowMessage;
};
enum class TAxisRibbonResult { Ignored, EditReset, Message, Applied };
// Applies the controls after the sender changed (the controls are changed in place: Start with 0 follows Auto
// Scale, an edit that is no number goes back to its last text, Lin follows a refused Log).
TAxisRibbonResult ApplyAxisRibbonControls(TAxisRibbonSender sender, TAxisRibbonControls& controls,
    const TAxisRibbonControls& shown, const TAxisRibbonTarget& target);

// Zoom: the popup point as centre (from a popup item) or none (a page button).
void ZoomChart(ICurvePlotController* controller, bool zoomIn, std::optional<QPointF> popupPoint);
// Double click or "Zoom to normal size": undo the zoom, fire the chart's undo-zoom event, crosshair back.
void ResetChartZoom(ICurvePlotController* controller, const std::function<void()>& onUndoZoom);

// The shift state a chart mouse press passes on: none for other buttons; the middle button acts as Shift.
std::optional<Qt::KeyboardModifiers> ChartMouseDownShift(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
bool RouteChartMouseDown(
    ICurvePlotController* controller, int32_t x, int32_t y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

// "Insert &Comment on Mouse Position..." of a chart: enabled while it holds fewer than five comments.
bool InsertCommentEnabled(const ICurvePlotController* controller);

// The workflow tree's check-box mode of a page: 0 signal, 3 spectrum, 1 standards, 4 enzyme kinetics; none for
// the others (the mode stays).
std::optional<int32_t> TreeModeOfPage(TPageIndex page);

// The crosshair group laid out from right to left: each control's left edge from the right edge of its neighbour.
struct TCrosshairLayoutItem {
    int32_t Left = 0;
    int32_t Width = 0;
};
struct TCrosshairLayout {
    TCrosshairLayoutItem YValue; // fixed: the others follow it
    TCrosshairLayoutItem YCaption;
    TCrosshairLayoutItem XUnit;
    TCrosshairLayoutItem XValue;
    TCrosshairLayoutItem XCaption;
    TCrosshairLayoutItem LockCurve;
    TCrosshairLayoutItem LockData;
};
// signalPage: 3 pixels between y caption and read-out (1 on the others).
void LayOutCrosshairGroup(TCrosshairLayout& layout, bool signalPage);

// The update lock of a chart refill: set for the refill, cleared however it ends.
class TChartRefillLock {
public:
    explicit TChartRefillLock(bool& lock)
        : m_lock(lock)
    {
        m_lock = true;
    }
    ~TChartRefillLock() { m_lock = false; }
    TChartRefillLock(const TChartRefillLock&) = delete;
    TChartRefillLock& operator=(const TChartRefillLock&) = delete;

private:
    bool& m_lock;
};

// Read-outs of the crosshair, empty for NaN.
QString CrosshairText(double value, const TNumberFormatRec& format);

// The signal page's crosshair read-outs: x in the run's time unit (its short text in the unit label), y in the
// given format; both empty while the crosshair is not shown.
struct TSignalCrosshairTexts {
    QString X;
    QString XUnit;
    QString Y;
};
TSignalCrosshairTexts SignalCrosshairTexts(double x, double y, bool shown, const TNumberFormatRec& yFormat);
// The crosshair's y format: the selected curve's evaluation data, else the raw data's.
TNumberFormatRec CrosshairYFormat(const TSelectedCurveData& selected);
// A time typed into the signal page's x read-out, in the run's time unit: seconds; none when it is no number.
std::optional<double> TypedCrosshairTime(const QString& text);

class TProcessChain;
// After an axis's scaling was applied on the active page's chart: with a current chain its range ribbons are
// rebuilt and the chart rescaled, which rebuilds the axes (true); the log state stays as given.
bool ChartAxisScalingChanged(ICurvePlotController* activeChart, TProcessChain* chain);

} // namespace kivo
