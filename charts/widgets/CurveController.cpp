#include "charts/widgets/CurveController.h"

#include "charts/ChartDialogHook.h"
#include "charts/CurveRules.h"
#include "charts/SignalCurveRules.h"
#include "charts/curves/CurveCrosshair.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartPortAdapter.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/widgets/HintWindows.h"
#include "model/EvaluationData.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// The chart's left margin after the axes were made anew.
constexpr int InitialLeftMargin = 55;

double pixelToValue(const TChartAxis* axis, double pixel)
{
    return axis ? axis->PixelToValue(pixel) : kNaN;
}

double valueToPixel(const TChartAxis* axis, double value)
{
    return axis ? axis->ValueToPixel(value) : kNaN;
}

} // namespace

TCurveController::TCurveController(TChart* chart)
    : TCrosshairCurveController(std::make_unique<TChartPortAdapter>(chart))
    , Chart(chart)
{
    auto renderer = std::make_unique<TChartRenderer>(*this, chart);
    renderer->Overlay
        = [this](QPainter& painter, const TRenderedChart& rendered) { DrawRenderOverlay(painter, rendered); };
    SetRenderPort(std::move(renderer));
    InitCrosshairColor();
    InitAxes(true);
    if (!chart)
        return;
    chart->OnZoomRect = [this](const QRect& rect) { ZoomToRectangle(rect); };
    chart->OnUndoZoom = [this] { ResetAxes(); };
    // The axes go with the chart, which a page that took it may delete first.
    m_chartGone = QObject::connect(chart, &QObject::destroyed, [this] {
        if (XAxis)
            XAxis->Axis = nullptr;
        for (TAxisReference* axisRef : Axes)
            axisRef->Axis = nullptr;
        forgetCrosshair();
    });
    chart->OnClickSeries
        = [this](TChartSeries* series, int, QPoint pixel, Qt::MouseButton button, Qt::KeyboardModifiers) {
              if (button == Qt::LeftButton)
                  HandleSeriesClick(series, pixel.x(), pixel.y());
          };
    chart->OnAfterDraw = [this] { Rescale(); };
}

TCurveController::~TCurveController()
{
    QObject::disconnect(m_chartGone);
    Busy = true;
    if (Chart) {
        Chart->OnZoomRect = nullptr;
        Chart->OnUndoZoom = nullptr;
        Chart->OnClickSeries = nullptr;
        Chart->OnAfterDraw = nullptr;
        for (const QPointer<TErrorBarSeries>& series : ErrorSeries)
            Chart->RemoveSeries(series);
        for (TAxisReference* axisRef : Axes)
            Chart->RemoveAxis(axisRef->Axis);
    }
    ClearComments();
    deleteAxes();
    GetChartDialogHook()->ReleaseChartDialogs(this);
}

// Axes.

void TCurveController::InitCrosshairColor()
{
    CrosshairColor = clGray;
}

void TCurveController::InitAxes(bool)
{
    if (!XAxis)
        XAxis = std::make_unique<TAxisReference>(this);
    TAxisReference& x = *XAxis;
    x.AutoIncrement = true;
    x.LowerLimit = 0;
    x.UpperLimit = kNaN;
    x.ID = 0;
    x.Position = 3;
    x.ValueKind = 0;
    x.Controller = this;
    x.SeriesIndices.clear();
    TimeFactor = 1.0;
    if (Chart) {
        TChartAxis* bottom = Chart->BottomAxis();
        x.Axis = bottom;
        bottom->SetPenWidth(AxisWidth);
        bottom->SetTickWidth(AxisWidth / 2);
        bottom->SetLogarithmic(false);
        bottom->SetMinMax(0, 2);
        bottom->SetVisible(true);
        bottom->SetAutomatic(true);
        Chart->SetMarginLeft(InitialLeftMargin);
        for (TAxisReference* axisRef : Axes)
            Chart->RemoveAxis(axisRef->Axis);
    }
    deleteAxes();
    AxisZoomFactors.clear();
    GetChartDialogHook()->ResetAxisDialog(this);
}

