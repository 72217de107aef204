/*
 * Builds the signal and spectrum chart pages around a curve controller each, with the flow layout,
 * control row and mouse routing they share. A control acts on the controller or on a callback set
 * by the owner; a bound composer fills the curves, and Filled then sets hints, captions and
 * enabled states. Both pages give their widgets the starting ticks before connecting them, so
 * these run no handlers. 3-D mode overrides the crosshair, whose check box keeps its tick
 * meanwhile. Two adapters at the top hand fit points and curves to a chart, and the last function
 * carries the pages' switches to and from an options struct.
 */
#include "app/widgets/pages/ChartPageWidgets.h"

#include "charts/pages/ChartPageControls.h"
#include "charts/pages/ChartSupport.h"
#include "charts/widgets/ChartControllers.h"
#include "charts/widgets/CurveController.h"
#include "charts/widgets/SpectrumCurveController.h"
#include "charts/widgets/plot/Chart.h"
#include "engine/SettingsObjects.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kivo {

QLabel* EmptyChartHint(QWidget& page)
{
    auto* hint = new QLabel(page.tr("To draw curves, tick a data node in the workflow tree and wells in the content "
                                    "filter tree."),
        &page);
    hint->setObjectName(QStringLiteral("LChooseWellsHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    return hint;
}

quint32 TFitChartSink::AddGroupPoints(IStandardsCurveController* chart, const TGroupPointsRequest& request)
{
    // Only standards controllers can take points. Any other controller, and null, gives colour 0
    // and draws nothing.
    auto* standards = dynamic_cast<TStandardsCurveController*>(chart);
    quint32 color = 0;
    if (!standards)
        return color;
    // The request is copied field by field into the chart's own struct, with Names going to
    // PointLabels. A field added to the request has to be added here too, or it is lost on the
    // way.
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
    points.MessType = request.MessType;
    points.YAxisTitle = request.YAxisTitle;
    points.Wells = request.Wells;
    points.PointLabels = request.Names;
    points.Errors = request.Errors;
    // A saturation controller is a standards controller too, so it has to be looked for first to
    // get its own build call with the current scales. Whatever the call leaves in color is
    // returned.
    if (auto* saturation = dynamic_cast<TSaturationCurveController*>(standards))
        saturation->BuildAxesWithCurrentScales(points, color);
    else
        standards->BuildAxes(points, color);
    return color;
}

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
    if (request.Data) {
        // Data that already is TStdCurveData changes owner without a copy: the cast pointer is
        // noted, the request lets go of it and the curve takes it over. Without release, request
        // and curve would both free the object.
        if (auto* std = dynamic_cast<TStdCurveData*>(request.Data.get())) {
            request.Data.release();
            curve.Data.reset(std);
        } else {
            // Other curve data is copied as its TCurveData part into a fresh TStdCurveData, whose
            // additional fields keep their defaults. The original stays with the request and is
            // freed on return.
            auto data = std::make_unique<TStdCurveData>();
            static_cast<TCurveData&>(*data) = *request.Data;
            curve.Data = std::move(data);
        }
    }
    return standards->AddGroupCurve(std::move(curve));
}

namespace {

// Lays its items out left to right and starts a new line where the next one does not fit.
class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget* parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~TFlowLayout() override
    {
        // A layout owns its items but not the widgets in them. takeAt(0) gives null once the list
        // is empty, which ends the loop.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        // The caller becomes the owner of the taken item. The check is needed because
        // QList::takeAt must not get an index outside the list.
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A trial run that places nothing: Arrange returns the height its lines need at this width, so
    // the parent layout can give more height as the window narrows.
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        Arrange(rect, true);
    }
    QSize sizeHint() const override
    {
        // One line as wide as all items.
        int width = 0;
        int height = 0;
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            width += item->sizeHint().width() + spacing();
            height = std::max(height, item->sizeHint().height());
        }
        return {width, height};
    }
    QSize minimumSize() const override
    {
        // Takes the widest and the tallest minimum of the single items, not their sum, so the
        // window may shrink until the widest item fills a line.
        QSize size;
        for (QLayoutItem* item : m_items)
            if (!item->isEmpty())
                size = size.expandedTo(item->minimumSize());
        return size;
    }

private:
    // Items of a line share its middle, so labels stand level with their boxes.
    int Arrange(const QRect& rect, bool place) const
    {
        // At width 300 and gap 6, items 120, 100 and 90 wide go like this: the first two start at
        // 0 and 126; the third would start at 232 and end at 322, so it opens a new line at 0.
        const int gap = std::max(spacing(), 4);
        int x = rect.x();
        int y = rect.y();
        int lineHeight = 0;
        QList<std::pair<QLayoutItem*, QRect>> line;
        const auto endLine = [&] {
            // Items are collected and placed only when their line is complete, because the shift
            // to the middle needs the line's final height: an item 20 high in a line of 30 moves
            // down by 5. A trial run only empties the list.
            if (place)
                for (const auto& [item, r] : line)
                    item->setGeometry(r.translated(0, (lineHeight - r.height()) / 2));
            line.clear();
        };
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            // An item wider than the line takes the line, down to its minimum.
            QSize hint = item->sizeHint();
            hint.setWidth(std::max(item->minimumSize().width(), std::min(hint.width(), rect.width())));
            // The first item of a line is never wrapped, so one wider than the page does not leave
            // an empty line before it.
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                endLine();
                x = rect.x();
                y += lineHeight + gap;
                lineHeight = 0;
            }
            line.append({item, QRect(QPoint(x, y), hint)});
            x += hint.width() + gap;
            lineHeight = std::max(lineHeight, hint.height());
        }
        endLine();
        // The last line adds its height but no gap; without items the result is 0.
        return y + lineHeight - rect.y();
    }

    QList<QLayoutItem*> m_items;
};

