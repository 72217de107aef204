/*
 * Loads two reader libraries at run time, one for export, import and hash values and one for login
 * and signatures, and turns their C interface into Qt types, result codes and a collected error
 * text. A public call looks up its routine with Find, which loads the library if needed, converts
 * paths with NativeRunPath and runs the routine through Call. Call counts running calls, so that
 * an unload requested meanwhile waits until the outermost one returns. The export/import library
 * stays loaded until a timer finds it idle, while the login library is unloaded after each use.
 * Host callbacks let the libraries open the program's dialogs and write to its log.
 */
#include "data/ExpImpManager.h"

#include "core/GlobalPaths.h"
#include "core/boxes/FileDialogs.h"
#include "core/errors/LogInterface.h"
#include "core/users/Credentials.h"
#include "core/users/LoginService.h"
#include "core/users/UserManager.h"
#include "readerlibs/kivo_readerlib.h"

#include <QDateTime>
#include <QFile>

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

namespace kivo {

namespace {

constexpr int32_t kTextCapacity = 64 * 1024; // library texts and verification texts
constexpr int32_t kMapCapacity = 1 << 20; // "old>new;" for thousands of runs
constexpr int32_t kUserCapacity = 1024; // 255 characters of UTF-8, with room to spare

const char* const kExpImpLabel = "Export/import library";
const char* const kLoginLabel = "Login library";

// The library's file dialogs run on the main thread, inside CallExpImp.
QString& lastChosenFile()
{
    static QString file;
    return file;
}

IExpImpManager::TChosenFileListener& chosenFileListener()
{
    static IExpImpManager::TChosenFileListener listener;
    return listener;
}

// Returns 1 only when the whole path was written to the buffer. A cancelled dialog, a path that
// does not fit and a listener that refuses the file look alike to the library, each giving 0.
int32_t hostChooseFile(void*, int32_t save, const char* title, const char* suggested, char* path, int32_t pathCap)
{
    try {
        TFileDialogRequest request;
        request.Save = save != 0;
        request.Title = QString::fromUtf8(title ? title : "");
        request.SuggestedName = QString::fromUtf8(suggested ? suggested : "");
        request.Filters = {QStringLiteral("Test run files (*.RUN *.run)"), QStringLiteral("All files (*)")};
        QString chosen;
        if (!path || pathCap < 1 || !ZEPChooseFile(request, chosen))
            return 0;
        const QByteArray bytes = QFile::encodeName(chosen);
        // The terminating zero needs a byte too: a path of 9 bytes fits a capacity of 10, not 9.
        // An overlong path is refused, because a shortened one would name another file.
        if (bytes.size() + 1 > pathCap)
            return 0;
        // The listener runs before anything is handed over, so by returning false it can veto the
        // choice; the file is remembered only once it has been accepted.
        if (chosenFileListener() && !chosenFileListener()(chosen))
            return 0;
        // The extra byte copies the zero that QByteArray keeps behind its data.
        std::memcpy(path, bytes.constData(), size_t(bytes.size()) + 1);
        lastChosenFile() = chosen;
        return 1;
    } catch (...) {
        // Nothing crosses into the library; 0 is its "no file chosen".
        return 0;
    }
}

// Both buffers are checked and emptied before anything else, so whichever way the function leaves
// with 0, the library finds empty strings instead of leftovers.
int32_t hostAskCredentials(
    void*, const char* title, const char* presetUser, char* user, int32_t userCap, char* password, int32_t pwCap)
{
    if (!user || userCap < 1 || !password || pwCap < 1)
        return 0;
    user[0] = password[0] = '\0';
    try {
        TCredentialsRequest request;
        request.Title = QString::fromUtf8(title ? title : "");
        request.PresetUser = QString::fromUtf8(presetUser ? presetUser : "");
        // The library does not know who is logged in: a signature's dialog starts with the current user.
        if (request.PresetUser.isEmpty())
            if (const IUserManager* users = GetUserManager())
                request.PresetUser = users->GetUser()->Name;
        QString name;
        TPassword entered;
        if (!ZEPAskCredentials(request, name, entered))
            return 0;
        const QByteArray nameBytes = name.toUtf8();
        const QByteArray& secret = entered.Utf8();
        // Both lengths are tested before either copy, so the library never gets a name without its
        // password or a shortened password.
        if (nameBytes.size() + 1 > userCap || secret.size() + 1 > pwCap)
            return 0;
        std::memcpy(user, nameBytes.constData(), size_t(nameBytes.size()) + 1);
        std::memcpy(password, secret.constData(), size_t(secret.size()) + 1);
        return 1;
    } catch (...) {
        // Nothing crosses into the library; it sees a cancelled login with nothing of the entry left behind.
        sodium_memzero(password, size_t(pwCap));
        user[0] = '\0';
        return 0;
    }
}

int64_t hostNowUtc(void*)
{
    return QDateTime::currentSecsSinceEpoch();
}

// The context is the label given in hostTable, which tells the log which library spoke. The level
// argument is ignored, so every message is logged as an error.
void hostLog(void* ctx, int32_t, const char* text)
{
    try {
        if (ILogManager* log = GetLogManager())
            log->LogError(QString::fromUtf8(text ? text : ""), QString::fromUtf8(static_cast<const char*>(ctx)),
                QStringLiteral("ExpImpManager"));
    } catch (...) { // a log that fails cannot take the library's message; nothing may cross into the library
    }
}

// Zero-initialising the table leaves any member not set below null, and the size field tells the
// library how large this program's table is. The label must outlive the library's use of it, which
// the string constants do; the const_cast is only for the field's type, and hostLog just reads it.
KrlHost hostTable(const char* label)
{
    KrlHost h {};
    h.size = sizeof(KrlHost);
    h.ctx = const_cast<char*>(label);
    h.askCredentials = hostAskCredentials;
    h.chooseFile = hostChooseFile;
    h.nowUtc = hostNowUtc;
    h.log = hostLog;
    return h;
}

// Gives an empty text when the routine is missing or fails, so callers can append the result
// without a check of their own. The last byte is forced to zero so that a text filling the whole
// buffer still ends inside it.
QString libraryText(void* handle)
{
    auto get = reinterpret_cast<KrlLastErrorFn>(dlsym(handle, "KrlLastError"));
    std::vector<char> buffer(size_t(kTextCapacity), '\0');
    if (!get || get(buffer.data(), kTextCapacity) != KRL_OK)
        return QString();
    buffer.back() = '\0';
    return QString::fromUtf8(buffer.data()).trimmed();
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

} // namespace

// A clock can be passed in to control the idle time. The default is the steady clock, because a
// change of the system time must not unload the library early or keep it loaded.
TExpImpManager::TExpImpManager(TClock clock)
    : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { UnloadTimerEvent(); });
}

