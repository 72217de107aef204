#pragma once
// The one entry to printing and export for the layers above: it makes the exporters, the print run and the
// settings dialogs. Until the subsystem is built the null factory answers (no workbook, no print run, dialogs
// that close at once); the widgets library installs the real one at start-up (InstallOutputWidgets), tests install
// recording fakes with TScopedInstall on OutputFactoryInstance().

#include "core/Manager.h"
#include "output/OutputContracts.h"

#include <QObject>

#include <memory>

namespace kivo {

class IOutputFactory {
public:
    virtual ~IOutputFactory() = default;
    // An exporter on the block (not owned; it must outlive the exporter).
    virtual std::unique_ptr<IExcelPlateExporter> CreateExcelPlateExporter(TPlateInfo* block) = 0;
    // The print run of the main window (its form object).
    virtual std::unique_ptr<IPrintRun> CreatePrintRun(QObject* mainForm) = 0;
    // The print settings dialog (TPrintSettingsForm) and the Excel export settings dialog.
    virtual std::unique_ptr<IOptionsDialog> CreatePrintSettingsDialog() = 0;
    virtual std::unique_ptr<IOptionsDialog> CreateExcelSettingsDialog() = 0;
};

// Its factory makes the null factory until another one is set or installed.
TManagerInstance<IOutputFactory>& OutputFactoryInstance();
// Never nullptr.
IOutputFactory* GetOutputFactory();

} // namespace kivo
