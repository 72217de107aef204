#pragma once
// What the main window and the print pages ask of the charts: one interface per family of chart controllers
// (base, curve, ranged, signal, standards, spectrum, saturation), the fit results window, the records handed in
// (TCurveValues, TGuiFitResults), the callbacks a controller fires, the number format dialogs, and the settings
// registry through which the controllers keep their axes, series and lines (IChartSettingsRegistry, installed by
// the settings store above). Series and comments are objects of the chart layer in charts/widgets,
// axis references (charts/curves/ChartCurveLogic.h) hold an axis of it; here they are only named.

#include "core/BaseClasses.h"
#include "core/Manager.h"
#include "core/formats/NumberFormats.h"
#include "output/HeaderInfo.h"
#include "views/ValueContainer.h"

#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace kivo {

class IFitParameterTable;
class TAxisReference; // an axis of a chart with its stored scaling
class TChart; // the chart a controller draws on (chart layer)
class TChartSeries; // one drawn series (chart layer)
class TCurveData;
class TEvaluationData;
class TEvaluationDataList;
class TEvaluationProcess;
class TRangeList;
class TRange;
class TStdCurveData;
class TZEPPrinter; // the print job (core/widgets/PrinterLayer.h)

// The values of one curve as the main window hands them to a chart.
struct TCurveValues {
    TDPairArray Points; // (time in seconds or concentration, value)
    bool IsFit = false; // a calculated curve
    uint8_t ValueKind = 0; // 1..15 the unit names, 16: KindName names the kind; one vertical axis per kind
    QString KindName;
    TNumberFormatRec NumberFormat;
    int32_t GroupIndex = 0; // the well record in Data
    TEvaluationData* Data = nullptr; // not owned (its cycles are switched on the chart); nil for lines without data
};

// One shown fit result of the fit results window.
struct TGuiFitResults {
    QString ChromaticText;
    QString ChromaticNo; // 1-based, as text
    QString Channel;
    QString GroupName;
    QString Formula; // or "No Concentrations"
    TChartSeries* Series = nullptr; // the fitted curve; not owned
    IFitParameterTable* Table = nullptr; // nil when the parameter calculation failed; not owned
    bool HasEnzymeFactors = false;
    double EnzymeDilutionFactor = 0;
    double ExtinctionCoefficient = 0;
};
using TGuiFitResArray = std::vector<TGuiFitResults>;

// The data of the selected curve: a curve of a fit process or an evaluation data item.
using TSelectedCurveData = std::variant<std::monostate, const TCurveData*, const TEvaluationData*>;

// The scale of an axis for the main window's axis controls.
struct TAxisScaleState {
    bool Log = false;
    double Max = 0;
    double Min = 0;
    bool ZeroBased = false;
    bool AutoScale = true;
    TNumberFormatRec Format;
    QString Title;
};

// What a controller tells the main window; empty callbacks are not called.
struct TChartCallbacks {
    // A curve was selected: its data (nil when none) and the wells of its first point.
    std::function<void(const TEvaluationData* data, const TCellArray& cells)> OnCurveSelected;
    std::function<void(int32_t curveIndex)> OnCurveIndexSelected;
    // The axis dialog changed an axis: the main window may rebuild the chart (rebuilt) and ask for another
    // logarithmic state (log).
    std::function<void(uint8_t position, bool logarithmic, bool& rebuilt, bool& log, double maximum, double minimum)>
        OnAxisRebuild;
    std::function<void(TAxisReference* axis)> OnAxisChanged;
    std::function<void(TChart* chart)> OnChartChanged;
    std::function<void(double x, double y)> OnCrosshairMoved; // NaN when the crosshair is off
    std::function<void()> OnAxisTitles;
    std::function<void()> OnCommentsChanged;
    std::function<void(bool xLog, bool yLog)> OnAxisScalingChanged;
    std::function<void()> OnStandardsChanged;
    std::function<void(int32_t curveIndex)> OnActiveCurveChanged;
    std::function<void(int32_t line, double newWavelength, double oldWavelength)> OnWavelengthLineMoved;
    std::function<void()> OnFitResultsRefresh;
};

// The series of a chart, in the order of the controller's curves.
using TAChartSeries = std::vector<TChartSeries*>;

