// The reader libraries write through the C library, not through the program's file layer. In this test program
// their changing calls (write, pwrite, fsync, fdatasync, rename, unlink) count as calls of an armed ScopedFileKill
// and ScopedChangeFailure too, so that a change is also cut, or fails, inside a library. The definitions are exported
// through a dynamic list (see tests/CMakeLists.txt) so that a loaded library binds to them; every call goes on to the C
// library. Sanitizer builds intercept these calls themselves and leave them alone.
//
// They are also the named stop points of the race tests: with KIVO_STOP_AT="<call> <name>[ <beside>]" in the
// environment (call "write" (also pwrite), "rename" or "unlink"; a leading "lib:" takes only the libraries' calls)
// the process stops itself (SIGSTOP) before the first such call on a file whose path ends with <name> (in any
// case), once a file <beside> stands in its folder, as a process that lost the processor there would wait, until
// another sends it SIGCONT. With KIVO_FAIL_AT naming a point the same way, the first such call fails with EIO.
#include "platform/FileFailureHook.h"

#if !defined(__SANITIZE_ADDRESS__)

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

namespace {

bool fromLibrary(void* caller)
{
    Dl_info info;
    return ::dladdr(caller, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libkivo_");
}

// "lib:<call> <file name>" for a kill that records its calls; path is the file changed (nullptr: the file of fd).
std::string describe(const char* call, const char* path, int fd)
{
    char named[4096] = {};
    if (!path) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        path = ::readlink(link, named, sizeof named - 1) < 0 ? "?" : named;
    }
    const char* slash = std::strrchr(path, '/');
    return std::string("lib:") + call + ' ' + (slash ? slash + 1 : path);
}

// A kill point when the caller is the export/import or login library; true (errno set) when an armed change
// failure fails the call instead.
bool killPoint(void* caller, const char* call, const char* path, int fd)
{
    if (kivo::fileKillArmed() && fromLibrary(caller))
        kivo::countFileKillPoint(kivo::fileKillRecords() ? describe(call, path, fd) : std::string());
    int error = 0;
    if (!kivo::changeFailureArmed() || !fromLibrary(caller) || !kivo::changingCallFails(&error))
        return false;
    errno = error;
    return true;
}

bool endsWithNoCase(const char* text, const char* end)
{
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(end);
    return n >= m && ::strcasecmp(text + n - m, end) == 0;
}

// Whether the call matches the point named in the variable: path is the file it changes (nullptr: the file of fd).
bool atPoint(const char* variable, const char* call, const char* path, int fd, void* caller)
{
    const char* point = std::getenv(variable);
    if (!point)
        return false;
    const bool onlyLibraries = std::strncmp(point, "lib:", 4) == 0;
    if (onlyLibraries)
        point += 4;
    const char* space = std::strchr(point, ' ');
    if (!space || size_t(space - point) != std::strlen(call) || std::strncmp(point, call, std::strlen(call)) != 0)
        return false;
    char name[256] = {};
    const char* beside = std::strchr(space + 1, ' ');
    std::snprintf(name, sizeof name, "%.*s", int(beside ? beside - space - 1 : int(std::strlen(space + 1))), space + 1);
    char named[4096] = {};
    if (!path) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        if (::readlink(link, named, sizeof named - 1) < 0)
            return false;
        path = named;
    }
    if (!endsWithNoCase(path, name) || (onlyLibraries && !fromLibrary(caller)))
        return false;
    if (beside) {
        char sibling[4096];
        const char* slash = std::strrchr(path, '/');
        std::snprintf(
            sibling, sizeof sibling, "%.*s/%s", int(slash ? slash - path : 1), slash ? path : ".", beside + 1);
        if (::access(sibling, F_OK) != 0)
            return false;
    }
    return true;
}

// Stops before the named call, once; answers whether the call is to fail instead (errno set), once.
bool stopOrFail(const char* call, const char* path, int fd, void* caller)
{
    static bool stopped = false;
    static bool failed = false;
    if (!stopped && atPoint("KIVO_STOP_AT", call, path, fd, caller)) {
        stopped = true;
        std::raise(SIGSTOP);
    }
    if (failed || !atPoint("KIVO_FAIL_AT", call, path, fd, caller))
        return false;
    failed = true;
    errno = EIO;
    return true;
}

template <class F> F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n)
{
    static const auto call = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (killPoint(__builtin_return_address(0), "write", nullptr, fd))
        return -1;
    if (stopOrFail("write", nullptr, fd, __builtin_return_address(0)))
        return -1;
    return call(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset)
{
    static const auto call = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (killPoint(__builtin_return_address(0), "write", nullptr, fd))
        return -1;
    if (stopOrFail("write", nullptr, fd, __builtin_return_address(0)))
        return -1;
    return call(fd, buf, n, offset);
}

int fsync(int fd)
{
    static const auto call = next<int (*)(int)>("fsync");
    if (killPoint(__builtin_return_address(0), "fsync", nullptr, fd))
        return -1;
    return call(fd);
}

int fdatasync(int fd)
{
    static const auto call = next<int (*)(int)>("fdatasync");
    if (killPoint(__builtin_return_address(0), "fsync", nullptr, fd))
        return -1;
    return call(fd);
}

int rename(const char* from, const char* to) noexcept
{
    static const auto call = next<int (*)(const char*, const char*)>("rename");
    if (killPoint(__builtin_return_address(0), "rename", from, -1))
        return -1;
    if (stopOrFail("rename", from, -1, __builtin_return_address(0)))
        return -1;
    return call(from, to);
}

int unlink(const char* path) noexcept
{
    static const auto call = next<int (*)(const char*)>("unlink");
    if (killPoint(__builtin_return_address(0), "unlink", path, -1))
        return -1;
    if (stopOrFail("unlink", path, -1, __builtin_return_address(0)))
        return -1;
    return call(path);
}

} // extern "C"

#endif