// The shared chart controls; each acts on the controller of the moment. The caller lays them out.
TChartControlRow MakeChartControlRow(QWidget& page, std::function<ICurvePlotController*()> controller)
{
    // Alt+A and Alt+C belong to the window's "C&alculations" and "&Chart" (the ribbon's tabs alike).
    TChartControlRow row {new QPushButton(QObject::tr("A&xis Settings..."), &page),
        new QPushButton(QObject::tr("C&urves Settings..."), &page), new QCheckBox(QObject::tr("Show Legend"), &page),
        new QCheckBox(QObject::tr("Custom Legend Positioning"), &page),
        new QCheckBox(QObject::tr("Show crosshair for active curve"), &page),
        new QPushButton(QObject::tr("Zoom in"), &page), new QPushButton(QObject::tr("Zoom out"), &page),
        new QPushButton(QObject::tr("Zoom to normal size"), &page)};
    // Asked once here for the initial tick, before the box is connected, so setting it changes
    // nothing in the chart. The handlers below ask again each time, which lets the controller
    // change or be missing.
    ICurvePlotController* first = controller();
    row.ShowLegend->setChecked(first && first->IsLegendVisible());
    using TAct = std::function<void(ICurvePlotController*)>;
    const auto click = [&page, controller](QPushButton* button, TAct act) {
        QObject::connect(button, &QPushButton::clicked, &page, [controller, act] {
            if (ICurvePlotController* c = controller())
                act(c);
        });
    };
    click(row.AxisSettings, [](ICurvePlotController* c) { c->ShowAxisSettingsDialog(nullptr); });
    click(row.CurveSettings, [](ICurvePlotController* c) { c->ShowCurvesSettingsDialog(false); });
    // No point is given, unlike in the pages' context menus, which zoom at the clicked position.
    click(row.ZoomIn, [](ICurvePlotController* c) { ZoomChart(c, true, std::nullopt); });
    click(row.ZoomOut, [](ICurvePlotController* c) { ZoomChart(c, false, std::nullopt); });
    click(row.ZoomNormal, [](ICurvePlotController* c) { ResetChartZoom(c, {}); });
    QCheckBox* legendPos = row.LegendPos;
    QObject::connect(row.ShowLegend, &QCheckBox::toggled, &page, [controller, legendPos](bool shown) {
        if (ICurvePlotController* c = controller())
            c->SetLegendVisible(shown);
        legendPos->setEnabled(shown);
    });
    QObject::connect(row.LegendPos, &QCheckBox::toggled, &page, [controller](bool custom) {
        if (ICurvePlotController* c = controller())
            c->SetCustomLegendPosition(custom);
    });
    QObject::connect(row.Crosshair, &QCheckBox::toggled, &page, [controller](bool active) {
        if (ICurvePlotController* c = controller())
            c->SetCrosshairActive(active);
    });
    return row;
}

} // namespace

void RouteChartMouse(TChart* chart, const std::function<ICurvePlotController*()>& controller)
{
    if (!chart)
        return;
    // The chart keeps these handlers, each with its own copy of the getter, so whatever the getter
    // reaches must live as long as the chart. The controller is looked up at each event, so a
    // change of controller needs no new routing.
    chart->OnMouseDown = [controller](int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        RouteChartMouseDown(controller(), x, y, button, modifiers);
    };
    chart->OnMouseMove = [controller](int x, int y) {
        if (ICurvePlotController* c = controller())
            c->ChartMouseMove(x, y);
    };
    chart->OnMouseUp = [controller](int, int, Qt::MouseButton) {
        if (ICurvePlotController* c = controller())
            c->ChartMouseUp();
    };
}

TChartControlRow BuildChartControlRow(
    QWidget& page, QVBoxLayout& layout, std::function<ICurvePlotController*()> controller)
{
    TChartControlRow row = MakeChartControlRow(page, std::move(controller));
    AddFlowRow(page, layout,
        {row.AxisSettings, row.CurveSettings, row.ShowLegend, row.LegendPos, row.Crosshair, row.ZoomIn, row.ZoomOut,
            row.ZoomNormal});
    return row;
}

QWidget* AddFlowRow(QWidget& page, QBoxLayout& layout, const QList<QWidget*>& widgets)
{
    auto* row = new QWidget(&page);
    auto* flow = new TFlowLayout(row);
    // Adding a widget makes it a child of the row, so hiding or deleting the returned widget takes
    // its controls along.
    for (QWidget* w : widgets)
        flow->addWidget(w);
    layout.addWidget(row);
    return row;
}

namespace {

TChartControlRow MakeChartControlRow(QWidget& page, ICurvePlotController& controller)
{
    // Wraps a fixed controller as a getter. Only its address is kept, so the controller has to
    // outlive the page.
    return MakeChartControlRow(page, [c = &controller] { return c; });
}

TChartControlRow BuildChartControlRow(QWidget& page, QVBoxLayout& layout, ICurvePlotController& controller)
{
    // The qualified name picks the public function above that takes a getter, not this overload
    // again.
    return kivo::BuildChartControlRow(page, layout, [c = &controller] { return c; });
}

} // namespace

