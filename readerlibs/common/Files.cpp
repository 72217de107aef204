/*
 * Reads, writes, locks and replaces whole files through POSIX calls, reporting a failure as false
 * or a LockTake, mostly with a text. The locks belong to an open file and not to its name, and the
 * parts rely on this together. writeFileAtomically locks a temporary file and renames it over the
 * target, lock included. lockFile checks after locking that the name still leads to the file it
 * locked. removeStaleTemps takes a temporary file whose lock is free as abandoned. The locks are
 * advisory: they bind only programs that take them too.
 */
#include "readerlibs/common/Files.h"

#include "readerlibs/common/Ini.h"

#include <sodium.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo::krl {

namespace {

// Reads errno, so it must run before another call can change it; callers build the text before
// they close or unlink.
std::string errnoText(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened
// as a folder name.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

// write may take only part of the bytes, so the rest is offered again, and a call interrupted by a
// signal is repeated. Empty input succeeds without a write.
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
        // Zero means the file became shorter after fstat. The string then still has its full size
        // with a tail of zero bytes, which is why callers clear it on false.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got == size;
}

// A lock on the whole file, exclusive or (for a file opened read-only) shared, without waiting: 0, EAGAIN while
// another holds a conflicting one, or the error.
int lockExclusive(int fd, bool shared = false)
{
    // The braces also zero l_pid, which open-file-description locks require.
    struct flock fl { };
    fl.l_type = shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    // Length 0 reaches to the end of the file, however far it grows.
    fl.l_len = 0;
    // Unlike classic fcntl locks, this one also conflicts between two opens within one process,
    // and it is not lost when another descriptor of the same file is closed.
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return 0;
    // The system may report a conflict by either code; callers test for EAGAIN alone.
    return errno == EACCES ? EAGAIN : errno;
}

// Inode numbers are unique only within a device, so both are compared. A name that no longer
// exists counts as a different file.
bool sameFile(int fd, const std::string& path)
{
    struct stat open { };
    struct stat named { };
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

// ".<target>.XXXXXX", the name of a temporary file of writeFileAtomically.
bool isTempName(std::string_view entry, std::string_view target)
{
    constexpr size_t unique = 6;
    // For the target "users.ini" the entry must have 9 + 2 + 6 = 17 characters, as in
    // ".users.ini.aB3xY9". The size is tested first, which keeps the indexes after it in range.
    if (entry.size() != target.size() + 2 + unique || entry[0] != '.' || entry.substr(1, target.size()) != target
        || entry[1 + target.size()] != '.')
        return false;
    for (char c : entry.substr(entry.size() - unique))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Writes, flushes and closes; the file is removed again on failure.
bool fillFile(int fd, const std::string& path, std::string_view bytes, std::string* error)
{
    // Takes ownership of fd: it is closed on every path.
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok)
        *error = errnoText("cannot write", path);
    // close can still report a write error that was held back, so its result counts too. After an
    // earlier failure the first error text is kept.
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

// "/a" and "b" give "/a/b", "/" and "b" give "/b", and an empty folder leaves the name relative.
std::string joinPath(const std::string& folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

// An exact hit spares the scan. When several entries differ from the name only in case, the first
// one readdir returns wins, and that order is not defined.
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

// lstat does not follow links, so a dangling link exists, as does a folder. Any failure of lstat,
// not only a missing entry, gives false.
bool fileExists(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// Follows links, unlike readProtectedFile. The size is checked before the buffer is allocated, so
// maxSize also bounds the memory used; bytes appended after fstat are not read.
bool readFile(const std::string& path, uint64_t maxSize, std::string* bytes, std::string* error)
{
    bytes->clear();
    // O_NONBLOCK keeps a FIFO from blocking the open before fstat refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

// All checks use the open descriptor and not the path, so the file examined is the one read, even
// if the name is changed meanwhile. An empty *problem marks success throughout.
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
        // With forbidden bits 0133, a file of mode 0664 trips on 0020 and is reported as wider
        // than 0644, which is 0777 without those bits.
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
    // A failed read may have left part of the content behind, and clear alone would keep it in the
    // string's buffer.
    sodium_memzero(bytes->data(), bytes->size());
    bytes->clear();
    return false;
}

// A created or renamed entry lives in the folder, so it is sure to survive a crash only once the
// folder itself is flushed.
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
    // O_EXCL makes creation and the test for existence one step; an existing file, or a link of
    // that name, is never overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errnoText("cannot create", path);
        return false;
    }
    if (!fillFile(fd, path, bytes, error))
        return false;
    // The result does not count: the content is already flushed and the file stays.
    syncFolder(folderOf(path));
    return true;
}

FileLock::~FileLock()
{
    release();
}

// Takes ownership of fd. It must not be the descriptor already held, which release would close
// first.
void FileLock::adopt(int fd)
{
    release();
    m_fd = fd;
}

// The lock ends with the last descriptor of its open file, so closing is enough. Setting -1 makes
// a second call harmless.
void FileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

LockTake lockFile(const std::string& path, bool create, int waitMs, FileLock* lock, std::string* error)
{
    // One deadline covers all rounds of the loop, and the steady clock ignores changes of the
    // system time. With waitMs 0 each opened file gets a single try.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
        // A file that cannot be written is locked shared: that still waits for (and keeps out) a writer.
        const bool shared = fd < 0 && !create && (errno == EACCES || errno == EROFS);
        // An exclusive lock needs a descriptor open for writing, a shared one only reading. The
        // tests below see the errno of whichever open came last.
        if (shared)
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && !create)
            return LockTake::Missing;
        if (fd < 0) {
            *error = errnoText("cannot open", path);
            return LockTake::Failed;
        }
        struct stat st { };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            *error = path + " is not a regular file";
            ::close(fd);
            return LockTake::Failed;
        }
        int result = 0;
        // The lock call itself does not wait, so it is repeated every 20 ms until the deadline. An
        // exclusive lock that `lock` already holds on this file conflicts as well, since it is let
        // go only in adopt.
        while ((result = lockExclusive(fd, shared)) == EAGAIN && std::chrono::steady_clock::now() < deadline)
            ::usleep(20000);
        if (result != 0) {
            // Busy leaves *error untouched.
            if (result != EAGAIN)
                *error = "cannot lock " + path + ": " + std::strerror(result);
            ::close(fd);
            return result == EAGAIN ? LockTake::Busy : LockTake::Failed;
        }
        // Replaced or removed while we waited: what the name holds now is locked instead.
        if (sameFile(fd, path)) {
            lock->adopt(fd);
            return LockTake::Locked;
        }
        ::close(fd);
    }
}

