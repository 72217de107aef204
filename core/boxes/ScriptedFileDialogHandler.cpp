/*
 * Answers file dialogs from a queue of paths, in which an empty path means cancel. A dialog
 * records its request, runs the hook and only then looks at the queue, so the hook can still
 * supply the answer to the very dialog it runs in.
 */
#include "core/boxes/ScriptedFileDialogHandler.h"

namespace kivo {

void ScriptedFileDialogHandler::EnqueueFile(const QString& nativePath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(nativePath);
}

void ScriptedFileDialogHandler::EnqueueCancel()
{
    EnqueueFile(QString());
}

void ScriptedFileDialogHandler::ClearQueue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

void ScriptedFileDialogHandler::SetWhileOpen(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_whileOpen = std::move(hook);
}

std::vector<TFileDialogRequest> ScriptedFileDialogHandler::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool ScriptedFileDialogHandler::ChooseFile(const TFileDialogRequest& request, QString& nativePath)
{
    // The hook is copied out and called with the mutex free: it may queue files or open another
    // dialog, which would otherwise deadlock.
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        hook = m_whileOpen;
    }
    if (hook)
        hook();
    std::lock_guard<std::mutex> lock(m_mutex);
    nativePath = m_queue.empty() ? QString() : m_queue.front();
    if (!m_queue.empty())
        m_queue.pop_front();
    return !nativePath.isEmpty();
}

} // namespace kivo