TExpImpManager::~TExpImpManager()
{
    m_timer.stop();
    Free(m_expImp);
    Free(m_login);
}

// Parts are joined with a carriage return, not a line feed. No separator is added while the
// collected text is blank, so the first message starts without an empty line.
void TExpImpManager::AddError(const QString& text)
{
    if (!m_lastError.trimmed().isEmpty())
        m_lastError += QLatin1Char('\r');
    m_lastError += text;
}

// Makes sure the library is open, speaks the right interface and knows the host table; on failure
// it adds the reason to the error text and leaves the handle null. For the export/import library,
// each successful call also restarts the idle period, even if the library was already loaded.
bool TExpImpManager::Load(Library& lib, bool expImp)
{
    if (lib.handle) {
        if (expImp) {
            m_lastLookup = m_clock();
            m_timer.start(int(UnloadDelayMs));
        }
        return true;
    }
    const char* key = expImp ? "ExpImpDLL" : "LoginDLL";
    // The configured name serves only the error message below; the path to load comes from the
    // path functions, which also give the reason when they find none.
    const QString name = ReadIniString(
        QStringLiteral("Control"), QLatin1String(key), IniKeyDefault(QStringLiteral("Control"), QLatin1String(key)));
    QString reason;
    const QString path = expImp ? GetExpImpLibraryPath(&reason) : GetLoginLibraryPath(&reason);
    void* handle = nullptr;
    if (!path.isEmpty()) {
        // RTLD_NOW makes unresolved symbols fail here, where they can be reported, and not in the
        // middle of a later call. RTLD_LOCAL keeps the symbols of this library from being used to
        // resolve those of others loaded later.
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* err = dlerror();
            reason = QString::fromLocal8Bit(err ? err : "cannot be loaded");
        }
    }
    if (handle) {
        auto abi = reinterpret_cast<KrlAbiVersionFn>(dlsym(handle, "KrlAbiVersion"));
        auto setHost = reinterpret_cast<KrlSetHostFn>(dlsym(handle, "KrlSetHost"));
        // The upper 16 bits are the major version and the lower 16 the minor one: 0x00020003 reads
        // as 2.3. Only the major part has to match.
        const uint32_t version = abi ? abi() : 0;
        if (!abi || !setHost || !dlsym(handle, "KrlLastError") || (version >> 16) != KRL_ABI_MAJOR) {
            reason = abi ? QStringLiteral("interface version %1.%2, expected %3.x")
                               .arg(version >> 16)
                               .arg(version & 0xFFFF)
                               .arg(KRL_ABI_MAJOR)
                         : QStringLiteral("not a reader library of this program");
            // A rejected library is closed before its host table is set, so it never receives the
            // program's callbacks.
            dlclose(handle);
            handle = nullptr;
        } else {
            const KrlHost host = hostTable(expImp ? kExpImpLabel : kLoginLabel);
            setHost(&host);
        }
    }
    if (!handle) {
        const QString fileName = GetReaderLibraryDir() + name;
        AddError(expImp
                ? QStringLiteral("ExpImp Dll not found or wrong! ExpImpManager: LoadExpImpDll\r(%1).").arg(fileName)
                : QStringLiteral("Login Dll not found or wrong! ExpImpManager: LoadLoginDll\r(%1).").arg(fileName));
        AddError(reason);
        return false;
    }
    lib.handle = handle;
    ++lib.loads;
    if (expImp) {
        m_lastLookup = m_clock();
        m_timer.start(int(UnloadDelayMs));
    }
    return true;
}

