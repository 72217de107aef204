/*
 * Plays the user's part in the credentials dialog: a request is recorded, then answered by the
 * oldest queued entry, which is used up by it. Queue and request list share one mutex, so
 * different threads may queue and ask.
 */
#include "core/boxes/ScriptedCredentialsHandler.h"

namespace kivo {

void ScriptedCredentialsHandler::EnqueueCredentials(const QString& user, const QString& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back({false, user, password});
}

void ScriptedCredentialsHandler::EnqueueCancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back({true, {}, {}});
}

void ScriptedCredentialsHandler::ClearQueue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

std::vector<TCredentialsRequest> ScriptedCredentialsHandler::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool ScriptedCredentialsHandler::AskCredentials(const TCredentialsRequest& request, QString& user, TPassword& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
    // An empty queue and a queued cancel end alike, with user and password left untouched; only
    // the latter has an entry to remove.
    if (m_queue.empty() || m_queue.front().Cancel) {
        if (!m_queue.empty())
            m_queue.pop_front();
        return false;
    }
    Entry e = m_queue.front();
    m_queue.pop_front();
    user = e.User;
    password.Take(e.Password);
    return true;
}

} // namespace kivo
