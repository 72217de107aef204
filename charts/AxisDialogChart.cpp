/*
 * Connects the axis settings dialog to an axis reference: ReadDialogAxis gathers the values the
 * dialog starts from, and TAxisReferenceTarget carries each applied setting back to the chart, the
 * reference or its controller. The setters work on whatever reference m_axis names at that moment,
 * and Applied ends the sequence.
 */
#include "charts/AxisDialogChart.h"

#include "charts/curves/ChartCurveLogic.h"

namespace kivo {

TAxisDialogAxis ReadDialogAxis(const TAxisReference& axis, const IAxisDialogChart& chart)
{
    TAxisDialogAxis read;
    read.ChartTitle = chart.ChartTitle();
    read.NumberFormat = axis.NumberFormat;
    read.LowerLimit = axis.LowerLimit;
    read.AutoIncrement = axis.AutoIncrement;
    const IAxisPort* port = axis.Port();
    // Without a port the scale and increment keep their defaults, while GetPortRange still gets
    // the null pointer.
    if (port) {
        read.Scale = port->Scale();
        read.DesiredIncrement = read.Scale.DesiredIncrement;
    }
    GetPortRange(port, read.ShownMinimum, read.ShownMaximum);
    read.Visible = chart.AxisVisible(axis);
    read.Title = axis.Title;
    return read;
}

TAxisReferenceTarget::TAxisReferenceTarget(IAxisDialogChart& chart, IChartCurveController& controller,
    TAxisReference*& axis, std::function<void(TAxisReference* axis)> onReload)
    : m_chart(chart)
    , m_controller(controller)
    , m_axis(axis)
    , m_onReload(std::move(onReload))
{ }

void TAxisReferenceTarget::SetChartTitle(const QStringList& lines)
{
    m_chart.SetChartTitle(lines);
}

void TAxisReferenceTarget::SetAxisTitle(const QString& title)
{
    m_chart.SetAxisTitle(*m_axis, title);
    // ReadDialogAxis takes the title from the reference, so this copy must follow the chart's.
    m_axis->Title = title;
}

void TAxisReferenceTarget::SetLabelFormat(const TNumberFormatRec& format)
{
    m_axis->NumberFormat = format;
}

bool TAxisReferenceTarget::CheckAxisScaling(
    bool autoScale, bool zeroBased, bool& log, double minimum, double maximum, QString& message)
{
    // The qualifier is needed: inside the class the plain name finds this member and hides the
    // free function.
    return kivo::CheckAxisScaling(m_axis, autoScale, zeroBased, log, minimum, maximum, message);
}

void TAxisReferenceTarget::SetAxisVisible(bool visible)
{
    m_chart.SetAxisVisible(*m_axis, visible);
}

void TAxisReferenceTarget::SetIncrement(double increment, bool automatic)
{
    if (m_axis->Controller && m_axis->Axis)
        m_axis->Controller->ChartPort().SetDesiredIncrement(m_axis->Axis, increment);
    // The flag is kept even when no chart axis could take the increment.
    m_axis->AutoIncrement = automatic;
}

void TAxisReferenceTarget::Applied(bool)
{
    m_axis->MaxLabelWidth = -1;
    if (m_onReload)
        m_onReload(m_axis);
    m_controller.UpdateAxisLabels(m_axis);
    m_controller.ApplyAxisSettings(m_axis, true);
}

} // namespace kivo