TSignalCurvePage::TSignalCurvePage(ISignalCurveController& controller, TSignalCurveComposer* composer, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    // Control row and chart come first, since the popup and the tab order need their widgets.
    // Connecting comes after the radio buttons got their first ticks, so these call no handler.
    setObjectName(QStringLiteral("SignalCurveView"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildControlRow());
    BuildChartArea(*layout);
    BuildPopup();
    ConnectControls();

    // Links each widget to the next, so the Tab key walks through the controls in this order and
    // ends in the chart. A new control needs its place in this list.
    QWidget* previous = AddRange;
    for (QWidget* next : std::initializer_list<QWidget*> {ChangeRange, ShowRanges, MouseZoom, ThreeD, ShowInjections,
             AxisSettings, CurveSettings, ShowLegend, LegendPos, ZoomIn, ZoomOut, ZoomNormal, Crosshair, LockToData,
             LockToCurve, XValue, Chart}) {
        setTabOrder(previous, next);
        previous = next;
    }
    // Nothing is drawn yet, so the chart controls stay off until Filled reports a series. The next
    // call brings the controller and the read-outs in line with the unticked crosshair box.
    SetChartControlsEnabled(false);
    CrosshairSwitched();
    Bind(composer);
    UpdateRangeCommands();
}

// The row above the chart: ranges, 3-D, injections, the common chart controls and the crosshair read-outs.
QWidget* TSignalCurvePage::BuildControlRow()
{
    Controls = new QWidget(this);
    Controls->setObjectName(QStringLiteral("SignalControls"));
    auto* flow = new TFlowLayout(Controls);
    AddRange = new QPushButton(tr("New &Range"), Controls);
    AddRange->setObjectName(QStringLiteral("AddRange"));
    AddRange->setToolTip(tr("Create a new range"));
    ChangeRange = new QPushButton(tr("Chan&ge Range"), Controls); // C is the window's "&Chart"
    ChangeRange->setObjectName(QStringLiteral("BChangeRange"));
    // Qt makes radio buttons exclusive among the children of one parent. The box therefore keeps
    // this pair apart from the lock buttons of the crosshair group.
    auto* rangeZoom = new QGroupBox(Controls);
    rangeZoom->setObjectName(QStringLiteral("GBRangeZoom"));
    auto* rangeZoomLayout = new QHBoxLayout(rangeZoom);
    rangeZoomLayout->setContentsMargins(6, 2, 6, 2);
    ShowRanges = new QRadioButton(tr("Show Ranges"), rangeZoom);
    ShowRanges->setObjectName(QStringLiteral("RBRange"));
    MouseZoom = new QRadioButton(tr("Mouse Zooming Active"), rangeZoom);
    MouseZoom->setObjectName(QStringLiteral("RBZoom"));
    ShowRanges->setChecked(true);
    rangeZoomLayout->addWidget(ShowRanges);
    rangeZoomLayout->addWidget(MouseZoom);
    ThreeD = new QCheckBox(tr("3D Chart"), Controls);
    ThreeD->setObjectName(QStringLiteral("CB3DView"));
    ShowInjections = new QCheckBox(tr("Show Injection Markers"), Controls);
    ShowInjections->setObjectName(QStringLiteral("CBShowInjections"));
    ShowInjections->setToolTip(tr("if checked: shows injection markers on the x axis."));

    // Fills the inherited control pointers in one assignment to the base part. Everything below
    // that names or moves these controls, BuildCrosshairGroup included, needs this done first.
    static_cast<TChartControlRow&>(*this) = MakeChartControlRow(*Controls, m_controller);
    AxisSettings->setObjectName(QStringLiteral("BSignalAxisSettings"));
    CurveSettings->setObjectName(QStringLiteral("BSignalCurveSettings"));
    ShowLegend->setObjectName(QStringLiteral("CBSignalShowLegend"));
    LegendPos->setObjectName(QStringLiteral("CBSignalLegendPos"));
    Crosshair->setObjectName(QStringLiteral("CBSignalCrossHair"));
    ZoomIn->setObjectName(QStringLiteral("BSignalZoomIn"));
    ZoomOut->setObjectName(QStringLiteral("BSignalZoomOut"));
    ZoomNormal->setObjectName(QStringLiteral("BSignalZoomNormal"));

    BuildCrosshairGroup();

    // The boxes around the time and y read-outs are not kept as fields. They are reached through
    // the parent that XValue and YValue got when BuildCrosshairGroup added them to the box
    // layouts.
    for (QWidget* w : std::initializer_list<QWidget*> {AddRange, ChangeRange, rangeZoom, ThreeD, ShowInjections,
             AxisSettings, CurveSettings, ShowLegend, LegendPos, ZoomIn, ZoomOut, ZoomNormal, CrosshairGroup,
             XValue->parentWidget(), YValue->parentWidget()})
        flow->addWidget(w);
    return Controls;
}

// The crosshair switch with its locking, and the time and y read-outs as flow items of their own.
void TSignalCurvePage::BuildCrosshairGroup()
{
    // The crosshair group: the switch and the locking; the time and the y read-out follow as flow items of their
    // own, so a narrow window puts them on the next line instead of growing.
    CrosshairGroup = new QGroupBox(Controls);
    CrosshairGroup->setObjectName(QStringLiteral("GBSignalCrossHair"));
    auto* cross = new QHBoxLayout(CrosshairGroup);
    cross->setContentsMargins(6, 2, 6, 2);
    Crosshair->setParent(CrosshairGroup);
    LockToData = new QRadioButton(tr("lock to data"), CrosshairGroup);
    LockToData->setObjectName(QStringLiteral("RBSignalSample"));
    LockToCurve = new QRadioButton(tr("lock to curve"), CrosshairGroup);
    LockToCurve->setObjectName(QStringLiteral("RBSignalCurve"));
    LockToData->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*> {Crosshair, LockToData, LockToCurve})
        cross->addWidget(w);
    const auto readOut = [this](const char* name) {
        auto* box = new QWidget(Controls);
        box->setObjectName(QString::fromLatin1(name));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        return row;
    };
    QHBoxLayout* time = readOut("SignalCrossHairTime");
    QHBoxLayout* value = readOut("SignalCrossHairValue");
    XCaption = new QLabel(tr("Time:"), Controls);
    XCaption->setObjectName(QStringLiteral("LSignalXValue"));
    XValue = new QLineEdit(Controls);
    XValue->setObjectName(QStringLiteral("XSignalValue"));
    XValue->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000.000")));
    XCaption->setBuddy(XValue);
    XUnit = new QLabel(Controls);
    XUnit->setObjectName(QStringLiteral("LSignalXUnit"));
    XUnit->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("min")));
    YCaption = new QLabel(tr("Temperature:"), Controls);
    YCaption->setObjectName(QStringLiteral("LSignalYValue"));
    YValue = new QLabel(Controls);
    YValue->setObjectName(QStringLiteral("YSignalValue"));
    YValue->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000.000")));
    YValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QWidget* w : std::initializer_list<QWidget*> {XCaption, XValue, XUnit})
        time->addWidget(w);
    for (QWidget* w : std::initializer_list<QWidget*> {YCaption, YValue})
        value->addWidget(w);
    // The filter sees clicks and loss of focus, which start and end the typing of a time in
    // eventFilter.
    XValue->installEventFilter(this);
}

// The hint while no well is selected, and the chart.
void TSignalCurvePage::BuildChartArea(QVBoxLayout& layout)
{
    EmptyLabel = new QLabel(QString::fromLatin1(SignalPageText::NoSelection), this);
    EmptyLabel->setObjectName(QStringLiteral("LWellSelected"));
    EmptyLabel->setAlignment(Qt::AlignCenter);
    layout.addWidget(EmptyLabel);
    EmptyHint = EmptyChartHint(*this);
    layout.addWidget(EmptyHint);
    // A controller without a chart gets an empty widget in its place, so tab order, menu and
    // position mapping can use Chart without a null check. Stretch 1 gives it the spare height.
    Chart = m_controller.GetChart();
    if (!Chart)
        Chart = new QWidget(this);
    Chart->setObjectName(QStringLiteral("SignalCurve"));
    layout.addWidget(Chart, 1);
}

// The chart's context menu and what its items do.
void TSignalCurvePage::BuildPopup()
{
    RouteChartMouse(m_controller.GetChart(), [this]() -> ICurvePlotController* { return &m_controller; });
    Chart->setContextMenuPolicy(Qt::CustomContextMenu);
    Popup = new QMenu(this);
    Popup->setObjectName(QStringLiteral("SignalCurvePopUp"));
    AddRangeAction = Popup->addAction(tr("&Add Range ..."));
    DeleteRangeAction = Popup->addAction(tr("&Delete Active Range"));
    CommentAction = Popup->addAction(tr("Insert &Comment on Mouse Position..."));
    Popup->addSeparator();
    ZoomNormalAction = Popup->addAction(tr("&Zoom to Normal Size"));
    ZoomInAction = Popup->addAction(tr("Zoom &In (+)"));
    ZoomOutAction = Popup->addAction(tr("Zoom &Out (-)"));
    ZoomRangeAction = Popup->addAction(tr("Zoom in Active &Range"));
    Popup->addSeparator();
    EditLegendAction = Popup->addAction(tr("Edit &Legend"));
    BitmapAction = Popup->addAction(tr("Create Normal &Bitmap..."));
    HighResBitmapAction = Popup->addAction(tr("Create &High Resolution Bitmap..."));
    // exec returns only when the menu has closed, so the controller knows the popup as open from
    // PreparePopup until then. A return between the two would leave it marked open.
    connect(Chart, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        PreparePopup(at);
        Popup->exec(Chart->mapToGlobal(at));
        m_controller.SetPopupOpen(false);
    });
    // The menu item presses the button, so both run the same handler. click() does nothing on a
    // disabled button; UpdateRangeCommands gives both the same state.
    connect(AddRangeAction, &QAction::triggered, AddRange, &QPushButton::click);
    connect(DeleteRangeAction, &QAction::triggered, this, [this] {
        if (OnDeleteRange)
            OnDeleteRange();
        UpdateRangeCommands();
    });
    // The stored click position is used, since the cursor has moved to the menu item by the time
    // the action runs.
    connect(CommentAction, &QAction::triggered, this,
        [this] { m_controller.InsertCommentAtMouse(Chart->mapToGlobal(m_popupAt)); });
    connect(ZoomNormalAction, &QAction::triggered, this, [this] { ResetChartZoom(&m_controller, {}); });
    // The controller takes the popup point on the screen.
    connect(ZoomInAction, &QAction::triggered, this,
        [this] { ZoomChart(&m_controller, true, QPointF(Chart->mapToGlobal(m_popupAt))); });
    connect(ZoomOutAction, &QAction::triggered, this,
        [this] { ZoomChart(&m_controller, false, QPointF(Chart->mapToGlobal(m_popupAt))); });
    connect(ZoomRangeAction, &QAction::triggered, this, [this] {
        if (OnZoomRange)
            OnZoomRange();
    });
    connect(EditLegendAction, &QAction::triggered, this, [this] { m_controller.ShowCurvesSettingsDialog(true); });
    // Tag 0 makes the normal bitmap and 1 the high resolution one. The source is passed as a
    // function, so the read-out texts are taken when that function is called.
    const auto bitmap = [this](int32_t tag) {
        CreateChartBitmap(tag, [this] { return TBitmapSource {&m_controller, XValue->text(), YValue->text(), false}; });
    };
    connect(BitmapAction, &QAction::triggered, this, [bitmap] { bitmap(0); });
    connect(HighResBitmapAction, &QAction::triggered, this, [bitmap] { bitmap(1); });
}

