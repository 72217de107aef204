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
// The armed kill: its call number (0: count only), the changing calls counted and, when recorded, what they were.
bool g_killArmed = false;
int g_killAt = 0;
int g_killCalls = 0;
bool g_killRecords = false;
std::vector<std::string> g_killRecorded;
// The armed change failure: its call number (0: none), error, span, the changing calls counted, whether it fired.
int g_changeFailAt = 0;
int g_changeFailError = 0;
bool g_changeFailOn = false;
int g_changeFailCalls = 0;
bool g_changeFailFired = false;

// Counts a changing call for the armed change failure; true when it fails. Under g_mutex.
bool changeFailsLocked(int* error)
{
    if (g_changeFailAt <= 0)
        return false;
    ++g_changeFailCalls;
    if (g_changeFailCalls != g_changeFailAt && !(g_changeFailOn && g_changeFailCalls > g_changeFailAt))
        return false;
    g_changeFailFired = true;
    if (error)
        *error = g_changeFailError;
    return true;
}

// Counts a changing call for the armed kill (recording what describe() says of it) and kills at its number. Under
// g_mutex.
template <class Describe> void countKillLocked(const Describe& describe)
{
    if (!g_killArmed)
        return;
    if (g_killRecords)
        g_killRecorded.push_back(describe());
    if (++g_killCalls == g_killAt)
        std::raise(SIGKILL);
}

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

ScopedFileKill::ScopedFileKill(int nth, bool record)
{
    std::lock_guard lock(g_mutex);
    g_killArmed = true;
    g_killAt = nth;
    g_killCalls = 0;
    g_killRecords = record;
    g_killRecorded.clear();
    ++g_armedCount;
}

ScopedFileKill::~ScopedFileKill()
{
    std::lock_guard lock(g_mutex);
    g_killArmed = false;
    g_killAt = 0;
    g_killRecords = false;
    --g_armedCount;
}

int ScopedFileKill::calls() const
{
    std::lock_guard lock(g_mutex);
    return g_killCalls;
}

std::vector<std::string> ScopedFileKill::recordedCalls() const
{
    std::lock_guard lock(g_mutex);
    return g_killRecorded;
}

ScopedChangeFailure::ScopedChangeFailure(int nth, int error, bool fromThenOn)
{
    std::lock_guard lock(g_mutex);
    g_changeFailAt = nth;
    g_changeFailError = error;
    g_changeFailOn = fromThenOn;
    g_changeFailCalls = 0;
    g_changeFailFired = false;
    ++g_armedCount;
}

ScopedChangeFailure::~ScopedChangeFailure()
{
    std::lock_guard lock(g_mutex);
    g_changeFailAt = 0;
    --g_armedCount;
}

bool ScopedChangeFailure::fired() const
{
    std::lock_guard lock(g_mutex);
    return g_changeFailFired;
}

int ScopedChangeFailure::calls() const
{
    std::lock_guard lock(g_mutex);
    return g_changeFailCalls;
}

bool changeFailureArmed()
{
    if (g_armedCount.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard lock(g_mutex);
    return g_changeFailAt > 0;
}

bool changingCallFails(int* error)
{
    if (g_armedCount.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard lock(g_mutex);
    return changeFailsLocked(error);
}

bool fileKillArmed()
{
    std::lock_guard lock(g_mutex);
    return g_killArmed;
}

bool fileKillRecords()
{
    std::lock_guard lock(g_mutex);
    return g_killArmed && g_killRecords;
}

void countFileKillPoint(const std::string& description)
{
    std::lock_guard lock(g_mutex);
    countKillLocked([&description] { return description; });
}

bool fileCallFails(FileCall call, const QString& nativePath, int* error)
{
    if (g_armedCount.load(std::memory_order_relaxed) == 0)
        return false;
    const bool changing
        = call == FileCall::Write || call == FileCall::Fsync || call == FileCall::Rename || call == FileCall::Unlink;
    const QString path = nativePath.isEmpty() ? QString() : cleaned(nativePath);
    std::lock_guard lock(g_mutex);
    if (changing)
        countKillLocked(
            [&] { return std::string(fileCallName(call)) + ' ' + QFileInfo(path).fileName().toStdString(); });
    bool fail = changing && changeFailsLocked(error);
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
