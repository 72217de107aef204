/*
 * Records message boxes and answers them from a queue, with no window shown. Show takes the oldest
 * answer, or makes one from the request when the queue is empty. In a password box refused entries
 * use up the queue one by one until an entry passes, another button comes or the queue runs dry.
 * One mutex guards queue, records and refusal count.
 */
#include "core/boxes/ScriptedMessageBoxHandler.h"

#include <QDebug>

namespace kivo {

void ScriptedMessageBoxHandler::EnqueueButton(int pressedButton)
{
    TMessageBoxAnswer a;
    a.PressedButton = pressedButton;
    // EnqueueAnswer locks the mutex itself, so it must not be held here.
    EnqueueAnswer(a);
}

void ScriptedMessageBoxHandler::EnqueueAnswer(const TMessageBoxAnswer& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(answer);
}

void ScriptedMessageBoxHandler::EnqueuePassword(const QString& entry)
{
    TMessageBoxAnswer a;
    a.PressedButton = 1;
    a.ResultText = entry;
    EnqueueAnswer(a);
}

std::vector<ScriptedMessageBoxHandler::Record> ScriptedMessageBoxHandler::Records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

int ScriptedMessageBoxHandler::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_records.size());
}

ScriptedMessageBoxHandler::Record ScriptedMessageBoxHandler::Last() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.empty() ? Record {TBoxKind::MessageBox, {}, {}, {}, 0, {}, -1} : m_records.back();
}

void ScriptedMessageBoxHandler::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_records.clear();
    m_refused = 0;
}

int ScriptedMessageBoxHandler::RefusedPasswords() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refused;
}

TMessageBoxAnswer ScriptedMessageBoxHandler::Show(const TMessageBoxRequest& r)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Recorded once per call, before the answer: further password tries add no record.
    m_records.push_back({r.Kind, r.Caption, r.Text, r.Lines, r.Icon, r.Buttons, r.HelpContext});
    for (;;) {
        if (m_queue.empty()) {
            TMessageBoxAnswer a;
            // With DefaultButton 2 the answer is 2; with 0 or less it is -1, as if the window were
            // closed.
            a.PressedButton = r.Kind == TBoxKind::PasswordBox ? -1 : (r.DefaultButton > 0 ? r.DefaultButton : -1);
            if (r.Kind == TBoxKind::TextAlignmentBox) {
                a.ResultText = r.StartText;
                a.Alignment = r.Alignment;
                a.Font = r.Font;
            }
            qInfo().noquote() << "[scripted box]" << r.Caption << ":" << r.Text << "->" << a.PressedButton;
            return a;
        }
        TMessageBoxAnswer a = m_queue.front();
        m_queue.pop_front();
        if (r.Kind != TBoxKind::PasswordBox || a.PressedButton != r.PasswordButton)
            return a;
        // A wrong password keeps the box open: the next queued answer is the next try.
        lock.unlock();
        // Called without the mutex, so the verifier may use this handler. A request without a
        // verifier refuses the entry.
        const bool ok = r.Verifier && r.Verifier(a.ResultText);
        lock.lock();
        if (ok)
            return a;
        ++m_refused;
    }
}

} // namespace kivo
