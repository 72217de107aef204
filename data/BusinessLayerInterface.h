#pragma once
// The business layer owns the audit trail and the modified flag of the test runs and brings the data services up in
// order. Its interface is declared here so that the test-run manager and the maintenance operations can reach it;
// the business layer installs itself, tests install a recording one.

#include "core/Manager.h"

#include <QString>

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
    Incomplete // changed, but the new hash value could not be written: the run now fails its check
};

// True when the change is in the record (with or without a new hash).
inline bool IsWritten(TRunRecordWrite result)
{
    return result == TRunRecordWrite::Written || result == TRunRecordWrite::WrittenUnhashed
        || result == TRunRecordWrite::Incomplete;
}

class IBusinessLayer {
public:
    virtual ~IBusinessLayer() = default;
    // Appends one entry to the run's audit trail; with a chain (or the current chain showing the run), the chain gets
    // the new trail. `held` is the busy section the caller holds already (an import, a merge); without one, the
    // write takes its own section.
    virtual TRunRecordWrite WriteAuditTrail(
        const QString& text, int32_t testRunNo, IProcessChain* chain, TDatabaseBusySection* held = nullptr)
        = 0;
};

// The installed business layer, or nullptr.
IBusinessLayer* GetBusinessLayer();
TManagerInstance<IBusinessLayer>& BusinessLayerInstance();

} // namespace kivo
