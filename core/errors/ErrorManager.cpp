/*
 * Turns an exception into a text report, shows it and passes it to the log. HandleError runs the
 * whole path: it composes the report, puts up a box where one is due, and only then turns to the
 * log. An error that is no EHandledException gets a box with the full report; a handled one gets a
 * box only with Show set, and that box carries just the user text. The address source and the
 * logging query are replaceable hooks that share one mutex.
 */
#include "core/errors/ErrorManager.h"

#include "core/GlobalPaths.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/LogInterface.h"

#include <QDebug>

#include <mutex>

namespace kivo {

namespace {

std::mutex g_hooksMutex;
TErrorAddressSource g_addressSource;
TLoggingSwitchQuery g_loggingQuery;

// Set while a report is being written to the log: a log manager whose own storage fails reports that failure
// to us, and writing that report to the same failing log would never end.
thread_local bool t_logging = false;

// The hook is copied under the lock and called after its release, so a source may itself call the
// setters without a deadlock.
quint64 currentAddress()
{
    TErrorAddressSource source;
    {
        std::lock_guard<std::mutex> lock(g_hooksMutex);
        source = g_addressSource;
    }
    return source ? source() : 0;
}

const QChar CR(13);

} // namespace

// Eight digits are a minimum width: 0x4a3f reads "00004A3F", while a longer address keeps all its
// digits.
QString ErrorAddressText(quint64 address)
{
    return QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper();
}

void SetErrorAddressSource(TErrorAddressSource source)
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    g_addressSource = std::move(source);
}

void SetLoggingSwitchQuery(TLoggingSwitchQuery query)
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    g_loggingQuery = std::move(query);
}

bool IsLoggingSwitchedOn()
{
    TLoggingSwitchQuery query;
    {
        std::lock_guard<std::mutex> lock(g_hooksMutex);
        query = g_loggingQuery;
    }
    return query ? query() : IsInfoLoggingOn();
}

QString TErrorManager::ComposeReport(const QString& senderName, const std::exception& e)
{
    const QString sender = senderName.isEmpty() ? QStringLiteral("ErrorManager") : senderName;
    const QString address = ErrorAddressText(currentAddress());
    if (auto* h = dynamic_cast<const EHandledException*>(&e))
        return QStringLiteral("handled exception (") + h->Kind + QStringLiteral(": ") + h->UserText
            + QStringLiteral("): ") + CR + h->Message() + CR + QStringLiteral("raised by: ") + sender + CR
            + QStringLiteral("at Address: ") + address + CR + QStringLiteral("in Method: ") + h->MethodName;
    return QStringLiteral("unhandled exception (") + ExceptionClassName(e) + QStringLiteral("): ") + CR
        + QString::fromUtf8(e.what()) + CR + QStringLiteral("raised by: ") + sender + CR
        + QStringLiteral("at Address: ") + address;
}

void TErrorManager::HandleError(const QString& senderName, const std::exception& e)
{
    const auto* handled = dynamic_cast<const EHandledException*>(&e);
    const QString report = ComposeReport(senderName, e);
    // The stop picture without reporting the box back to us.
    if (!handled)
        StopUnreported(report, QStringLiteral("Error"));
    else if (handled->Show)
        StopUnreported(handled->UserText, QStringLiteral("Error"));

    if (t_logging) {
        qWarning().noquote() << "error while logging:" << report;
        return;
    }
    if (ILogManager* log = GetLogManager()) {
        // The destructor clears the mark even when LogError throws; otherwise this thread would
        // never log again. Other threads have their own mark and go on logging meanwhile.
        struct Guard {
            Guard() { t_logging = true; }
            ~Guard() { t_logging = false; }
        } guard;
        log->LogError(
            report, ExceptionClassName(e), senderName.isEmpty() ? QStringLiteral("ErrorManager") : senderName);
    } else if (handled && IsLoggingSwitchedOn()) {
        // An unhandled error needs no box here, since its full report was already shown above.
        StopUnreported(report, QStringLiteral("Warning: no logging possible"));
    }
}

TErrorManager* DefaultErrorManager()
{
    static TErrorManager manager;
    return &manager;
}

} // namespace kivo
