#pragma once
// The main window's shell commands: opening and closing test runs as a whole, exiting, exporting, signing and
// saving the current run, resetting its settings, printing, the settings dialogs, the navigation panel, the menu
// style and colour scheme, help, the maker's web page, the about window, chart comments and the images of the
// number-format commands. What belongs to the window's controls is asked of IShellWindow.

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QObject;

namespace kivo {

class ICurvePlotController;
class IOptionsForm;
class IPrintRun;
class TTestRunCloser;
class TSpectrumCurveComposer;
class TTestRunLifecycle;

// Help contexts of the window's parts, given at its first show.
struct THelpContext {
    static constexpr int Content = 1;
    static constexpr int ContactAddresses = 9000;
    static constexpr int PlatePage = 100;
    static constexpr int TablePage = 200;
    static constexpr int SignalPage = 400;
    static constexpr int SpectrumPage = 500;
    static constexpr int StandardsPage = 600;
    static constexpr int EnzymePage = 650;
    static constexpr int ContentFilterTree = 700;
    static constexpr int NavigationPanel = 800;
    static constexpr int ProtocolPage = 900;
    static constexpr int UserParameterPage = 950;
    static constexpr int BarManager = 20;
    // After the first show.
    static constexpr int BarManagerShown = 24;
    static constexpr int Ribbon = 22;
};

// The maker's web page, fixed when the program is built; empty: the command is hidden.
QString MakerWebPage();

// The image of a number-format command of kind tag (0 to 4) for the decimal separator in force; -1 for another tag.
int NumberFormatImage(int tag, QChar decimalSeparator);

// What the commands need from the window.
class IShellWindow {
public:
    virtual ~IShellWindow() = default;
    // The main window, owner of dialogs.
    virtual QObject* MainForm() = 0;
    // The window's print pages generator, kept for its lifetime; nil: the output layer makes one per print.
    virtual IPrintRun* PrintRun() { return nullptr; }
    virtual void SetBusy(bool busy) = 0;
    virtual void SetHourglass(bool on) = 0;
    // The test-run manager window, created once (its confirm loads the chosen runs), shown.
    virtual void ShowManagerWindow() = 0;
    // Asks to close the windows of external programs; false when the user keeps them.
    virtual bool CloseRunningPrograms() = 0;
    virtual void ShowSelectedData() = 0;
    // The empty working area with the logo picture.
    virtual void ShowLogo() = 0;
    virtual void CloseWindow() = 0;
    // After the current run was signed: its audit-trail parameter takes the stored trail, the user-parameter page
    // is refilled, the commands, information labels and template menu are refreshed, New Range, Change Range and
    // Add Wavelength are disabled.
    virtual void TestRunSigned(const QString& auditTrail) = 0;
    // Reset (false, false), Clear (false, true), Reset Layout (true, false).
    virtual void ResetTestRunSettings(bool layoutOnly, bool clear) = 0;
    // The legends of the plate and table pages as pictures for the print run.
    virtual void BuildPrintLegends() = 0;
    // The plate page's cycle box: its cycle when visible and enabled.
    virtual std::optional<int32_t> PlateCycleToPrint() = 0;
    virtual void SetPrintCycle(int32_t cycle) = 0;
    // The table page's spectrum selection follows the table view's mode.
    virtual void AlignTableSpectrumSelection() = 0;
    // The plate grid's cell drawing; attached again it repaints the grid on the plate page.
    virtual void SetPlateDrawing(bool attached) = 0;
    virtual void ApplyDisplaySettings() = 0;
    virtual void ApplyBarOptions(bool fromDialog) = 0;
    virtual void SetNavigationPanelVisible(bool visible) = 0;
    // Bars may not be docked on any side while locked.
    virtual void SetBarDockingLocked(bool locked) = 0;
    virtual void ApplyMenuStyle(bool modern) = 0;
    // Sets the ribbon's scheme and answers the scheme it took.
    virtual QString SetRibbonColorScheme(const QString& name) = 0;
    // Created once, fading in, then brought to the front.
    virtual void ShowAboutWindow() = 0;
    // The default browser; false when it could not be started.
    virtual bool OpenUrl(const QString& url) = 0;
    // The chart of the active page and the point where its pop-up menu opened.
    virtual ICurvePlotController* ActivePageChart() = 0;
    virtual void SetInsertCommentEnabled(bool enabled) = 0;
};

class TShellCommands {
public:
    TShellCommands(IShellWindow& window, TTestRunCloser& closer, TTestRunLifecycle& lifecycle);

    void OpenClick();
    // True when every run was closed and the settings were saved.
    bool CloseAllTestRunsClick();
    void ExitClick();
    void ExportTestRunClick();
    // True when the run was signed.
    bool SignTestRunClick();
    // fromUser: the user's click, which adds the audit-trail entry for changed settings.
    void SaveTestRunSettingsClick(bool fromUser);
    void ResetTestRunSettingsClick();
    void ClearTestRunSettingsClick();
    void ResetLayoutClick();
    void PrintClick();
    void PrintSettingsClick();
    void ProgramSettingsClick();
    void FileExportSettingsClick();
    void ExcelExportSettingsClick();
    void ShowNavigationTreeClick(bool down);
    void FixToolBarMenuClick(bool down);
    // modernDown: the Modern button clicked (its down state) or the Classic button clicked (not down).
    void MenuStyleClick(bool modern);
    void ColorSchemeChange(const QString& name);
    void ContentClick();
    void ContactAddressesClick();
    // False when the page is not built in or could not be opened.
    bool WebPageClick();
    static bool WebPageVisible() { return !MakerWebPage().isEmpty(); }
    void AboutClick();
    // The chart of the active page; the command is disabled once it holds five comments.
    void InsertCommentClick(QPoint screenPoint);
    void UpdateInsertComment();

private:
    // The run number of the ready current chain, -1 without one.
    int32_t CurrentTestRun() const;
    void SaveSettings(const QString& historyText);

    IShellWindow& m_window;
    TTestRunCloser& m_closer;
    TTestRunLifecycle& m_lifecycle;
};

// "&Spectrum Display Settings...": the dialog's background change redraws the colour bar, its line colour change
// the wavelength lines, its bar change the plate's cells; the plate is not drawn while it shows. Nil: nothing.
struct TSpectrumSettingsHooks {
    std::function<void(bool attached)> SetPlateDrawing;
    std::function<void()> SpectrumBarChanged;
};
void ShowSpectrumSettings(IOptionsForm* dialog, TSpectrumCurveComposer& composer, const TSpectrumSettingsHooks& hooks);

} // namespace kivo
