// Driving the layout editor's plate grid in widget tests: mouse events at cell centres and the painted colour of
// a cell.
#pragma once

#include "core/widgets/GuiHelpers.h"
#include "settings/widgets/ChangeLayoutDlg.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

namespace kivo::test {

// A press, move or release of the left button at the centre of a grid cell.
inline void SendGridMouse(TChangeLayoutDlg& dialog, QEvent::Type type, int column, int row)
{
    QWidget* viewport = dialog.Grid()->viewport();
    const QPointF at = dialog.Grid()->CellRect(column, row).center();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

inline void DragGrid(TChangeLayoutDlg& dialog, int fromColumn, int fromRow, int toColumn, int toRow)
{
    SendGridMouse(dialog, QEvent::MouseButtonPress, fromColumn, fromRow);
    SendGridMouse(dialog, QEvent::MouseMove, toColumn, toRow);
    SendGridMouse(dialog, QEvent::MouseButtonRelease, toColumn, toRow);
}

// The pixel 3 pixels inside the top left corner of a cell, where no text is drawn.
inline QColor GridCellColor(TChangeLayoutDlg& dialog, int column, int row)
{
    const QImage image = dialog.Grid()->viewport()->grab().toImage();
    return image.pixelColor(dialog.Grid()->CellRect(column, row).topLeft() + QPoint(3, 3));
}

} // namespace kivo::test
