/*
 * Supplies the objects the program asks its settings factory for when no widgets are installed,
 * and the free functions through which other code reaches the factory and the form settings.
 * Dialogs are stand-alone objects that the caller owns, while the two managers are shared and
 * returned by reference.
 */
#include "settings/HeadlessSettings.h"

#include "settings/KivoMainSettings.h"
#include "settings/layouts/LayoutManager.h"
#include "settings/templates/ProtocolEvaluation.h"
#include "settings/templates/Templates.h"

namespace kivo {

std::unique_ptr<TTemplateXMLFile> THeadlessTemplateManager::LoadTemplateFile(const QString&, bool, bool)
{
    return nullptr;
}

std::unique_ptr<TTemplateXMLFile> THeadlessTemplateManager::CreateTemplateFromTestRun(
    TSettingsType, const TIDString&, TTemplateType, bool, TMessTypID)
{
    return nullptr;
}

std::unique_ptr<IKivoFormSettings> THeadlessSettingsFactory::CreateFormSettings()
{
    return std::make_unique<TKivoFormSettings>();
}

std::unique_ptr<IOptionsForm> THeadlessSettingsFactory::CreateProgramOptionsDialog()
{
    return std::make_unique<THeadlessOptionsForm>();
}

std::unique_ptr<IOptionsForm> THeadlessSettingsFactory::CreateSpectrumSettingsDialog()
{
    return std::make_unique<THeadlessOptionsForm>();
}

std::unique_ptr<IOptionsForm> THeadlessSettingsFactory::CreateCSVSettingsDialog()
{
    return std::make_unique<THeadlessOptionsForm>();
}

std::unique_ptr<ITemplateDialog> THeadlessSettingsFactory::CreateTemplateDialog(
    const QString&, bool, TMessTypID, TTemplateDialogMode)
{
    return std::make_unique<THeadlessTemplateDialog>();
}

std::unique_ptr<IManageTemplatesDialog> THeadlessSettingsFactory::CreateManageTemplatesDialog()
{
    return std::make_unique<THeadlessManageTemplatesDialog>();
}

std::unique_ptr<IManageTemplateButtonsDialog> THeadlessSettingsFactory::CreateManageTemplateButtonsDialog(QObject*)
{
    return std::make_unique<THeadlessManageTemplateButtonsDialog>();
}

std::unique_ptr<IMicroplateViewDialog> THeadlessSettingsFactory::CreateMicroplateViewDialog()
{
    // A maker registered with Gui() takes precedence, so this dialog can be a real one even though
    // the factory is the headless one.
    if (const TMicroplateViewDialogMaker& maker = Gui().MicroplateViewDialog)
        return maker();
    return std::make_unique<THeadlessMicroplateViewDialog>();
}

ILayoutManager& THeadlessSettingsFactory::GetLayoutManager()
{
    // The qualifier is needed: unqualified, the name would find this member function again and
    // recurse without end.
    return *kivo::GetLayoutManager();
}

ITemplateManager& THeadlessSettingsFactory::GetTemplateManager()
{
    // Made at the first request and kept, so later calls return the same manager; the reference is
    // valid as long as the factory lives.
    if (!m_templates)
        m_templates = std::make_unique<TTemplateManager>();
    return *m_templates;
}

bool THeadlessSettingsFactory::BuildEvaluationFromProtocol(QObject*, TProcessChain* chain)
{
    return kivo::BuildEvaluationFromProtocol(chain);
}

ISettingsFactory* GetSettingsFactory()
{
    return Gui().Settings.GetOr<THeadlessSettingsFactory>();
}

IKivoFormSettings* GetKivoFormSettings()
{
    // Null when there are no form settings and also when they do not implement IKivoFormSettings,
    // so callers must test the result.
    return dynamic_cast<IKivoFormSettings*>(GetFormSettings());
}

void AsProgramViewChange(const std::function<void()>& change)
{
    // Without form settings the change is run directly, so the caller's change is not lost.
    if (IKivoFormSettings* settings = GetKivoFormSettings())
        settings->ProgramViewChange(change);
    else
        change();
}

} // namespace kivo
