#pragma once
// The "Spectrum" page: per checked spectrum node and checked well one curve per chosen interval (or one surface
// per well in 3-D), the wavelength lines of the raw data's chromatics, and the wavelength commands (add a
// wavelength of the spectrum as a new chromatic, remove one, move one by its line). The spectrum rows come
// through ISpectrumCurveSource; the curves and surfaces go to the chart through ISpectrumChartSink, which the
// widget layer lays over the spectrum controller.

#include "charts/ChartContracts.h"
#include "views/ValueContainer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class IChartPageTree;
class TEvaluationDataList;

namespace SpectrumPageText {
inline constexpr const char* ProgressTitle = "Display spectrum curves...";
inline constexpr const char* ProgressText = "Adding spectrum curves to chart - please wait";
inline constexpr const char* NoWell = "no well selected";
inline constexpr const char* NoWellOrInterval = "no well or cycle/interval selected";
inline constexpr const char* NoSurface
    = "A 3-D surface needs spectra of more than one cycle; switch \"3D Chart\" off to see these spectra.";
inline constexpr const char* HintCaption = "User hint";
inline constexpr const char* WavelengthExists
    = "A Wavelength with this lambda value already exists!\rPlease select an other wavelength.";
inline constexpr const char* AddFailed = "Adding wavelength failed! Spectrum not available!";
inline constexpr const char* ErrorCaption = "Error";
inline constexpr const char* ChromaticExists
    = "A Chromatic with the selected wavelength already exists!\rPlease select an other wavelength.";
inline constexpr const char* DeleteQuestion = "Do you really want to delete Wavelength \r";
inline constexpr const char* DeleteCaption = "Delete Wavelength";
} // namespace SpectrumPageText

// The intervals to draw: hidden box: interval 0; first item ("all") checked: every interval; else the checked
// items' intervals (item n stands for interval n - 1).
std::vector<int32_t> SpectrumIntervals(bool boxVisible, const std::vector<bool>& checks);
// caption + " (" + cycle word + " " + interval counted from 1 + ")".
QString SpectrumCurveTitle(const QString& caption, const QString& cycleWord, int32_t interval);
// Results of spectrum kinetic calculations draw their single row.
bool IsSpectrumKineticResult(TValueClass valueClass);

// The "Add Wavelength" dialog's result turned into wavelengths.
struct TWavelengthFinder {
    std::function<double()> FirstMinimum; // NaN when none
    std::function<double()> FirstMaximum;
    std::function<double(bool minimum)> Extreme; // smallest / largest value
    std::function<TDArray()> AllMinima;
    std::function<TDArray()> AllMaxima;
};
struct TWavelengthChoice {
    TDArray Wavelengths;
    bool Refused = false; // a typed text that is no number
};
// "minY", "maxY", "allMinIdx", "allMaxIdx" or a typed wavelength; an empty result chooses nothing. No extreme
// found: the middle of the spectrum range, start + (end - start) / 2 rounded half to even.
TWavelengthChoice ResolveWavelengths(const QString& result, const TWavelengthFinder& finder, double start, double end);

// Adding the wavelengths to the raw data: the adder returns the new item's index, -2 when that wavelength has one
// already, -1 when it failed. onAdded runs after each success (the tree is rebuilt then).
struct TAddWavelengthOutcome {
    int32_t Added = 0;
    int32_t LastResult = -1;
    bool Exists() const { return Added == 0 && LastResult == -2; }
};
TAddWavelengthOutcome AddWavelengths(
    const TDArray& wavelengths, const std::function<int(double)>& adder, const std::function<void()>& onAdded);
// The dialog's choice added: a refused text, a wavelength that exists or a failure shows its box; nothing for an
// empty choice.
TAddWavelengthOutcome AddChosenWavelengths(
    const TWavelengthChoice& choice, const std::function<int(double)>& adder, const std::function<void()>& onAdded);

// The spectrum of a well for the chart.
struct TSpectrumRequest {
    TValueArray Rows; // one row per interval
    QString Title;
    int32_t Interval = 0;
    int32_t Col = 0;
    int32_t Row = 0;
    bool Surface = false; // 3-D: all rows
};
class ISpectrumChartSink {
public:
    virtual ~ISpectrumChartSink() = default;
    virtual void AddSpectrum(ISpectrumCurveController* chart, const TSpectrumRequest& request) = 0;
};
// The controller's own AddSpectrumCurve: the request's first row is the curve, all its rows the surface (the chart
// is switched to 3-D or back by Set3DView before the refill).
class TControllerSpectrumSink : public ISpectrumChartSink {
public:
    void AddSpectrum(ISpectrumCurveController* chart, const TSpectrumRequest& request) override;
};

