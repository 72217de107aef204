#pragma once
// The main window's well windows and view dialogs, made once beside it: the well-scan threshold dialog (help 2100)
// and the border dialog (help 2000) that the well-scan window opens, the statistics dialog, the plate's double
// click and "Add Wavelength"; and the layout manager's hooks the window answers. TWellWindows and
// TLayoutManagerHooks (app/mainwindow) hold what these do.

#include "app/mainwindow/commands/LayoutManagerHooks.h"
#include "app/mainwindow/pages/WellWindows.h"
#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"

#include <QObject>

#include <memory>

class QGroupBox;
class QWidget;

namespace kivo {

class IColorSettingsDialog;

class TKivoMainWindow;
class TWellBorderResizerDialog;
class TWellScanThresholdDialog;
class TZEPPrinter;

// How the plate and table pages are printed (the print run's choices).
struct TViewPrintOptions {
    int Target = 0; // the printer layer's output target
    bool NewPage = true; // the last part closes its page
    int32_t Parts = 1; // the plate in 1, 4 or 16 parts
    bool TablePerRow = false; // the plate: one table per data row, in value mode
    bool BlackAndWhite = false;
};

class TViewWindowsWiring : public QObject {
    Q_OBJECT

public:
    explicit TViewWindowsWiring(TKivoMainWindow& form);
    ~TViewWindowsWiring() override;

    TWellWindows& Wells() { return *m_wells; }
    TWellScanThresholdDialog* ThresholdDialog() const { return m_thresholds; }
    TWellBorderResizerDialog* BorderDialog() const { return m_border; }
    // "&Color Mode Settings...": the one "Color Settings" window, made on first use with the plate view controller
    // as its receiver, shown with the controller's colour settings.
    void ShowColorSettings();
    IColorSettingsDialog* ColorDialog() const { return m_colorDialog.get(); }
    // The "Color Settings" window goes; the next use makes it anew.
    void ReleaseColorSettings();
    // "Color Settings" and the well-scan threshold and well border dialogs close.
    void CloseToolWindows();
    // The command follows the display mode, the page and the run.
    void UpdateColorSettingsCommand();
    // The plate page's cycle box as the well windows read it.
    TPlateCycleChoice PlateCycles() const;
    // The well commands of the ribbon and menus after a selection, mode or page change.
    void UpdateWellCommands();
    // "Well &Details..." and "&Well Scanning Data..."; false for another command.
    bool RunWellCommand(const QString& id);

    // The plate and table pages as the window shows them, through the printer layer; the print run's objects call
    // these. The answer of the last part (prPlaced, prPageLimit, prNothingToPrint).
    int PrintPlate(TZEPPrinter* printer, const TViewPrintOptions& options);
    int PrintTable(TZEPPrinter* printer, const TViewPrintOptions& options);
    // The plate legend's entries as a panel of colour pictures and captions, for the plate print; made anew on
    // each call and never shown.
    QGroupBox* PlateLegendBox();

private:
    void LendPrintTables();

    TKivoMainWindow& m_form;
    std::unique_ptr<TWellWindows> m_wells;
    std::unique_ptr<TLayoutManagerHooks> m_layoutHooks;
    // Children of the window, which frees them after this.
    TWellScanThresholdDialog* m_thresholds = nullptr;
    TWellBorderResizerDialog* m_border = nullptr;
    std::unique_ptr<IColorSettingsDialog> m_colorDialog;
    std::unique_ptr<TScopedGuiSlot<IColorSettingsDialog>> m_colorInstall;
    bool m_updatingColorCommand = false;
    // Holds the legend panel out of sight.
    std::unique_ptr<QWidget> m_legendHolder;
    QGroupBox* m_legend = nullptr;
};

} // namespace kivo
