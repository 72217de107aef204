#pragma once
// The "Axis settings" dialog on an axis reference of a chart controller: what it reads into a TAxisDialogAxis and
// Apply's writes in their order (charts/AxisSettingsState.h). The reference's port and its controller's chart port
// give the scale, range and desired increment; the chart title and the axis' visibility and title come through
// IAxisDialogChart, which the chart layer gives.

#include "charts/AxisSettingsState.h"

#include <QStringList>

#include <functional>

namespace kivo {

class IChartCurveController;
class TAxisReference;

class IAxisDialogChart {
public:
    virtual ~IAxisDialogChart() = default;
    // Empty without a chart.
    virtual QStringList ChartTitle() const = 0;
    virtual void SetChartTitle(const QStringList& lines) = 0;
    virtual bool AxisVisible(const TAxisReference& axis) const = 0;
    virtual void SetAxisVisible(TAxisReference& axis, bool visible) = 0;
    virtual void SetAxisTitle(TAxisReference& axis, const QString& title) = 0;
};

// The axis as the dialog loads it.
TAxisDialogAxis ReadDialogAxis(const TAxisReference& axis, const IAxisDialogChart& chart);

// Apply's writes into the reference, its chart and the controller. After a write without message the label width
// is measured again, the dialog shows the axis (onReload), the controller relabels it and stores the settings; the
// controller may hand over another reference, which the dialog keeps through axis.
class TAxisReferenceTarget : public IAxisSettingsTarget {
public:
    TAxisReferenceTarget(IAxisDialogChart& chart, IChartCurveController& controller, TAxisReference*& axis,
        std::function<void(TAxisReference* axis)> onReload);

    void SetChartTitle(const QStringList& lines) override;
    void SetAxisTitle(const QString& title) override;
    void SetLabelFormat(const TNumberFormatRec& format) override;
    bool CheckAxisScaling(
        bool autoScale, bool zeroBased, bool& log, double minimum, double maximum, QString& message) override;
    void SetAxisVisible(bool visible) override;
    void SetIncrement(double increment, bool automatic) override;
    void Applied(bool checkResult) override;

private:
    IAxisDialogChart& m_chart;
    IChartCurveController& m_controller;
    TAxisReference*& m_axis;
    std::function<void(TAxisReference* axis)> m_onReload;
};

} // namespace kivo