// The face of every chart controller that the axis and curves dialogs work through.
class ICurveController {
public:
    virtual ~ICurveController() = default;
    // The series of the active curves, of the active fitted curves, of the active data curves.
    virtual void GetActiveSeries(TAChartSeries& series) = 0;
    virtual void GetActiveFitSeries(TAChartSeries& series) = 0;
    virtual TChart* GetChart() = 0;
    virtual void GetActiveDataSeries(TAChartSeries& series) = 0;
    virtual bool HasActiveFitSeries() = 0;
    virtual bool HasActiveDataSeries() = 0;
    // The dialog changed the colour of a series.
    virtual void SeriesColorChanged(TChartSeries* series) = 0;
};

// What every chart controller answers (the curve logic of charts/curves/ChartCurveLogic.h implements it).
class IChartCurveController : public virtual ICurveController {
public:
    virtual void SetCallbacks(const TChartCallbacks& callbacks) = 0;
    // While set (a chart popup is open) mouse presses and moves are ignored.
    virtual void SetPopupOpen(bool open) = 0;
    virtual bool IsPopupOpen() const = 0;
    virtual void ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift) = 0;
    virtual void ChartMouseMove(int32_t x, int32_t y) = 0;
    virtual void ChartMouseUp() = 0;
    virtual void ChartRedrawn() = 0;
    virtual void ClearSeries(bool unregisterSettings) = 0;
    virtual bool HasSeries() const = 0;
    virtual void SelectCurve(int32_t index) = 0;
    virtual void ResetZoom() = 0;
    virtual void SetLegendVisible(bool visible) = 0;
    virtual bool IsLegendVisible() const = 0;
    virtual void SetCustomLegendPosition(bool custom) = 0;
    // Counts bulk updates up (true) or down, never below 0.
    virtual void SetUpdating(bool begin) = 0;
    // One repaint lock more (up) or less; the chart repaints when the last one goes.
    virtual void LockDrawing(bool up) = 0;
    virtual void UpdateAxisLabels(TAxisReference* axis) = 0;
    // A rebuilt chart gives the axis a new reference, which axis then holds.
    virtual void ApplyAxisSettings(TAxisReference*& axis, bool fromDialog) = 0;
    // NaN without series; nil axis: all axes.
    virtual double GetMaxYValue(TAxisReference* axis, bool activeOnly) const = 0;
    virtual double GetMinYValue(TAxisReference* axis, bool activeOnly) const = 0;
    virtual void SaveChartImage(
        const QString& fileName, const QString& xText, const QString& yText, bool highRes, bool toClipboard)
        = 0;
};

// TCurveController: curves with crosshair, comments, axes and zoom.
class ICurvePlotController : public virtual IChartCurveController {
public:
    virtual void PutCrosshairOnCurve(int32_t index) = 0;
    virtual void MoveCrosshairToX(double x) = 0;
    virtual void MoveCrosshairToY(double y) = 0;
    virtual void SetCrosshairActive(bool active) = 0;
    virtual void SetCrosshairLockToData(bool toData) = 0;
    virtual void SetCrosshairPosition(double x, double y) = 0;
    virtual void ResetCrosshair() = 0;
    // Back at its x after a zoom reset.
    virtual void RestoreCrosshair() = 0;
    virtual double GetCrosshairX() const = 0; // NaN when off
    virtual void ShowChart(bool show) = 0;
    virtual void Rescale() = 0;
    virtual void ResetAxes() = 0;
    virtual void ZoomByPercent(bool fromMouse, QPointF point, double percent) = 0;
    virtual void SetErrorBarsVisible(bool visible) = 0;
    virtual void HandleSeriesClick(TChartSeries* series, double x, double y) = 0;
    virtual TChartSeries* GetSelectedLineSeries() const = 0;
    virtual TSelectedCurveData GetSelectedEvaluationData() const = 0;
    virtual QString GetSelectedTitle() const = 0;
    virtual void InsertCommentAtMouse(QPoint screenPoint) = 0;
    virtual void AddComment(const QString& text, double x, double y) = 0;
    virtual void ClearComments() = 0;
    virtual int32_t GetCommentCount() const = 0;
    virtual int32_t GetAxisCount() const = 0;
    virtual TAxisReference* GetAxis(int32_t index) const = 0; // nil out of range
    // The titles of the vertical axes; index is kept in range; the state of the axis at index.
    virtual QStringList GetAxisList(int32_t& index, TAxisScaleState& state) const = 0;
    virtual TAxisScaleState GetXAxisInfo() const = 0;
    virtual void ApplyAxisPointStyles(bool always) = 0;
    virtual void ShowAxisSettingsDialog(TAxisReference* clickedAxis) = 0;
    virtual void ShowCurvesSettingsDialog(bool editLegend) = 0;
};