// Null means either that the library did not load or that it lacks the routine; a caller can tell
// the two apart by lib.handle. The address is valid only until the library is freed, so callers
// look it up anew for each operation.
void* TExpImpManager::Find(Library& lib, bool expImp, const char* routine)
{
    if (!Load(lib, expImp))
        return nullptr;
    return dlsym(lib.handle, routine);
}

// Closing a library while one of its functions is on the stack would unmap the code it returns to.
// With a call running, only a mark is left, and Call does the closing when the depth is back at 0.
void TExpImpManager::Free(Library& lib)
{
    if (!lib.handle)
        return;
    if (lib.depth > 0) {
        lib.unloadPending = true;
        return;
    }
    dlclose(lib.handle);
    lib.handle = nullptr;
    lib.unloadPending = false;
}

// Runs one library routine and fetches the library's message right afterwards, while the depth
// still protects the handle. With a call nested in another, the depth goes 1, 2, 1, 0, and only
// the last step may carry out a postponed unload. The handle can be null after this returns, so
// the routine's address must not be used again.
template <class F> auto TExpImpManager::Call(Library& lib, QString* text, F&& call)
{
    ++lib.depth;
    const auto status = call();
    *text = libraryText(lib.handle);
    if (--lib.depth == 0 && lib.unloadPending)
        Free(lib);
    return status;
}

void TExpImpManager::UnloadExpImpLibrary()
{
    // The flag survives only if a call is really running; otherwise an unload also clears the
    // in-use state.
    m_expImpInUse = m_expImpInUse && m_expImp.depth > 0;
    // While a call runs, the timer goes on: the unload is only postponed then, and a later event
    // that finds no handle stops the timer.
    if (m_expImp.depth == 0)
        m_timer.stop();
    Free(m_expImp);
}

void TExpImpManager::UnloadLoginLibrary()
{
    m_loginInUse = m_loginInUse && m_login.depth > 0;
    Free(m_login);
}

void TExpImpManager::UnloadTimerEvent()
{
    if (!m_expImp.handle) {
        m_timer.stop();
        return;
    }
    if (m_expImp.depth > 0)
        return; // a call runs (its dialog's loop delivered the event): the next event comes UnloadDelayMs later
    // Time is measured from the last lookup, not from the start of the timer. With a delay of 1000
    // ms and a lookup 400 ms ago, the timer is set again for the remaining 600 ms.
    const qint64 elapsed = m_clock() - m_lastLookup;
    if (elapsed < UnloadDelayMs) {
        m_timer.start(int(UnloadDelayMs - elapsed));
        return;
    }
    m_timer.stop();
    UnloadExpImpLibrary();
}

// An empty result means failure, with the message already added; callers only need to stop. The
// context becomes the start of that message.
QString TExpImpManager::NativeRunPath(const QString& path, const QString& context)
{
    QString error;
    const QString native = NativePath(path, &error);
    if (native.isEmpty())
        AddError(QStringLiteral("%1 (path %2: %3)").arg(context, path, error));
    return native;
}

bool TExpImpManager::CalcHashValue(const QString& path, int testRunNo)
{
    m_lastError.clear();
    auto calc = reinterpret_cast<KrlCalcHVFn>(Find(m_expImp, true, "CalcHV"));
    if (!calc) {
        // Replaces the details Load may have added, so the caller sees just this short text
        // whether the library or only the routine is missing.
        m_lastError = QStringLiteral("not supported");
        return false;
    }
    const QString failed = QStringLiteral(
        "Hash value calculation failed! May be file/database is corrupt or missing. (Test Run Nr.: %1 Path: %2)")
                               .arg(testRunNo)
                               .arg(path);
    const QString native = NativeRunPath(path, failed);
    if (native.isEmpty())
        return false;
    // Starts at a failure value, so a routine that reports success without setting it is not taken
    // for a calculated hash.
    int32_t error = -1;
    QString text;
    // The temporary byte arrays live until the end of the full expression, that is, until the
    // routine has returned, so the pointers passed stay valid throughout the call.
    const int32_t status = Call(m_expImp, &text, [&] { return calc(utf8(native).constData(), testRunNo, &error); });
    if (status != KRL_OK) {
        AddError(QStringLiteral("Error calling procedure CalcHV! ExpImpManager: CalcHashValue."));
        AddError(text);
        return false;
    }
    if (error != 0) {
        AddError(failed);
        AddError(text);
        return false;
    }
    return true;
}

