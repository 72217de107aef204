/*
 * Loads the curve-fit library on a background thread and hands its manager to callers, who may
 * wait for it. StartCurveFitLoader or a first GetCurveFitMgr starts the thread; it opens the
 * library, checks the interface version, stores the outcome under m_mutex and wakes the waiters
 * through m_changed. The loader owns the manager and gives out plain pointers, so these must not
 * be used after its destruction.
 */
#include "engine/CurveFitLoader.h"

#include "core/GlobalPaths.h"
#include "core/errors/HandledException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace kivo {

namespace {

const char* const kLibraryName = "libCurveFitPackage.so";

using AbiVersionFunc = int (*)();
using CreateManagerFunc = ICurveFitManager* (*)(const CurveFitConfig*);

// Opens the library and creates its manager; on failure returns nullptr with the reason.
std::unique_ptr<ICurveFitManager> openLibrary(const QString& path, const CurveFitConfig& config, QString& failure)
{
    // Refused first, because a relative path would be resolved against the working folder in the
    // next step.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        failure = QStringLiteral("no absolute library path: \"%1\"").arg(path);
        return nullptr;
    }
    // Resolves links and ".." and is empty when the file does not exist, so a missing library is
    // told apart from one that cannot be opened.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        failure = QStringLiteral("library not found: %1").arg(path);
        return nullptr;
    }
    // A path with a slash: never looked up in LD_LIBRARY_PATH, the working folder or a RUNPATH.
    void* handle = dlopen(QFile::encodeName(canonical).constData(), RTLD_NOW | RTLD_LOCAL);
    // With RTLD_NOW an unresolved symbol already fails here, not at some later call. dlerror
    // clears its message when called, so the text is fetched once and kept.
    if (!handle) {
        const char* err = dlerror();
        failure = QStringLiteral("cannot open %1: %2").arg(canonical, QString::fromLocal8Bit(err ? err : "?"));
        return nullptr;
    }
    auto abi = reinterpret_cast<AbiVersionFunc>(dlsym(handle, "kivo_curvefit_abi_version"));
    auto create = reinterpret_cast<CreateManagerFunc>(dlsym(handle, "kivo_create_curve_fit_manager"));
    if (!abi || !create) {
        failure = QStringLiteral("%1 lacks the curve-fit entry points").arg(canonical);
        dlclose(handle);
        return nullptr;
    }
    // Must be asked before create: the config and the manager's virtual functions are only usable
    // if both sides were built for the same interface version.
    const int version = abi();
    if (version != KIVO_CURVEFIT_ABI) {
        failure = QStringLiteral("%1 has interface version %2, expected %3")
                      .arg(canonical)
                      .arg(version)
                      .arg(KIVO_CURVEFIT_ABI);
        dlclose(handle);
        return nullptr;
    }
    std::unique_ptr<ICurveFitManager> manager(create(&config));
    if (!manager) {
        failure = QStringLiteral("%1 created no manager").arg(canonical);
        dlclose(handle);
        return nullptr;
    }
    // The handle stays open for the rest of the run: objects of the library may outlive every loader.
    return manager;
}

CurveFitConfig clamped(CurveFitConfig c)
{
    // A setting of 5 becomes 10 and one of 20000 becomes 10000; values between pass unchanged.
    c.maxIterations = std::clamp(c.maxIterations, 10, 10000);
    return c;
}

} // namespace

CurveFitConfig CurrentCurveFitConfig()
{
    CurveFitConfig c;
    c.maxIterations = CurveFitMaxIterations;
    return clamped(c);
}

// Empty when no library is installed there. startLocked passes the path unresolved instead, so
// that the failure text can name the place that was searched.
QString DefaultCurveFitLibraryPath()
{
    return QFileInfo(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/kivo/") + QString::fromLatin1(kLibraryName))
        .canonicalFilePath();
}

TCurveFitLoader::TCurveFitLoader(TCurveFitLoaderOptions options)
    : m_options(std::move(options))
{ }

TCurveFitLoader::~TCurveFitLoader()
{
    // The thread is taken out under the lock but joined without it: the thread needs m_mutex to
    // store its result, and joining while holding it would deadlock. The manager goes last, since
    // the thread may still deliver one until the join returns.
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        t = std::move(m_thread);
    }
    if (t.joinable())
        t.join();
    m_manager.reset();
}

void TCurveFitLoader::StartCurveFitLoader()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    startLocked();
}

