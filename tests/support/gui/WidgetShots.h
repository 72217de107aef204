// Widget test helpers shared by the window tests: pictures for a look by eye, choosing a combo box entry the way
// the keyboard does, clicking a grid's row and dropping files on a window.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QString>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <QWidget>

namespace kivo::test {

// Saves a picture of the window when KIVO_SHOTS_DIR names a folder; does nothing otherwise.
inline void SaveWidgetShot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("KIVO_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Focus, then the arrow keys from the first entry.
inline void ChooseEntryByKeys(QComboBox* box, int index)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// A click on the first row whose first column shows the text; false without one.
inline bool ClickRowShowing(QTableView* grid, const QString& text)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, 0).data().toString() == text) {
            const QRect rect = grid->visualRect(grid->model()->index(row, 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
            return true;
        }
    return false;
}

// Local files dropped on the window as a drag from outside ends: entered first, so the window is the target.
inline void DropFiles(QWidget& target, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPointF at(target.width() / 2.0, target.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
}

} // namespace kivo::test
