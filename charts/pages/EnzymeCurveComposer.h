#pragma once
// The "Enzyme Kinetic Fit(s)" page: five plots, one active; per checked enzyme-kinetics process of the active plot
// and displayed group the points and fitted curve, in the Michaelis-Menten plot the Km, Vmax and Vmax/2 lines;
// stepping between the plots the chain uses.

#include "charts/pages/StandardCurveComposer.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {

class ISaturationCurveController;
class TEnzymKinObj;
class TEnzymKinProcess;
class TProcessChain;

inline constexpr int32_t EnzymePlotCount = 5;

// The next plot in use from the active one (none active: forward starts from 4, backward from 1, so both look at
// plot 0 first); none when no plot is in use.
std::optional<int32_t> StepEnzymePlot(std::optional<int32_t> active, bool forward, const std::array<bool, 5>& used);

// One Km or Vmax line.
struct TEnzymeMarkerLine {
    QString Title;
    TDArray X;
    TDArray Y;
};
struct TKmVmax {
    double Km = kNaN;
    double Vmax = kNaN;
    QString KmUnit;
    QString VmaxUnit;
};
// Where the fitted curve and the Vmax line start: 0 when Km is a number below the first point's x.
double EnzymeLinesStart(double km, double firstX);
// The lines of a group: Vmax at its height, the Km line from the axis minimum up to Vmax / 2, the Vmax/2 line
// from the start to Km (Vmax / 2 is 0 without Vmax).
std::vector<TEnzymeMarkerLine> KmVmaxLines(const TKmVmax& values, double firstX, double lastX, double axisMinimum);
// Km and Vmax with their units from the group's result table ("Vmax in <unit>", "Km in <unit>").
TKmVmax ReadKmVmax(const IFitParameterTable* table);

// The enzyme factors of a group's fit results: its dilution (a group beyond the stored ones takes the first, NaN
// when none is stored) and its coefficient (1 when none was entered).
struct TEnzymeGroupFactors {
    double Dilution = kNaN;
    double Coefficient = 1.0;
};
TEnzymeGroupFactors EnzymeGroupFactors(const TEnzymKinObj& settings, int group);

// Show Km and Vmax applies to the Michaelis-Menten plot only.
inline bool KmVmaxEnabled(int32_t plot)
{
    return plot == 0;
}

class TEnzymeCurveComposer {
public:
    TEnzymeCurveComposer(IFitChartSink& sink, std::function<ISaturationCurveController*(int32_t plot)> controller);

    bool* TreeEventsLocked = nullptr;
    std::function<bool()> PageActive;
    std::function<TProcessChain*()> Chain;
    std::function<std::vector<TEvaluationProcess*>()> CheckedProcesses;
    std::function<IFitResultsWindow*()> ResultsWindow;
    std::function<void()> SyncTreeMode;
    std::function<QString(const TEvaluationProcess*)> ProcessCaption;
    bool ShowKmAndVmax = true;
    int32_t PageWidth = 800;
    int32_t PageHeight = 600;
    int32_t ScrollWidth = 400;
    // After each refill that emptied the active chart.
    std::function<void(const TFitFillResult&)> Filled;

    // The plot whose controller's flag is set; none when no chart is active.
    std::optional<int32_t> GetActiveEnzymeChart() const;
    // Makes the plot active (refilled when empty or forced); hideOnly: every chart hidden, none active.
    void SelectEnzymeChart(int32_t plot, bool forceRefill, bool hideOnly);
    // The plots the chain's enzyme-kinetics processes use.
    std::array<bool, 5> UsedPlots() const;
    // Next / Previous: the next plot in use, selected with a forced refill.
    void StepPlot(bool forward);

    TFitFillResult ShowEnzymeKineticFits(bool force);

private:
    // What the groups of one enzyme kinetics process share.
    struct TEnzymePass {
        ISaturationCurveController* Chart = nullptr;
        TEnzymKinProcess* Enzyme = nullptr;
        int32_t Plot = 0;
        QString Channel;
        QString Chromatic;
        QString YTitle;
    };

    TFitFillResult Fill(bool force);
    void AddGroup(const TEnzymePass& pass, int group, TFitPageCollector& pages, TFitFillResult& result);
    static std::unique_ptr<TCurveData> GroupData(const TEnzymePass& pass, const QString& groupName);
    void AddKmVmaxLines(
        const TEnzymePass& pass, const QString& groupName, const TKmVmax& kmVmax, const TDArray& x, quint32 color);

    IFitChartSink& m_sink;
    std::function<ISaturationCurveController*(int32_t)> m_controller;
    bool m_ownLock = false;
};

} // namespace kivo
