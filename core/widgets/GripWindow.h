#pragma once
// A sizeable window that draws a size grip in its bottom-right corner; dragging the grip resizes the window.

#include <QRect>
#include <QWidget>

namespace kivo {

// Answers of the hit test.
enum : int { HTCLIENT = 1, HTBOTTOMRIGHT = 17 };

class TZEPGripWindow : public QWidget {
    Q_OBJECT

public:
    explicit TZEPGripWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);

    QRect GripRect() const { return m_gripRect; }
    // HTBOTTOMRIGHT inside the grip, HTCLIENT elsewhere in the window.
    int HitTest(const QPoint& clientPos) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect m_gripRect;
    int m_scrollBarWidth = 0;
    int m_scrollBarHeight = 0;
    bool m_dragging = false;
    QPoint m_dragStart;
    QSize m_sizeAtStart;
};

} // namespace kivo
