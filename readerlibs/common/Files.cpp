#include "readerlibs/common/Files.h"

#include "readerlibs/common/Ini.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo::krl {

namespace {

std::string errnoText(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads exactly size bytes (the size fstat gave); false when the file ends early or a read fails.
bool readAll(int fd, size_t size, std::string* bytes)
{
    bytes->resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes->data() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got == size;
}

// Writes, flushes and closes; the file is removed again on failure.
bool fillFile(int fd, const std::string& path, std::string_view bytes, std::string* error)
{
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok)
        *error = errnoText("cannot write", path);
    if (::close(fd) != 0 && ok) {
        *error = errnoText("cannot write", path);
        ::unlink(path.c_str());
        return false;
    }
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

} // namespace

std::string joinPath(const std::string& folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

std::string findNoCase(const std::string& folder, std::string_view name)
{
    const std::string exact = joinPath(folder, name);
    if (fileExists(exact))
        return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* e = ::readdir(dir)) {
        if (equalsNoCase(e->d_name, name)) {
            found = joinPath(folder, e->d_name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool fileExists(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

bool readFile(const std::string& path, uint64_t maxSize, std::string* bytes, std::string* error)
{
    bytes->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText("cannot open", path);
        return false;
    }
    struct stat st { };
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        *error = errnoText("cannot read", path);
    } else if (!S_ISREG(st.st_mode)) {
        *error = path + " is not a regular file";
        ok = false;
    } else if (static_cast<uint64_t>(st.st_size) > maxSize) {
        *error = path + " is too large (" + std::to_string(st.st_size) + " bytes)";
        ok = false;
    }
    if (ok) {
        if (!readAll(fd, static_cast<size_t>(st.st_size), bytes)) {
            *error = "cannot read " + path + " completely";
            ok = false;
        }
    }
    ::close(fd);
    if (!ok)
        bytes->clear();
    return ok;
}

bool readProtectedFile(
    const std::string& path, uint64_t maxSize, unsigned forbiddenModeBits, std::string* bytes, std::string* problem)
{
    bytes->clear();
    problem->clear();
    // O_NOFOLLOW refuses a link; O_NONBLOCK keeps a FIFO from blocking the open before fstat refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *problem = std::strerror(errno);
        return false;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        *problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        *problem = "not a regular file";
    else if (st.st_uid != ::geteuid() && st.st_uid != 0)
        *problem = "owned by another user";
    else if ((st.st_mode & forbiddenModeBits) != 0) {
        char text[80];
        std::snprintf(text, sizeof text, "permissions %04o are wider than %04o",
            static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(07777 & ~forbiddenModeBits & 0777));
        *problem = text;
    } else if (static_cast<uint64_t>(st.st_size) > maxSize)
        *problem = "too large";
    else {
        if (!readAll(fd, static_cast<size_t>(st.st_size), bytes))
            *problem = "cannot be read";
    }
    ::close(fd);
    if (problem->empty())
        return true;
    sodium_memzero(bytes->data(), bytes->size());
    bytes->clear();
    return false;
}

bool syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeNewFile(const std::string& path, std::string_view bytes, std::string* error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errnoText("cannot create", path);
        return false;
    }
    if (!fillFile(fd, path, bytes, error))
        return false;
    syncFolder(folderOf(path));
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error)
{
    const std::string folder = folderOf(path);
    std::string temp = joinPath(folder, "." + path.substr(path.rfind('/') + 1) + ".XXXXXX");
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText("cannot create a temporary file in", folder);
        return false;
    }
    ::fchmod(fd, 0644);
    if (!fillFile(fd, temp, bytes, error))
        return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        *error = errnoText("cannot replace", path);
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace kivo::krl
