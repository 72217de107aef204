/*
 * Hands out export, print and dialog objects that do nothing, with one exception: a main window
 * that implements the generator's interface gets the real print generator. The node describer
 * lives in one shared instance that both describer functions go through.
 */
#include "output/HeadlessOutput.h"

#include "output/KivoPrintGenerator.h"

namespace kivo {

std::unique_ptr<IExcelPlateExporter> THeadlessOutputFactory::CreateExcelPlateExporter(TPlateInfo*)
{
    return std::make_unique<THeadlessExcelPlateExporter>();
}

std::unique_ptr<IPrintRun> THeadlessOutputFactory::CreatePrintRun(QObject* mainForm)
{
    // A main window that answers the generator's questions gets the generator.
    if (auto* form = dynamic_cast<IPrintMainForm*>(mainForm))
        return std::make_unique<TKivoPrinter>(form);
    return std::make_unique<THeadlessPrintRun>();
}

std::unique_ptr<IOptionsDialog> THeadlessOutputFactory::CreatePrintSettingsDialog()
{
    return std::make_unique<THeadlessOptionsDialog>();
}

std::unique_ptr<IOptionsDialog> THeadlessOutputFactory::CreateExcelSettingsDialog()
{
    return std::make_unique<THeadlessOptionsDialog>();
}

IOutputFactory* GetOutputFactory()
{
    return Gui().Output.GetOr<THeadlessOutputFactory>();
}

TManagerInstance<IProcessNodeDescriber>& ProcessNodeDescriberInstance()
{
    // Built on the first call, so the start order of static objects in other source files does not
    // matter.
    static TManagerInstance<IProcessNodeDescriber> instance;
    return instance;
}

IProcessNodeDescriber* GetProcessNodeDescriber()
{
    return ProcessNodeDescriberInstance().Get();
}

} // namespace kivo
