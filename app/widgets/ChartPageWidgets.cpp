/*
 * Connects the composers' chart requests and the signal page's controls to the chart controllers.
 * The sink turns each request into the structure the standards controller takes and hands back the
 * colour or series that results. The page forwards its switches straight to the signal controller,
 * while the two range buttons go out through callbacks that its user sets. Refill asks the
 * composer for the curves and then enables the controls by the outcome. UpdateRangeCommands works
 * out the range buttons afresh from the current switches, so it has to run after whatever they
 * depend on has changed.
 */
#include "app/widgets/ChartPageWidgets.h"

#include "app/mainwindow/ChartPageControls.h"
#include "charts/widgets/ChartControllers.h"
#include "charts/widgets/ChartPages.h"
#include "charts/widgets/plot/Chart.h"
#include "engine/SettingsObjects.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kivo {

// Copies the request field by field and lets the controller build its axes from it. The colour
// comes back through the reference argument; a chart that is null or not a standards controller
// gives 0 and draws nothing.
quint32 TFitChartSink::AddGroupPoints(IStandardsCurveController* chart, const TGroupPointsRequest& request)
{
    auto* standards = dynamic_cast<TStandardsCurveController*>(chart);
    quint32 color = 0;
    if (!standards)
        return color;
    TStandardPoints points;
    points.X = request.X;
    points.Y = request.Y;
    points.XLog = request.XLog;
    points.YLog = request.YLog;
    points.GroupCount = request.GroupCount;
    points.GroupIndex = request.GroupIndex;
    points.GroupName = request.GroupName;
    points.ChannelName = request.ChannelName;
    points.ChromaticName = request.ChromaticName;
    points.ProcessID = request.ProcessID;
    points.Title = request.Title;
    points.UnitText = request.UnitText;
    points.ValueKind = request.ValueKind;
    points.Wells = request.Wells;
    points.PointLabels = request.Names;
    points.Errors = request.Errors;
    // A saturation controller passes the standards cast as well, so it has to be tested for first;
    // otherwise it would get the plain BuildAxes instead of the build that works with the current
    // scales.
    if (auto* saturation = dynamic_cast<TSaturationCurveController*>(standards))
        saturation->BuildAxesWithCurrentScales(points, color);
    else
        standards->BuildAxes(points, color);
    return color;
}

// The request is taken by value so that its point arrays and curve data can be moved on rather
// than copied. Returns nullptr when the chart is not a standards controller.
TChartSeries* TFitChartSink::AddGroupCurve(IStandardsCurveController* chart, TGroupCurveRequest request)
{
    auto* standards = dynamic_cast<TStandardsCurveController*>(chart);
    if (!standards)
        return nullptr;
    TGroupCurve curve;
    curve.X = std::move(request.X);
    curve.Y = std::move(request.Y);
    curve.Color = request.Color;
    curve.Marker = request.Marker;
    curve.ProcessID = request.ProcessID;
    curve.GroupCount = request.GroupCount;
    curve.Title = request.Title;
    // The curve needs a TStdCurveData. If the request already holds one, ownership passes over
    // without a copy: release() gives it up and reset() takes it at once, so it has one owner at
    // the end. Any other data stays with the request and is copied below; without data, curve.Data
    // stays empty.
    if (request.Data) {
        if (auto* std = dynamic_cast<TStdCurveData*>(request.Data.get())) {
            request.Data.release();
            curve.Data.reset(std);
        } else {
            auto data = std::make_unique<TStdCurveData>();
            // The cast picks the assignment of the base class, so only the TCurveData part is
            // copied and the fields that TStdCurveData adds keep their initial values.
            static_cast<TCurveData&>(*data) = *request.Data;
            curve.Data = std::move(data);
        }
    }
    return standards->AddGroupCurve(std::move(curve));
}

