#pragma once
// The credentials handler of tests and headless runs: it records every request (never a password) and answers
// from a queue; with an empty queue the dialog is cancelled.

#include "core/users/Credentials.h"

#include <deque>
#include <mutex>
#include <vector>

namespace kivo {

class ScriptedCredentialsHandler : public ICredentialsHandler {
public:
    // Queues the next dialog's entry.
    void EnqueueCredentials(const QString& user, const QString& password);
    // Queues a cancel.
    void EnqueueCancel();
    // Forgets what is queued: the next dialog is cancelled unless queued for anew.
    void ClearQueue();
    std::vector<TCredentialsRequest> Requests() const;

    bool AskCredentials(const TCredentialsRequest& request, QString& user, TPassword& password) override;

private:
    struct Entry {
        bool Cancel = false;
        QString User;
        QString Password;
    };
    mutable std::mutex m_mutex;
    std::deque<Entry> m_queue;
    std::vector<TCredentialsRequest> m_requests;
};

// Installs a scripted handler for the lifetime of the object and restores the previous one after.
class ScopedScriptedCredentials : public ScriptedCredentialsHandler {
private:
    TScopedInstall<ICredentialsHandler> m_install {CredentialsHandlerInstance(), this};
};

} // namespace kivo