void TCurveController::ApplyAxisSettings(TAxisReference*& axisRef, bool fromDialog)
{
    TChartCurveLogic::ApplyAxisSettings(axisRef, fromDialog);
    if (axisRef && axisRef == XAxis.get())
        BuildSeparators();
    PlaceComments();
}

void TCurveController::ApplyAxisPointStyles(bool always)
{
    if (Axes.size() <= 1 && !always)
        return;
    for (const TAxisReference* axisRef : Axes) {
        for (int32_t index : axisRef->SeriesIndices) {
            if (auto* line = qobject_cast<TLineSeries*>(GetSeries(index)))
                line->SetPointerStyle(axisRef->PointStyle);
        }
    }
}

void TCurveController::SeriesMouseEnter(TChartSeries* series)
{
    TChartCurveLogic::SeriesMouseEnter(series);
    if (!qobject_cast<TLineSeries*>(series))
        return;
    for (const TAxisReference* axisRef : Axes) {
        if (axisRef->Axis && series->VertAxis() == axisRef->Axis) {
            YFormat = axisRef->NumberFormat;
            break;
        }
    }
    int index = -1;
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        if (Curves[size_t(i)].Series == series)
            index = i;
    }
    if (index < 0 || !PointLabels[size_t(index)] || !Chart)
        return;
    int point = -1;
    Chart->SeriesAt(Chart->MousePosition(), &point);
    const QStringList& labels = *PointLabels[size_t(index)];
    if (point >= 0 && point < labels.size() && !labels[point].trimmed().isEmpty())
        TipPrefix = labels[point];
}

// Error bars.

void TCurveController::AddErrorBars(
    const TDArray& x, const TDArray& y, const TDArray& errors, TAxisReference* axisRef, int32_t curveIndex)
{
    if (!Chart || x.size() != y.size() || x.size() != errors.size())
        return;
    auto* series = new TErrorBarSeries(Chart.data(), nullptr, axisRef ? axisRef->Axis : nullptr);
    series->SetErrorWidth(20);
    series->SetLinePen({true, 0, DefaultLineWidth});
    series->Tag = curveIndex;
    if (TChartSeries* curve = GetSeries(curveIndex))
        series->SetSeriesColor(curve->SeriesColor());
    series->SetShowInLegend(false);
    series->Reserve(int(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        series->AddXYError(x[i], y[i], errors[i]);
    series->SetActive(ErrorBarsVisible);
    ErrorSeries.emplace_back(series);
}

int32_t TCurveController::IndexOfErrorSeries(int32_t curveIndex) const
{
    for (size_t i = 0; i < ErrorSeries.size(); ++i) {
        if (ErrorSeries[i] && ErrorSeries[i]->Tag == curveIndex)
            return int32_t(i);
    }
    return -1;
}

void TCurveController::SetErrorBarsVisible(bool visible)
{
    ErrorBarsVisible = visible;
    TErrorBarExtent extent;
    for (const QPointer<TErrorBarSeries>& series : ErrorSeries) {
        if (!series)
            continue;
        series->SetActive(visible);
        for (int i = 0; i < series->Count(); ++i)
            extent.Add(series->XValue(i), series->YValue(i), series->ErrorValue(i));
    }
    if (!visible || ErrorSeries.empty() || !ErrorSeries.front())
        return;
    TChartAxis* axis = ErrorSeries.front()->VertAxis();
    if (!axis)
        axis = Chart->LeftAxis();
    TAxisScale scale = axis->Scale();
    WidenForErrorBars(scale, extent.Highest, extent.Lowest);
    if (!(scale == axis->Scale()))
        axis->SetScale(scale);
}

void TCurveController::SeriesColorChanged(TChartSeries* series)
{
    TChartCurveLogic::SeriesColorChanged(series);
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        if (Curves[size_t(i)].Series != series)
            continue;
        const int32_t index = IndexOfErrorSeries(i);
        if (index >= 0)
            ErrorSeries[size_t(index)]->SetSeriesColor(series->SeriesColor());
    }
}

// Curves.

void TCurveController::SelectCurve(int32_t index)
{
    if (index < 0 || index >= int32_t(Curves.size()))
        return;
    const double shownX = CrosshairActive && CrosshairPlaced() ? GetCrosshairX() : kNaN;
    if (const int32_t old = IndexOfErrorSeries(SelectedIndex); old >= 0)
        ErrorSeries[size_t(old)]->SetLineWidth(DefaultLineWidth);
    if (const int32_t now = IndexOfErrorSeries(index); now >= 0)
        ErrorSeries[size_t(now)]->SetLineWidth(DefaultLineWidth + 1);
    TChartCurveLogic::SelectCurve(index);
    PutCrosshairOnCurve(index);
    if (Callbacks.OnAxisTitles) {
        const bool onAxis = std::any_of(Axes.begin(), Axes.end(), [index](const TAxisReference* a) {
            return std::find(a->SeriesIndices.begin(), a->SeriesIndices.end(), index) != a->SeriesIndices.end();
        });
        if (onAxis)
            Callbacks.OnAxisTitles();
    }
    if (!std::isnan(shownX))
        MoveCrosshairToX(shownX);
}

void TCurveController::CurvesOfWell(int32_t row, int32_t column, std::vector<int32_t>& indices) const
{
    indices.clear();
    const TCell cell {row, column};
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        const TCurveRecord& rec = Curves[size_t(i)];
        if (rec.Series && rec.Series->Active() && rec.HoldsWell(cell))
            indices.push_back(i);
    }
}

