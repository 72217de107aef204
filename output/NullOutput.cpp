/*
 * Makes the default output objects, choosing the real print run when the main form can answer its
 * questions, and holds the program-wide output factory and process node describer that the two
 * getters read.
 */
#include "output/NullOutput.h"

#include "output/KivoPrintGenerator.h"

namespace kivo {

std::unique_ptr<IExcelPlateExporter> TNullOutputFactory::CreateExcelPlateExporter(TPlateInfo*)
{
    return std::make_unique<TNullExcelPlateExporter>();
}

std::unique_ptr<IPrintRun> TNullOutputFactory::CreatePrintRun(QObject* mainForm)
{
    // A main window that answers the generator's questions gets the generator.
    if (auto* form = dynamic_cast<IPrintMainForm*>(mainForm))
        return std::make_unique<TKivoPrinter>(form);
    // A null mainForm ends here too, since dynamic_cast turns nullptr into nullptr.
    return std::make_unique<TNullPrintRun>();
}

std::unique_ptr<IOptionsDialog> TNullOutputFactory::CreatePrintSettingsDialog()
{
    return std::make_unique<TNullOptionsDialog>();
}

std::unique_ptr<IOptionsDialog> TNullOutputFactory::CreateExcelSettingsDialog()
{
    return std::make_unique<TNullOptionsDialog>();
}

TManagerInstance<IOutputFactory>& OutputFactoryInstance()
{
    // Built on the first call, so code running during static initialisation can already use it.
    static TManagerInstance<IOutputFactory> instance([] { return std::make_unique<TNullOutputFactory>(); });
    return instance;
}

IOutputFactory* GetOutputFactory()
{
    return OutputFactoryInstance().Get();
}

TManagerInstance<IProcessNodeDescriber>& ProcessNodeDescriberInstance()
{
    // Unlike the factory's holder this one gets no default maker, so callers must expect nullptr.
    static TManagerInstance<IProcessNodeDescriber> instance;
    return instance;
}

IProcessNodeDescriber* GetProcessNodeDescriber()
{
    return ProcessNodeDescriberInstance().Get();
}

} // namespace kivo
