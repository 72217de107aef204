/*
 * Keeps the ribbon's axis controls and the active chart's axes in step, in both directions. Update
 * reads the chosen vertical axis and the horizontal one from the chart and writes them into the
 * widgets; a click or a finished edit goes the other way, through Apply, to the shared rules and
 * back to the chart. The values last read from the chart stay in m_shownX and m_shownY, against
 * which Apply sets a change. While Update runs, m_updating keeps its own refill from starting
 * another round.
 */
#include "app/widgets/ribbon/AxisRibbonGroup.h"

#include "charts/widgets/ChartRenderer.h"
#include "core/boxes/UserMessages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>

namespace kivo {

TAxisRibbonGroup::TAxisRibbonGroup(TParts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    // Without the box the widget pointers stay null and nothing is connected; Update and Visible
    // test the box again, so the object stays inert.
    if (!m_parts.Controls)
        return;
    m_select = m_parts.Controls->findChild<QComboBox*>(QStringLiteral("CBYAxisSelect"));
    m_xCaption = m_parts.Controls->findChild<QLabel*>(QStringLiteral("LXAxis"));
    m_x = Find(QStringLiteral("BXAxis"));
    m_y = Find(QStringLiteral("BYAxis"));
    ConnectAxis(m_x, true);
    ConnectAxis(m_y, false);
    // Another vertical axis chosen.
    if (m_select)
        connect(m_select, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_updating)
                Update();
        });
}

TAxisRibbonGroup::TAxisWidgets TAxisRibbonGroup::Find(const QString& prefix) const
{
    QWidget& box = *m_parts.Controls;
    return {box.findChild<QToolButton*>(prefix + QStringLiteral("Lin")),
        box.findChild<QToolButton*>(prefix + QStringLiteral("Log")),
        box.findChild<QToolButton*>(prefix + QStringLiteral("AutoScale")),
        box.findChild<QToolButton*>(prefix + QStringLiteral("StartZero")),
        box.findChild<QLineEdit*>(prefix + QStringLiteral("Min")),
        box.findChild<QLineEdit*>(prefix + QStringLiteral("Max"))};
}

void TAxisRibbonGroup::ConnectAxis(const TAxisWidgets& widgets, bool xAxis)
{
    // clicked comes from a press and not from setChecked, so the states Show sets do not come back
    // as changes.
    const auto button = [this, xAxis](QToolButton* b, TAxisRibbonSender sender) {
        if (b)
            connect(b, &QToolButton::clicked, this, [this, xAxis, sender] { Apply(xAxis, sender); });
    };
    button(widgets.Lin, TAxisRibbonSender::Lin);
    button(widgets.Log, TAxisRibbonSender::Log);
    button(widgets.AutoScale, TAxisRibbonSender::AutoScale);
    button(widgets.StartZero, TAxisRibbonSender::StartZero);
    const auto edit = [this, xAxis](QLineEdit* e, TAxisRibbonSender sender) {
        if (e)
            connect(e, &QLineEdit::editingFinished, this, [this, xAxis, sender, e] {
                // Leaving a field can end its editing even when nothing was typed, and only typed
                // text may change the axis. The flag is cleared here as well because Apply can
                // return before Show has set the text, which would clear it.
                if (e->isModified())
                    Apply(xAxis, sender);
                e->setModified(false);
            });
    };
    edit(widgets.Min, TAxisRibbonSender::Min);
    edit(widgets.Max, TAxisRibbonSender::Max);
}

bool TAxisRibbonGroup::Visible() const
{
    return m_parts.Controls && m_parts.ActivePage
        && AxisRibbonVisible(m_parts.ModernStyle && m_parts.ModernStyle(), m_parts.ActivePage());
}

void TAxisRibbonGroup::Show(const TAxisWidgets& w, const TAxisRibbonControls& controls)
{
    // All four buttons or nothing: with one missing, the two limit fields are left as they are
    // too.
    for (QToolButton* b : {w.Lin, w.Log, w.AutoScale, w.StartZero})
        if (!b)
            return;
    w.Log->setChecked(controls.Log);
    w.Lin->setChecked(controls.Lin);
    w.AutoScale->setChecked(controls.AutoScale);
    w.StartZero->setEnabled(controls.StartZeroEnabled);
    w.StartZero->setChecked(controls.StartZero);
    for (QLineEdit* e : {w.Min, w.Max}) {
        if (!e)
            continue;
        e->setEnabled(controls.MinMaxEnabled);
        // An empty pattern leaves the validator of an earlier call in place.
        if (!controls.EditRegex.isEmpty())
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(controls.EditRegex), e));
    }
    if (w.Min)
        w.Min->setText(controls.Min);
    if (w.Max)
        w.Max->setText(controls.Max);
}

