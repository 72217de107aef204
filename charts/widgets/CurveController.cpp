/*
 * Ties a curve controller to its chart. The constructor hands the base class its ports for the
 * chart, for rendering and for comments, then lets the chart's zoom, click and after-draw events
 * call the controller; the destructor unhooks them. The controller knows comments by number only,
 * and the comment port maps each number to a window. In a rendering those windows do not appear,
 * so DrawRenderOverlay writes their lines and the crosshair texts with the painter.
 */
#include "charts/widgets/CurveController.h"

#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartPortAdapter.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/GlobalGui.h"
#include "core/GlobalPaths.h"
#include "core/widgets/HintWindows.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace kivo {

// The comment port over comment windows on the chart's parent (on the chart without one), where chart pixels are
// mapped to.
class TCommentPortAdapter final : public ICommentPort {
public:
    explicit TCommentPortAdapter(TChart* chart)
        : m_chart(chart)
    { }

    // Gives nullptr both for an unknown number and for a window that was destroyed, for instance
    // along with its parent. The methods below rely on this: a call with an outdated number does
    // nothing or returns a neutral value.
    TFixableComment* Window(int id) const
    {
        const auto it = m_windows.find(id);
        return it != m_windows.end() ? it->second.data() : nullptr;
    }

    void SetOnClosed(std::function<void(int id)> closed) override { m_closed = std::move(closed); }
    int NewComment(const QString& name) override
    {
        auto* comment = new TFixableComment(Parent());
        comment->setObjectName(name);
        // Numbers start at 1 and are not given out again after Release, so an old number cannot
        // reach a newer comment.
        const int id = ++m_lastId;
        // The handler is looked up when the window closes, so SetOnClosed also takes effect for
        // comments made before it.
        QObject::connect(comment, &TFixableComment::Closed, comment, [this, id] {
            if (m_closed)
                m_closed(id);
        });
        m_windows.emplace(id, comment);
        return id;
    }
    void Release(int id) override
    {
        // The window is released before its entry goes, since Window finds it through that entry.
        // The entry is removed even when the window is already gone.
        if (TFixableComment* comment = Window(id))
            comment->Release();
        m_windows.erase(id);
    }
    bool Exists(int id) const override { return Window(id) != nullptr; }
    QPointF Values(int id) const override
    {
        const TFixableComment* comment = Window(id);
        // NaN marks a missing comment, as (0, 0) could be a real place on the axes.
        return comment ? QPointF(comment->XValue(), comment->YValue()) : QPointF(kNaN, kNaN);
    }
    void SetValues(int id, QPointF values) override
    {
        if (TFixableComment* comment = Window(id)) {
            comment->SetXValue(values.x());
            comment->SetYValue(values.y());
        }
    }
    void ShowAt(int id, QPoint pixel, const QString& text) override
    {
        if (TFixableComment* comment = Window(id)) {
            const QPoint at = ToParent(pixel);
            comment->ShowAt(at.x(), at.y(), text);
        }
    }
    void SetText(int id, const QString& text) override
    {
        if (TFixableComment* comment = Window(id))
            comment->SetText(text);
    }
    void MoveTo(int id, QPoint pixel) override
    {
        if (TFixableComment* comment = Window(id)) {
            const QPoint at = ToParent(pixel);
            comment->MoveTo(at.x(), at.y());
        }
    }
    void RealignCloseButton(int id) override
    {
        if (TFixableComment* comment = Window(id))
            comment->RealignCloseButton();
    }
    bool Visible(int id) const override
    {
        const TFixableComment* comment = Window(id);
        return comment && comment->GetVisible();
    }
    void SetVisible(int id, bool visible) override
    {
        if (TFixableComment* comment = Window(id))
            SetCommentVisible(comment, visible);
    }
    void Raise(int id) override
    {
        if (TFixableComment* comment = Window(id))
            comment->raise();
    }
    void LockEvents(int id, bool lock) override
    {
        if (TFixableComment* comment = Window(id))
            comment->LockEvents(lock);
    }
    void StoreEditedText(int id) override
    {
        // Text is stored only while the comment is being edited.
        if (TFixableComment* comment = Window(id); comment && comment->Editing())
            comment->StoreText();
    }
    bool ChartVisible() const override { return m_chart && m_chart->isVisible(); }
    void SetChartVisible(bool visible) override
    {
        if (m_chart)
            m_chart->setVisible(visible);
    }
    bool AutoRepaint() const override { return m_chart && m_chart->AutoRepaint(); }
    void SetAutoRepaint(bool on) override
    {
        if (m_chart)
            m_chart->SetAutoRepaint(on);
    }

private:
    // Null once the chart is gone. A chart without a parent carries its comments itself.
    QWidget* Parent() const { return m_chart && m_chart->parentWidget() ? m_chart->parentWidget() : m_chart.data(); }
    QPoint ToParent(QPoint pixel) const
    {
        // Chart pixels become parent pixels: with the chart at (100, 50) in its parent, (20, 30)
        // becomes (120, 80). When the chart itself is the parent, the pixel stays as it is.
        QWidget* widget = Parent();
        return !m_chart || widget == m_chart.data() ? pixel : m_chart->mapTo(widget, pixel);
    }