// TRangedCurveController: range ribbons over the time axis.
class IRangedCurveController : public virtual ICurvePlotController {
public:
    virtual void ShowRanges(TRangeList* ranges) = 0;
    // -1 for nil.
    virtual int32_t AddRangeRibbon(TRange* range) = 0;
    virtual void SelectRibbon(int32_t index) = 0;
    virtual bool HasActiveRibbon() const = 0;
    // -1: the active ribbon; -1 when none.
    virtual int32_t GetSelectedRangeID(int32_t index) const = 0;
    virtual void SetRangeMode(bool on) = 0;
    virtual void SetZoomMode(bool zoom) = 0;
    virtual bool RangesShown() const = 0;
    virtual void ZoomToRibbon(int32_t index) = 0;
};

// TSignalCurveController.
class ISignalCurveController : public virtual IRangedCurveController {
public:
    // color: the colour of a maximum-slope line in ($FFFFFF: none given), the colour of an ordinary curve out.
    virtual void AddSignalCurve(const TCurveValues& values, const QString& title, quint32& color) = 0;
    virtual void AddInjectionMarker(int32_t volumeGroup, const TNumberFormatRec& volumeFormat, int32_t col, int32_t row,
        double volume, double duration, double startTime)
        = 0;
    virtual void SetShowInjections(bool show) = 0;
    virtual void UpdateInjectionMarkers() = 0;
    virtual void UpdateTimeAxisTitle() = 0;
    virtual void SelectCurveOfData(const TEvaluationData* data) = 0;
};

// TStandardsCurveController.
class IStandardsCurveController : public virtual ICurvePlotController {
public:
    virtual bool GetLogScales(bool& xLog, bool& yLog) const = 0;
    virtual void SetLogScales(bool xLog, bool yLog) = 0;
    virtual bool GetXAxisRange(double& minimum, double& maximum) const = 0;
    virtual void SetXAxisUnit(const QString& unit, bool reregister) = 0;
    virtual void SelectProcessCurve(const TEvaluationData* data, const TEvaluationProcess* process) = 0;
    virtual TSelectedCurveData GetSelectedCurveData() const = 0;
    virtual void ToggleClickedPoint() = 0;
};

// TSaturationCurveController: one of the five enzyme-kinetic plots.
class ISaturationCurveController : public virtual IStandardsCurveController {
public:
    virtual void SetActiveChart(bool active) = 0;
    virtual bool IsActiveChart() const = 0;
};

// TSpectrumCurveController.
class ISpectrumCurveController : public virtual ICurvePlotController {
public:
    // The spectrum of one cycle (row) of a well: rows hold one row of cells per cycle, each cell's value the signal
    // and its x value the wavelength; in 3-D view all rows make the well's surface.
    virtual void AddSpectrumCurve(
        const TValueArray& rows, const QString& title, int32_t row, int32_t wellCol, int32_t wellRow)
        = 0;
    virtual void AddWavelengthLines(const TEvaluationDataList& data) = 0;
    virtual void RemoveChromaticLines() = 0;
    virtual void Set3DView(bool on) = 0;
    virtual void Update3DAxisLabels() = 0;
    virtual void DrawSpectrumBackground(bool force, bool withColours) = 0;
    virtual void UpdateWavelengthLabels() = 0;
    virtual double GetLastHitWavelength() const = 0; // NaN when none
    virtual void MoveWavelengthLineTo(int32_t line, double wavelength) = 0;
    // Curve -1: the selected curve.
    virtual TDArray FindValleyWavelengths(const TDArray& excluded, bool firstOnly, int32_t curve) const = 0;
    virtual TDArray FindPeakWavelengths(const TDArray& excluded, bool firstOnly, int32_t curve) const = 0;
    virtual double FirstValleyWavelength(const TDArray& excluded, int32_t curve) const = 0;
    virtual double FirstPeakWavelength(const TDArray& excluded, int32_t curve) const = 0;
    virtual double ExtremeWavelength(bool minimum, const TDArray& excluded, int32_t curve) const = 0;
    // The spectra group and well of a curve (or surface); nil and none out of range.
    struct TCurveSource {
        const TSpectraDataGroup* Spectra = nullptr;
        TCellArray Wells;
    };
    virtual TCurveSource CurveSource(int32_t index) const
    {
        Q_UNUSED(index);
        return {};
    }
};

