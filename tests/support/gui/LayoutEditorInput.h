// Driving the layout editor in widget tests: mouse events at the plate grid's cell centres and the painted colour
// of a cell; the table page's grid by its cells, header and editor.
#pragma once

#include "core/widgets/GuiHelpers.h"
#include "settings/widgets/ChangeLayoutDialog.h"
#include "views/widgets/TableCustomFilterDialog.h"
#include "views/widgets/TableView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace kivo::test {

// A press, move or release of the left button at the centre of a grid cell.
inline void SendGridMouse(TChangeLayoutDialog& dialog, QEvent::Type type, int column, int row)
{
    QWidget* viewport = dialog.Grid()->viewport();
    const QPointF at = dialog.Grid()->CellRect(column, row).center();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

inline void DragGrid(TChangeLayoutDialog& dialog, int fromColumn, int fromRow, int toColumn, int toRow)
{
    SendGridMouse(dialog, QEvent::MouseButtonPress, fromColumn, fromRow);
    SendGridMouse(dialog, QEvent::MouseMove, toColumn, toRow);
    SendGridMouse(dialog, QEvent::MouseButtonRelease, toColumn, toRow);
}

// The pixel 3 pixels inside the top left corner of a cell, where no text is drawn.
inline QColor GridCellColor(TChangeLayoutDialog& dialog, int column, int row)
{
    const QImage image = dialog.Grid()->viewport()->grab().toImage();
    return image.pixelColor(dialog.Grid()->CellRect(column, row).topLeft() + QPoint(3, 3));
}

// The grid's model column showing the value index; -1 when none.
inline int TableModelColumn(TTableView& view, int item)
{
    for (int column = 0; column < view.Model()->columnCount(); ++column)
        if (view.Model()->ItemAt(column) == item)
            return column;
    return -1;
}

// The grid cell of a well ("A3") in the column of the value index; invalid when the grid does not show it.
inline QModelIndex TableCell(TChangeLayoutDialog& dialog, const QString& well, int item)
{
    TTableGridModel* model = dialog.Table()->Model();
    TLayoutTable& table = dialog.State().Table();
    for (int row = 0; row < model->rowCount(); ++row) {
        const int32_t record = model->RecordAt(row);
        if (record >= 0 && table.CellText(record, 0) + table.CellText(record, 1) == well)
            return model->index(row, TableModelColumn(*dialog.Table(), item));
    }
    return {};
}

// The wells the grid shows, top to bottom.
inline QStringList ShownTableWells(TChangeLayoutDialog& dialog)
{
    QStringList wells;
    TTableGridModel* model = dialog.Table()->Model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (const int32_t record = model->RecordAt(row); record >= 0)
            wells << dialog.State().Table().CellText(record, 0) + dialog.State().Table().CellText(record, 1);
    return wells;
}

inline void ClickTableCell(QTableView& grid, const QModelIndex& index)
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
}

inline void ClickTableHeader(QTableView& grid, int column)
{
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
        QPoint(grid.horizontalHeader()->sectionViewportPosition(column) + 5, 5));
}

// Types the text into the cell's editor (F2) and commits it with Enter.
inline void TypeIntoTableCell(QTableView& grid, const QModelIndex& index, const QString& text)
{
    ClickTableCell(grid, index);
    QTest::keyClick(&grid, Qt::Key_F2);
    QLineEdit* line = nullptr;
    for (QLineEdit* editor : grid.viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            line = editor;
    ASSERT_NE(line, nullptr) << "an editor opened";
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    // The view commits and closes the editor from the event loop, and the grid takes the text after that.
    const QPointer<QLineEdit> editor(line);
    const QDeadlineTimer deadline(10000);
    while (editor && !deadline.hasExpired()) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QApplication::processEvents();
}

} // namespace kivo::test
