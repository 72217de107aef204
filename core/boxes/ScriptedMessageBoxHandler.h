#pragma once
// The message-box handler of tests and headless runs: it records every box and answers from a queue.
// With an empty queue a box answers with its default button (a password box is cancelled).

#include "core/boxes/MessageBoxes.h"

#include <deque>
#include <mutex>
#include <vector>

namespace kivo {

class ScriptedMessageBoxHandler : public IMessageBoxHandler {
public:
    struct Record {
        TBoxKind Kind;
        QString Caption;
        QString Text;
        QStringList Lines;
        int Icon;
        QStringList Buttons;
        int HelpContext;
    };

    // Queues the answer for the next box: the 1-based button, -1 for the window's close button.
    void EnqueueButton(int pressedButton);
    // Queues a full answer (comment box text and font, password entry).
    void EnqueueAnswer(const TMessageBoxAnswer& answer);
    // Queues a password entry confirmed with OK.
    void EnqueuePassword(const QString& entry);

    std::vector<Record> Records() const;
    int Count() const;
    Record Last() const;
    void Clear();

    TMessageBoxAnswer Show(const TMessageBoxRequest& request) override;

    // Entries the verifier refused in password boxes (counts only, never the texts).
    int RefusedPasswords() const;

private:
    mutable std::mutex m_mutex;
    std::deque<TMessageBoxAnswer> m_queue;
    std::vector<Record> m_records;
    int m_refused = 0;
};

// Installs a scripted handler for the lifetime of the object and restores the previous one after.
class ScopedScriptedMessageBoxes : public ScriptedMessageBoxHandler {
private:
    TScopedInstall<IMessageBoxHandler> m_install {MessageBoxHandlerInstance(), this};
};

} // namespace kivo