// Call with m_mutex held. Does nothing while a load runs or once a manager exists; after a failure
// it starts a new attempt, and m_loadFailed stays set until that attempt succeeds.
void TCurveFitLoader::startLocked()
{
    if (m_running || m_manager)
        return;
    // A finished thread has left its last lock behind, so joining it here cannot block on m_mutex.
    if (m_thread.joinable())
        m_thread.join();
    // The settings are read here: the program's configuration belongs to the thread that starts the loader.
    const CurveFitConfig config = clamped(m_options.config ? m_options.config() : CurrentCurveFitConfig());
    // So is the library's path: the application object may be going away while the thread still runs.
    const QString path = m_options.libraryPath.isEmpty()
        ? QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/kivo/") + QString::fromLatin1(kLibraryName)
        : m_options.libraryPath;
    m_running = true;
    m_thread = std::thread([this, config, path] { CurveFitLoaderThread(config, path); });
}

void TCurveFitLoader::CurveFitLoaderThread(CurveFitConfig config, QString path)
{
    // Held for the whole attempt and separate from m_mutex, so that state queries and timed waits
    // go on while the library opens.
    std::lock_guard<std::mutex> run(m_loadLock);
    QString failure;
    std::unique_ptr<ICurveFitManager> manager;
    // An exception that left the thread function would end the program, so it is turned into a
    // failure text.
    try {
        manager = openLibrary(path, config, failure);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
        manager.reset();
    }
    CloseLoaderThreadHandle(std::move(manager), failure);
}

void TCurveFitLoader::CloseLoaderThreadHandle(std::unique_ptr<ICurveFitManager> manager, const QString& failure)
{
    QString version, mathLibVersion;
    // The library is called before m_mutex is taken, so a slow answer does not block other
    // callers.
    if (manager) {
        version = manager->GetVersion();
        mathLibVersion = manager->GetMathLibVersion();
    } else {
        qWarning("Curve-fit library not loaded: %s", qPrintable(failure));
    }
    {
        // The outcome and the end of m_running are stored under one lock. A waiter that saw the
        // loader stopped with neither manager nor failure would start a second load.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loadFailed = !manager;
        m_failure = manager ? QString() : failure;
        if (manager) {
            m_manager = std::move(manager);
            m_version = version;
            m_mathLibVersion = mathLibVersion;
        }
        m_running = false;
    }
    m_changed.notify_all();
}

// Returns the manager or, after bounded waits, nullptr. Once a load has failed, this method starts
// no new attempt; it only waits for one begun by StartCurveFitLoader. With failedWaits 3 and an
// interval of 2 seconds, such a call takes up to about 6 seconds.
ICurveFitManager* TCurveFitLoader::GetCurveFitMgr()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // After a failure: wait for a new attempt, then give up.
    for (int i = 0; i < m_options.failedWaits && m_loadFailed; ++i)
        m_changed.wait_for(lock, m_options.failedWaitInterval, [this] { return !m_loadFailed; });
    // No failure yet: wait for the load, starting one whenever none runs, until it succeeds or fails.
    for (int i = 0; i < m_options.loadWaits && !m_manager && !m_loadFailed; ++i) {
        startLocked();
        m_changed.wait_for(lock, m_options.loadWaitInterval, [this] { return m_manager || !m_running; });
    }
    if (m_manager)
        return m_manager.get();
    ++m_missingAnswers;
    // Reported once per loader, and only for a failed load; a caller that merely ran out of waits
    // gets nullptr silently. The flag is set before unlocking so that no second caller reports
    // too, and the lock is released so that code reached from the report can use the loader.
    if (m_loadFailed && !m_reported) {
        m_reported = true;
        lock.unlock();
        ReportHandledError(QStringLiteral("TProcessManager"), QStringLiteral("Error loading curve fit package!"),
            QStringLiteral("EHandledException"),
            QStringLiteral("Curve fit package not found! No standards calculation possible! Please "
                           "contact support!"),
            QStringLiteral("Process.GetCurveFitMgr"), true);
    }
    return nullptr;
}

bool TCurveFitLoader::LoadFailed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loadFailed;
}

QString TCurveFitLoader::LoadFailure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // During a new attempt this is still the reason of the previous failure.
    return m_loadFailed ? m_failure : QString();
}

int TCurveFitLoader::MissingAnswers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_missingAnswers;
}

bool TCurveFitLoader::LoaderRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

QString TCurveFitLoader::CurveFitVersion() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Empty until a load has succeeded.
    return m_version;
}

QString TCurveFitLoader::MathLibVersion() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mathLibVersion;
}

} // namespace kivo
