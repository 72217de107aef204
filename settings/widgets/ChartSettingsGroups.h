#pragma once
// The chart settings groups of a test run (TChartSettingsGroups): the options, legends and comments of the main
// window's charts, their axes and curves, the spectrum surface and the wavelength lines, as groups of the
// test-run scope. It is the charts' settings registry while it lives and takes the chart steps of the main
// settings registry's RegisterTestRunSettings.
//
// Every group is registered with this object as its owner; its callbacks look the group's object up by id and
// check that it is still there (a series by QPointer, an axis among its controller's references), so a callback
// never reaches an object that is gone.
//
// The charts are shared by all open runs, the groups are each run's own: a group is bound to a chart object only
// while the chart shows its run. Leaving a run detaches its groups with what its charts show (they are saved as
// such, shown or not); a chart object belongs to one group at a time; and nothing registers under a run whose
// chain is not the current one (a chart filled or reset for one run while the scope still names another).

#include "settings/KivoMainSettings.h"

#include "charts/ChartContracts.h"

#include <QPointer>

#include <functional>
#include <map>
#include <vector>

namespace kivo {

class TChart;
class TCurveController;

// The main window's chart controllers; the enzyme-kinetic ones in their order (0 to 4).
struct TChartSettingsCharts {
    ISignalCurveController* Signal = nullptr;
    ISpectrumCurveController* Spectrum = nullptr;
    IStandardsCurveController* Standards = nullptr;
    std::vector<ISaturationCurveController*> Enzyme {};
};

class TChartSettingsGroups : public IChartSettingsRegistry {
public:
    // Installs itself as the charts' registry and as the chart part of the installed main settings registry.
    explicit TChartSettingsGroups(const TChartSettingsCharts& charts);
    ~TChartSettingsGroups() override;
    TChartSettingsGroups(const TChartSettingsGroups&) = delete;
    TChartSettingsGroups& operator=(const TChartSettingsGroups&) = delete;

    // Steps 5, 10 and 12 of a run's registration. Each controller's SettingsActive is set before its groups
    // register: the signal and spectrum flags with the comment step, the standards and enzyme-kinetic ones (known
    // once the chain group has made the calculations) with the group step, before their comment groups.
    void RunStep(TChartSettingsStep step, const TChartSettingsContext& context);

    void RegisterCommentSettings(ICurvePlotController* controller) override;
    void RegisterLegendSettings(const QString& chartName, const QString& legendName) override;
    void RegisterChromaticLineSettings(TChartSeries* line, int32_t lineNumber) override;
    void RegisterSignalAxis(TAxisReference* axis, bool horizontal) override;
    void RegisterSpectrumAxis(TAxisReference* axis, bool horizontal) override;
    void RegisterStandardsAxis(TAxisReference* axis, bool horizontal) override;
    void RegisterSaturationAxis(TAxisReference* axis, bool horizontal, const QString& groupText) override;
    void RegisterSignalSeries(TChartSeries* series, const QString& id) override;
    void RegisterSpectrumSeries(TChartSeries* series, const QString& id) override;
    void RegisterSurfaceSettings(TChartSeries* series, const QString& id) override;
    void RegisterStandardsSeries(TChartSeries* series, const QString& name, const QString& groupText) override;
    void RegisterSaturationSeries(TChartSeries* series, const QString& name, const QString& groupText) override;
    void UnregisterLegend(const QString& legendName) override;
    void UnregisterChromaticLine(int32_t lineNumber) override;
    void UnregisterSeries(TChartSeries* series, const QString& id) override;
    void UnregisterGroupSeries(TChartSeries* series, const QString& name, const QString& groupText) override;
    void UnregisterAxis(TAxisReference* axis, bool horizontal, const QString& prefix) override;
    void UnregisterGroupAxis(
        TAxisReference* axis, bool horizontal, const QString& groupText, const QString& prefix) override;
    void RemoveChromaticLineSettings(int32_t lineNumber) override;

    // Restores a curve group's values on a line series; true when its colour changed.
    static bool ApplyLineSeriesSettings(TChartSeries* series, const TSVArray& values);

private:
    enum class TKind { Options, Legend, Comments, Axis, Curve, Surface, Line };
    enum class TOptions { Signal, Spectrum, Standards };
    struct TEntry {
        TKind Kind = TKind::Options;
        TOptions Options = TOptions::Signal;
        TCurveController* Controller = nullptr; // whose SettingsActive decides
        QPointer<TChart> Chart; // options' and legends' chart
        TAxisReference* Axis = nullptr;
        QPointer<TChartSeries> Series;
    };
    // What a registration needs, kept to register a group again.
    struct TGroup {
        QString Id; // without the test-run suffix
        QString OldId;
        QString ObjectClass;
        std::vector<const char*> Names;
        TEntry Entry;
    };
    struct TRegistered {
        QString Run; // ID1 of the test-run scope it was registered in
        QString FullOldId;
        TGroup Group;
    };
    // Registers under the id (and old id) with the test-run suffix; false while the scope is closed or the
    // current chain is not the scope's run.
    bool RegisterGroup(QString id, const QString& objectClass, const std::vector<const char*>& names,
        const TEntry& entry, QString oldId = QString());
    // Detaches the group (collecting it first) and forgets its entry.
    void Detach(const QString& id, const QString& oldId);
    // Detaches every group bound to the axis or series, under whichever run it was registered.
    void DetachObject(const TAxisReference* axis, const TChartSeries* series);
    // Detaches the entries the test picks and forgets them; their groups, to be registered again.
    std::vector<TGroup> DetachEntries(ISettingsManager& settings, const std::function<bool(const TRegistered&)>& picks);
    // The run's groups detached with their present values, kept to be bound again while the charts stay as they are.
    void LeaveRun(const QString& run);
    // The groups parked when the run was left, bound again: the options, legends and comments always (their owners
    // live as long as the window), axes and curves only when no chart object came or went since.
    void ResumeRun(const QString& run);
    // A standard curve or enzyme-kinetic calculation made after the run was registered: its chart's groups take
    // part from now on, with the values stored for them.
    void FollowChain();
    void ActivateSettings(TCurveController* controller);
    // The scope's run; empty while it is closed.
    static QString CurrentRun();
    void RegisterAxis(TAxisReference* axis, const QString& id, const QString& objectClass);
    void RegisterSeries(TChartSeries* series, TKind kind, TCurveController* controller, const QString& objectClass,
        const QString& id, const std::optional<QString>& group);
    void UnregisterSeries(TChartSeries* series, const QString& id, const std::optional<QString>& group);
    void RegisterOptions(TOptions options, TCurveController* controller, const QString& id, const QString& objectClass);

    void Restore(const QString& id, const TSVArray& values);
    void Collect(const QString& id, TSVArray& values);
    // The entry's axis while its controller still holds it, else nil.
    TAxisReference* LiveAxis(const TEntry& entry) const;
    bool IsOurs(const TCurveController* controller) const;
    TCurveController* ChartOwner(const QString& chartName) const;

    TCurveController* m_signal = nullptr;
    TCurveController* m_spectrum = nullptr;
    TCurveController* m_standards = nullptr;
    std::vector<TCurveController*> m_enzyme;
    std::map<QString, TRegistered> m_entries; // by full id
    std::map<QString, std::vector<TGroup>> m_parked; // by run
    std::map<QString, quint64> m_parkedAt; // the chart objects' version when the run was left
    quint64 m_chartObjects = 0; // counts every axis and curve that came or went
    TKivoFormSettings* m_registry = nullptr;
    TScopedInstall<IChartSettingsRegistry> m_install;
};

} // namespace kivo
