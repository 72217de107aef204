/*
 * Stamps each text with date and time and appends it to the log as UTF-8 with a CRLF line end. The
 * object keeps only the path and no open file, so Delete can remove the log between two lines.
 */
#include "app/mainwindow/AutoModeLog.h"

#include "core/GlobalPaths.h"
#include "core/errors/HandledException.h"
#include "core/formats/FormatSettings.h"
#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kivo {

TAutoModeLog::TAutoModeLog(QString nativeFile)
    : m_file(nativeFile.isEmpty() ? DefaultFile() : std::move(nativeFile))
{ }

QString TAutoModeLog::DefaultFile()
{
    return NativePath(WinUserAppDir + QStringLiteral("Log\\AutoModeLog.txt"));
}

bool TAutoModeLog::Exists() const
{
    return !m_file.isEmpty() && QFileInfo(m_file).isFile();
}

void TAutoModeLog::Delete()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
}

QString TAutoModeLog::Line(const QString& text)
{
    const TFormatSettings formats = GetFormatSettings();
    // Taken once for both parts, so a line written at midnight cannot pair the old date with the
    // new time.
    const QDateTime now = QDateTime::currentDateTime();
    return now.date().toString(formats.ShortDateFormat) + QStringLiteral("; ")
        + now.time().toString(formats.LongTimeFormat) + QStringLiteral(": ") + text;
}

// Only a successful append returns true; each other branch leaves its reason in error and falls
// through to the report, which does not go through the log itself.
bool TAutoModeLog::Add(const QString& text)
{
    QString error;
    if (m_file.isEmpty())
        error = QStringLiteral("The log file has no path.");
    else if (!QDir().mkpath(QFileInfo(m_file).path()))
        error = QStringLiteral("The folder of the log file cannot be created.");
    else if (AppendToFile(m_file, (Line(text) + QStringLiteral("\r\n")).toUtf8(), &error))
        return true;
    ReportHandledError(QStringLiteral("TAutoModeClass"),
        QStringLiteral("Error writing the log file ") + m_file + QStringLiteral(": ") + error, HandledKind(), QString(),
        QStringLiteral("TAutoModeClass.AddAutoModeLog"), false);
    return false;
}

} // namespace kivo
