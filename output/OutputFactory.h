#pragma once
// The one entry to printing and export for the layers above: it makes the exporters, the print run and the
// settings dialogs. It is the registry's Output slot, filled by InstallOutputWidgets; without widgets the headless
// factory answers (output/HeadlessOutput.h); tests put recording fakes in front with TScopedGuiSlot on Gui().Output.

#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"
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
    // The print settings dialog (TPrintSettingsDialog) and the Excel export settings dialog.
    virtual std::unique_ptr<IOptionsDialog> CreatePrintSettingsDialog() = 0;
    virtual std::unique_ptr<IOptionsDialog> CreateExcelSettingsDialog() = 0;
};

// Never nullptr.
IOutputFactory* GetOutputFactory();

} // namespace kivo