// "Standards Curve Fit Results" or "Enzyme Kinetic Fit Results" (TFitResWindow).
class IFitResultsWindow {
public:
    virtual ~IFitResultsWindow() = default;
    // A new header for the workbook export; false when there is none.
    virtual void SetOnGetHeaderInfo(std::function<bool(std::unique_ptr<THeaderInfo>& header)> handler) = 0;
    virtual void SetOnClose(std::function<void()> handler) = 0;
    // Builds or rebuilds the page of a process.
    virtual void AddFitPage(int32_t processId, const QString& caption, bool showGroups, const TGuiFitResArray& results)
        = 0;
    // 0 when a page was removed.
    virtual int32_t RemoveProcessPage(int32_t processId) = 0;
    // No page: "No standard calculation selected".
    virtual void RemoveAllPages() = 0;
    virtual void ShowSeriesPage(TChartSeries* series) = 0;
    virtual void UpdateCurveColors() = 0;
    // The pages of the listed processes as parts of the print job under the title: 0 placed, 1 the page limit was
    // reached (printing stops), 2 nothing printed.
    virtual int PrintFitResults(
        TZEPPrinter* printer, const std::vector<int32_t>& processIds, const QString& title, bool closePage, int target)
        = 0;
    virtual void Show() = 0;
    virtual bool IsVisible() const = 0;
};

enum class TFitResultsKind { Standards, EnzymeKinetic };

// The program-wide number and time format dialog (TFormatSettingsDialog), modal.
class IFormatSettingsDialog {
public:
    virtual ~IFormatSettingsDialog() = default;
    virtual void ShowModalDialog(std::function<void()> onClose, std::function<void()> onOptionsChanged) = 0;
};

// "Change Format Settings" (TNumberSettingsDialog) for one format; modeless.
class INumberSettingsDialog {
public:
    virtual ~INumberSettingsDialog() = default;
    virtual void SetFormat(const TNumberFormatRec& current, const TNumberFormatRec& standard, const QString& caption)
        = 0;
    virtual void SetStandardFormat(const TNumberFormatRec& standard) = 0;
    // apply: the chosen format and whether it is kept; standard: the dialog wants the standard shown.
    virtual void SetCallbacks(
        std::function<void(const TNumberFormatRec& format, bool keep)> apply, std::function<void()> standard)
        = 0;
    // Shown beside the main window, which stays usable.
    virtual void ShowDialog() = 0;
    virtual bool IsShown() const = 0;
};

// The settings groups of the charts, kept by the settings store above (TKivoFormSettings). Each registration binds
// the object under its id for the current test run; nothing happens while no store is installed.
class IChartSettingsRegistry {
public:
    virtual ~IChartSettingsRegistry() = default;
    virtual void RegisterCommentSettings(ICurvePlotController* controller) = 0;
    virtual void RegisterLegendSettings(const QString& chartName, const QString& legendName) = 0;
    virtual void RegisterChromaticLineSettings(TChartSeries* line, int32_t lineNumber) = 0;
    virtual void RegisterSignalAxis(TAxisReference* axis, bool horizontal) = 0;
    virtual void RegisterSpectrumAxis(TAxisReference* axis, bool horizontal) = 0;
    virtual void RegisterStandardsAxis(TAxisReference* axis, bool horizontal) = 0;
    virtual void RegisterSaturationAxis(TAxisReference* axis, bool horizontal, const QString& groupText) = 0;
    virtual void RegisterSignalSeries(TChartSeries* series, const QString& id) = 0;
    virtual void RegisterSpectrumSeries(TChartSeries* series, const QString& id) = 0;
    virtual void RegisterSurfaceSettings(TChartSeries* series, const QString& id) = 0;
    virtual void RegisterStandardsSeries(TChartSeries* series, const QString& name, const QString& groupText) = 0;
    virtual void RegisterSaturationSeries(TChartSeries* series, const QString& name, const QString& groupText) = 0;
    virtual void UnregisterLegend(const QString& legendName) = 0;
    virtual void UnregisterChromaticLine(int32_t lineNumber) = 0;
    virtual void UnregisterSeries(TChartSeries* series, const QString& id) = 0;
    virtual void UnregisterGroupSeries(TChartSeries* series, const QString& name, const QString& groupText) = 0;
    virtual void UnregisterAxis(TAxisReference* axis, bool horizontal, const QString& prefix) = 0;
    virtual void UnregisterGroupAxis(
        TAxisReference* axis, bool horizontal, const QString& groupText, const QString& prefix)
        = 0;
    virtual void RemoveChromaticLineSettings(int32_t lineNumber) = 0;
};
TManagerInstance<IChartSettingsRegistry>& ChartSettingsRegistryInstance();
// nullptr while no store is installed.
IChartSettingsRegistry* GetChartSettingsRegistry();

} // namespace kivo