namespace {

// A second check reuses a first one's answer for this long at most: the steps of one open.
constexpr qint64 kCheckReuseMs = 60000;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The journal a change of the program writes beside the test-run table ("<table>.JNL") and the folder's state token
// it replaces ("<table>.JNS"): the check reads nothing of them, and a guarded change writes both just before its
// own check.
bool isChangeJournal(const std::string& name)
{
    // The name needs at least one character before the suffix: "A.JNL" is a journal, while a file
    // named just ".JNL" counts as an ordinary file.
    if (name.size() <= 4)
        return false;
    const char* suffix = name.c_str() + name.size() - 4;
    return strcasecmp(suffix, ".JNL") == 0 || strcasecmp(suffix, ".JNS") == 0;
}

// Name, size, inode and both change times (ns) of every file of the folder but the change journal and its state
// token, sorted by name; empty when the folder cannot be read. A file system that keeps whole seconds only could
// hide a change made in the second of the check: then the state is empty unless every file is older than two
// seconds.
QByteArray runFolderState(const QString& native)
{
    const QByteArray folder = QFile::encodeName(native);
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return {};
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (!isChangeJournal(entry->d_name))
            names.emplace_back(entry->d_name);
    closedir(dir);
    // readdir gives no fixed order; without sorting, two readings of an unchanged folder could
    // differ.
    std::sort(names.begin(), names.end());
    const time_t now = time(nullptr);
    bool fineTimes = false;
    bool recent = false;
    QByteArray state;
    for (const std::string& name : names) {
        struct stat info { };
        // A file that vanishes between listing and stat makes the whole state empty, and an empty
        // state is never reused.
        if (stat((folder + '/' + QByteArray::fromStdString(name)).constData(), &info) != 0)
            return {};
        // Drops the entries "." and ".." along with subfolders, whose contents are therefore not
        // part of the state.
        if (!S_ISREG(info.st_mode))
            continue;
        // One non-zero nanosecond part anywhere is taken as proof that the file system keeps fine
        // times.
        fineTimes = fineTimes || info.st_mtim.tv_nsec != 0 || info.st_ctim.tv_nsec != 0;
        // At second 100, a file changed in second 98 still counts as recent and one from second 97
        // does not.
        recent = recent || info.st_mtim.tv_sec >= now - 2 || info.st_ctim.tv_sec >= now - 2;
        state += QByteArray::fromStdString(name) + '\0' + QByteArray::number(qint64(info.st_size)) + ' '
            + QByteArray::number(quint64(info.st_ino)) + ' ' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
            + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qint64(info.st_ctim.tv_sec))
            + '.' + QByteArray::number(qint64(info.st_ctim.tv_nsec)) + '\n';
    }
    return recent && !fineTimes ? QByteArray() : state;
}

} // namespace