TSignalCurvePage::TSignalCurvePage(ISignalCurveController& controller, TSignalCurveComposer& composer, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_composer(composer)
{
    setObjectName(QStringLiteral("SignalCurveView"));
    auto* layout = new QVBoxLayout(this);
    auto* ranges = new QHBoxLayout;
    AddRange = new QPushButton(tr("New &Range"), this);
    AddRange->setToolTip(tr("Create a new range"));
    ChangeRange = new QPushButton(tr("&Change Range"), this);
    auto* rangeZoom = new QGroupBox(this);
    auto* rangeZoomLayout = new QHBoxLayout(rangeZoom);
    ShowRanges = new QRadioButton(tr("Show Ranges"), rangeZoom);
    MouseZoom = new QRadioButton(tr("Mouse Zooming Active"), rangeZoom);
    // Radio buttons with the same parent exclude each other, so the group box makes these two a
    // pair and listening to ShowRanges alone is enough. Checking it before the connections are
    // made means the controller isn't called yet.
    ShowRanges->setChecked(true);
    rangeZoomLayout->addWidget(ShowRanges);
    rangeZoomLayout->addWidget(MouseZoom);
    ThreeD = new QCheckBox(tr("3D Chart"), this);
    ShowInjections = new QCheckBox(tr("Show Injection Markers"), this);
    ShowInjections->setToolTip(tr("if checked: shows injection markers on the x axis."));
    ranges->addWidget(AddRange);
    ranges->addWidget(ChangeRange);
    ranges->addWidget(rangeZoom);
    ranges->addWidget(ThreeD);
    ranges->addWidget(ShowInjections);
    ranges->addStretch();
    layout->addLayout(ranges);

    auto* settings = new QHBoxLayout;
    AxisSettings = new QPushButton(tr("&Axis Settings..."), this);
    CurveSettings = new QPushButton(tr("&Curves Settings..."), this);
    ShowLegend = new QCheckBox(tr("Show Legend"), this);
    ShowLegend->setChecked(controller.IsLegendVisible());
    LegendPos = new QCheckBox(tr("Custom Legend Positioning"), this);
    Crosshair = new QCheckBox(tr("Show crosshair for active curve"), this);
    ZoomIn = new QPushButton(tr("Zoom in"), this);
    ZoomOut = new QPushButton(tr("Zoom out"), this);
    ZoomNormal = new QPushButton(tr("Zoom to normal size"), this);
    for (QWidget* w : std::initializer_list<QWidget*> {
             AxisSettings, CurveSettings, ShowLegend, LegendPos, Crosshair, ZoomIn, ZoomOut, ZoomNormal})
        settings->addWidget(w);
    settings->addStretch();
    layout->addLayout(settings);
    Chart = GetChartPages()->CreateChartPage(controller, tr("Signal Curve"), this);
    layout->addWidget(Chart, 1);

    // Checking ShowRanges after the callback returns ends mouse zooming through the toggled
    // handler below; if it is checked already, no signal follows and nothing changes.
    connect(AddRange, &QPushButton::clicked, this, [this] {
        if (OnAddRange)
            OnAddRange();
        ShowRanges->setChecked(true);
    });
    connect(ChangeRange, &QPushButton::clicked, this, [this] {
        if (OnChangeRange)
            OnChangeRange();
    });
    connect(ShowRanges, &QRadioButton::toggled, this, [this] {
        // Calls the controller only if it disagrees with the button. Example: MouseZoom is clicked
        // while ranges are shown, so ShowRanges becomes false, RangesShown() is still true, and
        // SetZoomMode(true) is called.
        if (m_controller.RangesShown() != ShowRanges->isChecked())
            m_controller.SetZoomMode(!ShowRanges->isChecked());
        UpdateRangeCommands();
    });
    // The crosshair is switched off in the controller while 3D is on, but its check box keeps its
    // mark, so leaving 3D brings back what the user had chosen.
    connect(ThreeD, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_controller.SetCrosshairActive(false);
        else
            m_controller.SetCrosshairActive(Crosshair->isChecked());
        Crosshair->setEnabled(!on);
        UpdateRangeCommands();
    });
    connect(ShowInjections, &QCheckBox::toggled, this, [this](bool on) { m_controller.SetShowInjections(on); });
    connect(AxisSettings, &QPushButton::clicked, this, [this] { m_controller.ShowAxisSettingsDialog(nullptr); });
    connect(CurveSettings, &QPushButton::clicked, this, [this] { m_controller.ShowCurvesSettingsDialog(false); });
    connect(ShowLegend, &QCheckBox::toggled, this, [this](bool on) {
        m_controller.SetLegendVisible(on);
        LegendPos->setEnabled(on);
    });
    connect(LegendPos, &QCheckBox::toggled, this, [this](bool on) { m_controller.SetCustomLegendPosition(on); });
    connect(Crosshair, &QCheckBox::toggled, this, [this](bool on) { m_controller.SetCrosshairActive(on); });
    connect(ZoomIn, &QPushButton::clicked, this, [this] { ZoomChart(&m_controller, true, std::nullopt); });
    connect(ZoomOut, &QPushButton::clicked, this, [this] { ZoomChart(&m_controller, false, std::nullopt); });
    connect(ZoomNormal, &QPushButton::clicked, this, [this] { ResetChartZoom(&m_controller, {}); });

    setTabOrder(AddRange, ChangeRange);
    setTabOrder(ChangeRange, ShowRanges);
    setTabOrder(ShowRanges, MouseZoom);
    setTabOrder(MouseZoom, ThreeD);
    setTabOrder(ThreeD, ShowInjections);
    setTabOrder(ShowInjections, AxisSettings);
    setTabOrder(AxisSettings, CurveSettings);
    setTabOrder(CurveSettings, ShowLegend);
    setTabOrder(ShowLegend, LegendPos);
    setTabOrder(LegendPos, Crosshair);
    setTabOrder(Crosshair, ZoomIn);
    setTabOrder(ZoomIn, ZoomOut);
    setTabOrder(ZoomOut, ZoomNormal);
    // No curves are drawn yet, so the chart controls start disabled until a Refill reports a
    // series.
    setChartControlsEnabled(false);
    UpdateRangeCommands();
}

void TSignalCurvePage::SetSignedRun(bool signedRun)
{
    m_signed = signedRun;
    UpdateRangeCommands();
}

void TSignalCurvePage::UpdateRangeCommands()
{
    // The active ribbon is read from the controller at this moment and no signal for it is
    // connected here, so a change of ribbon shows on the buttons only after another call.
    const TRangeCommandStates states
        = RangeCommandStates(MouseZoom->isChecked(), m_signed, m_controller.HasActiveRibbon(), ThreeD->isChecked());
    AddRange->setEnabled(states.AddRange);
    ChangeRange->setEnabled(states.ChangeRange);
}

void TSignalCurvePage::Refill()
{
    const TSignalFillResult result = m_composer.ShowSignalCurves(false);
    // If the composer did not run, the result says nothing about series and the controls keep
    // their state. The range commands are refreshed either way.
    if (result.Ran)
        setChartControlsEnabled(result.HasSeries);
    UpdateRangeCommands();
}

void TSignalCurvePage::setChartControlsEnabled(bool enabled)
{
    AxisSettings->setEnabled(enabled);
    CurveSettings->setEnabled(enabled);
    ShowLegend->setEnabled(enabled);
    // Positioning needs a visible legend: with enabled true but ShowLegend unchecked, this box
    // stays disabled until the ShowLegend handler enables it.
    LegendPos->setEnabled(enabled && ShowLegend->isChecked());
    ThreeD->setEnabled(enabled);
}

} // namespace kivo
