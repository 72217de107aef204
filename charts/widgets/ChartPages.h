#pragma once
// The chart pages of the main window, each shown over its controller: signal, spectrum, standard curve and the
// five enzyme-kinetic plots. Until the charts are built placeholder pages named after their chart answer;
// charts/widgets replaces them (InstallChartsWidgets); tests install their own with TScopedInstall on
// ChartPagesInstance().

#include "charts/ChartContracts.h"
#include "core/Manager.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace kivo {

class IChartPages {
public:
    virtual ~IChartPages() = default;
    // title: the chart's caption.
    virtual QWidget* CreateChartPage(ICurvePlotController& controller, const QString& title, QWidget* parent) = 0;
    // The five enzyme-kinetic plots on one page.
    virtual QWidget* CreateEnzymeKineticPage(
        const std::vector<ISaturationCurveController*>& controllers, QWidget* parent)
        = 0;
};

TManagerInstance<IChartPages>& ChartPagesInstance();
// Never nullptr.
IChartPages* GetChartPages();

class TNullChartPages : public IChartPages {
public:
    QWidget* CreateChartPage(ICurvePlotController& controller, const QString& title, QWidget* parent) override;
    QWidget* CreateEnzymeKineticPage(
        const std::vector<ISaturationCurveController*>& controllers, QWidget* parent) override;
};

} // namespace kivo