    QPointer<TChart> m_chart;
    std::map<int, QPointer<TFixableComment>> m_windows;
    std::function<void(int)> m_closed;
    int m_lastId = 0;
};

TCurveController::TCurveController(TChart* chart)
    : TValueCurveController(std::make_unique<TChartPortAdapter>(chart))
    , Chart(chart)
{
    auto renderer = std::make_unique<TChartRenderer>(*this, chart);
    renderer->Overlay
        = [this](QPainter& painter, const TRenderedChart& rendered) { DrawRenderOverlay(painter, rendered); };
    SetRenderPort(std::move(renderer));
    auto comments = std::make_unique<TCommentPortAdapter>(chart);
    // The base owns the port after the move below. This plain pointer is kept because Window is
    // not part of ICommentPort.
    m_commentWindows = comments.get();
    SetCommentPort(std::move(comments));
    InitCrosshairColor();
    InitAxes(true);
    if (!chart)
        return;
    chart->OnZoomRect = [this](const QRect& rect) { ZoomToRectangle(rect); };
    chart->OnUndoZoom = [this] { ResetAxes(); };
    // The axes go with the chart, which a page that took it may delete first.
    m_chartGone = QObject::connect(chart, &QObject::destroyed, [this] { ForgetChart(); });
    chart->OnClickSeries
        = [this](TChartSeries* series, int, QPoint pixel, Qt::MouseButton button, Qt::KeyboardModifiers) {
              if (button == Qt::LeftButton)
                  HandleSeriesClick(series, pixel.x(), pixel.y());
          };
    chart->OnAfterDraw = [this] { Rescale(); };
}

TCurveController::~TCurveController()
{
    // The connection was made without a receiver object, so Qt would not end it along with this
    // controller. If it stayed, a chart deleted later would call ForgetChart on a destroyed
    // object.
    QObject::disconnect(m_chartGone);
    Busy = true;
    // These callbacks hold a pointer to this controller and are cleared for the same reason.
    if (Chart) {
        Chart->OnZoomRect = nullptr;
        Chart->OnUndoZoom = nullptr;
        Chart->OnClickSeries = nullptr;
        Chart->OnAfterDraw = nullptr;
    }
}

TFixableComment* TCurveController::GetComment(int32_t index) const
{
    // Comments holds port numbers, and index is a position in that list: with numbers 3 and 5,
    // index 1 gives the window of number 5.
    return index >= 0 && index < int32_t(Comments.size()) ? m_commentWindows->Window(Comments[size_t(index)]) : nullptr;
}

// Rendering.

void TCurveController::DrawRenderOverlay(QPainter& painter, const TRenderedChart& rendered)
{
    if (!Chart)
        return;
    QFont font = Chart->Legend()->Font();
    // A scale of 0 or less counts as 1, and the size does not fall below one point.
    font.setPointSize(std::max(1, RoundEven(PrintFontSize * (rendered.Scale > 0 ? rendered.Scale : 1))));
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    // "Wy" has a tall capital and a descender, so its box serves as the height of a text line.
    const int h = QFontMetrics(font).boundingRect(QStringLiteral("Wy")).height();
    const auto textAt = [&painter, h](double x, double y, const QString& text) {
        // Anchors that are not finite are skipped. The rectangle is 4000 wide so that long texts
        // are not cut off.
        if (!text.isEmpty() && std::isfinite(x) && std::isfinite(y))
            painter.drawText(QRectF(x, y, 4000, h + 4), Qt::AlignLeft | Qt::AlignTop, text);
    };
    QPointF hLine, vLine;
    if (CrosshairAnchors(hLine, vLine)) {
        // The texts stand just above their anchors, with gaps that grow with the rendering: for an
        // anchor at (50, 100), factors of 2 and h = 12, this one starts at (60, 84).
        textAt(hLine.x() + RoundEven(5 * rendered.Sx), hLine.y() - h - RoundEven(2 * rendered.Sy), rendered.YText);
        textAt(vLine.x() + RoundEven(2 * rendered.Sx), vLine.y() - h - RoundEven(2 * rendered.Sy), rendered.XText);
    }
    if (!Comments.empty()) {
        QFont commentFont = ToQFont(CommentFont());
        if (rendered.Scale > 0)
            commentFont.setPointSizeF(std::max(1.0, commentFont.pointSizeF() * rendered.Scale));
        painter.setFont(commentFont);
        const int line = QFontMetrics(commentFont).boundingRect(QStringLiteral("Wy")).height();
        // Comments stand at their axis values, also those of a chart that is not shown.
        for (const int id : Comments) {
            const TFixableComment* comment = m_commentWindows->Window(id);
            if (!comment)
                continue;
            // The place is worked out from the axis values and not from the window's position.
            // Line i stands i line heights lower: from y = 30 with a height of 14, the third line
            // is at 58.
            const QPointF at = CommentPixelOf({comment->XValue(), comment->YValue()}, rendered.Sy);
            for (int i = 0; i < comment->LineCount(); ++i)
                painter.drawText(QRectF(RoundEven(at.x()), RoundEven(at.y()) + i * line, 4000, line + 4),
                    Qt::AlignLeft | Qt::AlignTop, comment->GetLine(i));
        }
    }
    painter.restore();
}

} // namespace kivo