// The chart's searches for the "Add Wavelength" dialog: the selected curve within the visible wavelength range,
// the existing chromatics skipped.
TWavelengthFinder SpectrumChartFinder(const ISpectrumCurveController* chart, const TDArray& existing);

// A dragged wavelength line dropped at another wavelength.
struct TChromaticMoveHooks {
    std::function<bool(double wavelength)> Exists; // a chromatic of that wavelength is there
    std::function<bool(double oldWavelength, double newWavelength)> Move; // the chain moves the chromatic
    std::function<void()> RebuildTree;
};

// The rows of the checked spectrum and raw data nodes at a well.
struct TSpectrumNodeRows {
    TValueArray Rows;
};
class ISpectrumCurveSource {
public:
    virtual ~ISpectrumCurveSource() = default;
    virtual int32_t CollectNodes() = 0; // the number of collected nodes
    virtual TCellArray CheckedWells() = 0;
    virtual bool ValuesForNodes(const TCell& well, TLines& lines) = 0;
};

struct TSpectrumFillResult {
    bool Ran = false;
    bool HasSeries = false;
    int32_t Curves = 0;
    bool LinesDrawn = false;
    QString EmptyText; // the label's text when the chart is empty
};

class TSpectrumCurveComposer {
public:
    TSpectrumCurveComposer(
        ISpectrumCurveSource& source, ISpectrumChartSink& sink, std::function<ISpectrumCurveController*()> controller);

    // Refills allowed (cleared while a wavelength is added or moved).
    bool SpectrumEnabled = true;
    // A wavelength change is rebuilding the tree.
    bool ChromaticChanging = false;
    std::function<bool()> PageActive;
    std::function<void()> SyncTreeMode;
    // The interval box: visible, and the check of each item.
    std::function<bool()> IntervalBoxVisible;
    std::function<std::vector<bool>()> IntervalChecks;
    bool ThreeD = false;
    bool KineticRun = false;
    QString CycleWord = QStringLiteral("Cycle");

    // A curve chosen in the chart: the tree selects its spectrum node, the content filter its wells.
    std::function<void(const TSpectraDataGroup* spectra, const TCellArray& wells)> CurveSelected;
    // The active curve's title (marks and ends taken off; empty without one) for the crosshair group.
    std::function<void(const QString& title)> ActiveCurveChanged;
    // The crosshair's position (NaN when off) for the read-outs.
    std::function<void(double x, double y)> CrosshairMoved;

    // Mode 0 everything, 1 the wavelength lines only, 2 the curves only.
    TSpectrumFillResult ShowSpectrumCurves(int mode, bool force);

    // The chart's callbacks; a refill's own selection of its first curve selects nothing in the trees.
    void SpectrumCurveSelected(int32_t curve);
    void SpectrumActiveCurveChanged(int32_t curve);

    // Adds the dialog's wavelengths with refills held back; messages for "exists" and failures. True when one
    // was added (then the lines are renewed).
    bool AddChromatics(const TWavelengthChoice& choice, const std::function<int(double)>& adder,
        const std::function<void()>& rebuildTree);

    // The colour bar and background drawn again; from the settings dialog the bar's colours are painted anew.
    void CheckSpectrumBar(bool fromDialog);
    // The wavelength lines renewed (their colour option changed).
    TSpectrumFillResult RepaintChromLines() { return ShowSpectrumCurves(1, true); }

    // The line dropped at newWavelength: a chromatic there already shows the hint; that and a move the chain
    // refuses put the line back at oldWavelength. Refills held back meanwhile. True when moved.
    bool MoveChromatic(int32_t line, double newWavelength, double oldWavelength, const TChromaticMoveHooks& hooks);

private:
    void AddWellSpectra(ISpectrumCurveController* chart, const TCell& well, const TValueArray& rows,
        const std::vector<int32_t>& intervals, bool& singleInterval, TSpectrumFillResult& result);
    void ShowFilled(
        ISpectrumCurveController* chart, int mode, bool active, bool singleInterval, TSpectrumFillResult& result);

    bool m_filling = false;
    ISpectrumCurveSource& m_source;
    ISpectrumChartSink& m_sink;
    std::function<ISpectrumCurveController*()> m_controller;
};

// Removing a wavelength asks only when exactly one data item holds that chromatic.
inline bool AskBeforeRemovingWavelength(int itemsOfChromatic)
{
    return itemsOfChromatic == 1;
}

// The crosshair group's caption for the active curve's title.
QString SpectrumCrosshairCaption(const QString& title);

// The 3-D sliders' labels.
QString ZoomSliderText(int position);

// The tree's checked spectrum and raw data nodes and the checked wells as the page's source.
std::unique_ptr<ISpectrumCurveSource> CreateSpectrumCurveSource(
    std::unique_ptr<IChartPageTree> tree, std::function<TCellArray()> checkedWells);

} // namespace kivo
