#pragma once
// The business layer owns the audit trail and the modified flag of the test runs and brings the data services up in
// order. Its interface is declared here so that the test-run manager and the maintenance operations can reach it;
// the business layer installs itself, tests install a recording one.

#include "core/Manager.h"

#include <QString>

class QObject;

#include <atomic>
#include <cstdint>

namespace kivo {

class IProcessChain;
class ITestRunManager;
class TDataSet;
class TDatabaseBusySection;

// Set for the rest of the process when the test-run table has no audit-trail field or no signature field; audit
// trails, signatures and stored hash texts are then not used.
extern std::atomic<bool> NoAuditTrail;

// What a write on the record of one run came to.
enum class TRunRecordWrite : uint8_t {
    Written, // changed, with a new hash value
    WrittenUnhashed, // an audit entry appended to a run that fails its check: no new hash, the run keeps failing
    Refused, // the run fails its check: a flag write changes nothing
    Busy, // the test-run table was busy
    NotWritten, // no audit trail kept (NoAuditTrail), no such field, or no such record
    Incomplete // changed in part and not put back yet: its journal stays, and the enclosing change or the next
               // start settles it (until then the run may fail its check)
};

// True when the change is in the record (with or without a new hash).
inline bool IsWritten(TRunRecordWrite result)
{
    return result == TRunRecordWrite::Written || result == TRunRecordWrite::WrittenUnhashed;
}

class IBusinessLayer {
public:
    virtual ~IBusinessLayer() = default;
    // Created on first use.
    virtual ITestRunManager* GetTestRunManager() = 0;
    // The current user's data path.
    virtual QString GetUserDataPath() = 0;
    // False when there is no chain of that id.
    virtual bool DeleteChain(int32_t chainId) = 0;
    virtual void FillDataSet(TDataSet* dataset) = 0;
    // The run's audit trail, read once without the busy section; empty when no trail is kept.
    virtual QString ReadAuditTrail(int32_t testRunNo) = 0;
    // Empty: KIVO.INI in the program folder.
    virtual void LoadIniFile(const QString& fileName) = 0;
    // Stops the test-run monitor and asks the user manager for a login; false when nobody logged in.
    virtual bool Relogin() = 0;
    // Brings the data services up again (after a change of user: the user databases with the user's paths).
    virtual void Reset() = 0;
    // Clears the run's modified flag "M" or "m"; "X" stays. `held` as for WriteAuditTrail.
    virtual TRunRecordWrite ResetModifiedFlag(int32_t testRunNo, TDatabaseBusySection* held = nullptr) = 0;
    // Sets the run's modified flag to "M" (or "m" with lowerCase) unless it is "m" or "X" already.
    virtual TRunRecordWrite WriteModifiedFlag(bool lowerCase, int32_t testRunNo, TDatabaseBusySection* held = nullptr)
        = 0;
    // Appends one entry to the run's audit trail; with a chain (or the current chain showing the run), the chain gets
    // the new trail. `held` is the busy section the caller holds already (an import, a merge); without one, the
    // write takes its own section.
    virtual TRunRecordWrite WriteAuditTrail(
        const QString& text, int32_t testRunNo, IProcessChain* chain, TDatabaseBusySection* held = nullptr)
        = 0;
    // Appends one entry as a step of a change that the caller checked before and gives a new hash value after (a
    // merge, a working copy): no hash check and no new hash here. Only inside the caller's held section, else
    // Busy. Answers WrittenUnhashed when the entry is stored.
    virtual TRunRecordWrite AppendAuditTrailEntry(const QString& text, int32_t testRunNo, TDatabaseBusySection& held)
        = 0;
};

// The changes of test runs that depend on the current user's rights.
enum class TRunChange : uint8_t {
    Copy,
    Delete,
    Import,
    Export,
    Merge,
    Comment,
    Signature,
    SettingsSave,
    ResetSettings,
    AssignLayout
};

// Whether the current user may make the change. An execute-only user (limited rights, read only) evaluates and
// exports runs and may sign them (the signing checks the signer's own right), but copies, deletes, imports or
// merges no run, changes no comment, and saves, resets or assigns no settings or layouts.
bool UserMayChange(TRunChange change);
// The same; a refused change is told in a box with the caption that names the user and what is refused. Every
// path to a change asks here before it changes anything, whatever the windows grey.
bool CheckUserMayChange(TRunChange change, const QString& caption, QObject* owner = nullptr);
// The box's text.
QString RefusedChangeText(TRunChange change, const QString& userName);

// The installed business layer, or nullptr.
IBusinessLayer* GetBusinessLayer();
TManagerInstance<IBusinessLayer>& BusinessLayerInstance();

} // namespace kivo
