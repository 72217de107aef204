#pragma once
// The legend box under the plate and table pages: each display row's colour square and caption in columns of
// five, and the row drag over the entries (the display controls decide; the box reports the mouse and draws the
// drop marker).

#include "app/mainwindow/LegendBuilder.h"
#include "app/mainwindow/LegendLabels.h"

#include <QFrame>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

namespace kivo {

class TLegendBox : public QFrame {
public:
    // The caption "Legend:" in the top 15 pixels, five lines of entries below it.
    static constexpr int BoxHeight = 84;

    explicit TLegendBox(const QString& objectName, bool table, QWidget* parent = nullptr);

    // The entries of the display rows; the table leaves out those marked HiddenInTable.
    void SetEntries(const TLegendEntries& entries);
    // The squares of the shown entries, at box coordinates.
    std::vector<QRect> Squares() const;
    QStringList Captions() const;
    // The frame of the entry a drag points at; none hides it.
    void SetDragMarker(const std::optional<QRect>& marker);
    const std::optional<QRect>& DragMarker() const { return m_marker; }

    std::function<void(int x, int y, bool left, bool shift, bool ctrl)> MouseDown;
    std::function<void(int x, int y)> MouseMove;
    std::function<void(int x, int y)> MouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Shown {
        quint32 Color = 0;
        bool HasColor = false;
        QString Caption;
    };
    std::vector<TLegendPlace> Places() const;

    bool m_table = false;
    std::vector<Shown> m_entries;
    std::optional<QRect> m_marker;
};

} // namespace kivo
