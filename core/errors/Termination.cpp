/*
 * Records a request to end the program and passes it to the installed handler, if there is one.
 */
#include "core/errors/Termination.h"

#include <atomic>
#include <mutex>

namespace kivo {

namespace {

std::atomic<bool> g_terminating {false};
std::mutex g_mutex;
std::function<void()> g_handler;

} // namespace

void TerminateApplication()
{
    // Set before the handler runs, so code called from it already sees the request.
    g_terminating = true;
    std::function<void()> handler;
    {
        std::lock_guard lock(g_mutex);
        // Called from a copy outside the lock, the handler may replace itself without a deadlock.
        handler = g_handler;
    }
    if (handler)
        handler();
}

bool ApplicationTerminating()
{
    return g_terminating;
}

void SetTerminateHandler(std::function<void()> handler)
{
    std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
}

void ResetApplicationTerminating()
{
    g_terminating = false;
}

} // namespace kivo
