// The reader libraries write through the C library, not through the program's file layer. In this test program
// their changing calls (write, pwrite, fsync, fdatasync, rename, unlink) count as calls of an armed ScopedFileKill
// too, so that a change is also cut inside a library. The definitions are exported through a dynamic list (see
// tests/CMakeLists.txt) so that a loaded library binds to them; every call goes on to the C library. Sanitizer
// builds intercept these calls themselves and leave them alone.
#include "platform/FileFailureHook.h"

#if !defined(__SANITIZE_ADDRESS__)

#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// A kill point when the caller is the export/import or login library.
void killPoint(void* caller)
{
    if (!kivo::fileKillArmed())
        return;
    Dl_info info;
    if (::dladdr(caller, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libkivo_"))
        kivo::countFileKillPoint();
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
    killPoint(__builtin_return_address(0));
    return call(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset)
{
    static const auto call = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    killPoint(__builtin_return_address(0));
    return call(fd, buf, n, offset);
}

int fsync(int fd)
{
    static const auto call = next<int (*)(int)>("fsync");
    killPoint(__builtin_return_address(0));
    return call(fd);
}

int fdatasync(int fd)
{
    static const auto call = next<int (*)(int)>("fdatasync");
    killPoint(__builtin_return_address(0));
    return call(fd);
}

int rename(const char* from, const char* to) noexcept
{
    static const auto call = next<int (*)(const char*, const char*)>("rename");
    killPoint(__builtin_return_address(0));
    return call(from, to);
}

int unlink(const char* path) noexcept
{
    static const auto call = next<int (*)(const char*)>("unlink");
    killPoint(__builtin_return_address(0));
    return call(path);
}

} // extern "C"

#endif
