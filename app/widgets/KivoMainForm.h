#pragma once
// The program's main window. For now the frame: its settings store and its working pages, each page over the
// controller of its view or chart (placeholders until those are built); the ribbon, trees and commands come with
// their work.

#include "app/mainwindow/PlatePage.h"
#include "charts/ChartContracts.h"
#include "core/Manager.h"
#include "settings/SettingsContracts.h"
#include "views/ProcessDescription.h"
#include "views/ViewContracts.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QAction;
class QTabWidget;

namespace kivo {

class TCalculationCommands;
class TNodeDescriptionInstall;
class TParameterPages;
class TPlatePageWidget;
class TTablePageWidget;
class TWorkingPagesRefresh;
class TZEPFormatMemo;

// The working pages by index.
enum TWorkingPage : int {
    wpMicroplate,
    wpTable,
    wpSignal,
    wpSpectrum,
    wpStandardCurve,
    wpEnzymeKinetic,
    wpProtocol,
    wpUserParameters,
    wpHiddenParameters,
};
inline constexpr const char* const WorkingPageCaptions[] = {"Microplate View", "Table View", "Signal Curve", "Spectrum",
    "Standard Curve", "Enzyme Kinetic Fit(s)", "Protocol Information", "21 CFR part 11", "Hidden Parameters"};

class TKivoForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TKivoForm(QWidget* parent = nullptr);
    ~TKivoForm() override;

    QTabWidget* WorkingPages() const { return m_pages; }
    IPlateViewController* GetPlateViewController() const { return m_plate.get(); }
    ITableViewController* GetTableViewController() const { return m_table.get(); }
    IKivoFormSettings* GetFormSettings() const { return m_settings.get(); }
    TParameterPages& ParameterPages() const { return *m_parameters; }
    // "&Delete Node": Del while no parameter page's fields need it.
    QAction* DeleteNodeAction() const { return m_deleteNode; }
    TPlatePageWidget* PlatePage() const { return m_platePage; }
    TTablePageWidget* TablePage() const { return m_tablePage; }
    TZEPFormatMemo* ProcessInfo() const { return m_processInfo; }
    // The view refresh's side of the working pages.
    TWorkingPagesRefresh& PagesRefresh() const { return *m_pagesRefresh; }
    // The plate's Excel export asks the workflow tree's selection here (empty: nothing is exported).
    TPlateExportHooks PlateExportHooks;
    // "&Delete Node" (Del) runs the commands' Delete; nil unbinds it.
    void BindCalculationCommands(TCalculationCommands* commands);
    // The plate grid has the focus: its Del is its own.
    bool PlateHasFocus() const;

private:
    void BuildPages();
    // The cycle the pages show (the descriptions' selected cycle).
    int32_t SelectedCycle() const;

    // The settings store is the program's while the window lives.
    std::unique_ptr<IKivoFormSettings> m_settings;
    std::unique_ptr<TScopedInstall<IFormSettings>> m_settingsInstall;
    std::unique_ptr<IPlateViewController> m_plate;
    std::unique_ptr<ITableViewController> m_table;
    std::unique_ptr<TParameterPages> m_parameters;
    QAction* m_deleteNode = nullptr;
    QMetaObject::Connection m_deleteBinding;
    std::unique_ptr<ISignalCurveController> m_signal;
    std::unique_ptr<ISpectrumCurveController> m_spectrum;
    std::unique_ptr<IStandardsCurveController> m_standards;
    std::vector<std::unique_ptr<ISaturationCurveController>> m_enzymeCharts;
    QTabWidget* m_pages = nullptr;
    TPlatePageWidget* m_platePage = nullptr;
    TTablePageWidget* m_tablePage = nullptr;
    TZEPFormatMemo* m_processInfo = nullptr;
    std::unique_ptr<TWorkingPagesRefresh> m_pagesRefresh;
    std::unique_ptr<TNodeDescriptionInstall> m_descriptions;
    TSelectedCycleHook m_previousCycleHook;
};

// The program's name as windows show it.
QString ProgramName();

} // namespace kivo
