/*
 * Implements the chart interfaces with objects that draw nothing, so that calling code runs the
 * same way with or without windows. A factory hands out one controller per request and keeps the
 * fit results windows and the format dialog as its own members. The controllers derive from a
 * shared template, which the signal, standards, saturation and spectrum classes extend with their
 * own operations. Apart from a few flags that are stored and read back, calls leave no trace, and
 * queries give the answer for an empty chart.
 */
#pragma once
// The charts of the program run without widgets (and of tests that need no windows): controllers without series
// (NaN for every value, -1 for every index), fit results windows without pages, format dialogs that close at once.

#include "charts/ChartDialogHook.h"
#include "charts/ChartsFactory.h"

#include <cmath>

namespace kivo {

// The base and curve operations of every headless controller family.
template <class I> class THeadlessCurveController : public I {
public:
    // The array is emptied, not left as passed, so entries from an earlier call cannot pass for
    // active curves.
    void GetActiveSeries(TAChartSeries& series) override { series.clear(); }
    void GetActiveFitSeries(TAChartSeries& series) override { series.clear(); }
    // Callers must be ready for null here, as for the selected series and the axes below.
    TChart* GetChart() override { return nullptr; }
    void GetActiveDataSeries(TAChartSeries& series) override { series.clear(); }
    bool HasActiveFitSeries() override { return false; }
    bool HasActiveDataSeries() override { return false; }
    void SeriesColorChanged(TChartSeries*) override { }

    // The callbacks are dropped, so no chart event ever reaches the caller; work that waits for
    // one does not run.
    void SetCallbacks(const TChartCallbacks&) override { }
    // Popup and legend state are kept, because a caller that sets them expects to read the same
    // value back.
    void SetPopupOpen(bool open) override { m_popupOpen = open; }
    bool IsPopupOpen() const override { return m_popupOpen; }
    void ChartMouseDown(int32_t, int32_t, Qt::KeyboardModifiers) override { }
    void ChartMouseMove(int32_t, int32_t) override { }
    void ChartMouseUp() override { }
    void ChartRedrawn() override { }
    void ClearSeries(bool) override { }
    bool HasSeries() const override { return false; }
    void SelectCurve(int32_t) override { }
    void ResetZoom() override { }
    void SetLegendVisible(bool visible) override { m_legendVisible = visible; }
    bool IsLegendVisible() const override { return m_legendVisible; }
    void SetCustomLegendPosition(bool) override { }
    void SetUpdating(bool) override { }
    void LockDrawing(bool) override { }
    void UpdateAxisLabels(TAxisReference*) override { }
    void ApplyAxisSettings(TAxisReference*&, bool) override { }
    // NaN compares false with everything, itself included, so callers have to test with std::isnan
    // before they use it as a limit.
    double GetMaxYValue(TAxisReference*, bool) const override { return std::nan(""); }
    double GetMinYValue(TAxisReference*, bool) const override { return std::nan(""); }
    // Writes no image and has no return value to tell the caller so.
    void SaveChartImage(const QString&, const QString&, const QString&, bool, bool) override { }

    void PutCrosshairOnCurve(int32_t) override { }
    void MoveCrosshairToX(double) override { }
    void MoveCrosshairToY(double) override { }
    void SetCrosshairActive(bool) override { }
    void SetCrosshairLockToData(bool) override { }
    void SetCrosshairPosition(double, double) override { }
    void ResetCrosshair() override { }
    void RestoreCrosshair() override { }
    double GetCrosshairX() const override { return std::nan(""); }
    void ShowChart(bool) override { }
    void Rescale() override { }
    void ResetAxes() override { }
    void ZoomByPercent(bool, QPointF, double) override { }
    void SetErrorBarsVisible(bool) override { }
    void HandleSeriesClick(TChartSeries*, double, double) override { }
    TChartSeries* GetSelectedLineSeries() const override { return nullptr; }
    TSelectedCurveData GetSelectedEvaluationData() const override { return {}; }
    QString GetSelectedTitle() const override { return {}; }
    void InsertCommentAtMouse(QPoint) override { }
    void AddComment(const QString&, double, double) override { }
    void ClearComments() override { }
    int32_t GetCommentCount() const override { return 0; }
    // With a count of 0 a loop over the axes makes no pass and so does not meet the null that
    // GetAxis returns.
    int32_t GetAxisCount() const override { return 0; }
    TAxisReference* GetAxis(int32_t) const override { return nullptr; }
    // The index is set to 0 although the list is empty, so it is no usable position until the list
    // has been checked. The scale state stays as the caller passed it.
    QStringList GetAxisList(int32_t& index, TAxisScaleState&) const override
    {
        index = 0;
        return {};
    }
    TAxisScaleState GetXAxisInfo() const override { return {}; }
    void ApplyAxisPointStyles(bool) override { }
    void ShowAxisSettingsDialog(TAxisReference*) override { }
    void ShowCurvesSettingsDialog(bool) override { }

private:
    bool m_popupOpen = false;
    // A legend counts as visible until it is switched off, though nothing is drawn.
    bool m_legendVisible = true;
};

class THeadlessSignalCurveController : public THeadlessCurveController<ISignalCurveController> {
public:
    void ShowRanges(TRangeList*) override { }
    // No ribbon is stored, so the returned -1 must not be used as a list position; HasActiveRibbon
    // stays false afterwards.
    int32_t AddRangeRibbon(TRange*) override { return -1; }
    void SelectRibbon(int32_t) override { }
    bool HasActiveRibbon() const override { return false; }
    int32_t GetSelectedRangeID(int32_t) const override { return -1; }
    void SetRangeMode(bool) override { }
    void SetZoomMode(bool) override { }
    bool RangesShown() const override { return false; }
    void ZoomToRibbon(int32_t) override { }
    // The last argument is a reference that is left untouched, so the caller's own initial value
    // remains in it.
    void AddSignalCurve(const TCurveValues&, const QString&, quint32&) override { }
    void AddInjectionMarker(int32_t, const TNumberFormatRec&, int32_t, int32_t, double, double, double) override { }
    void SetShowInjections(bool) override { }
    void UpdateInjectionMarkers() override { }
    void UpdateTimeAxisTitle() override { }
    void SelectCurveOfData(const TEvaluationData*) override { }
};

// A template over the interface, so that the standards and the saturation controller share one
// implementation of these operations although their interfaces differ.
template <class I> class THeadlessStandardsCurveControllerT : public THeadlessCurveController<I> {
public:
    // False comes without writing the two references; they hold what the caller put there.
    // GetXAxisRange does the same with its range.
    bool GetLogScales(bool&, bool&) const override { return false; }
    void SetLogScales(bool, bool) override { }
    bool GetXAxisRange(double&, double&) const override { return false; }
    void SetXAxisUnit(const QString&, bool) override { }
    void SelectProcessCurve(const TEvaluationData*, const TEvaluationProcess*) override { }
    TSelectedCurveData GetSelectedCurveData() const override { return {}; }
    void ToggleClickedPoint() override { }
};
using THeadlessStandardsCurveController = THeadlessStandardsCurveControllerT<IStandardsCurveController>;

class THeadlessSaturationCurveController : public THeadlessStandardsCurveControllerT<ISaturationCurveController> {
public:
    // The flag belongs to this controller alone: activating one does not deactivate another, so a
    // caller with several has to switch the old one off itself.
    void SetActiveChart(bool active) override { m_active = active; }
    bool IsActiveChart() const override { return m_active; }

private:
    bool m_active = false;
};

class THeadlessSpectrumCurveController : public THeadlessCurveController<ISpectrumCurveController> {
public:
    void AddSpectrumCurve(const TValueArray&, const QString&, int32_t, int32_t, int32_t) override { }
    void AddWavelengthLines(const TEvaluationDataList&) override { }
    void RemoveChromaticLines() override { }
    void Set3DView(bool) override { }
    void Update3DAxisLabels() override { }
    void DrawSpectrumBackground(bool, bool) override { }
    void UpdateWavelengthLabels() override { }
    double GetLastHitWavelength() const override { return std::nan(""); }
    void MoveWavelengthLineTo(int32_t, double) override { }
    // The searches for several wavelengths answer with an empty array, those for a single one with
    // NaN, so the two need different checks.
    TDArray FindValleyWavelengths(const TDArray&, bool, int32_t) const override { return {}; }
    TDArray FindPeakWavelengths(const TDArray&, bool, int32_t) const override { return {}; }
    double FirstValleyWavelength(const TDArray&, int32_t) const override { return std::nan(""); }
    double FirstPeakWavelength(const TDArray&, int32_t) const override { return std::nan(""); }
    double ExtremeWavelength(bool, const TDArray&, int32_t) const override { return std::nan(""); }
};

// Pages are accepted and forgotten. The header and close callbacks are not stored, so neither is
// ever called, and the window stays invisible after Show.
class THeadlessFitResultsWindow : public IFitResultsWindow {
public:
    void SetOnGetHeaderInfo(std::function<bool(std::unique_ptr<THeaderInfo>&)>) override { }
    void SetOnClose(std::function<void()>) override { }
    void AddFitPage(int32_t, const QString&, bool, const TGuiFitResArray&) override { }
    int32_t RemoveProcessPage(int32_t) override { return -1; }
    void RemoveAllPages() override { }
    void ShowSeriesPage(TChartSeries*) override { }
    void UpdateCurveColors() override { }
    // Nothing is printed and the printer is not touched; the result is 2 whatever pages or other
    // arguments are passed.
    int PrintFitResults(TZEPPrinter*, const std::vector<int32_t>&, const QString&, bool, int) override { return 2; }
    void Show() override { }
    bool IsVisible() const override { return false; }
};

class THeadlessFormatSettingsDialog : public IFormatSettingsDialog {
public:
    // onClose runs inside this call, before it returns, so whatever it uses must be set up
    // beforehand. The second callback is dropped.
    void ShowModalDialog(std::function<void()> onClose, std::function<void()>) override
    {
        // Calling an empty std::function throws, hence the test.
        if (onClose)
            onClose();
    }
};

// Unlike the format settings dialog, this one reports nothing back: ShowDialog returns without
// calling either callback, and IsShown is false even right after it.
class THeadlessNumberSettingsDialog : public INumberSettingsDialog {
public:
    void SetFormat(const TNumberFormatRec&, const TNumberFormatRec&, const QString&) override { }
    void SetStandardFormat(const TNumberFormatRec&) override { }
    void SetCallbacks(std::function<void(const TNumberFormatRec&, bool)>, std::function<void()>) override { }
    void ShowDialog() override { }
    bool IsShown() const override { return false; }
};

class THeadlessChartsFactory : public IChartsFactory {
public:
    std::unique_ptr<ISignalCurveController> CreateSignalCurveController() override;
    std::unique_ptr<ISpectrumCurveController> CreateSpectrumCurveController() override;
    std::unique_ptr<IStandardsCurveController> CreateStandardsCurveController() override;
    std::unique_ptr<ISaturationCurveController> CreateSaturationCurveController(int32_t index) override;
    IFitResultsWindow* GetFitResultsWindow(TFitResultsKind kind, std::function<void()>, QObject*) override;
    void CloseFitResultWindows() override { }
    // The one closing call that does something: it is passed on to the chart dialog hook, which
    // therefore has to exist at this point.
    void CloseChartSettingsWindows() override { GetChartDialogHook()->CloseChartDialogs(); }
    IFormatSettingsDialog* GetFormatSettingsDialog() override { return &m_formatDialog; }
    std::unique_ptr<INumberSettingsDialog> CreateNumberSettingsDialog() override;

private:
    // Two separate windows, so standards and enzyme results have different addresses.
    // GetFitResultsWindow and GetFormatSettingsDialog lend out these members, and callers must not
    // delete them.
    THeadlessFitResultsWindow m_standardsResults;
    THeadlessFitResultsWindow m_enzymeResults;
    THeadlessFormatSettingsDialog m_formatDialog;
};

} // namespace kivo
