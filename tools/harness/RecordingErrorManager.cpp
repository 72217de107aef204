/*
 * Turns reported exceptions into entries and keeps them in a list guarded by one mutex, so reports
 * and reads may come from different threads. Readers get copies, which later reports or a Clear do
 * not change.
 */
#include "tools/harness/RecordingErrorManager.h"

namespace kivo::test {

void RecordingErrorManager::HandleError(const QString& senderName, const std::exception& e)
{
    Entry entry;
    entry.Sender = senderName;
    entry.ClassName = ExceptionClassName(e);
    if (auto* h = dynamic_cast<const EHandledException*>(&e)) {
        entry.Handled = true;
        entry.Message = h->Message();
        entry.Kind = h->Kind;
        entry.UserText = h->UserText;
        entry.MethodName = h->MethodName;
        entry.Show = h->Show;
    } else {
        entry.Message = QString::fromUtf8(e.what());
    }
    // The entry is complete before the lock is taken, so the mutex is held just for the append.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(entry);
}

std::vector<RecordingErrorManager::Entry> RecordingErrorManager::Entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

int RecordingErrorManager::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_entries.size());
}

RecordingErrorManager::Entry RecordingErrorManager::Last() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With nothing recorded this is a default entry, with empty texts and false flags.
    return m_entries.empty() ? Entry {} : m_entries.back();
}

void RecordingErrorManager::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

} // namespace kivo::test