// Answers from the remembered check when the folder is unchanged, otherwise asks the library. Only
// a valid result is remembered; a manipulated or failed run is read again each time. The last
// parameter is not used.
int TExpImpManager::CheckHashValue(const QString& path, int testRunNo, quint8)
{
    m_lastError.clear();
    auto check = reinterpret_cast<KrlCheckHVFn>(Find(m_expImp, true, "CheckHV"));
    if (!check) {
        // If the library itself did not load, Load has already given the reason, so the missing
        // routine is reported only for a loaded library.
        if (m_expImp.handle)
            AddError(QStringLiteral("Error finding procedure CheckHV! ExpImpManager: GetCheckHVProcedure."));
        return hcNotAvailable;
    }
    const QString failed
        = QStringLiteral("Hash value check failed! (Test Run Nr.: %1 Path: %2)").arg(testRunNo).arg(path);
    const QString native = NativeRunPath(path, failed);
    if (native.isEmpty())
        return hcCheckFailed;
    // Taken before the check: a file changed while the library reads it leaves another state behind.
    const QByteArray before = runFolderState(native);
    {
        const std::lock_guard<std::mutex> lock(m_checkedMutex);
        // Folder, run number, file state and age must all match. An empty state would compare
        // equal to another empty one without proving anything, so it is excluded.
        if (m_checked && m_checked->Folder == native && m_checked->TestRunNo == testRunNo && !before.isEmpty()
            && m_checked->FolderState == before && steadyMs() - m_checked->CheckedAt < kCheckReuseMs)
            return hcUnchanged;
        // Forgotten before the new check starts, so a check that fails or finds a change cannot
        // leave an older valid answer behind. The lock ends with this block and is not held while
        // the library works.
        m_checked.reset();
    }
    int32_t result = -1;
    QString text;
    const int32_t status = Call(m_expImp, &text, [&] { return check(utf8(native).constData(), testRunNo, &result); });
    if (status != KRL_OK) {
        AddError(QStringLiteral("Error in procedure CheckHashValue! ExpImpManager: CheckHashValue."));
        AddError(text);
        return hcCheckFailed;
    }
    if (result == KRL_CHECK_VALID) {
        // The state is read a second time after the check and the result stored only if both
        // agree; otherwise the answer might belong to files that were changed while being read.
        if (!before.isEmpty() && runFolderState(native) == before) {
            const std::lock_guard<std::mutex> lock(m_checkedMutex);
            m_checked = TCheckedRun {native, testRunNo, before, steadyMs()};
        }
        return hcUnchanged;
    }
    if (result == KRL_CHECK_CHANGED)
        return hcManipulated;
    AddError(failed);
    AddError(text.isEmpty() ? QStringLiteral("Unknown check result %1").arg(result) : text);
    return hcCheckFailed;
}

// Runs one export, import, copy or file import. The result tells whether the library did its work,
// and aborted is a separate answer: a run stopped by the user returns true with aborted set. The
// number map is filled only on success and is otherwise left empty.
bool TExpImpManager::CallExpImp(
    int mode, const QString& path, const QString& fileName, bool& aborted, bool oldForm, TNumberMap* numberMap)
{
    m_lastError.clear();
    lastChosenFile().clear();
    aborted = false;
    if (numberMap)
        numberMap->clear();
    const char* routine = mode == emImportFile ? "ImportFile" : (oldForm ? "ShowExpImp" : "ShowExpImp2");
    const char* modeText = mode == emExport ? "EXPORT"
        : mode == emImport                  ? "IMPORT"
        : mode == emCopy                    ? "COPY"
                                            : nullptr;
    // An unknown mode has no mode text and so gets no address; it ends in the same "not found"
    // error as a missing routine, without the library being loaded.
    void* address = (mode == emImportFile || modeText) ? Find(m_expImp, true, routine) : nullptr;
    bool ok = false;
    if (!address) {
        AddError(QStringLiteral("Procedure %1 not found! ExpImpManager: CallExpImp").arg(QLatin1String(routine)));
    } else if (oldForm && mode != emImportFile) {
        // The older routine without the aborted flag belongs to readers this program does not serve.
        AddError(QStringLiteral("Procedure ShowExpImp not found! ExpImpManager: CallExpImp"));
    } else {
        m_expImpInUse = true;
        const QString native
            = NativeRunPath(path, QStringLiteral("Error in procedure %1!").arg(QLatin1String(routine)));
        QString nativeFile;
        // For a file import the name is a path to an existing input and has to be converted like
        // the folder. In the other modes the name is passed on as given.
        if (mode == emImportFile && !native.isEmpty())
            nativeFile = NativeRunPath(fileName, QStringLiteral("The file to import cannot be used."));
        if (!native.isEmpty() && (mode != emImportFile || !nativeFile.isEmpty())) {
            std::vector<char> map(size_t(kMapCapacity), '\0');
            uint8_t stopped = 0;
            QString text;
            // Both branches return the same status type, which lets one lambda serve the two
            // routines. The library's file dialog can run an event loop here, so timer events may
            // arrive before the call returns.
            const int32_t status = Call(m_expImp, &text, [&] {
                if (mode == emImportFile)
                    return reinterpret_cast<KrlImportFileFn>(address)(
                        utf8(native).constData(), utf8(nativeFile).constData(), &stopped, map.data(), kMapCapacity);
                return reinterpret_cast<KrlShowExpImp2Fn>(address)(
                    modeText, utf8(native).constData(), utf8(fileName).constData(), &stopped, map.data(), kMapCapacity);
            });
            // Ends the text inside the buffer even if the library filled it completely.
            map.back() = '\0';
            TNumberMap parsed;
            if (status != KRL_OK) {
                AddError(QStringLiteral("Error in procedure %1!\r%2\rExpImpManager: CallExpImp")
                             .arg(QLatin1String(routine), text));
            } else if (!ParseNumberMap(QString::fromUtf8(map.data()), &parsed)) {
                AddError(QStringLiteral("Procedure %1 answered no number map! ExpImpManager: CallExpImp")
                             .arg(QLatin1String(routine)));
            } else {
                ok = true;
                aborted = stopped != 0;
                if (aborted && !text.isEmpty())
                    AddError(text);
                if (numberMap)
                    *numberMap = parsed;
            }
        }
    }
    // This line is added to the specific error above it, not put in its place. A file import gets
    // no such line.
    if (!ok) {
        if (mode == emExport)
            AddError(QStringLiteral("Probably not all test runs exported!"));
        else if (mode == emImport)
            AddError(QStringLiteral("Probably not all test runs imported!"));
        else if (mode == emCopy)
            AddError(QStringLiteral("Probably not all test runs copied!"));
    }
    m_expImpInUse = false;
    return ok;
}