void TSignalCurvePage::ConnectControls()
{
    connect(AddRange, &QPushButton::clicked, this, [this] {
        if (OnAddRange)
            OnAddRange();
        // After the callback the page goes back to showing ranges; if MouseZoom was ticked, this
        // also runs the toggle handler below.
        ShowRanges->setChecked(true);
        UpdateRangeCommands();
    });
    connect(ChangeRange, &QPushButton::clicked, this, [this] {
        if (OnChangeRange)
            OnChangeRange();
    });
    // The two radio buttons exclude each other, so this one signal reports a change in either
    // direction. The controller is called only when it differs from the button, so a button set to
    // match it causes no second switch.
    connect(ShowRanges, &QRadioButton::toggled, this, [this] {
        if (m_controller.RangesShown() != ShowRanges->isChecked())
            m_controller.SetZoomMode(!ShowRanges->isChecked());
        UpdateRangeCommands();
    });
    connect(ThreeD, &QCheckBox::toggled, this, [this](bool on) {
        if (TChart* chart = m_controller.GetChart())
            chart->SetView3D(on);
        CrosshairSwitched();
        UpdateRangeCommands();
    });
    connect(ShowInjections, &QCheckBox::toggled, this, [this](bool on) { m_controller.SetShowInjections(on); });
    // The row's own handler switches the controller; the group follows.
    connect(Crosshair, &QCheckBox::toggled, this, [this] { CrosshairSwitched(); });
    // LockToCurve needs no handler of its own: ticking it unticks LockToData, whose signal then
    // passes false.
    connect(LockToData, &QRadioButton::toggled, this,
        [this] { m_controller.SetCrosshairLockToData(LockToData->isChecked()); });
    connect(XValue, &QLineEdit::returnPressed, this, [this] { TimeTyped(); });
}

void TSignalCurvePage::Bind(TSignalCurveComposer* composer)
{
    // The callbacks keep a pointer to this page, so the composer must not report once the page is
    // gone. Without a composer, Refill does nothing.
    m_composer = composer;
    if (!m_composer)
        return;
    m_composer->Filled = [this](const TSignalFillResult& result) { Filled(result); };
    m_composer->SeriesKnown = [this](bool hasSeries) { ShowEmptyText(!hasSeries); };
}

void TSignalCurvePage::SetSignedRun(bool signedRun)
{
    m_signed = signedRun;
    UpdateRangeCommands();
}

void TSignalCurvePage::UpdateRangeCommands()
{
    // One place works out the range states from four facts: mouse zoom, signed run, an active
    // ribbon and 3-D. Whoever changes one of them has to call this method, so that buttons and
    // menu items agree.
    const TRangeCommandStates states
        = RangeCommandStates(MouseZoom->isChecked(), m_signed, m_controller.HasActiveRibbon(), ThreeD->isChecked());
    AddRange->setEnabled(states.AddRange);
    ChangeRange->setEnabled(states.ChangeRange);
    AddRangeAction->setEnabled(states.AddRange);
    DeleteRangeAction->setEnabled(states.DeleteRange);
    ZoomRangeAction->setEnabled(states.ZoomRange);
}

void TSignalCurvePage::Refill()
{
    if (!m_composer)
        return;
    m_composer->ShowSignalCurves(false);
    UpdateRangeCommands();
}

void TSignalCurvePage::ShowEmptyText(bool show)
{
    EmptyLabel->setVisible(show);
    EmptyHint->setVisible(show);
}

void TSignalCurvePage::Filled(const TSignalFillResult& result)
{
    SetChartControlsEnabled(result.HasSeries);
    ShowEmptyText(!result.HasSeries);
    UpdateRangeCommands();
    UpdateCommentCommand();
    UpdateYCaption();
}

void TSignalCurvePage::SetChartControlsEnabled(bool enabled)
{
    AxisSettings->setEnabled(enabled);
    CurveSettings->setEnabled(enabled);
    ShowLegend->setEnabled(enabled);
    LegendPos->setEnabled(enabled && ShowLegend->isChecked());
    ThreeD->setEnabled(enabled);
}

void TSignalCurvePage::CrosshairSwitched()
{
    // With the crosshair ticked and 3-D switched on, the controller is told false, the lock
    // buttons and the time field go off and the read-outs get no position. The tick itself stays,
    // so switching back to 2-D brings the crosshair back.
    const bool threeD = ThreeD->isChecked();
    // 3-D switches the crosshair off; back in 2-D it follows its check box.
    m_controller.SetCrosshairActive(!threeD && Crosshair->isChecked());
    Crosshair->setEnabled(!threeD);
    const bool shown = !threeD && Crosshair->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*> {LockToData, LockToCurve, XValue})
        w->setEnabled(shown);
    // NaN stands for no position. The enabled state of Crosshair has to be set before this call,
    // because CrosshairMoved reads it to decide whether anything is shown.
    if (!shown)
        CrosshairMoved(kNaN, kNaN);
}

void TSignalCurvePage::CrosshairMoved(double x, double y)
{
    const bool shown = Crosshair->isChecked() && Crosshair->isEnabled();
    const TSignalCrosshairTexts texts
        = SignalCrosshairTexts(x, y, shown, CrosshairYFormat(m_controller.GetSelectedEvaluationData()));
    XUnit->setText(texts.XUnit);
    // While a time is being typed the field is left alone, or each reported position would
    // overwrite the entry. Unit and y value still follow the crosshair.
    if (!m_typing)
        XValue->setText(texts.X);
    YValue->setText(texts.Y);
}

