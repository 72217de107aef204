#pragma once
// The few file operations of the reader libraries, on native paths.

#include <cstdint>
#include <string>
#include <string_view>

namespace kivo::krl {

// folder + "/" + name (no doubled separator).
std::string joinPath(const std::string& folder, std::string_view name);
// The entry of the folder named so, compared without regard to case (an exact match first); empty when none.
std::string findNoCase(const std::string& folder, std::string_view name);
bool fileExists(const std::string& path);
// The whole file; false with *error when it cannot be read or is larger than maxSize bytes.
bool readFile(const std::string& path, uint64_t maxSize, std::string* bytes, std::string* error);
// A file that guards trust (key file, user store): a regular file reached without a link, owned by the effective
// user or root, with none of the forbidden permission bits, of at most maxSize bytes. False with *problem ("owned by
// another user", "permissions 0664 are wider than 0644" ...) otherwise; the bytes are then empty.
bool readProtectedFile(
    const std::string& path, uint64_t maxSize, unsigned forbiddenModeBits, std::string* bytes, std::string* problem);
// An exclusive lock on a whole file (an open-file-description lock, as the program's file layer takes): held while
// the object lives, ended by the end of the process.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Takes over the open, locked file descriptor; the lock held before ends.
    void adopt(int fd);
    void release();

private:
    int m_fd = -1;
};

enum class LockTake { Locked, Busy, Missing, Failed };

// Locks the file named so, created empty when `create` and missing (Missing otherwise); waits up to waitMs for
// another holder (Busy after that). A file that was replaced under its name meanwhile is locked anew.
// A file this process cannot write is locked shared, which still keeps out (and waits for) a holder of it.
LockTake lockFile(const std::string& path, bool create, int waitMs, FileLock* lock, std::string* error);
// The whole content of the locked file; false with *error when it cannot be read or is larger than maxSize bytes.
bool readLockedFile(const FileLock& lock, uint64_t maxSize, std::string* bytes, std::string* error);

// Writes a temporary file ".<name>.XXXXXX" beside the target, locked from its creation until the rename, flushes it
// to disk and renames it over the target, then flushes the folder. Nothing of the target changes on failure. With
// `keep`, the target stays locked by the writer (its lock replaces the one `keep` held).
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, FileLock* keep = nullptr);
// Removes the temporary files of writeFileAtomically (and the program's file layer) for that target name that
// their writers left: one whose lock can be taken has no writer.
void removeStaleTemps(const std::string& folder, std::string_view target);
// Creates the file anew (failing when it exists) and flushes it to disk.
bool writeNewFile(const std::string& path, std::string_view bytes, std::string* error);
bool syncFolder(const std::string& folder);

} // namespace kivo::krl