// Asks the library to settle the folder after a copy or import and reads the receipt it returns.
// The receipt is reset first and filled only after all parts have been checked, so apart from the
// Busy flag a false return leaves it empty. True with an empty receipt means that the library had
// nothing to report.
bool TExpImpManager::RecoverRunFolder(const QString& path, TExpImpReceipt* receipt)
{
    *receipt = TExpImpReceipt();
    m_lastError.clear();
    auto recover = reinterpret_cast<KrlRecoverRunFolderFn>(Find(m_expImp, true, "KrlRecoverRunFolder"));
    if (!recover) {
        m_lastError = QStringLiteral("not supported");
        return false;
    }
    const QString native = NativeRunPath(path, QStringLiteral("The test-run folder %1 cannot be settled.").arg(path));
    if (native.isEmpty())
        return false;
    int32_t result = -1;
    QByteArray text(4096, '\0');
    QString libraryText;
    const int32_t status = Call(m_expImp, &libraryText,
        [&] { return recover(utf8(native).constData(), &result, text.data(), int32_t(text.size())); });
    if (status != KRL_OK || result == KRL_RECOVER_BUSY || result == KRL_RECOVER_UNREADABLE) {
        // Busy is set only if the call itself succeeded, so that a caller can tell a folder in use
        // from a real failure.
        receipt->Busy = status == KRL_OK && result == KRL_RECOVER_BUSY;
        AddError(result == KRL_RECOVER_BUSY
                ? QStringLiteral("Another program copies or imports test runs into %1.").arg(path)
                : QStringLiteral("The export/import library could not settle %1.").arg(path));
        AddError(libraryText);
        return false;
    }
    // "<kind> <records before> <done|undone> <map>"
    const QStringList parts = QString::fromUtf8(text.constData()).split(QLatin1Char(' '));
    // Splitting an empty text still gives one empty part, which is how an answer without a receipt
    // is recognised.
    if (parts.size() == 1 && parts.first().isEmpty())
        return true;
    bool counted = false;
    // value(1) gives an empty string if the part is missing, so a short answer fails the
    // conversion instead of reading past the list. For "X 12 done 3>13" the result is kind X, 12
    // records before, done, and run 3 mapped to 13. An empty map still counts as a fourth part as
    // long as the blank before it is there.
    const qint64 before = parts.value(1).toLongLong(&counted);
    TNumberMap map;
    if (parts.size() != 4 || !counted || before < 0
        || (parts[2] != QLatin1String("done") && parts[2] != QLatin1String("undone"))
        || !ParseNumberMap(parts[3], &map)) {
        AddError(QStringLiteral("The export/import library answered no receipt of %1.").arg(path));
        return false;
    }
    receipt->Kind = parts[0];
    receipt->RecordsBefore = before;
    receipt->Done = parts[2] == QLatin1String("done");
    receipt->Map = map;
    return true;
}

QString TExpImpManager::LastChosenFile() const
{
    return lastChosenFile();
}

void TExpImpManager::SetChosenFileListener(TChosenFileListener listener)
{
    chosenFileListener() = std::move(listener);
}

// Looks the routine up without calling it. This loads the library if necessary and restarts its
// idle period, and a failed load leaves its reason in the error text.
bool TExpImpManager::ImportFileAvailable()
{
    m_lastError.clear();
    return Find(m_expImp, true, "ImportFile") != nullptr;
}

