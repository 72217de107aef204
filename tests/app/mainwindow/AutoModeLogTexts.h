#pragma once
// The automatic-mode log as the tests read it: the texts of its lines, without their date and time.

#include "app/mainwindow/AutoModeLog.h"

#include <QFile>
#include <QStringList>

namespace kivo::test {

inline QStringList AutoModeLogTexts(const TAutoModeLog& log)
{
    QFile file(log.NativeFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        texts << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
    return texts;
}

} // namespace kivo::test
