/*
 * Keeps the table of callbacks given by the host program and an error text per thread, and wraps
 * both for the rest of the library. Each wrapper takes its own copy of the table through host()
 * and copes with an absent callback by a fallback, by doing nothing or by KRL_E_NOHOST. For the
 * two dialogs KRL_OK says only that the host was asked; the bool tells whether the user gave an
 * answer.
 */
#include "readerlibs/common/Host.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace kivo::krl {

namespace {

// Fixed storage: a thread_local with a destructor would keep the library from being unloaded.
constexpr size_t kLastErrorSize = 4096;
// Always NUL-terminated: it starts zeroed, and each writer below ends its text.
thread_local char t_lastError[kLastErrorSize];

std::mutex g_hostMutex;
KrlHost g_host {};

// The longest prefix of at most `limit` bytes that does not cut a UTF-8 sequence.
size_t utf8Prefix(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // text[n] is the first byte left out; while it is a continuation byte the cut moves back. "aé"
    // takes 3 bytes, so limit 2 yields 1, just "a".
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

void setHost(const KrlHost* h)
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    // Cleared first, so callbacks beyond the end of a shorter table stay null and count as absent.
    // A null h withdraws the host.
    g_host = KrlHost {};
    if (!h)
        return;
    // A caller built against an older, shorter table gives only what it knows.
    std::memcpy(&g_host, h, std::min<size_t>(h->size, sizeof(KrlHost)));
    g_host.size = sizeof(KrlHost);
}

// Returns a copy so that callbacks run without the mutex and may call setHost themselves. A call
// under way can thus still use the old ctx after a replacement.
KrlHost host()
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    return g_host;
}

// Text beyond 4095 bytes is cut. It must not point into t_lastError, as memcpy forbids overlap.
void setLastError(std::string_view text)
{
    const size_t n = utf8Prefix(text, kLastErrorSize - 1);
    std::memcpy(t_lastError, text.data(), n);
    t_lastError[n] = '\0';
}

void clearLastError()
{
    t_lastError[0] = '\0';
}

std::string lastError()
{
    return t_lastError;
}

// Shortens a text that does not fit, whereas copyText refuses it.
int32_t copyLastError(char* buffer, int32_t capacity)
{
    if (!buffer || capacity < 1)
        return KRL_E_ARGUMENT;
    const std::string_view text(t_lastError);
    const size_t n = utf8Prefix(text, static_cast<size_t>(capacity) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return KRL_OK;
}

int32_t refuseArgument(const char* why)
{
    setLastError(why);
    return KRL_E_ARGUMENT;
}

bool isAbsolutePath(const char* path)
{
    return path && path[0] == '/';
}

bool libraryConfig(ReaderConfig* config)
{
    std::string why;
    if (loadLibraryConfig(config, &why))
        return true;
    setLastError(why);
    return false;
}

int32_t copyText(std::string_view text, char* buffer, int32_t capacity)
{
    if (!buffer || capacity < 1)
        return KRL_E_ARGUMENT;
    // The NUL needs room too: capacity 4 takes "abc", while "abcd" is refused and leaves an empty
    // string.
    if (text.size() + 1 > static_cast<size_t>(capacity)) {
        buffer[0] = '\0';
        return KRL_E_ARGUMENT;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return KRL_OK;
}

// Without a host clock the system's time is used.
int64_t nowUtc()
{
    const KrlHost h = host();
    return h.nowUtc ? h.nowUtc(h.ctx) : static_cast<int64_t>(std::time(nullptr));
}

void log(int32_t level, const std::string& text)
{
    const KrlHost h = host();
    if (h.log)
        h.log(h.ctx, level, text.c_str());
}

int32_t chooseFile(bool save, const std::string& title, const std::string& suggested, std::string* path, bool* chosen)
{
    *chosen = false;
    path->clear();
    const KrlHost h = host();
    if (!h.chooseFile) {
        setLastError("no host to ask for a file");
        return KRL_E_NOHOST;
    }
    std::vector<char> buffer(4096, '\0');
    if (h.chooseFile(
            h.ctx, save ? 1 : 0, title.c_str(), suggested.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()))
        != 1)
        return KRL_OK;
    // Bounds the string even if the host filled the whole buffer.
    buffer.back() = '\0';
    *path = buffer.data();
    *chosen = !path->empty();
    return KRL_OK;
}

std::string_view Password::view() const
{
    // strnlen stops at Capacity, so a buffer without a NUL is not overrun.
    return std::string_view(m_bytes, ::strnlen(m_bytes, Capacity));
}

void Password::wipe()
{
    sodium_memzero(m_bytes, sizeof m_bytes);
}

int32_t askCredentials(
    const std::string& title, const std::string& presetUser, std::string* user, Password* password, bool* entered)
{
    *entered = false;
    user->clear();
    // Wiped before anything can fail, so no earlier password remains when there is no host.
    password->wipe();
    const KrlHost h = host();
    if (!h.askCredentials) {
        setLastError("no host to ask for a user name and password");
        return KRL_E_NOHOST;
    }
    char name[256] = {};
    // The host writes straight into the Password's own buffer, so no second copy arises here that
    // would need wiping.
    const int32_t answer = h.askCredentials(h.ctx, title.c_str(), presetUser.c_str(), name,
        static_cast<int32_t>(sizeof name), password->buffer(), Password::Capacity);
    name[sizeof name - 1] = '\0';
    password->buffer()[Password::Capacity - 1] = '\0';
    // The host may have written part of a password before the user cancelled.
    if (answer != 1) {
        password->wipe();
        return KRL_OK;
    }
    *user = name;
    *entered = true;
    return KRL_OK;
}

} // namespace kivo::krl