// True means that the login routine ran, not that somebody logged in: a refused or cancelled login
// returns true with both strings empty. The caller has to look at the user name as well.
bool TExpImpManager::LoginUser(QString& userName, QString& userPath, int readerNumber)
{
    m_lastError.clear();
    userName.clear();
    userPath.clear();
    auto login = reinterpret_cast<KrlShowLoginKIVOFn>(Find(m_login, false, "ShowLoginKIVO"));
    if (!login) {
        // The older routine is not offered: a library without the new one fails like an error in the old one.
        AddError(QStringLiteral("Error in procedure ShowLogin! ExpImpManager: Login."));
        // The library may have loaded and only lack the routine, so it has to be released on this
        // path too.
        UnloadLoginLibrary();
        return false;
    }
    m_loginInUse = true;
    const QByteArray userDb = QFile::encodeName(NativePath(GetUserDBPath()));
    std::vector<char> user(size_t(kUserCapacity), '\0'), path(size_t(kUserCapacity), '\0');
    uint8_t accepted = 0;
    QString text;
    const int32_t status = Call(m_login, &text, [&] {
        return login(
            userDb.constData(), user.data(), kUserCapacity, path.data(), kUserCapacity, &accepted, readerNumber);
    });
    user.back() = path.back() = '\0';
    const bool ok = status == KRL_OK;
    if (!ok) {
        AddError(QStringLiteral("Error in procedure ShowLoginKIVO! ExpImpManager: Login."));
        AddError(text);
    } else if (accepted) {
        userName = QString::fromUtf8(user.data());
        userPath = QString::fromUtf8(path.data());
    }
    // The buffers are wiped with sodium_memzero, which the compiler may not drop as a useless
    // write before the memory is freed.
    sodium_memzero(user.data(), user.size());
    sodium_memzero(path.data(), path.size());
    m_loginInUse = false;
    UnloadLoginLibrary();
    return ok;
}

bool TExpImpManager::UserExists(const QString& name, bool& exists, bool& manage)
{
    m_lastError.clear();
    exists = manage = false;
    auto userExists = reinterpret_cast<KrlUserExistsFn>(Find(m_login, false, "KrlUserExists"));
    bool ok = false;
    if (!userExists) {
        AddError(QStringLiteral("Error finding procedure KrlUserExists! ExpImpManager: UserExists."));
    } else {
        m_loginInUse = true;
        const QByteArray userDb = QFile::encodeName(NativePath(GetUserDBPath()));
        uint8_t e = 0, m = 0;
        QString text;
        const int32_t status
            = Call(m_login, &text, [&] { return userExists(userDb.constData(), utf8(name).constData(), &e, &m); });
        ok = status == KRL_OK;
        if (!ok) {
            AddError(QStringLiteral("Error in procedure KrlUserExists! ExpImpManager: UserExists."));
            AddError(text);
        } else {
            exists = e != 0;
            // The manage flag is passed on only for a user who exists, so manage never comes back
            // true with exists false.
            manage = exists && m != 0;
        }
        m_loginInUse = false;
    }
    UnloadLoginLibrary();
    return ok;
}

// Translates the library's signing result into this program's codes, where 0 is success. Code 8
// means the routine is not available, and 6 covers an unusable path, a failed call and any result
// not listed below.
int TExpImpManager::SignTestRun(const QString& path, int testRunNo, const QString& meaning)
{
    m_lastError.clear();
    int code = 6;
    auto sign = reinterpret_cast<KrlSignDBASEFn>(Find(m_login, false, "SignDBASE"));
    if (!sign) {
        AddError(QStringLiteral("Signing not available"));
        code = 8;
    } else {
        const QString native
            = NativeRunPath(path, QStringLiteral("Error in procedure SignDBASE! ExpImpManager: Sign."));
        if (!native.isEmpty()) {
            m_loginInUse = true;
            const QByteArray userDb = QFile::encodeName(NativePath(GetUserDBPath()));
            // Lies outside the results handled below, so a routine that sets nothing ends in the
            // default branch with code 6 and never looks like success.
            int32_t result = -100;
            QString text;
            const int32_t status = Call(m_login, &text, [&] {
                return sign(
                    utf8(native).constData(), userDb.constData(), utf8(meaning).constData(), testRunNo, &result);
            });
            if (status != KRL_OK) {
                AddError(QStringLiteral("Error in procedure SignDBASE! ExpImpManager: Sign."));
                AddError(text);
            } else {
                switch (result) {
                case -1:
                    code = 1;
                    break;
                case 0:
                    code = 0;
                    break;
                case 1:
                    code = 2;
                    break;
                // Several library results share one code: 2 and 3 both become 3, and 4 to 6 become
                // 4. The library's text added below keeps the difference visible.
                case 2:
                case 3:
                    code = 3;
                    break;
                case 4:
                case 5:
                case 6:
                    code = 4;
                    break;
                case 7: // the role sign missing: a refusal, no failure of the library
                    code = 9;
                    break;
                case 8:
                    code = 5;
                    break;
                default:
                    code = 6;
                    break;
                }
                if (code != 0)
                    AddError(text);
            }
            m_loginInUse = false;
        }
    }
    UnloadLoginLibrary();
    return code;
}

