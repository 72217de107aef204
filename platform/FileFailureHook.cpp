#include "platform/FileFailureHook.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <mutex>
#include <vector>

namespace kivo {

struct ScopedFileFailure::State {
    FileCall call;
    int nth;
    int error;
    QString path; // cleaned absolute path; empty: any file
    int calls = 0;
    bool fired = false;
};

namespace {

std::mutex g_mutex;
std::vector<ScopedFileFailure::State*> g_armed;
std::atomic<int> g_armedCount {0};
// The armed kill: its call number (0: count only) and the changing calls counted.
bool g_killArmed = false;
int g_killAt = 0;
int g_killCalls = 0;

QString cleaned(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

const char* fileCallName(FileCall call)
{
    switch (call) {
    case FileCall::Open:
        return "open";
    case FileCall::Read:
        return "read";
    case FileCall::Write:
        return "write";
    case FileCall::Fsync:
        return "fsync";
    case FileCall::Rename:
        return "rename";
    case FileCall::Unlink:
        return "unlink";
    case FileCall::Lock:
        return "lock";
    }
    return "?";
}

ScopedFileFailure::ScopedFileFailure(FileCall call, int nth, int error, const QString& nativePath)
    : m_state(new State {call, nth, error, nativePath.isEmpty() ? QString() : cleaned(nativePath)})
{
    std::lock_guard lock(g_mutex);
    g_armed.push_back(m_state);
    ++g_armedCount;
}

ScopedFileFailure::~ScopedFileFailure()
{
    {
        std::lock_guard lock(g_mutex);
        std::erase(g_armed, m_state);
        --g_armedCount;
    }
    delete m_state;
}

bool ScopedFileFailure::fired() const
{
    std::lock_guard lock(g_mutex);
    return m_state->fired;
}

int ScopedFileFailure::calls() const
{
    std::lock_guard lock(g_mutex);
    return m_state->calls;
}

ScopedFileKill::ScopedFileKill(int nth)
{
    std::lock_guard lock(g_mutex);
    g_killArmed = true;
    g_killAt = nth;
    g_killCalls = 0;
    ++g_armedCount;
}

ScopedFileKill::~ScopedFileKill()
{
    std::lock_guard lock(g_mutex);
    g_killArmed = false;
    g_killAt = 0;
    --g_armedCount;
}

int ScopedFileKill::calls() const
{
    std::lock_guard lock(g_mutex);
    return g_killCalls;
}

bool fileKillArmed()
{
    std::lock_guard lock(g_mutex);
    return g_killArmed;
}

void countFileKillPoint()
{
    std::lock_guard lock(g_mutex);
    if (g_killArmed && ++g_killCalls == g_killAt)
        std::raise(SIGKILL);
}

bool fileCallFails(FileCall call, const QString& nativePath, int* error)
{
    if (g_armedCount.load(std::memory_order_relaxed) == 0)
        return false;
    const bool changing
        = call == FileCall::Write || call == FileCall::Fsync || call == FileCall::Rename || call == FileCall::Unlink;
    if (changing)
        countFileKillPoint();
    const QString path = nativePath.isEmpty() ? QString() : cleaned(nativePath);
    std::lock_guard lock(g_mutex);
    bool fail = false;
    for (ScopedFileFailure::State* s : g_armed) {
        if (s->call != call || (!s->path.isEmpty() && s->path != path))
            continue;
        if (++s->calls == s->nth) {
            s->fired = true;
            if (!fail && error)
                *error = s->error;
            fail = true;
        }
    }
    return fail;
}

} // namespace kivo