void TSignalCurvePage::CaptionsChanged()
{
    // The unit comes with each crosshair position.
    XUnit->clear();
    UpdateYCaption();
}

void TSignalCurvePage::UpdateYCaption()
{
    // Only a TCurveController lists its axes here; with another controller the caption keeps its
    // text.
    auto* curves = dynamic_cast<TCurveController*>(&m_controller);
    if (!curves)
        return;
    for (const TAxisReference* axis : curves->Axes) {
        const auto& indices = axis->SeriesIndices;
        // The axis that carries the selected curve names the y value. If no axis does, the former
        // caption stays.
        if (std::find(indices.begin(), indices.end(), curves->SelectedIndex) != indices.end()) {
            // A long axis title is shortened, so the read-out keeps to a narrow window.
            const QString caption = axis->Title + QLatin1Char(':');
            // The limit is forty times the width of an x. The cut is made in the middle, so the
            // start and the end of the title stay readable, and the tooltip then holds the full
            // text.
            YCaption->setText(YCaption->fontMetrics().elidedText(
                caption, Qt::ElideMiddle, YCaption->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40));
            YCaption->setToolTip(YCaption->text() == caption ? QString() : caption);
            return;
        }
    }
}

void TSignalCurvePage::UpdateCommentCommand()
{
    CommentAction->setEnabled(!ThreeD->isChecked() && InsertCommentEnabled(&m_controller));
}

void TSignalCurvePage::PreparePopup(QPoint chartPosition)
{
    m_controller.SetPopupOpen(true);
    m_popupAt = chartPosition;
    UpdateRangeCommands();
    UpdateCommentCommand();
}

bool TSignalCurvePage::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the time read-out starts typing: its text is kept and the field emptied; left empty, the kept
    // text comes back.
    if (watched == XValue) {
        // A second click while typing must not clear the field again, or the kept text would be
        // replaced by the half-typed one.
        if (event->type() == QEvent::MouseButtonPress && XValue->isEnabled() && !m_typing) {
            m_typing = true;
            m_keptTime = XValue->text();
            const QSignalBlocker held(XValue);
            XValue->clear();
        } else if (event->type() == QEvent::FocusOut && m_typing) {
            m_typing = false;
            if (XValue->text().trimmed().isEmpty())
                XValue->setText(m_keptTime);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSignalCurvePage::TimeTyped()
{
    // A field reached by the Tab key never entered the typing state, so no text was kept for this
    // entry. The present text is kept instead, and a rejected entry stays as it is.
    if (!m_typing)
        m_keptTime = XValue->text();
    // Cleared before the crosshair moves, so that a position reported by the move can be written
    // into the field.
    m_typing = false;
    if (const std::optional<double> seconds = TypedCrosshairTime(XValue->text()))
        m_controller.MoveCrosshairToX(*seconds);
    else {
        XValue->setText(m_keptTime);
        QApplication::beep();
    }
    // Sets the crosshair again to what its box says, after a rejected entry as well. In 3-D it is
    // left off.
    if (!ThreeD->isChecked())
        m_controller.SetCrosshairActive(Crosshair->isChecked());
}

} // namespace kivo

namespace kivo {

namespace {

QSlider* makeSlider(int minimum, int maximum, int value, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    // The range has to be set first: a new slider runs from 0 to 99 and would cut a start value
    // such as 310 down to 99.
    slider->setValue(value);
    slider->setMinimumWidth(90);
    return slider;
}

} // namespace

TSpectrumCurvePage::TSpectrumCurvePage(ISpectrumCurveController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("SpectrumCurveView"));
    auto* layout = new QVBoxLayout(this);
    // The steps depend on each other: the control row makes the Crosshair switch that
    // BuildCrosshairGroup then takes over, BuildPopup needs Chart, and ConnectControls needs the
    // 3-D box and sliders made here.
    layout->addLayout(BuildTopRow());

    static_cast<TChartControlRow&>(*this) = BuildChartControlRow(*this, *layout, controller);
    BuildCrosshairGroup(*layout);

    EmptyLabel = new QLabel(QString::fromLatin1(SpectrumPageText::NoWell), this);
    EmptyLabel->setObjectName(QStringLiteral("LSpectrumSelected"));
    EmptyLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(EmptyLabel);
    EmptyHint = EmptyChartHint(*this);
    layout->addWidget(EmptyHint);
    Chart = controller.GetChart();
    if (!Chart)
        Chart = new QWidget(this);
    layout->addWidget(Chart, 1);

    BuildPopup();
    ConnectControls();

    QWidget* previous = AddWavelength;
    for (QWidget* next :
        std::initializer_list<QWidget*> {Intervals, ThreeD, Elevation, Rotation, Zoom3D, AxisSettings, CurveSettings,
            ShowLegend, LegendPos, ZoomIn, ZoomOut, ZoomNormal, Crosshair, LockToData, LockToCurve, XValue, Chart}) {
        setTabOrder(previous, next);
        previous = next;
    }
    // The page starts in 2-D without intervals: the sliders appear in Switch3D, and the interval
    // box in SetIntervals once there are items.
    for (QWidget* w : m_3DControls)
        w->setVisible(false);
    IntervalLabel->setVisible(false);
    Intervals->setVisible(false);
    SetChartControlsEnabled(false);
}

// Add Wavelength, the intervals, the 3-D switch and the 3-D view's sliders.
QHBoxLayout* TSpectrumCurvePage::BuildTopRow()
{
    auto* top = new QHBoxLayout;
    AddWavelength = new QPushButton(tr("Add Wavelength"), this);
    AddWavelength->setObjectName(QStringLiteral("BAddChromatic"));
    IntervalLabel = new QLabel(tr("Interval:"), this);
    Intervals = new QComboBox(this);
    Intervals->setObjectName(QStringLiteral("CBSInterval"));
    Intervals->setToolTip(tr("select cycle/intervall to display"));
    Intervals->setMinimumContentsLength(12);
    // An item model of its own gives each entry a check box, so several intervals can be chosen at
    // once, which a plain combo box does not offer.
    m_intervalItems = new QStandardItemModel(Intervals);
    Intervals->setModel(m_intervalItems);
    // Mouse releases in the open list go to the view's viewport and keys to the box, so
    // eventFilter has to watch both.
    Intervals->view()->viewport()->installEventFilter(this);
    Intervals->installEventFilter(this);
    IntervalLabel->setBuddy(Intervals);
    ThreeD = new QCheckBox(tr("3D Chart"), this);
    ThreeD->setObjectName(QStringLiteral("CBS3D"));
    top->addWidget(AddWavelength);
    top->addWidget(IntervalLabel);
    top->addWidget(Intervals);
    top->addWidget(ThreeD);
    // The 3-D view's sliders: elevation and rotation in degrees, zoom in percent.
    const auto addSlider = [&](const QString& caption, QSlider*& slider, QLabel*& value, int minimum, int maximum,
                               int position, const char* name) {
        auto* label = new QLabel(caption, this);
        slider = makeSlider(minimum, maximum, position, this);
        slider->setObjectName(QString::fromLatin1(name));
        label->setBuddy(slider);
        value = new QLabel(this);
        value->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("360 %")));
        top->addWidget(label);
        top->addWidget(slider);
        top->addWidget(value);
        // Label, slider and value are kept together, so Switch3D can show or hide them all in one
        // loop.
        m_3DControls << label << slider << value;
    };
    addSlider(tr("Elevation:"), Elevation, ElevationValue, 270, 360, 310, "TBElevation");
    addSlider(tr("Rotation:"), Rotation, RotationValue, 0, 360, 320, "TBRot");
    addSlider(tr("Zoom"), Zoom3D, ZoomValue, 10, 300, 65, "TBZoom");
    ElevationValue->setText(QString::number(Elevation->value()));
    RotationValue->setText(QString::number(Rotation->value()));
    ZoomValue->setText(ZoomSliderText(Zoom3D->value()));
    top->addStretch();
    return top;
}