// True means that the library produced a verification text, which the caller has to read for the
// outcome; the return value says nothing about the signatures themselves. On failure the text
// stays empty.
bool TExpImpManager::VerifyTestRunSignatures(const QString& path, int testRunNo, QString& text)
{
    m_lastError.clear();
    text.clear();
    auto verify = reinterpret_cast<KrlVerifyDBASESignaturesFn>(Find(m_login, false, "VerifyDBASESignatures"));
    bool ok = false;
    if (!verify) {
        AddError(QStringLiteral("Signature verification not available"));
    } else {
        const QString native = NativeRunPath(
            path, QStringLiteral("Error in procedure VerifyDBASESignatures! ExpImpManager: VerifySign."));
        if (!native.isEmpty()) {
            m_loginInUse = true;
            const QByteArray userDb = QFile::encodeName(NativePath(GetUserDBPath()));
            std::vector<char> buffer(size_t(kTextCapacity), '\0');
            int32_t error = -1;
            QString libText;
            const int32_t status = Call(m_login, &libText, [&] {
                return verify(
                    utf8(native).constData(), userDb.constData(), testRunNo, &error, buffer.data(), kTextCapacity);
            });
            buffer.back() = '\0';
            if (status != KRL_OK) {
                AddError(QStringLiteral("Error in procedure VerifyDBASESignatures! ExpImpManager: VerifySign."));
                // Two levels of failure are kept apart: the status says whether the call worked,
                // the error number whether the library could read the run. Only when both are good
                // is the text handed out.
                AddError(libText);
            } else if (error == 0) {
                text = QString::fromUtf8(buffer.data());
                ok = true;
            } else {
                m_lastError += QStringLiteral("\rUnknown Error!");
                if (error == 4)
                    m_lastError += QStringLiteral("\rCan't open Measure Database.");
                else if (error == 5)
                    m_lastError += QStringLiteral("\rRecord does not exists.");
                else if (error == 6)
                    m_lastError += QStringLiteral("\rCan't open Raw Data table.");
                if (!libText.isEmpty())
                    m_lastError += QLatin1Char('\r') + libText;
                m_lastError += QStringLiteral("\rError in procedure VerifDBASESSignatures_VB: ") + m_lastError;
            }
            m_loginInUse = false;
        }
    }
    UnloadLoginLibrary();
    return ok;
}

// Reads pairs such as "3>17;4>18", giving 3 to 17 and 4 to 18. An empty text is a valid empty map.
// One bad pair, a number below 1 or a trailing semicolon rejects the whole text and empties the
// map, so a caller never works with half of it.
bool ParseNumberMap(const QString& text, TNumberMap* map)
{
    map->clear();
    if (text.isEmpty())
        return true;
    for (const QString& pair : text.split(QLatin1Char(';'))) {
        const QStringList parts = pair.split(QLatin1Char('>'));
        bool okFrom = false, okTo = false;
        // value() gives an empty string for a missing part, so a pair without ">" fails the
        // conversion and is caught by the test below.
        const int from = parts.value(0).toInt(&okFrom);
        const int to = parts.value(1).toInt(&okTo);
        if (parts.size() != 2 || !okFrom || !okTo || from < 1 || to < 1) {
            map->clear();
            return false;
        }
        map->append({from, to});
    }
    return true;
}

namespace {

// The login service over whichever export/import manager is current (tests install their own).
class TExpImpLoginService : public ILoginService {
public:
    bool LoginUser(QString& userName, QString& userPath, int readerNumber) override
    {
        // The manager is fetched anew for each call and not stored, so one that is replaced later
        // is used at once. Without a manager the answer is false, and LastError supplies a text
        // for that case.
        IExpImpManager* m = GetExpImpManager();
        return m && m->LoginUser(userName, userPath, readerNumber);
    }
    bool UserExists(const QString& name, bool& exists, bool& manage) override
    {
        IExpImpManager* m = GetExpImpManager();
        return m && m->UserExists(name, exists, manage);
    }
    QString LastError() const override
    {
        IExpImpManager* m = GetExpImpManager();
        return m ? m->LastError() : QStringLiteral("No export/import manager is available.");
    }
};

} // namespace

void InstallExpImpLoginService()
{
    LoginServiceInstance().SetFactory([] { return std::make_unique<TExpImpLoginService>(); });
}

TManagerInstance<IExpImpManager>& ExpImpManagerInstance()
{
    // A local static is built on the first call, so the instance is ready even if other static
    // objects ask for it during program start.
    static TManagerInstance<IExpImpManager> instance([] { return std::make_unique<TExpImpManager>(); });
    return instance;
}

IExpImpManager* GetExpImpManager()
{
    return ExpImpManagerInstance().Get();
}

} // namespace kivo
