#pragma once
// The plate, table and parameter pages of the main window, thin over their controllers: the plate grid (views'
// TPlateGrid) hands its mouse and key events to TPlateSelection and its Ctrl+wheel to TZoomControls; the table page's
// switch goes to TTablePage; the parameter pages give Del to the protocol page's fields while it shows.

#include "app/mainwindow/pages/DisplayControls.h"
#include "app/mainwindow/pages/PlatePage.h"
#include "app/mainwindow/pages/PlateSelection.h"
#include "app/mainwindow/pages/TablePage.h"
#include "views/widgets/PlateGrid.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kivo {

class TParameterPages;
class TPlate;

// What the plate page asks of the window.
struct TPlatePageWidgetHooks {
    // Default: a well of the plate with a defined content.
    std::function<bool(int32_t row, int32_t col)> IsWellSelectable {};
    std::function<void()> UpdateWellCommands {};
    std::function<void()> ToggleWells {};
    std::function<void(int32_t from, int32_t to)> MoveDisplayRow {};
    // The Excel button; none hides it.
    std::function<void()> ExportExcel {};
    // The cycle box's choice (index into its items).
    std::function<void(int32_t index)> CycleChosen {};
    // The channel box's choice of a well-scanning run.
    std::function<void(int32_t index)> ChannelChosen {};
    // "All intervals" ticked or cleared.
    std::function<void()> AllCyclesClicked {};
    // An item of the spectrum selection box chosen.
    std::function<void(int32_t index)> SpectrumChosen {};
};

// The microplate page: the zoom controls, the cycle box, "Copy", the Excel export, the plate title and the grid with
// its header row and column, the selection and the live rectangle of a drag, quadrant lines on 384 and 1536 wells
// and the drag marker of a display row.
class TPlatePageWidget : public QWidget {
    Q_OBJECT

public:
    TPlatePageWidget(IPlateViewController& plate, TPlatePageWidgetHooks hooks, QWidget* parent);
    ~TPlatePageWidget() override;

    // The plate shown: the grid takes its size; nil empties it.
    void SetPlate(const TPlate* plate);
    TPlateGrid* Grid() const { return m_grid; }
    TPlateSelection& Selection() { return *m_selection; }
    TZoomControls& Zoom() { return *m_zoom; }
    // The zoom edit takes the value and the plate zooms to it when it shows.
    void ZoomTo(int32_t percent);
    // The grid's picture to the clipboard.
    void CopyToClipboard();
    const TPlate* ShownPlate() const { return m_shownPlate; }
    QComboBox* CycleBox() const { return m_cycles; }
    // The channel box of well-scanning runs (CBSelChannel) and its label (LCHSel).
    QComboBox* ChannelBox() const { return m_channels; }
    QLabel* ChannelLabel() const { return m_channelLabel; }
    void ShowChannelBox(const TChannelSelection& box);
    void SetChannelBoxVisible(bool visible);
    // "All intervals" (MAllCycles) and "Display legend in first column" (CBLegendInCol).
    QCheckBox* AllCyclesBox() const { return m_allCycles; }
    QCheckBox* LegendInColumnBox() const { return m_legendInColumn; }
    // The cycle label and "All intervals" named for the run ("Cycle:", "All Cycles").
    void SetCycleCaptions(const QString& cycleCaption, const QString& allCyclesCaption);
    // The controls of the display mode; the legend column follows its box.
    void ApplyModeControls(const TPlateModeControls& controls);
    // CBMSpectrumSelection: which spectrum the plate shows in spectra mode.
    QComboBox* SpectrumBox() const { return m_spectrum; }
    void SetPlateTitle(const QString& title);
    QString PlateTitle() const;
    // The help topic of the page's display mode.
    void SetHelpContext(int32_t context);

private:
    void ShowZoomState();
    // The parts of the constructor.
    void BuildPlateControllers(IPlateViewController& plate);
    QLabel* BuildZoomControls();
    QLabel* BuildCycleControls();
    void BuildViewControls();
    void BindGrid();

    IPlateViewController& m_plate;
    TPlatePageWidgetHooks m_hooks;
    const TPlate* m_shownPlate = nullptr;
    std::unique_ptr<TPlateSelection> m_selection;
    std::unique_ptr<TZoomControls> m_zoom;
    TPlateGrid* m_grid = nullptr;
    QPushButton* m_zoomIn = nullptr;
    QPushButton* m_zoomOut = nullptr;
    QSpinBox* m_zoomEdit = nullptr;
    QPushButton* m_copy = nullptr;
    QComboBox* m_cycles = nullptr;
    QComboBox* m_channels = nullptr;
    QLabel* m_channelLabel = nullptr;
    QLabel* m_cycleLabel = nullptr;
    QCheckBox* m_allCycles = nullptr;
    QCheckBox* m_legendInColumn = nullptr;
    QPushButton* m_excel = nullptr;
    QComboBox* m_spectrum = nullptr;
    QLabel* m_title = nullptr;
};

// The table page: "Only used wells", the exports and the table itself (the view's page).
class TTablePageWidget : public QWidget {
    Q_OBJECT

public:
    // onShown: the refresh the page asks each time it shows.
    TTablePageWidget(ITableViewController& table, TTablePageHooks hooks, std::function<void()> onShown,
        std::function<const TProcessChain*()> chain, QWidget* parent);

    TTablePage& Page() { return m_page; }
    QCheckBox* OnlyUsedWells() const { return m_onlyUsed; }
    // CBLegendInHeader: the legend in the column headers.
    QCheckBox* LegendInHeader() const { return m_legendInHeader; }
    QComboBox* CycleBox() const { return m_cycles; }
    // CBIntervalGroup: all intervals, then the chain's ranges, each with a tick.
    QComboBox* IntervalGroupBox() const { return m_groups; }
    // CBTSpectrumSelection: a spectrum or "Selected data".
    QComboBox* SpectrumBox() const { return m_spectrum; }
    // Fills the box (no event); the box shows the ticked texts or its empty text.
    void SetIntervalGroups(const QStringList& texts, const std::vector<bool>& checks);
    std::vector<bool> IntervalGroupChecks() const;
    // The user ticked or unticked an item (the first stays alone), or cleared all with F2.
    std::function<void(const std::vector<bool>& checks)> IntervalGroupsClicked;
    // The Excel export's interval caption (the window's cycle and group boxes); default the cycle box's text.
    std::function<QString()> ExcelCaption;
    std::function<void(int32_t index)> CycleChosen;
    std::function<void(int32_t index)> SpectrumChosen;

protected:
    void showEvent(QShowEvent* event) override;
    // Clicks in the interval-group list tick items and keep it open; F2 clears.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GroupsChanged(const std::vector<bool>& checks);
    void ShowGroupText();

    TTablePage m_page;
    std::function<void()> m_onShown;
    ITableViewController& m_table;
    QCheckBox* m_onlyUsed = nullptr;
    QCheckBox* m_legendInHeader = nullptr;
    QComboBox* m_cycles = nullptr;
    QComboBox* m_groups = nullptr;
    QComboBox* m_spectrum = nullptr;
};

// Tells the parameter pages which page shows and when one is resized, and moves Del on and off the delete actions.
void BindParameterPages(QTabWidget& pages, TParameterPages& parameters);
// The SetDeleteShortcuts hook over the actions of "&Delete" and "&Delete Node".
std::function<void(bool)> DeleteShortcutSwitch(std::vector<QAction*> actions);

} // namespace kivo
