#pragma once
// The file-dialog handler of tests and headless runs: it records every request and answers from a queue; with an
// empty queue a dialog is cancelled. A hook runs while a dialog is "open", as the modal loop of a real one would
// run timers and other events.

#include "core/boxes/FileDialogs.h"

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace kivo {

class ScriptedFileDialogHandler : public IFileDialogHandler {
public:
    // Queues the native path of the next dialog's choice.
    void EnqueueFile(const QString& nativePath);
    // Queues a cancel.
    void EnqueueCancel();
    // Drops the choices no dialog has taken.
    void ClearQueue();
    // Runs inside every following dialog, before it answers.
    void SetWhileOpen(std::function<void()> hook);

    std::vector<TFileDialogRequest> Requests() const;

    bool ChooseFile(const TFileDialogRequest& request, QString& nativePath) override;

private:
    mutable std::mutex m_mutex;
    std::deque<QString> m_queue; // empty text: cancel
    std::vector<TFileDialogRequest> m_requests;
    std::function<void()> m_whileOpen;
};

// Installs a scripted handler for the lifetime of the object and restores the previous one after.
class ScopedScriptedFileDialogs : public ScriptedFileDialogHandler {
private:
    TScopedInstall<IFileDialogHandler> m_install {FileDialogHandlerInstance(), this};
};

} // namespace kivo
