#pragma once
// The progress-box handler of tests and headless runs: it records every box with the bar positions it was given
// and can press "Abort" after a number of bar moves, so callers' abort paths can be driven.

#include "core/boxes/ProgressBoxes.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kivo {

class ScriptedProgressBoxHandler : public IProgressBoxHandler {
public:
    struct Record {
        TProgressBoxRequest Request;
        std::vector<int> Positions; // every repaint of the bar, in order
        std::vector<int32_t> TopPositions;
        QStringList Texts; // every text set after the box was shown, in order
        bool Aborted = false;
        bool Open = true;
    };

    // The next box shown presses "Abort" once it has been moved this often (0: at once; -1: never).
    void AbortNextAfter(int moves) { m_abortAfter = moves; }

    // Run after every move of the bar of each box shown from now on, with the new position: a real box's repaint
    // lets the user's commands run there, so tests issue theirs from here.
    std::function<void(int percent)> OnBarMoved;

    const std::vector<std::shared_ptr<Record>>& Records() const { return m_records; }
    int Count() const { return int(m_records.size()); }
    const Record& Last() const { return *m_records.back(); }
    bool WaitCursor() const { return m_waitCursor; }

    std::unique_ptr<IProgressBoxView> ShowBox(const TProgressBoxRequest& request) override;
    void SetWaitCursor(bool on) override { m_waitCursor = on; }

private:
    std::vector<std::shared_ptr<Record>> m_records;
    int m_abortAfter = -1;
    bool m_waitCursor = false;
};

// Installs a scripted handler for the lifetime of the object and restores the previous one after.
class ScopedScriptedProgressBoxes : public ScriptedProgressBoxHandler {
private:
    TScopedInstall<IProgressBoxHandler> m_install {ProgressBoxHandlerInstance(), this};
};

} // namespace kivo
