#include "settings/NullSettings.h"

#include "settings/KivoMainSettings.h"
#include "settings/layouts/LayoutManager.h"
#include "settings/templates/ProtocolEvaluation.h"
#include "settings/templates/Templates.h"

namespace kivo {

// Gives null even for a full load, so callers must test the result.
std::unique_ptr<TTemplateXMLFile> TNullTemplateManager::LoadTemplateFile(const QString&, bool, bool)
{
    return nullptr;
}

std::unique_ptr<TTemplateXMLFile> TNullTemplateManager::CreateTemplateFromTestRun(
    TSettingsType, const TIDString&, TTemplateType, bool, TMessTypID)
{
    return nullptr;
}

std::unique_ptr<IKivoFormSettings> TNullSettingsFactory::CreateFormSettings()
{
    return std::make_unique<TKivoFormSettings>();
}

std::unique_ptr<IOptionsForm> TNullSettingsFactory::CreateProgramOptionsDialog()
{
    return std::make_unique<TNullOptionsForm>();
}

std::unique_ptr<IOptionsForm> TNullSettingsFactory::CreateSpectrumSettingsDialog()
{
    return std::make_unique<TNullOptionsForm>();
}

std::unique_ptr<IOptionsForm> TNullSettingsFactory::CreateCSVSettingsDialog()
{
    return std::make_unique<TNullOptionsForm>();
}

std::unique_ptr<ITemplateDialog> TNullSettingsFactory::CreateTemplateDialog(
    const QString&, bool, TMessTypID, TTemplateDialogMode)
{
    return std::make_unique<TNullTemplateDialog>();
}

std::unique_ptr<IManageTemplatesDialog> TNullSettingsFactory::CreateManageTemplatesDialog()
{
    return std::make_unique<TNullManageTemplatesDialog>();
}

std::unique_ptr<IManageTemplateButtonsDialog> TNullSettingsFactory::CreateManageTemplateButtonsDialog(QObject*)
{
    return std::make_unique<TNullManageTemplateButtonsDialog>();
}

// Returns a reference to the one stored maker, so assigning to the result installs it for later
// calls; it starts empty.
std::function<std::unique_ptr<IMicroplateViewDialog>()>& MicroplateViewDialogMaker()
{
    static std::function<std::unique_ptr<IMicroplateViewDialog>()> maker;
    return maker;
}

std::unique_ptr<IMicroplateViewDialog> TNullSettingsFactory::CreateMicroplateViewDialog()
{
    // Calling an empty std::function would throw, hence the test before the call.
    if (const auto& maker = MicroplateViewDialogMaker())
        return maker();
    return std::make_unique<TNullMicroplateViewDialog>();
}

ILayoutManager& TNullSettingsFactory::GetLayoutManager()
{
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    return *kivo::GetLayoutManager();
}

ITemplateManager& TNullSettingsFactory::GetTemplateManager()
{
    // Built on first use and kept by the factory, so later calls share one manager and callers
    // must not delete it.
    if (!m_templates)
        m_templates = std::make_unique<TTemplateManager>();
    return *m_templates;
}

bool TNullSettingsFactory::BuildEvaluationFromProtocol(QObject*, TProcessChain* chain)
{
    return kivo::BuildEvaluationFromProtocol(chain);
}

TManagerInstance<ISettingsFactory>& SettingsFactoryInstance()
{
    static TManagerInstance<ISettingsFactory> instance([] { return std::make_unique<TNullSettingsFactory>(); });
    return instance;
}

ISettingsFactory* GetSettingsFactory()
{
    return SettingsFactoryInstance().Get();
}

IKivoFormSettings* GetKivoFormSettings()
{
    // A cast from null yields null, so a missing store needs no separate check.
    return dynamic_cast<IKivoFormSettings*>(GetFormSettings());
}

} // namespace kivo
