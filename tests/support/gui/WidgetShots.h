// Widget test helpers shared by the window tests: pictures for a look by eye, and choosing a combo box entry the
// way the keyboard does.
#pragma once

#include <QComboBox>
#include <QDir>
#include <QString>
#include <QTest>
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

} // namespace kivo::test
