#pragma once
// What the test-run manager uses of the business layer, which owns the audit trail of the test runs: whether the
// test-run table keeps audit trails at all, and the writing of one entry. The business layer installs itself;
// tests install a recording one.

#include "core/Manager.h"

#include <QString>

#include <atomic>
#include <cstdint>

namespace kivo {

class IProcessChain;

// Set for the rest of the process when the test-run table has no audit-trail field or no signature field; audit
// trails, signatures and stored hash texts are then not used.
extern std::atomic<bool> NoAuditTrail;

class IBusinessLayer {
public:
    virtual ~IBusinessLayer() = default;
    // Appends the entry to the run's audit trail (nothing while NoAuditTrail is set); with a chain, the chain gets
    // the new trail.
    virtual void WriteAuditTrail(const QString& text, int32_t testRunNo, IProcessChain* chain) = 0;
};

// The installed business layer, or nullptr.
IBusinessLayer* GetBusinessLayer();
TManagerInstance<IBusinessLayer>& BusinessLayerInstance();

} // namespace kivo
