#pragma once
// The program's log: errors into the text table "errlog", application information and user actions into
// "userlog", both in the database "Logging" (a text database of the file adapter). Each entry appends one line
// of five fields (Type, Entry, Detail, LoggedBy, Time). Errors are always written; information and user actions
// only while KIVO.INI does not switch logging off ([LogManager] Logging exactly "Off").
//
// Several instances of the program (and threads of one) write the same files: each entry appends only its own
// line under the table's lock file (data/ASCIIAdapter.h), so no entry of another writer is lost.

#include "core/Manager.h"
#include "core/errors/LogInterface.h"
#include "data/DataSet.h"

#include <QDateTime>

#include <memory>

namespace kivo {

enum TLogEntryKind : quint16 { lkError = 0, lkInformation = 1, lkUserAction = 2 };

struct TLogFieldDef {
    const char* Name;
    TFieldType DataType;
    int Size; // 0: the type fixes it
};
// The fields of a log record in table order.
extern const TLogFieldDef LogFieldDefs[5];

// The operations on one log entry; never instantiated.
class TLogDataSet {
public:
    TLogDataSet() = delete;

    // A dataset on a new record appended to the entry kind's table ("errlog" for errors, else "userlog"), with
    // Type set; the table is created with its header line when missing. None when the table cannot be opened or
    // does not hold the five fields.
    static std::unique_ptr<TDataSet> OpenLogEntry(TLogEntryKind kind);
    // Stamps the time and appends the record to the table. False when another entry of this thread is being
    // written, when another thread's entry stays in the way too long, or when the file cannot be written.
    static bool PostLogEntry(TDataSet* entry);

    // Field setters; a text longer than the field is cut to its size.
    static void SetType(TDataSet* entry, TLogEntryKind kind);
    static void SetEntry(TDataSet* entry, const QString& text);
    static void SetDetail(TDataSet* entry, const QString& text);
    static void SetLoggedBy(TDataSet* entry, const QString& text);
    static void SetTime(TDataSet* entry, const QDateTime& time);
    static QString GetDetail(TDataSet* entry);

    // The process-wide busy flag: set while an entry is being posted. SetBusy takes it and tells whether it was
    // free.
    static bool IsBusy();
    static bool SetBusy();
    static void ClearBusy();
};

class TLogManager : public TManager, public ILogManager {
public:
    // loggingOn: whether information and user actions are written.
    explicit TLogManager(bool loggingOn);

    bool LoggingOn() const { return m_loggingOn; }

    void LogInformation(const QString& detail) override;
    void LogError(const QString& detail, const QString& entry, const QString& loggedBy) override;
    void LogUserAction(const QString& entry, const QStringList* lines, const QString& loggedBy) override;
    void LogAction(const QString& entry, const QStringList* lines) override;

private:
    void Write(TLogEntryKind kind, const QString& entry, const QString& loggedBy, const QString& detail,
        const QStringList* lines);

    bool m_loggingOn;
};

// Makes GetLogManager (core/errors/LogInterface.h) create the log manager: on the first call that finds the error log
// usable, with the logging switch read from KIVO.INI then; until then it is asked again on every call.
void InstallLogManagerFactory();
// The created log manager, or none.
TLogManager* PeekLogManager();
// Frees the created log manager; the next GetLogManager creates it again (tests, program end).
void FreeLogManager();

} // namespace kivo