TAxisRibbonControls TAxisRibbonGroup::Read(const TAxisWidgets& w, const TAxisRibbonControls& shown)
{
    // Starting from the shown values keeps what is not read from a widget, such as the edit
    // pattern and the enabled flags, and stands in for a widget that was not found.
    TAxisRibbonControls controls = shown;
    if (w.Log)
        controls.Log = w.Log->isChecked();
    if (w.Lin)
        controls.Lin = w.Lin->isChecked();
    if (w.AutoScale)
        controls.AutoScale = w.AutoScale->isChecked();
    if (w.StartZero)
        controls.StartZero = w.StartZero->isChecked();
    if (w.Min)
        controls.Min = w.Min->text();
    if (w.Max)
        controls.Max = w.Max->text();
    return controls;
}

void TAxisRibbonGroup::Update()
{
    if (!m_parts.Controls)
        return;
    const bool visible = Visible();
    m_parts.Controls->setVisible(visible);
    ICurvePlotController* chart = m_parts.ActiveChart ? m_parts.ActiveChart() : nullptr;
    if (!visible || !chart)
        return;
    m_updating = true;
    // An empty box has index -1, which becomes 0, the first entry. The index is taken before the
    // box is cleared so that the choice survives the refill.
    int32_t index = m_select ? std::max(0, m_select->currentIndex()) : 0;
    TAxisScaleState yState;
    const QStringList titles = chart->GetAxisList(index, yState);
    if (m_select) {
        const QSignalBlocker held(m_select);
        m_select->clear();
        m_select->addItems(titles);
        m_select->setCurrentIndex(titles.isEmpty() ? -1 : index);
    }
    m_shownY = AxisRibbonControlsFor(yState);
    Show(m_y, m_shownY);
    const TAxisScaleState xState = chart->GetXAxisInfo();
    m_shownX = AxisRibbonControlsFor(xState);
    Show(m_x, m_shownX);
    if (m_xCaption)
        m_xCaption->setText(XAxisRibbonCaption(xState.Title));
    m_updating = false;
}

void TAxisRibbonGroup::Apply(bool xAxis, TAxisRibbonSender sender)
{
    if (m_updating || !Visible() || (m_parts.Locked && *m_parts.Locked))
        return;
    ICurvePlotController* chart = m_parts.ActiveChart ? m_parts.ActiveChart() : nullptr;
    auto* curves = dynamic_cast<TChartCurveLogic*>(chart);
    if (!chart || !curves)
        return;
    TAxisReference* axis
        = xAxis ? curves->GetXAxisReference() : chart->GetAxis(m_select ? m_select->currentIndex() : -1);
    if (!axis)
        return;
    const TAxisWidgets& widgets = xAxis ? m_x : m_y;
    // A reference to the member that Update rewrites, so it holds the old values only until the
    // Update at the end.
    const TAxisRibbonControls& shown = xAxis ? m_shownX : m_shownY;
    TAxisRibbonControls controls = Read(widgets, shown);
    TAxisRibbonTarget target;
    target.CheckScaling = [axis](const TAxisScalingRequest& request, bool& log, QString& message) {
        return CheckAxisScaling(
            axis, request.AutoScale, request.StartZero, log, request.Minimum, request.Maximum, message);
    };
    target.ApplySettings = [chart, &axis] {
        chart->UpdateAxisLabels(axis);
        chart->ApplyAxisSettings(axis, false);
    };
    target.ShowMessage = [](const QString& text, const QString& caption) { Inform(text, caption); };
    const TAxisRibbonResult result = ApplyAxisRibbonControls(sender, controls, shown, target);
    // Shown whatever the result, so the widgets follow the values as the rules left them. Only an
    // applied change reads the chart again, which also renews m_shownX and m_shownY for the next
    // comparison.
    Show(widgets, controls);
    if (result == TAxisRibbonResult::Applied)
        Update();
}

} // namespace kivo