// The chart's context menu and what its items do.
void TSpectrumCurvePage::BuildPopup()
{
    RouteChartMouse(m_controller.GetChart(), [this]() -> ICurvePlotController* { return &m_controller; });
    // Without a chart the placeholder keeps Qt's default policy, which does not emit the request
    // below, so the menu stays closed.
    if (TChart* chart = m_controller.GetChart())
        chart->setContextMenuPolicy(Qt::CustomContextMenu);
    Popup = new QMenu(this);
    AddAction = Popup->addAction(tr("&Add Wavelength"));
    RemoveAction = Popup->addAction(tr("&Remove Wavelength"));
    CommentAction = Popup->addAction(tr("Insert &Comment on Mouse Position..."));
    Popup->addSeparator();
    ZoomInAction = Popup->addAction(tr("Zoom in"));
    ZoomOutAction = Popup->addAction(tr("Zoom out"));
    ZoomNormalAction = Popup->addAction(tr("Zoom to normal size"));
    Popup->addSeparator();
    LegendAction = Popup->addAction(tr("Edit &Legend"));
    connect(Chart, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        PreparePopup(at);
        Popup->exec(Chart->mapToGlobal(at));
        m_controller.SetPopupOpen(false);
    });
    connect(AddAction, &QAction::triggered, this, [this] {
        if (OnAddWavelength)
            OnAddWavelength();
    });
    connect(RemoveAction, &QAction::triggered, this, [this] {
        // NaN means that the click hit no wavelength line; PreparePopup then disables the menu
        // item as well.
        if (OnRemoveWavelength && !std::isnan(m_popupWavelength))
            OnRemoveWavelength(m_popupWavelength);
    });
    connect(CommentAction, &QAction::triggered, this,
        [this] { m_controller.InsertCommentAtMouse(Chart->mapToGlobal(m_popupAt)); });
    connect(ZoomInAction, &QAction::triggered, this,
        [this] { ZoomChart(&m_controller, true, QPointF(Chart->mapToGlobal(m_popupAt))); });
    connect(ZoomOutAction, &QAction::triggered, this,
        [this] { ZoomChart(&m_controller, false, QPointF(Chart->mapToGlobal(m_popupAt))); });
    connect(ZoomNormalAction, &QAction::triggered, this, [this] { ResetChartZoom(&m_controller, {}); });
    connect(LegendAction, &QAction::triggered, this, [this] { m_controller.ShowCurvesSettingsDialog(true); });
}

void TSpectrumCurvePage::ConnectControls()
{
    connect(AddWavelength, &QPushButton::clicked, this, [this] {
        if (OnAddWavelength)
            OnAddWavelength();
    });
    // itemChanged also comes when code changes a text or a tick. m_filling is set around such
    // changes, so only a user's tick reaches IntervalChecked.
    connect(m_intervalItems, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!m_filling)
            IntervalChecked(item->row());
    });
    connect(ThreeD, &QCheckBox::toggled, this, [this](bool on) { Switch3D(on); });
    connect(Elevation, &QSlider::valueChanged, this, [this](int value) {
        ElevationValue->setText(QString::number(value));
        Apply3DView();
    });
    connect(Rotation, &QSlider::valueChanged, this, [this](int value) {
        RotationValue->setText(QString::number(value));
        Apply3DView();
    });
    connect(Zoom3D, &QSlider::valueChanged, this, [this](int value) {
        ZoomValue->setText(ZoomSliderText(value));
        Apply3DView();
    });
    // Releasing a slider lays the axis labels out for the new view; keys do so at once.
    for (QSlider* slider : {Elevation, Rotation, Zoom3D})
        connect(slider, &QSlider::sliderReleased, this, [this] { m_controller.Update3DAxisLabels(); });
}

void TSpectrumCurvePage::BuildCrosshairGroup(QVBoxLayout& layout)
{
    // The row's crosshair switch heads the page's crosshair group.
    for (int i = 0; i < layout.count(); ++i)
        if (QLayout* row = layout.itemAt(i)->layout())
            row->removeWidget(Crosshair);
    CrosshairGroup = new QGroupBox(this);
    CrosshairGroup->setObjectName(QStringLiteral("GBSpectrumCrossHair"));
    auto* group = new QHBoxLayout(CrosshairGroup);
    Crosshair->setObjectName(QStringLiteral("CBSpectrumCrossHair"));
    Crosshair->setText(SpectrumCrosshairCaption(QString()).trimmed());
    LockToData = new QRadioButton(tr("lock to data"), CrosshairGroup);
    LockToData->setObjectName(QStringLiteral("RBSpectrumSample"));
    LockToCurve = new QRadioButton(tr("lock to curve"), CrosshairGroup);
    LockToCurve->setObjectName(QStringLiteral("RBSpectrumCurve"));
    LockToData->setChecked(true);
    auto* xLabel = new QLabel(tr("&Wavelength:"), CrosshairGroup);
    XValue = new QLineEdit(CrosshairGroup);
    XValue->setObjectName(QStringLiteral("XSpectrumValue"));
    XValue->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000.0")));
    xLabel->setBuddy(XValue);
    XUnit = new QLabel(QStringLiteral("nm"), CrosshairGroup);
    YCaption = new QLabel(tr("Transmission in %:"), CrosshairGroup);
    YCaption->setObjectName(QStringLiteral("LSpectrumYValue"));
    YValue = new QLineEdit(CrosshairGroup);
    YValue->setObjectName(QStringLiteral("YSpectrumValue"));
    YValue->setReadOnly(true);
    // The y value is only read out; without a focus policy it is also left out of the tab order.
    YValue->setFocusPolicy(Qt::NoFocus);
    YValue->setMaximumWidth(XValue->maximumWidth());
    // Adding the switch makes it a child of the group box, so hiding the group in 3-D hides the
    // switch too.
    group->addWidget(Crosshair);
    group->addStretch();
    for (QWidget* w :
        std::initializer_list<QWidget*> {LockToData, LockToCurve, xLabel, XValue, XUnit, YCaption, YValue})
        group->addWidget(w);
    layout.addWidget(CrosshairGroup);

    // The control row already connected this box to the controller. This second handler only
    // serves the page's own fields.
    connect(Crosshair, &QCheckBox::toggled, this, [this](bool on) { CrosshairSwitched(on); });
    connect(
        LockToData, &QRadioButton::toggled, this, [this](bool toData) { m_controller.SetCrosshairLockToData(toData); });
    connect(XValue, &QLineEdit::returnPressed, this, [this] { CrosshairValueEntered(); });
    CrosshairSwitched(false);
}

