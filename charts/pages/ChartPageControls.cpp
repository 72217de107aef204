/*
 * Works on control states and controllers that are handed in, without holding any state of its
 * own. An axis state becomes control values in AxisRibbonControlsFor; ApplyAxisRibbonControls
 * reads the edited values back, builds a scaling request and lets the target check it before the
 * settings are applied. The zoom and mouse functions do nothing without a controller. The
 * crosshair functions take their time unit from the program state on each call, so the factor that
 * scales a shown time also turns a typed one back.
 */
#include "charts/pages/ChartPageControls.h"

#include "charts/AxisScale.h"
#include "core/ProgramState.h"
#include "core/formats/NumberFormats.h"
#include "engine/ProcessChain.h"
#include "model/EvaluationData.h"

#include <cmath>

namespace kivo {

ICurvePlotController* GetPageChartController(const TChartPageControllers& controllers, TPageIndex page)
{
    // An empty std::function throws when it is called, so a page without a getter gives nullptr
    // here instead.
    const auto get = [](const std::function<ICurvePlotController*()>& getter) { return getter ? getter() : nullptr; };
    switch (page) {
    case TPageIndex::Signal:
        return get(controllers.Signal);
    case TPageIndex::Spectrum:
        return get(controllers.Spectrum);
    case TPageIndex::Standards:
        return get(controllers.Standards);
    case TPageIndex::Enzyme:
        return get(controllers.ActiveEnzyme);
    default:
        return nullptr;
    }
}

bool AxisRibbonVisible(bool modernStyle, TPageIndex page)
{
    // Relies on the order of TPageIndex: a page placed between Signal and Enzyme in the
    // enumeration would show the axis group too.
    return modernStyle && page >= TPageIndex::Signal && page <= TPageIndex::Enzyme;
}

TAxisRibbonControls AxisRibbonControlsFor(const TAxisScaleState& state)
{
    TAxisRibbonControls controls;
    controls.Log = state.Log;
    controls.Lin = !state.Log;
    controls.AutoScale = state.AutoScale;
    // Start with 0 can be changed only under Auto Scale, the two limits only without it, so the
    // two enabled flags are always opposite.
    controls.StartZeroEnabled = state.AutoScale;
    controls.StartZero = state.ZeroBased;
    controls.MinMaxEnabled = !state.AutoScale;
    controls.Min = FormatValue(state.Min, state.Format, false, ChartProcessType);
    controls.Max = FormatValue(state.Max, state.Format, false, ChartProcessType);
    controls.EditRegex = GetNumberEditRegex(state.Format, ChartProcessType);
    return controls;
}

QString XAxisRibbonCaption(const QString& title)
{
    return QStringLiteral("X Axis (") + title + QLatin1Char(')');
}

TAxisRibbonResult ApplyAxisRibbonControls(TAxisRibbonSender sender, TAxisRibbonControls& controls,
    const TAxisRibbonControls& shown, const TAxisRibbonTarget& target)
{
    if (!target.CheckScaling)
        return TAxisRibbonResult::Ignored;
    TAxisScalingRequest request;
    // When Lin was clicked it holds the new state while Log may still hold the old one, so the
    // request follows Lin: Lin checked asks for Log = false. For the other senders Log itself
    // counts.
    request.Log = sender == TAxisRibbonSender::Lin ? !controls.Lin : controls.Log;
    // Releasing Auto Scale releases Start with 0 as well.
    if (sender == TAxisRibbonSender::AutoScale && !controls.AutoScale && controls.StartZero)
        controls.StartZero = false;
    request.AutoScale = controls.AutoScale;
    request.StartZero = controls.StartZero;
    // Typed limits matter only when neither automatic choice is on; otherwise the request keeps
    // its NaN limits. A limit that cannot be read returns before the check, so nothing is applied.
    if (!controls.AutoScale && !controls.StartZero) {
        double minimum = kNaN;
        double maximum = kNaN;
        if (!TryStrToValue(controls.Min, minimum)) {
            controls.Min = shown.Min;
            return TAxisRibbonResult::EditReset;
        }
        if (!TryStrToValue(controls.Max, maximum)) {
            controls.Max = shown.Max;
            return TAxisRibbonResult::EditReset;
        }
        request.Minimum = minimum;
        request.Maximum = maximum;
    }
    // A separate variable, because the check may change it while the request keeps what was asked.
    bool log = request.Log;
    QString message;
    target.CheckScaling(request, log, message);
    // Comes before the message is looked at, so the two boxes are right even when a message stops
    // the apply. It also clears Log after a click on Lin.
    if (!log && controls.Log) {
        controls.Log = false;
        controls.Lin = true;
    }
    // The message alone decides: any text keeps the settings from being applied, even if there is
    // no ShowMessage to display it.
    if (!message.isEmpty()) {
        if (target.ShowMessage)
            target.ShowMessage(message, QString::fromLatin1(ChartPageText::ApplyAxisCaption));
        return TAxisRibbonResult::Message;
    }
    if (target.ApplySettings)
        target.ApplySettings();
    return TAxisRibbonResult::Applied;
}

void ZoomChart(ICurvePlotController* controller, bool zoomIn, std::optional<QPointF> popupPoint)
{
    if (!controller)
        return;
    // The first argument tells whether the point counts; without a popup point the QPointF is only
    // a filler.
    controller->ZoomByPercent(
        popupPoint.has_value(), popupPoint.value_or(QPointF()), zoomIn ? ZoomInPercent : ZoomOutPercent);
}

void ResetChartZoom(ICurvePlotController* controller, const std::function<void()>& onUndoZoom)
{
    if (!controller)
        return;
    controller->ResetZoom();
    if (onUndoZoom)
        onUndoZoom();
    // Comes last, after the handler of the undo-zoom event has run on the reset chart.
    controller->RestoreCrosshair();
}

std::optional<Qt::KeyboardModifiers> ChartMouseDownShift(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (button == Qt::LeftButton)
        return modifiers;
    // Shift replaces the held modifiers rather than joining them, so Ctrl with the middle button
    // arrives as Shift alone.
    if (button == Qt::MiddleButton)
        return Qt::KeyboardModifiers(Qt::ShiftModifier);
    return std::nullopt;
}

bool RouteChartMouseDown(
    ICurvePlotController* controller, int32_t x, int32_t y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const std::optional<Qt::KeyboardModifiers> shift = ChartMouseDownShift(button, modifiers);
    if (!controller || !shift)
        return false;
    controller->ChartMouseDown(x, y, *shift);
    return true;
}

bool InsertCommentEnabled(const ICurvePlotController* controller)
{
    return controller && controller->GetCommentCount() < MaxChartComments;
}

std::optional<int32_t> TreeModeOfPage(TPageIndex page)
{
    switch (page) {
    case TPageIndex::Signal:
        return 0;
    case TPageIndex::Spectrum:
        return 3;
    case TPageIndex::Standards:
        return 1;
    case TPageIndex::Enzyme:
        return 4;
    default:
        return std::nullopt;
    }
}

void LayOutCrosshairGroup(TCrosshairLayout& layout, bool signalPage)
{
    const auto leftOf = [](TCrosshairLayoutItem& item, const TCrosshairLayoutItem& right, int32_t gap) {
        item.Left = right.Left - gap - item.Width;
    };
    // Each call needs the Left set by the one before, so the order must stay. With YValue.Left 300
    // and a YCaption 20 wide, the signal page gives 300 - 3 - 20 = 277, and XUnit is then placed
    // from 277.
    leftOf(layout.YCaption, layout.YValue, signalPage ? 3 : 1);
    leftOf(layout.XUnit, layout.YCaption, 4);
    leftOf(layout.XValue, layout.XUnit, 1);
    leftOf(layout.XCaption, layout.XValue, 2);
    leftOf(layout.LockCurve, layout.XCaption, 5);
    leftOf(layout.LockData, layout.LockCurve, 2);
}

QString CrosshairText(double value, const TNumberFormatRec& format)
{
    return std::isnan(value) ? QString() : FormatValue(value, format, false, ChartProcessType);
}

namespace {

struct TCrosshairTimeUnit {
    double Factor = 1;
    TNumberFormatRec Format;
    QString Short = QStringLiteral("s");
};

// The run's time unit, as the cycle boxes choose it from the run's length.
TCrosshairTimeUnit runTimeUnit()
{
    TCrosshairTimeUnit unit;
    TValueClass valueClass = vCycleTimeS;
    QString longUnit;
    const TProgramState& state = ProgramState();
    // Has to run before InitNumberFormat, which takes the value class chosen here. The long unit
    // name is not used further.
    ChooseTimeUnit(state.CurrentMeasType, state.CurrentAdvancedMode, state.CurrentKineticTime, unit.Factor, valueClass,
        longUnit, unit.Short);
    unit.Format = InitNumberFormat(valueClass, tpRawData);
    // Written as a negation so that NaN is caught as well as zero and negative factors;
    // TypedCrosshairTime divides by this value.
    if (!(unit.Factor > 0))
        unit.Factor = 1;
    return unit;
}

} // namespace

TSignalCrosshairTexts SignalCrosshairTexts(double x, double y, bool shown, const TNumberFormatRec& yFormat)
{
    TSignalCrosshairTexts texts;
    const TCrosshairTimeUnit unit = runTimeUnit();
    // Set before the test of shown, so the unit label stays while both values are empty.
    texts.XUnit = unit.Short;
    if (!shown)
        return texts;
    texts.X = std::isnan(x) ? QString() : FormatValue(x * unit.Factor, unit.Format, false, tpRawData).trimmed();
    texts.Y = CrosshairText(y, yFormat).trimmed();
    return texts;
}

TNumberFormatRec CrosshairYFormat(const TSelectedCurveData& selected)
{
    // Two tests are needed: the variant may hold another kind of curve, and the evaluation data
    // pointer it holds may be null.
    if (const auto* data = std::get_if<const TEvaluationData*>(&selected); data && *data)
        return (*data)->NumberFormat;
    return InitNumberFormat(vRawData, tpRawData);
}

std::optional<double> TypedCrosshairTime(const QString& text)
{
    double value = kNaN;
    if (!TryStrToValue(text.trimmed(), value) || std::isnan(value))
        return std::nullopt;
    // The inverse of the scaling in SignalCrosshairTexts: with a factor of 1/60, 90 seconds show
    // as 1.5, and a typed 1.5 gives 90 again.
    return value / runTimeUnit().Factor;
}

bool ChartAxisScalingChanged(ICurvePlotController* activeChart, TProcessChain* chain)
{
    if (!activeChart || !chain)
        return false;
    // Controllers that do not implement IRangedCurveController skip this step and are only
    // rescaled.
    if (auto* ranged = dynamic_cast<IRangedCurveController*>(activeChart))
        ranged->ShowRanges(&chain->Ranges());
    activeChart->Rescale();
    return true;
}

} // namespace kivo
