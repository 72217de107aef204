#pragma once
// A chart settings registry for tests, installed while it lives: it records every call, one line each
// ("UnregisterSeries A01", "RegisterSignalAxis X"), with the series or axis it was given.

#include "charts/ChartContracts.h"

#include <QStringList>

#include <vector>

namespace kivo::test {

class RecordingChartSettingsRegistry : public IChartSettingsRegistry {
public:
    QStringList Calls;
    std::vector<const void*> Objects; // the series, axis or controller of each call (nil for names only)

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

private:
    void record(const void* object, const QString& line);
    TScopedInstall<IChartSettingsRegistry> m_install {ChartSettingsRegistryInstance(), this};
};

} // namespace kivo::test