void TCurveController::SelectCurveOfWell(const TCell& cell)
{
    std::vector<int32_t> indices;
    CurvesOfWell(cell.Row, cell.Col, indices);
    if (!indices.empty())
        SelectCurve(indices.front());
}

void TCurveController::HandleSeriesClick(TChartSeries* series, double x, double)
{
    if (!CrosshairActive) {
        SelectClickedSeries(series);
        return;
    }
    int32_t found = -1;
    for (int32_t i = 0; i < int32_t(Curves.size()); ++i) {
        const TChartSeries* s = Curves[size_t(i)].Series;
        if (s && s == series && qobject_cast<const TLineSeries*>(s) && s->LinePen().Visible)
            found = i;
    }
    if (found < 0)
        return;
    if (found == SelectedIndex)
        MoveCrosshairToX(pixelToValue(series->HorizAxis() ? series->HorizAxis() : Chart->BottomAxis(), x));
    else
        SelectCurve(found);
}

TChartSeries* TCurveController::GetSelectedLineSeries() const
{
    return qobject_cast<TLineSeries*>(GetSeries(SelectedIndex));
}

TSelectedCurveData TCurveController::GetSelectedEvaluationData() const
{
    if (SelectedIndex < 0 || SelectedIndex >= int32_t(Curves.size()) || !Curves[size_t(SelectedIndex)].Data)
        return {};
    return static_cast<const TEvaluationData*>(Curves[size_t(SelectedIndex)].Data);
}

QString TCurveController::GetSelectedTitle() const
{
    const TChartSeries* series = GetSeries(SelectedIndex);
    if (!series)
        return QString();
    QString title = series->Title();
    UnmarkText(title);
    return title.trimmed();
}

void TCurveController::ClearSeries(bool unregisterSettings)
{
    if (Chart) {
        for (const QPointer<TErrorBarSeries>& series : ErrorSeries)
            Chart->RemoveSeries(series);
    }
    ErrorSeries.clear();
    TRangedCurveController::ClearSeries(unregisterSettings);
    InitAxes(unregisterSettings);
    ResetCrosshair();
}

// Crosshair.

// Zoom and pan.

void TCurveController::ResetZoom()
{
    const bool byRectangle = Chart && Chart->Zoomed();
    TChartCurveLogic::ResetZoom();
    MouseOnChart = false;
    DraggingVLine = DraggingHLine = false;
    // A zoom by percent or a pan leaves the chart unzoomed in its own eyes; its undo then tells nobody.
    if (!byRectangle)
        ResetAxes();
}

// Mouse.

