/*
 * Draws the style's size grip in the bottom-right corner and resizes the window while the grip is
 * dragged. The constructor and resizeEvent keep m_gripRect in that corner, and HitTest reads it to
 * choose the cursor and to tell whether a press starts a resize. A press first asks the window
 * system to do the resizing; if that is refused, m_dragging sends the mouse moves to resize until
 * the left button is released.
 */
#include "core/widgets/GripWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSizeGrip>
#include <QWindow>

namespace kivo {

TZEPGripWindow::TZEPGripWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    m_scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_scrollBarHeight = m_scrollBarWidth;
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over the grip.
    setMouseTracking(true);
    m_gripRect = QRect(width() - m_scrollBarWidth, height() - m_scrollBarHeight, m_scrollBarWidth, m_scrollBarHeight);
}

int TZEPGripWindow::HitTest(const QPoint& clientPos) const
{
    return m_gripRect.contains(clientPos) ? HTBOTTOMRIGHT : HTCLIENT;
}

void TZEPGripWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_gripRect = QRect(width() - m_scrollBarWidth, height() - m_scrollBarHeight, m_scrollBarWidth, m_scrollBarHeight);
    update();
}

void TZEPGripWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    QStyleOptionSizeGrip option;
    option.initFrom(this);
    option.rect = m_gripRect;
    option.corner = Qt::BottomRightCorner;
    style()->drawControl(QStyle::CE_SizeGrip, &option, &p, this);
}

void TZEPGripWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && HitTest(event->position().toPoint()) == HTBOTTOMRIGHT) {
        // The window manager resizes when it can; otherwise the drag is followed here.
        if (isWindow() && windowHandle() && windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge))
            return;
        m_dragging = true;
        m_dragStart = event->globalPosition().toPoint();
        m_sizeAtStart = size();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TZEPGripWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        const QPoint d = event->globalPosition().toPoint() - m_dragStart;
        // Measured from the size at the press, not from the last move: 400 by 300 dragged by 20
        // and -10 gives 420 by 290.
        resize((m_sizeAtStart + QSize(d.x(), d.y())).expandedTo(minimumSize()));
        return;
    }
    setCursor(HitTest(event->position().toPoint()) == HTBOTTOMRIGHT ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void TZEPGripWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace kivo