void TSpectrumCurvePage::CrosshairSwitched(bool on)
{
    LockToData->setEnabled(on);
    LockToCurve->setEnabled(on);
    XValue->setEnabled(on);
    if (!on) {
        XValue->clear();
        YValue->clear();
    }
}

bool TSpectrumCurvePage::CrosshairValueEntered()
{
    // An empty field moves nothing and makes no sound; text that gives no number beeps and stays
    // in the field to be corrected. The result is true only when the crosshair was moved.
    const QString text = XValue->text().trimmed();
    bool moved = false;
    if (!text.isEmpty()) {
        const double wavelength = StrToValue(text);
        if (std::isnan(wavelength)) {
            QApplication::beep();
        } else {
            m_controller.MoveCrosshairToX(wavelength);
            moved = true;
        }
    }
    if (!ThreeD->isChecked())
        m_controller.SetCrosshairActive(Crosshair->isChecked());
    return moved;
}

void TSpectrumCurvePage::ShowCrosshairPosition(double x, double y)
{
    const bool on = Crosshair->isChecked() && Crosshair->isEnabled();
    const auto shown = [on](double value, TValueClass valueClass) {
        return !on || std::isnan(value) ? QString()
                                        : FormatValue(value, InitNumberFormat(valueClass, tpRawData), false, tpRawData);
    };
    // While the cursor is in the field the user may be typing, so positions do not overwrite it.
    // The y value follows in any case.
    if (!XValue->hasFocus())
        XValue->setText(shown(x, vWavelength));
    YValue->setText(shown(y, vRawData));
}

void TSpectrumCurvePage::ShowActiveCurve(const QString& title)
{
    Crosshair->setText(SpectrumCrosshairCaption(title).trimmed());
}

void TSpectrumCurvePage::Bind(TSpectrumCurveComposer* composer)
{
    m_composer = composer;
    if (!m_composer)
        return;
    m_composer->ActiveCurveChanged = [this](const QString& title) { ShowActiveCurve(title); };
    m_composer->CrosshairMoved = [this](double x, double y) { ShowCrosshairPosition(x, y); };
    // The composer has its own copy of the 3-D state. It is set once here, as Switch3D tells it
    // only of later changes.
    m_composer->ThreeD = ThreeD->isChecked();
    m_composer->IntervalBoxVisible = [this] {
        // The owner may update the box first, so the answer rests on the present intervals and not
        // on those of the last fill.
        if (OnSyncIntervals)
            OnSyncIntervals();
        return IntervalBoxVisible();
    };
    m_composer->IntervalChecks = [this] { return IntervalChecks(); };
}