void TCurveController::ChartMouseDown(int32_t x, int32_t y, Qt::KeyboardModifiers shift)
{
    if (!Chart || PopupOpen || SelectingByLegend)
        return;
    MouseOnChart = true;
    DraggingVLine = DraggingHLine = false;
    if (CrosshairActive && CrosshairPlaced()) {
        const TCrosshairGrab grab = crosshairGrabAt(x, y);
        DraggingVLine = grab == TCrosshairGrab::Vertical;
        DraggingHLine = grab == TCrosshairGrab::Horizontal;
        if (DraggingVLine || DraggingHLine) {
            Chart->SetAllowZoom(false);
            return;
        }
    }
    TRangedCurveController::ChartMouseDown(x, y, shift);
    if (shift.testFlag(Qt::ShiftModifier) && PanningAllowed)
        Chart->SetAllowZoom(false);
}

void TCurveController::ChartMouseMove(int32_t x, int32_t y)
{
    if (!Chart || PopupOpen)
        return;
    if (DraggingVLine) {
        MoveCrosshairToX(pixelToValue(CrosshairVLine->HorizAxis(), x));
        return;
    }
    if (DraggingHLine) {
        MoveCrosshairToY(pixelToValue(CrosshairHLine->VertAxis(), y));
        return;
    }
    if (!MouseOnChart && CrosshairActive && CrosshairPlaced() && DragStartX < 0) {
        const TCrosshairGrab grab = crosshairGrabAt(x, y);
        if (grab != TCrosshairGrab::None) {
            Chart->setCursor(grab == TCrosshairGrab::Vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
            return;
        }
    }
    TRangedCurveController::ChartMouseMove(x, y);
}

void TCurveController::ChartMouseUp()
{
    MouseOnChart = false;
    if (DraggingVLine || DraggingHLine) {
        DraggingVLine = DraggingHLine = false;
        return;
    }
    TRangedCurveController::ChartMouseUp();
    for (const QPointer<TFixableComment>& comment : Comments) {
        if (comment && comment->Editing())
            comment->StoreText();
    }
}

void TCurveController::ChartRedrawn()
{
    TRangedCurveController::ChartRedrawn();
    PlaceComments();
}

// Comments.

QWidget* TCurveController::commentParent() const
{
    return Chart && Chart->parentWidget() ? Chart->parentWidget() : Chart.data();
}

const TChartAxis* TCurveController::commentAxis() const
{
    return !Axes.empty() ? Axes.front()->Axis : nullptr;
}

QPoint TCurveController::commentPixel(double x, double y) const
{
    const QPointF pixel = CommentPixel(Chart->BottomAxis(), commentAxis(), x, y);
    QPoint point(RoundEven(pixel.x()), RoundEven(pixel.y()));
    QWidget* parent = commentParent();
    return parent == Chart.data() ? point : Chart->mapTo(parent, point);
}

void TCurveController::moveComment(TFixableComment* comment)
{
    const QPoint point = commentPixel(comment->XValue(), comment->YValue());
    comment->MoveTo(point.x(), point.y());
}

TFixableComment* TCurveController::newComment()
{
    auto* comment = new TFixableComment(commentParent());
    comment->setObjectName(QStringLiteral("ChartComment%1").arg(Comments.size() + 1));
    QObject::connect(comment, &TFixableComment::Closed, comment, [this, comment] { CommentClosed(comment); });
    Comments.emplace_back(comment);
    return comment;
}

void TCurveController::InsertCommentAtMouse(QPoint screenPoint)
{
    if (!Chart)
        return;
    const QPoint point = Chart->mapFromGlobal(screenPoint);
    const QPointF values = CommentValues(Chart->BottomAxis(), commentAxis(), point);
    TFixableComment* comment = newComment();
    QWidget* parent = commentParent();
    const QPoint at = parent == Chart.data() ? point : Chart->mapTo(parent, point);
    comment->ShowAt(at.x(), at.y(), QString());
    comment->SetXValue(values.x());
    comment->SetYValue(values.y());
}

void TCurveController::AddComment(const QString& text, double x, double y)
{
    if (!Chart)
        return;
    TFixableComment* comment = newComment();
    if (Chart->isVisible()) {
        const QPoint at = commentPixel(x, y);
        comment->ShowAt(at.x(), at.y(), text);
    } else {
        comment->SetText(text);
    }
    comment->SetXValue(x);
    comment->SetYValue(y);
}

void TCurveController::PlaceComments()
{
    if (!Chart || !Chart->isVisible() || Busy || Comments.empty())
        return;
    SetUpdating(true);
    for (const QPointer<TFixableComment>& comment : Comments) {
        if (!comment)
            continue;
        moveComment(comment);
        comment->RealignCloseButton();
        if (comment->GetVisible())
            comment->raise();
    }
    SetUpdating(false);
}

void TCurveController::LockComments(bool lock)
{
    for (const QPointer<TFixableComment>& comment : Comments) {
        if (comment)
            comment->LockEvents(lock);
    }
}

void TCurveController::ShowComments()
{
    LockComments(false);
    if (Chart && Chart->isVisible()) {
        const bool repaint = Chart->AutoRepaint();
        Chart->SetAutoRepaint(false);
        for (const QPointer<TFixableComment>& comment : Comments) {
            if (!comment)
                continue;
            moveComment(comment);
            if (!comment->GetVisible()) {
                SetCommentVisible(comment, true);
                comment->raise();
            }
        }
        Chart->SetAutoRepaint(repaint);
    }
    LockComments(true);
    // The lock that hiding took goes with showing.
    if (m_commentsHidden) {
        LockComments(true);
        m_commentsHidden = false;
    }
}

void TCurveController::HideComments()
{
    if (!m_commentsHidden) {
        LockComments(false);
        m_commentsHidden = true;
    }
    for (const QPointer<TFixableComment>& comment : Comments) {
        if (comment)
            SetCommentVisible(comment, false);
    }
}

void TCurveController::CommentClosed(TFixableComment* comment)
{
    for (auto it = Comments.begin(); it != Comments.end();) {
        TFixableComment* c = *it;
        const bool goes = !c || (comment ? c == comment : !c->GetVisible());
        if (goes) {
            if (c)
                c->Release();
            it = Comments.erase(it);
        } else {
            ++it;
        }
    }
    if (Callbacks.OnCommentsChanged)
        Callbacks.OnCommentsChanged();
}

void TCurveController::ClearComments()
{
    for (const QPointer<TFixableComment>& comment : Comments) {
        if (comment)
            comment->Release();
    }
    Comments.clear();
    m_commentsHidden = false;
}

TFixableComment* TCurveController::GetComment(int32_t index) const
{
    return index >= 0 && index < int32_t(Comments.size()) ? Comments[size_t(index)].data() : nullptr;
}

// Showing and updating.

void TCurveController::ShowChart(bool show)
{
    if (!Chart || (show && !HasSeries()))
        return;
    SetUpdating(true);
    Chart->SetAutoRepaint(false);
    HideComments();
    Chart->setVisible(show);
    if (show)
        ShowComments();
    Chart->SetAutoRepaint(true);
    SetUpdating(false);
    UpdateChartLayout(false, 1.0);
}

// Rendering.

void TCurveController::DrawRenderOverlay(QPainter& painter, const TRenderedChart& rendered)
{
    if (!Chart)
        return;
    QFont font = Chart->Legend()->Font();
    font.setPointSize(std::max(1, RoundEven(PrintFontSize * (rendered.Scale > 0 ? rendered.Scale : 1))));
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int h = QFontMetrics(font).boundingRect(QStringLiteral("Wy")).height();
    const auto textAt = [&painter, h](double x, double y, const QString& text) {
        if (!text.isEmpty() && std::isfinite(x) && std::isfinite(y))
            painter.drawText(QRectF(x, y, 4000, h + 4), Qt::AlignLeft | Qt::AlignTop, text);
    };
    if (CrosshairActive && CrosshairPlaced()) {
        const double hx = valueToPixel(CrosshairHLine->HorizAxis(), CrosshairHLine->XValue(0));
        const double hy = valueToPixel(CrosshairHLine->VertAxis(), CrosshairHLine->YValue(0));
        textAt(hx + RoundEven(5 * rendered.Sx), hy - h - RoundEven(2 * rendered.Sy), rendered.YText);
        const double vx = valueToPixel(CrosshairVLine->HorizAxis(), CrosshairVLine->XValue(0));
        const double vy = valueToPixel(CrosshairVLine->VertAxis(), CrosshairVLine->YValue(0));
        textAt(vx + RoundEven(2 * rendered.Sx), vy - h - RoundEven(2 * rendered.Sy), rendered.XText);
    }
    if (!Comments.empty()) {
        QFont commentFont = ToQFont(CommentFont());
        if (rendered.Scale > 0)
            commentFont.setPointSizeF(std::max(1.0, commentFont.pointSizeF() * rendered.Scale));
        painter.setFont(commentFont);
        const int line = QFontMetrics(commentFont).boundingRect(QStringLiteral("Wy")).height();
        // Comments stand at their axis values, also those of a chart that is not shown.
        for (const QPointer<TFixableComment>& comment : Comments) {
            if (!comment)
                continue;
            const QPointF at
                = CommentPixel(Chart->BottomAxis(), commentAxis(), comment->XValue(), comment->YValue(), rendered.Sy);
            for (int i = 0; i < comment->LineCount(); ++i)
                painter.drawText(QRectF(RoundEven(at.x()), RoundEven(at.y()) + i * line, 4000, line + 4),
                    Qt::AlignLeft | Qt::AlignTop, comment->GetLine(i));
        }
    }
    painter.restore();
}

// Dialogs.

TAxisReference* TCurveController::AddValueAxis(
    uint8_t valueKind, const QString& kindName, const TNumberFormatRec& format, uint8_t pointStyle, TMessTypID messType)
{
    const int32_t index = int32_t(Axes.size());
    auto* axisRef = new TAxisReference(this);
    const QString unitText = SignalAxisUnitText(valueKind, kindName);
    axisRef->InitValueAxis(
        index + 1, valueKind, format, unitText, ValueAxisTitle(valueKind, unitText, format, messType), pointStyle);
    if (Chart) {
        axisRef->Axis = CreateCustomAxis(Chart.data(), index, axisRef->Title);
        axisRef->Axis->SetAutomatic(false);
    }
    Axes.push_back(axisRef);
    AxisZoomFactors.push_back(1.0);
    return axisRef;
}

void TCurveController::AddAxisDialogEntry(const TAxisReference* axisRef)
{
    const auto it = std::find(Axes.begin(), Axes.end(), axisRef);
    if (it != Axes.end())
        GetChartDialogHook()->AddAxisEntry(this, AxisDialogEntry(axisRef->Position, size_t(it - Axes.begin())));
}

void TCurveController::RefreshAxisDialog()
{
    GetChartDialogHook()->RefreshAxisDialog(this);
}

void TCurveController::ShowAxisSettingsDialog(TAxisReference* clickedAxis)
{
    TAxisDialogRequest request;
    for (size_t i = 0; i < Axes.size(); ++i)
        request.AxisEntries << AxisDialogEntry(Axes[i]->Position, i);
    if (clickedAxis && clickedAxis == XAxis.get()) {
        request.HorizontalPage = true;
    } else if (clickedAxis) {
        request.AxisIndex = clickedAxis->ID - 1;
    }
    GetChartDialogHook()->ShowAxisSettingsDialog(this, request, [this](int32_t id) { LoadAxisData(id); });
}

void TCurveController::LoadAxisData(int32_t id)
{
    TAxisReference* axisRef = id == 0 ? XAxis.get() : FindAxisByID(id);
    if (axisRef)
        GetChartDialogHook()->ShowAxisData(this, axisRef);
}

void TCurveController::ShowCurvesSettingsDialog(bool editLegend)
{
    GetChartDialogHook()->ShowCurvesSettingsDialog(this, editLegend);
}

void TCurveController::CloseChartDialogs()
{
    GetChartDialogHook()->CloseChartDialogs();
}

} // namespace kivo
