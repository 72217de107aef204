#pragma once
// The one entry to settings, layouts and templates for the main window: it makes the main window's settings store
// (installed into FormSettingsInstance() while the window lives), keeps the layout and template managers, and
// makes the option and template dialogs. It is the registry's Settings slot, filled by InstallSettingsWidgets;
// without widgets the headless factory answers (settings/HeadlessSettings.h); tests put recording fakes in front with
// TScopedGuiSlot on Gui().Settings.

#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"
#include "settings/SettingsContracts.h"

#include "output/OutputContracts.h"

#include <QObject>

#include <memory>

namespace kivo {

class ISettingsFactory {
public:
    virtual ~ISettingsFactory() = default;
    virtual std::unique_ptr<IKivoFormSettings> CreateFormSettings() = 0;
    virtual ILayoutManager& GetLayoutManager() = 0;
    virtual ITemplateManager& GetTemplateManager() = 0;
    virtual std::unique_ptr<IOptionsForm> CreateProgramOptionsDialog() = 0;
    virtual std::unique_ptr<IOptionsForm> CreateSpectrumSettingsDialog() = 0;
    virtual std::unique_ptr<IOptionsForm> CreateCSVSettingsDialog() = 0;
    // The Excel export settings dialog (the output contract's); none: the output factory's is used.
    virtual std::unique_ptr<IOptionsDialog> CreateExcelSettingsDialog() { return nullptr; }
    virtual std::unique_ptr<ITemplateDialog> CreateTemplateDialog(
        const QString& name, bool hasCycles, TMessTypID messTyp, TTemplateDialogMode mode)
        = 0;
    virtual std::unique_ptr<IManageTemplatesDialog> CreateManageTemplatesDialog() = 0;
    virtual std::unique_ptr<IManageTemplateButtonsDialog> CreateManageTemplateButtonsDialog(QObject* mainForm) = 0;
    virtual std::unique_ptr<IMicroplateViewDialog> CreateMicroplateViewDialog() = 0;
    // The calculations the reader software stored with the run's protocol; true when they were built.
    virtual bool BuildEvaluationFromProtocol(QObject* mainForm, TProcessChain* chain) = 0;
};

// Never nullptr.
ISettingsFactory* GetSettingsFactory();

} // namespace kivo
