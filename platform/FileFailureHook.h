#pragma once
// Making one call of the file layer (platform/PosixIo.h) fail, so that a test can prove that a failed write loses
// nothing. A test arms a failure with a scoped guard: "fail the n-th call of this kind from now on, optionally only
// on this file, with this error number". Nothing is armed in the program itself; the layer then pays one atomic
// load per call.

#include <QString>

#include <cerrno>
#include <string>
#include <vector>

namespace kivo {

// The kinds of calls that can be made to fail. Open covers creating files; Write covers truncating; Fsync covers
// flushing a file or a folder; Unlink covers removing a folder; Lock counts one call per lock request, however long
// it waits.
enum class FileCall { Open, Read, Write, Fsync, Rename, Unlink, Lock };

// "open", "read", ... for test messages.
const char* fileCallName(FileCall call);

class ScopedFileFailure {
public:
    // Fails the nth (1-based) call of that kind made while the guard lives, on any file or only on nativePath (a
    // file, or the folder of a folder flush). The failed call does nothing and reports `error`.
    ScopedFileFailure(FileCall call, int nth, int error = EIO, const QString& nativePath = QString());
    ~ScopedFileFailure();
    ScopedFileFailure(const ScopedFileFailure&) = delete;
    ScopedFileFailure& operator=(const ScopedFileFailure&) = delete;

    // Whether the nth call came (and failed).
    bool fired() const;
    // The calls of that kind (on that file) counted so far.
    int calls() const;

    struct State; // the hook's bookkeeping

private:
    State* m_state;
};

// Ends the process with SIGKILL at the nth (1-based) call that changes a file (write, flush, rename, remove) made
// while the guard lives, as a power cut or a kill would end it there: a test runs an operation in a child process
// under it, for every n, and checks what the files hold afterwards.
class ScopedFileKill {
public:
    // nth 0: counts the calls only; record: and keeps what each call was (recordedCalls).
    explicit ScopedFileKill(int nth, bool record = false);
    ~ScopedFileKill();
    ScopedFileKill(const ScopedFileKill&) = delete;
    ScopedFileKill& operator=(const ScopedFileKill&) = delete;

    // The changing calls counted so far (all of them, when the process is still alive).
    int calls() const;
    // With record, each changing call counted so far as "<call> <file name>" ("write TESTRUN.DBF"), a call from
    // outside the file layer as countFileKillPoint described it.
    std::vector<std::string> recordedCalls() const;
};

// Fails the nth (1-based) call that changes a file (the calls a ScopedFileKill counts: write, flush, rename,
// remove) made while the guard lives, on any file, with `error`: only that call, or (fromThenOn) that call and every
// later one, as a full disk or a failing one answers. A failed call does nothing.
class ScopedChangeFailure {
public:
    ScopedChangeFailure(int nth, int error, bool fromThenOn);
    ~ScopedChangeFailure();
    ScopedChangeFailure(const ScopedChangeFailure&) = delete;
    ScopedChangeFailure& operator=(const ScopedChangeFailure&) = delete;

    // Whether the nth call came (and failed).
    bool fired() const;
    // The changing calls counted so far.
    int calls() const;
};

// For changing calls made outside the file layer (the reader libraries write through the C library): whether a
// ScopedFileKill is armed, whether it records the calls, and counting such a call as one of its calls (described
// only when it records).
bool fileKillArmed();
bool fileKillRecords();
void countFileKillPoint(const std::string& description = "other");
// For the same calls: whether a ScopedChangeFailure is armed, and whether it fails this call (counting it), with
// *error set.
bool changeFailureArmed();
bool changingCallFails(int* error);

// The layer asks this before each call: true when the call shall fail, with *error set.
bool fileCallFails(FileCall call, const QString& nativePath, int* error);

} // namespace kivo