void TSpectrumCurvePage::SetIntervals(const QStringList& items, const std::vector<bool>& checks)
{
    // Three cases: the same texts change nothing; as many texts as before are renamed in place and
    // keep their ticks; another number rebuilds the list. Only the rebuild uses checks, so going
    // from 5 to 6 items takes the given ticks, while 5 renamed items ignore them.
    QStringList shown;
    for (int i = 0; i < m_intervalItems->rowCount(); ++i)
        shown << m_intervalItems->item(i)->text();
    // Set before the early returns below, which would otherwise skip it.
    IntervalLabel->setVisible(!items.isEmpty());
    Intervals->setVisible(!items.isEmpty());
    if (shown == items)
        return;
    // The same items under another cycle word keep their checks.
    if (shown.size() == items.size()) {
        // Renaming fires itemChanged for each item; the flag keeps that from starting a refill per
        // row.
        m_filling = true;
        for (int i = 0; i < items.size(); ++i)
            m_intervalItems->item(i)->setText(items[i]);
        m_filling = false;
        return;
    }
    m_filling = true;
    m_intervalItems->clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QStandardItem(items[i]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(size_t(i) < checks.size() && checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
        m_intervalItems->appendRow(item);
    }
    m_filling = false;
}

bool TSpectrumCurvePage::IntervalBoxVisible() const
{
    // Goes by the number of items, not by the widget's state, so the answer also holds while the
    // page itself is hidden.
    return m_intervalItems->rowCount() > 0;
}

std::vector<bool> TSpectrumCurvePage::IntervalChecks() const
{
    std::vector<bool> checks;
    for (int i = 0; i < m_intervalItems->rowCount(); ++i)
        checks.push_back(m_intervalItems->item(i)->checkState() == Qt::Checked);
    return checks;
}

bool TSpectrumCurvePage::eventFilter(QObject* watched, QEvent* event)
{
    // F2 clears the interval box.
    if (watched == Intervals && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F2
            && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            ClearIntervals();
    }
    // A click on an item of the interval box toggles its check and keeps the list open.
    if (watched == Intervals->view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QModelIndex index = Intervals->view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (QStandardItem* item = m_intervalItems->itemFromIndex(index)) {
            // Setting the state fires itemChanged and so runs IntervalChecked. Returning true
            // keeps the release from the combo box, which would otherwise take it as a choice and
            // close the list.
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSpectrumCurvePage::SetIntervalChecks(const std::vector<bool>& checks)
{
    // The ticks are taken as given, without the first item's rule from IntervalChecked, and lead
    // to one refill instead of one per row.
    m_filling = true;
    for (int i = 0; i < m_intervalItems->rowCount(); ++i)
        m_intervalItems->item(i)->setCheckState(
            size_t(i) < checks.size() && checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    if (OnRefill)
        OnRefill();
}

void TSpectrumCurvePage::ClearIntervals()
{
    m_filling = true;
    for (int i = 0; i < m_intervalItems->rowCount(); ++i)
        m_intervalItems->item(i)->setCheckState(Qt::Unchecked);
    m_filling = false;
    Intervals->hidePopup();
    if (OnRefill)
        OnRefill();
}

void TSpectrumCurvePage::IntervalChecked(int item)
{
    QStandardItem* changed = m_intervalItems->item(item);
    if (!changed)
        return;
    // The first item and the others exclude each other. With 0 ticked, ticking 3 clears 0; ticking
    // 0 again clears 3. Unticking changes no other item, so the box may end with none ticked. The
    // flag keeps the clearing from entering this method again.
    m_filling = true;
    if (changed->checkState() == Qt::Checked) {
        if (item == 0) {
            for (int i = 1; i < m_intervalItems->rowCount(); ++i)
                m_intervalItems->item(i)->setCheckState(Qt::Unchecked);
        } else if (m_intervalItems->rowCount() > 0) {
            m_intervalItems->item(0)->setCheckState(Qt::Unchecked);
        }
    }
    m_filling = false;
    if (OnRefill)
        OnRefill();
}

void TSpectrumCurvePage::Switch3D(bool on)
{
    // Runs from the box's toggled signal, so ThreeD already holds the new state, on which
    // Apply3DView and UpdateAddEnabled rely. The order matters: angles before the view turns, the
    // composer's flag before the refill, and the crosshair again only after it.
    for (QWidget* w : m_3DControls)
        w->setVisible(on);
    for (QWidget* w : std::initializer_list<QWidget*> {CrosshairGroup, ZoomIn, ZoomOut, ZoomNormal})
        w->setVisible(!on);
    CommentAction->setEnabled(!on);
    Intervals->setEnabled(!on);
    if (TChart* chart = m_controller.GetChart())
        chart->SetTitleAlignment(on ? Qt::AlignLeft : Qt::AlignHCenter);
    if (on) {
        m_controller.SetCrosshairActive(false);
        Apply3DView();
    }
    m_controller.Set3DView(on);
    if (m_composer)
        m_composer->ThreeD = on;
    UpdateAddEnabled();
    if (OnRefill)
        OnRefill();
    if (!on)
        m_controller.SetCrosshairActive(Crosshair->isChecked());
}

void TSpectrumCurvePage::Apply3DView()
{
    TChart* chart = m_controller.GetChart();
    // The sliders can be set from options while the page is in 2-D; their values then wait until
    // Switch3D calls this method.
    if (!chart || !ThreeD->isChecked())
        return;
    chart->SetElevation3D(Elevation->value());
    chart->SetRotation3D(Rotation->value());
    chart->SetZoom3D(Zoom3D->value());
    // Laying out the labels is put off during a drag, when values come in quick steps, and
    // sliderReleased makes up for it. Changes by key or by code have no slider held down and get
    // it at once.
    const bool dragged = Elevation->isSliderDown() || Rotation->isSliderDown() || Zoom3D->isSliderDown();
    if (!dragged)
        m_controller.Update3DAxisLabels();
}

void TSpectrumCurvePage::Filled(const TSpectrumFillResult& result)
{
    SetChartControlsEnabled(result.HasSeries);
    EmptyLabel->setText(result.EmptyText);
    EmptyLabel->setVisible(!result.HasSeries);
    // Choosing wells does not help a spectrum of one cycle in 3-D: its own text says what does.
    EmptyHint->setVisible(!result.HasSeries && result.EmptyText != QLatin1String(SpectrumPageText::NoSurface));
    UpdateAddEnabled();
    // The read-out is named as the value axis beside it (OD, transmission, a calculation's unit).
    if (const auto* curves = dynamic_cast<const TCurveController*>(&m_controller);
        curves && result.HasSeries && !curves->Axes.empty()) {
        // The first axis names the read-out. Without a title its unit is used; with neither, the
        // caption keeps its last text.
        const TAxisReference* axis = curves->Axes.front();
        const QString name = axis->Title.isEmpty() ? axis->UnitText : axis->Title;
        if (!name.isEmpty())
            YCaption->setText(name + QLatin1Char(':'));
    }
}

void TSpectrumCurvePage::SetSignedRun(bool signedRun)
{
    m_signed = signedRun;
    UpdateAddEnabled();
}

void TSpectrumCurvePage::PreparePopup(QPoint chartPosition)
{
    m_controller.SetPopupOpen(true);
    m_popupAt = chartPosition;
    // Forgotten at each opening, so Remove cannot act on the line hit by an earlier click.
    m_popupWavelength = kNaN;
    // A result below 0 means that no wavelength line lies at that x; the last hit wavelength is
    // read only after a hit.
    if (auto* spectrum = dynamic_cast<TSpectrumCurveController*>(&m_controller);
        spectrum && spectrum->HitTestWavelengthLine(chartPosition.x()) >= 0)
        m_popupWavelength = spectrum->GetLastHitWavelength();
    // Removing needs a line under the cursor and an unsigned run. Adding follows the button, which
    // is off in 3-D and for a signed run.
    RemoveAction->setEnabled(!std::isnan(m_popupWavelength) && !m_signed);
    AddAction->setEnabled(AddWavelength->isEnabled());
    CommentAction->setEnabled(!ThreeD->isChecked() && InsertCommentEnabled(&m_controller));
}

void TSpectrumCurvePage::UpdateAddEnabled()
{
    AddWavelength->setEnabled(!ThreeD->isChecked() && !m_signed);
}

void TSpectrumCurvePage::SetChartControlsEnabled(bool enabled)
{
    // The 3-D box is left alone here, unlike on the signal page, so a 3-D view without curves can
    // still be switched back.
    AxisSettings->setEnabled(enabled);
    CurveSettings->setEnabled(enabled);
    ShowLegend->setEnabled(enabled);
    LegendPos->setEnabled(enabled && ShowLegend->isChecked());
}

TChartOptionHooks ChartOptionHooks(TChartOptionPages pages)
{
    TChartOptionHooks hooks;
    // Both functions hold copies of the page pointers, so the pages must outlive the hooks. A
    // missing page leaves its fields at the defaults of TChartOptionControls.
    hooks.Get = [pages] {
        TChartOptionControls controls;
        if (TSignalCurvePage* signal = pages.Signal) {
            controls.ShowRanges = signal->ShowRanges->isChecked();
            controls.ZoomActive = signal->MouseZoom->isChecked();
            controls.View3D = signal->ThreeD->isChecked();
            controls.ShowInjections = signal->ShowInjections->isChecked();
        }
        if (TSpectrumCurvePage* spectrum = pages.Spectrum) {
            controls.ZoomVal3D = spectrum->Zoom3D->value();
            controls.Elevation = spectrum->Elevation->value();
            controls.Rotation = spectrum->Rotation->value();
            controls.Show3D = spectrum->ThreeD->isChecked();
        }
        if (pages.GetShowErrorBars)
            controls.ShowErrorBars = pages.GetShowErrorBars();
        return controls;
    };
    hooks.Set = [pages](const TChartOptionControls& controls) {
        // Mouse zoom is chosen only when it is on and ranges are off; both on or both off gives
        // ranges. Ticking one button unticks the other.
        if (TSignalCurvePage* signal = pages.Signal) {
            (controls.ZoomActive && !controls.ShowRanges ? signal->MouseZoom : signal->ShowRanges)->setChecked(true);
            signal->ThreeD->setChecked(controls.View3D);
            signal->ShowInjections->setChecked(controls.ShowInjections);
        }
        // The sliders first: a 3-D view switched on takes them.
        if (TSpectrumCurvePage* spectrum = pages.Spectrum) {
            spectrum->Zoom3D->setValue(controls.ZoomVal3D);
            spectrum->Elevation->setValue(controls.Elevation);
            spectrum->Rotation->setValue(controls.Rotation);
            spectrum->ThreeD->setChecked(controls.Show3D);
        }
        if (pages.SetShowErrorBars)
            pages.SetShowErrorBars(controls.ShowErrorBars);
    };
    // The box's own handler already switched the chart when its state changed.
    hooks.Show3DChanged = [] {};
    return hooks;
}

} // namespace kivo
