#pragma once
// The automatic mode: beside the reader's control software, every change of the test-run table has the newest run
// loaded silently with its stored evaluation, its table written as a CSV file into the export folder and the run
// closed again, with nobody at the screen. The monitor's change notification is broadcast as "ZEPM_LoadTR"; the
// cycle runs when the message reaches this instance on the main thread. Every step is logged, every failure goes
// to the error manager without a box, and none ends the mode. The main window stays hidden throughout.

#include "output/HeaderInfo.h"
#include "views/ViewContracts.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace kivo {

class TAutoModeLog;
class TTablePage;
class TTestRunLifecycle;

// What a cycle asks of the hidden main window.
class IAutoModeMainWindow {
public:
    virtual ~IAutoModeMainWindow() = default;
    // The table page's show handler, run although the page is never shown.
    virtual void TableViewShow() = 0;
    // The window and program-user settings, so that the table view gets the user's settings.
    virtual void RegisterSettings() = 0;
    // Opens the run without any box; failures go to the error manager.
    virtual void LoadTestRunSilent(int32_t testRunNo) = 0;
    // Closes the run, discarding its settings changes.
    virtual void CloseTestrun(int32_t testRunNo) = 0;
    virtual bool ChainOpen() = 0;
    virtual bool ChainReady() = 0;
    virtual void CollectSelectedRanges() = 0;
    // The table view's column filter in the run's settings.
    virtual void RegisterTableFilterSettings() = 0;
    // The table page's export header; none without it.
    virtual std::optional<TSpectrumHeaderInfo> HeaderInfo() = 0;
    // The current chain's CSV file in the export folder; empty with *error when its name leaves the folder.
    virtual QString CsvExportFile(QString* error) = 0;
    // The table view's CSV export of the current chain's processes: 0 written, -2 failed.
    virtual int32_t ExportCsv(const QString& file, const THeaderInfo& header) = 0;
};

// The automatic-mode window as its controller fills it.
class IAutoModeView {
public:
    virtual ~IAutoModeView() = default;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetVersionText(const QString& text) = 0;
    // The status panel's connection state, green when connected.
    virtual void SetStatus(const QString& text, bool connected) = 0;
    // Minimises the window and the application.
    virtual void Minimise() = 0;
};

// The monitor's change listener: posts "ZEPM_LoadTR" to every instance, wParam and lParam 0.
void BroadcastLoadTestRun();

class TAutoModeController : public QObject {
    Q_OBJECT
public:
    static constexpr int HelpContext = 6000;
    static constexpr const char* LogTitle = "Automode Log File";

    // Listens on the message port from now on.
    TAutoModeController(IAutoModeMainWindow& main, IAutoModeView& view, TAutoModeLog& log);
    // Stops the monitor.
    ~TAutoModeController() override;
    TAutoModeController(const TAutoModeController&) = delete;
    TAutoModeController& operator=(const TAutoModeController&) = delete;

    // Once, after the reader was started: caption, new log, version, the table view with the user's settings, the
    // change listener, then the connection; only a connected database is monitored.
    void StartAutoMode();
    // One cycle; ignored while one (or the start) runs.
    void LoadTestRun();
    // The end of every cycle: the list read again (the monitor's count is then current) and monitoring started.
    void RefreshAndMonitor();
    bool AutoModeBusy() const { return m_busy; }

    // The window's buttons.
    void Continue();
    void CloseApplication();
    void ShowHelp();
    // Opens the log in the editor; false, after the box, when there is no log file.
    bool ShowLog();

    // "ZEPM_LoadTR" runs a cycle; other messages are not the mode's.
    void MessageReceived(quint32 message, quint64 wParam, qint64 lParam);

    // Lets pending messages in (the default processes the event loop's events); tests replace it.
    std::function<void()> ProcessMessages;

private:
    void Log(const QString& text);
    // Runs step, logging failText and reporting userText when it raises; false then.
    bool Guarded(
        const std::function<void()>& step, const QString& failText, const QString& userText, const QString& method);
    void ExportCsv(int32_t testRunNo);
    void StartMonitor();
    void StopMonitor();

    IAutoModeMainWindow& m_main;
    IAutoModeView& m_view;
    TAutoModeLog& m_log;
    bool m_busy = false;
    bool m_listening = false;
    // The run the last cycle handled; a higher one after the cycle was written meanwhile.
    int32_t m_lastHandled = 0;
};

// The hidden main window as the automatic mode uses it: the lifecycle opens and closes runs, the table view writes
// the CSV file; the page's show handler, the header and the settings registrations come from the window.
struct TAutoModeMainWindowHooks {
    std::function<void()> TableViewShow;
    std::function<void()> RegisterSettings;
    std::function<void()> RegisterTableFilterSettings;
    std::function<std::optional<TSpectrumHeaderInfo>()> HeaderInfo;
};

class TAutoModeMainWindow : public IAutoModeMainWindow {
public:
    TAutoModeMainWindow(TTestRunLifecycle& lifecycle, ITableViewController& table, TAutoModeMainWindowHooks hooks);

    void TableViewShow() override;
    void RegisterSettings() override;
    void LoadTestRunSilent(int32_t testRunNo) override;
    void CloseTestrun(int32_t testRunNo) override;
    bool ChainOpen() override;
    bool ChainReady() override;
    void CollectSelectedRanges() override;
    void RegisterTableFilterSettings() override;
    std::optional<TSpectrumHeaderInfo> HeaderInfo() override;
    QString CsvExportFile(QString* error) override;
    int32_t ExportCsv(const QString& file, const THeaderInfo& header) override;

private:
    TTestRunLifecycle& m_lifecycle;
    ITableViewController& m_table;
    TAutoModeMainWindowHooks m_hooks;
};

} // namespace kivo
