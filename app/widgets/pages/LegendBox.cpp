/*
 * Paints the legend as a caption over columns of colour squares with texts, and passes mouse
 * positions on to whoever set the callbacks. SetEntries keeps its own filtered copy of the rows.
 * Painting and Squares both ask Places for the positions, so a square found by a caller lies where
 * it is drawn. Positions are worked out anew from the present size on each call; only the drag
 * marker is stored as a finished rectangle.
 */
#include "app/widgets/pages/LegendBox.h"

#include "core/widgets/GuiHelpers.h"

#include <QMouseEvent>
#include <QPainter>

namespace kivo {

TLegendBox::TLegendBox(const QString& objectName, bool table, QWidget* parent)
    : QFrame(parent)
    , m_table(table)
{
    setFrameShape(QFrame::StyledPanel);
    setObjectName(objectName);
    setFixedHeight(BoxHeight);
    setMouseTracking(true);
}

void TLegendBox::SetEntries(const TLegendEntries& entries)
{
    m_entries.clear();
    // The index runs over the unfiltered rows, so a skipped row does not shift the colours of
    // those after it. With three texts and two colours the third entry gets no square, only its
    // caption.
    for (size_t i = 0; i < entries.Texts.size(); ++i) {
        if (m_table && entries.Texts[i].HiddenInTable)
            continue;
        Shown shown;
        shown.HasColor = i < entries.Colors.size();
        shown.Color = shown.HasColor ? entries.Colors[i] : 0;
        shown.Caption = entries.Texts[i].Caption;
        m_entries.push_back(shown);
    }
    // The marker framed a place in the old arrangement and would now point at the wrong entry.
    m_marker.reset();
    update();
}

std::vector<TLegendPlace> TLegendBox::Places() const
{
    return TLegendBuilder::Layout(width(), height(), int32_t(m_entries.size()));
}

std::vector<QRect> TLegendBox::Squares() const
{
    std::vector<QRect> squares;
    for (const TLegendPlace& place : Places())
        squares.push_back(place.Square);
    return squares;
}

QStringList TLegendBox::Captions() const
{
    QStringList captions;
    for (const Shown& shown : m_entries)
        captions << shown.Caption;
    return captions;
}

void TLegendBox::SetDragMarker(const std::optional<QRect>& marker)
{
    if (marker == m_marker)
        return;
    m_marker = marker;
    update();
}

void TLegendBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(5, 1, width() - 10, 13), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Legend:"));
    const std::vector<TLegendPlace> shown = Places();
    const int columns = shown.empty() ? 1 : shown.back().Column + 1;
    // At a width of 315 with two columns, (315 - 15) / 2 - 20 leaves 130 pixels for a caption; a
    // very narrow box gives 0, not a negative width.
    const int columnWidth = std::max(0, (width() - 15) / columns - 20);
    const QFontMetrics metrics = painter.fontMetrics();
    for (size_t i = 0; i < shown.size() && i < m_entries.size(); ++i) {
        const TLegendPlace& place = shown[i];
        if (m_entries[i].HasColor) {
            painter.fillRect(place.Square, ToQColor(m_entries[i].Color));
            painter.setPen(palette().color(QPalette::WindowText));
            // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it
            // is shrunk by one to keep the frame on the filled square.
            painter.drawRect(place.Square.adjusted(0, 0, -1, -1));
        }
        // The label's point is its top left; long captions end in an ellipsis within their column.
        const QRect text(place.Label.x(), place.Square.top() - 1, columnWidth, TLegendBuilder::LineHeight);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(m_entries[i].Caption, Qt::ElideRight, text.width()));
    }
    if (m_marker) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(m_marker->adjusted(0, 0, -1, -1));
    }
}

void TLegendBox::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The places depend on the width and height, so a marker from before the resize no longer fits
    // an entry.
    m_marker.reset();
}

void TLegendBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (MouseDown)
        MouseDown(at.x(), at.y(), event->button() == Qt::LeftButton, event->modifiers() & Qt::ShiftModifier,
            event->modifiers() & Qt::ControlModifier);
    event->accept();
}

void TLegendBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (MouseMove)
        MouseMove(at.x(), at.y());
    event->accept();
}

void TLegendBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Presses are reported for every button with a left flag, but a release only for the left one.
    if (event->button() == Qt::LeftButton && MouseUp)
        MouseUp(at.x(), at.y());
    event->accept();
}

} // namespace kivo
