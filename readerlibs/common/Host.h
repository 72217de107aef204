#pragma once
// The library side of the C interface: the host table the program lends, the thread's last error text, output
// buffers, and the guard that keeps exceptions inside the library.

#include "readerlibs/common/ReaderConfig.h"
#include "readerlibs/kivo_readerlib.h"

#include <exception>
#include <string>
#include <string_view>

namespace kivo::krl {

void setHost(const KrlHost* host);
// A copy of the host table; every callback NULL without a host.
KrlHost host();

// The calling thread's last failure or finding.
void setLastError(std::string_view text);
void clearLastError();
std::string lastError();
int32_t copyLastError(char* buffer, int32_t capacity);

// Argument checks and the configuration of the exported routines: each failure sets the last error.
int32_t refuseArgument(const char* why); // KRL_E_ARGUMENT
bool isAbsolutePath(const char* path);
bool libraryConfig(ReaderConfig* config); // readerlib.ini beside the library

// Copies the text with its NUL; KRL_E_ARGUMENT (buffer untouched but for a NUL) when it does not fit.
int32_t copyText(std::string_view text, char* buffer, int32_t capacity);

// The host's clock, else the system's (seconds, UTC).
int64_t nowUtc();
void log(int32_t level, const std::string& text);
// chooseFile through the host: KRL_OK with *chosen, or KRL_E_NOHOST.
int32_t chooseFile(bool save, const std::string& title, const std::string& suggested, std::string* path, bool* chosen);

// A password as the host hands it over, in a buffer of its own that is wiped when it goes.
class Password {
public:
    static constexpr int32_t Capacity = 1024;
    Password() = default;
    ~Password() { wipe(); }
    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;
    std::string_view view() const;
    char* buffer() { return m_bytes; }
    void wipe();

private:
    char m_bytes[Capacity] {};
};

// askCredentials through the host: KRL_OK with *entered (a user name and a password), or KRL_E_NOHOST. The host
// presets the user name itself when presetUser is empty (with the logged-in user).
int32_t askCredentials(
    const std::string& title, const std::string& presetUser, std::string* user, Password* password, bool* entered);

// Runs an entry point: any exception becomes KRL_E_INTERNAL with its text as the last error.
template <class F> int32_t guarded(F&& body) noexcept
{
    try {
        clearLastError();
        return body();
    } catch (const std::exception& e) {
        setLastError(std::string("internal error: ") + e.what());
    } catch (...) {
        setLastError("internal error");
    }
    return KRL_E_INTERNAL;
}

} // namespace kivo::krl
