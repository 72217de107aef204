#pragma once
// Loads the curve-fit library (libCurveFitPackage.so) on a thread of its own and hands its manager to the fit
// processes. The process manager owns one loader and starts it when it is created; the engine works without
// the library, only the fits then end without results.

#include "model/CurveFitInterface.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kivo {

struct TCurveFitLoaderOptions {
    // Absolute path of the library; empty: ../lib/kivo/libCurveFitPackage.so beside the program.
    QString libraryPath;
    // Read when a loader starts, on the starting thread; empty: CurrentCurveFitConfig.
    std::function<CurveFitConfig()> config;
    // GetCurveFitMgr waits failedWaits x failedWaitInterval after a failed load, loadWaits x loadWaitInterval
    // for a load in progress.
    int failedWaits = 5;
    std::chrono::milliseconds failedWaitInterval {500};
    int loadWaits = 5;
    std::chrono::milliseconds loadWaitInterval {1000};
};

// The library's settings from KIVO.INI: [CurveFit] MaxIterations, clamped to 10...10000.
CurveFitConfig CurrentCurveFitConfig();
// The canonical path of the library beside the program; empty when there is no such file.
QString DefaultCurveFitLibraryPath();

class TCurveFitLoader {
public:
    explicit TCurveFitLoader(TCurveFitLoaderOptions options = {});
    // Waits for a running loader thread, then releases the manager. The library itself stays loaded: result
    // objects made by it may outlive the loader.
    ~TCurveFitLoader();
    TCurveFitLoader(const TCurveFitLoader&) = delete;
    TCurveFitLoader& operator=(const TCurveFitLoader&) = delete;

    // Starts the loader thread unless one is running or the manager exists.
    void StartCurveFitLoader();
    // The manager for a fit, or nullptr. After a failed load it waits for a new attempt and then reports
    // "Curve fit package not found! ..." (once per loader); while a load runs it waits for it, starting a new
    // loader when none runs.
    ICurveFitManager* GetCurveFitMgr();

    bool LoadFailed() const;
    // Why the last load failed; empty unless it did.
    QString LoadFailure() const;
    // How often GetCurveFitMgr answered without a manager.
    int MissingAnswers() const;
    bool LoaderRunning() const;
    // For the about window; empty until loaded.
    QString CurveFitVersion() const;
    QString MathLibVersion() const;

private:
    void startLocked();
    void CurveFitLoaderThread(CurveFitConfig config, QString path);
    void CloseLoaderThreadHandle(std::unique_ptr<ICurveFitManager> manager, const QString& failure);

    TCurveFitLoaderOptions m_options;
    std::mutex m_loadLock; // one load at a time
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    bool m_running = false;
    bool m_loadFailed = false;
    bool m_reported = false;
    std::unique_ptr<ICurveFitManager> m_manager;
    QString m_version, m_mathLibVersion;
    QString m_failure;
    int m_missingAnswers = 0;
};

} // namespace kivo
