/*
 * Writes the program's log: errors go to the table "errlog", user actions and information to
 * "userlog", both in the database "Logging". TLogManager decides whether an entry is due, has
 * TLogDataSet open the table and append a record, fills its fields and posts it. Table handling is
 * repeated for every entry, so no data set stays open between two of them. A process-wide busy
 * mark, holding the id of the posting thread, lets one post run at a time. Failures end here as an
 * empty pointer, a false answer, a handled error or a warning box.
 */
#include "data/LogManager.h"

#include "core/DALInterface.h"
#include "core/GlobalPaths.h"
#include "core/boxes/UserMessages.h"
#include "core/errors/HandledException.h"
#include "data/DataAccessLayer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kivo {

// The one description of both log tables: OpenLogEntry creates the table from it and checks the
// opened table against it. The check also compares with a literal 5, so a column added here needs
// that number changed too, or no entry opens.
const TLogFieldDef LogFieldDefs[5] = {
    {"Type", ftInteger, 0},
    {"Entry", ftString, 50},
    {"Detail", ftString, 254},
    {"LoggedBy", ftString, 50},
    {"Time", ftDateTime, 0},
};

namespace {

const QString kLogging = QStringLiteral("Logging");
const QString kManagerName = QStringLiteral("TLogManager");
// Another thread's entry is waited for this long; the same thread's never (waiting could not end).
constexpr auto kBusyWait = std::chrono::seconds(10);

// Busy and failed are kept apart because they are reported differently: postAndReport hands a
// failed write to the error manager, while Write shows a box for a busy log.
enum TPostResult { prPosted, prBusy, prWriteFailed };

// Id of the thread that is posting; a default-constructed id, which no running thread has, means
// that nobody is.
std::atomic<std::thread::id> g_busyOwner {};

// The layer, without letting the log be the one that finds there is no repository (that would end the program).
IDALInterface* logLayer()
{
    if (IDALInterface* dal = PeekDALInterface())
        return dal;
    if (!GetDALRepository())
        return nullptr;
    return GetDALInterface();
}

// The log lives only in a text database of the file adapter.
bool isTextDatabase()
{
    IDALRepository* repository = GetDALRepository();
    if (!repository)
        return true; // a layer installed without repository (tests) answers for itself
    QString type;
    // A database without a definition counts as no text database, so nothing is logged then.
    return repository->GetDatabaseType(kLogging, type)
        && (type == QLatin1String("atText") || type == QLatin1String("atCSV"));
}

TPostResult post(TDataSet* entry, QString* error)
{
    // The time is taken before the wait, so an entry held up by another thread carries the moment
    // it was handed over, not the moment it was written.
    TLogDataSet::SetTime(entry, QDateTime::currentDateTime());
    const auto deadline = std::chrono::steady_clock::now() + kBusyWait;
    for (int checks = 0; !TLogDataSet::SetBusy(); ++checks) {
        if (g_busyOwner.load() == std::this_thread::get_id() || std::chrono::steady_clock::now() >= deadline)
            return prBusy;
        // The first 100 failed attempts just yield, since a post is usually short; after that the
        // thread sleeps 200 microseconds between attempts until the deadline.
        if (checks < 100)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    TPostResult result = prPosted;
    try {
        entry->Post();
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        result = prWriteFailed;
    }
    // Reached after a caught exception as well; otherwise later posts would find the log busy for
    // good.
    TLogDataSet::ClearBusy();
    return result;
}

// Posts; a failed write is reported to the error manager (while it logs an error, that ends in its own guard).
TPostResult postAndReport(TDataSet* entry)
{
    QString error;
    // The busy mark is already cleared when post returns, so an error entry written by the report
    // below can take it again on this same thread.
    const TPostResult result = post(entry, &error);
    if (result == prWriteFailed)
        ReportHandledError(kManagerName, error, QStringLiteral("EDatabaseError"),
            QStringLiteral("The log entry could not be written."), QStringLiteral("TLogDataSet.PostLogEntry"), false);
    return result;
}

void setField(TDataSet* entry, const char* name, const QVariant& value)
{
    if (entry)
        entry->FieldByName(QLatin1String(name)).SetValue(value);
}

// Creates the log manager once the error log can be opened; until then there is none and the holder asks again.
std::unique_ptr<ILogManager> createLogManager()
{
    // The logging switch is read once, here; a later change of it does not reach this manager.
    auto manager = std::make_unique<TLogManager>(IsInfoLoggingOn());
    // A trial run: the opened record is discarded at once without being posted.
    if (!TLogDataSet::OpenLogEntry(lkError))
        return nullptr;
    return manager;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TLogDataSet

std::unique_ptr<TDataSet> TLogDataSet::OpenLogEntry(TLogEntryKind kind)
{
    // Opens the table in two passes. The first data set carries the field definitions from which
    // the table is created and is released before the second opens the table for the entry. The
    // result is an appended, unposted record with its type set, owned by the caller; null on any
    // failure.
    IDALInterface* dal = logLayer();
    if (!dal || !isTextDatabase())
        return nullptr;
    const QString table = kind != lkError ? QStringLiteral("userlog") : QStringLiteral("errlog");
    try {
        std::unique_ptr<TDataSet> definition = dal->CreateDataSet(table, kLogging, omPrepare, DefaultSessionName, true);
        if (!definition)
            return nullptr;
        definition->FieldDefs().clear();
        for (const TLogFieldDef& f : LogFieldDefs)
            definition->FieldDefs().append(TFieldDef {QLatin1String(f.Name), f.DataType, f.Size > 0 ? f.Size : 0});
        if (!dal->CreateTableFromDataSet(definition.get(), table, false))
            return nullptr;
        definition.reset();

        std::unique_ptr<TDataSet> entry = dal->CreateDataSet(table, kLogging, omPrepare, DefaultSessionName, false);
        if (!entry || entry->FieldCount() != 5)
            return nullptr;
        // Five columns alone are not enough: a table with five columns but none called "Detail" is
        // refused here, before a setter asks for the missing field.
        for (const TLogFieldDef& f : LogFieldDefs)
            if (entry->FieldIndex(QLatin1String(f.Name)) < 0)
                return nullptr;
        entry->Append();
        SetType(entry.get(), kind);
        return entry;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool TLogDataSet::PostLogEntry(TDataSet* entry)
{
    // False for a null entry, a busy log and a failed write alike; unlike Write, it shows no box
    // when the log is busy.
    return entry && postAndReport(entry) == prPosted;
}

void TLogDataSet::SetType(TDataSet* entry, TLogEntryKind kind)
{
    setField(entry, "Type", int(kind));
}

void TLogDataSet::SetEntry(TDataSet* entry, const QString& text)
{
    setField(entry, "Entry", text);
}

void TLogDataSet::SetDetail(TDataSet* entry, const QString& text)
{
    setField(entry, "Detail", text);
}

void TLogDataSet::SetLoggedBy(TDataSet* entry, const QString& text)
{
    setField(entry, "LoggedBy", text);
}

void TLogDataSet::SetTime(TDataSet* entry, const QDateTime& time)
{
    setField(entry, "Time", time);
}

QString TLogDataSet::GetDetail(TDataSet* entry)
{
    return entry ? entry->FieldByName(QStringLiteral("Detail")).AsString() : QString();
}

bool TLogDataSet::IsBusy()
{
    return g_busyOwner.load() != std::thread::id();
}

bool TLogDataSet::SetBusy()
{
    std::thread::id none;
    // Compare and set are one atomic step, so two threads cannot both take the mark. A failed
    // exchange overwrites none with the current owner, which is why it is created anew on every
    // call.
    return g_busyOwner.compare_exchange_strong(none, std::this_thread::get_id());
}

void TLogDataSet::ClearBusy()
{
    g_busyOwner.store(std::thread::id());
}

// ---------------------------------------------------------------------------------------------------------------
// TLogManager

TLogManager::TLogManager(bool loggingOn)
    : m_loggingOn(loggingOn)
{ }

void TLogManager::Write(
    TLogEntryKind kind, const QString& entry, const QString& loggedBy, const QString& detail, const QStringList* lines)
{
    // An entry that cannot be opened is dropped silently.
    std::unique_ptr<TDataSet> e = TLogDataSet::OpenLogEntry(kind);
    if (!e)
        return;
    try {
        // User actions take their detail from lines and ignore the parameter detail; the other
        // kinds do the reverse.
        if (kind != lkUserAction) {
            TLogDataSet::SetDetail(e.get(), detail);
        } else if (!lines || lines->isEmpty()) {
            TLogDataSet::SetDetail(e.get(), QStringLiteral("no description available"));
        } else {
            // Built in the field, so each step is cut to the field's size.
            TLogDataSet::SetDetail(e.get(), lines->first() + QLatin1Char(';'));
            // The steps "Open" and "Save" become "Open;", a carriage return, then "Save;". Once
            // the field is full, further steps are lost.
            for (qsizetype i = 1; i < lines->size(); ++i)
                TLogDataSet::SetDetail(
                    e.get(), TLogDataSet::GetDetail(e.get()) + QLatin1Char('\r') + lines->at(i) + QLatin1Char(';'));
        }
        TLogDataSet::SetEntry(e.get(), entry);
        TLogDataSet::SetLoggedBy(e.get(), loggedBy);
    } catch (const std::exception&) {
        // The partly filled record is freed unposted, and the caller is not told.
        return;
    }
    if (postAndReport(e.get()) == prBusy)
        Warn(QStringLiteral("Logging failed (timeout)!\rPlease contact support!"),
            QStringLiteral("Writing Logfile Error..."));
}

void TLogManager::LogInformation(const QString& detail)
{
    if (m_loggingOn)
        Write(lkInformation, QStringLiteral("Application information"), kManagerName, detail, nullptr);
}

void TLogManager::LogError(const QString& detail, const QString& entry, const QString& loggedBy)
{
    // Errors are written even when logging is switched off; the switch governs information and
    // user actions.
    Write(lkError, entry, loggedBy, detail, nullptr);
}

void TLogManager::LogUserAction(const QString& entry, const QStringList* lines, const QString& loggedBy)
{
    if (m_loggingOn)
        Write(lkUserAction, entry, loggedBy, QString(), lines);
}

void TLogManager::LogAction(const QString& entry, const QStringList* lines)
{
    LogUserAction(entry, lines, kManagerName);
}

void InstallLogManagerFactory()
{
    LogManagerInstance().SetFactory(&createLogManager);
}

TLogManager* PeekLogManager()
{
    // Null when the holder has no manager and also when its manager is of another class.
    return dynamic_cast<TLogManager*>(LogManagerInstance().Peek());
}

void FreeLogManager()
{
    LogManagerInstance().Release();
}

} // namespace kivo