// The target becomes a new file with mode 0644, whatever mode the old one had. A process waiting
// for the old file's lock finds in lockFile that the name has moved on and locks the new file.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, FileLock* keep)
{
    const std::string folder = folderOf(path);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0: the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    removeStaleTemps(folder, name);
    std::string temp;
    int fd = -1;
    while (fd < 0) {
        // It must lie in the target's folder, as rename cannot cross file systems. mkostemp
        // overwrites the X's in place, so each round starts from a fresh template.
        temp = joinPath(folder, "." + name + ".XXXXXX");
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            *error = errnoText("cannot create a temporary file in", folder);
            return false;
        }
        struct stat st { };
        if (lockExclusive(fd) != 0 || ::fstat(fd, &st) != 0) {
            *error = "cannot lock the temporary file " + temp;
            ::unlink(temp.c_str());
            ::close(fd);
            return false;
        }
        // A cleaner that opened it before it was locked took it for stale and removed it: another name.
        if (st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::fchmod(fd, 0644);
    // The flush must precede the rename, or a crash could leave the target's name on incomplete
    // content.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        *error = written ? errnoText("cannot replace", path) : errnoText("cannot write", temp);
        ::unlink(temp.c_str());
        ::close(fd);
        return false;
    }
    syncFolder(folder);
    // The lock has stayed with the file through the rename, so with `keep` there is no moment at
    // which another process could lock the new target first.
    if (keep)
        keep->adopt(fd);
    else
        ::close(fd);
    return true;
}

bool readLockedFile(const FileLock& lock, uint64_t maxSize, std::string* bytes, std::string* error)
{
    bytes->clear();
    struct stat st { };
    if (!lock.held() || ::fstat(lock.fd(), &st) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > maxSize) {
        *error = "too large (" + std::to_string(st.st_size) + " bytes)";
        return false;
    }
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes->size()) {
        // pread leaves the file offset alone, so the content can be read repeatedly through the
        // same lock.
        const ssize_t n = ::pread(lock.fd(), bytes->data() + got, bytes->size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? std::strerror(errno) : "it ended early";
            bytes->clear();
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

void removeStaleTemps(const std::string& folder, std::string_view target)
{
    // Names are gathered first and removed after closedir, because readdir need not cope with a
    // folder that changes under it.
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (isTempName(e->d_name, target))
                names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    for (const std::string& name : names) {
        const std::string path = joinPath(folder, name);
        // Opened for writing because the exclusive lock demands it. Entries that cannot be opened
        // are skipped silently.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st { };
        // The unlink happens while the lock is held. A writer that had created the file but not
        // yet locked it then sees a link count of 0 and takes another name.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockExclusive(fd) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

} // namespace kivo::krl
