/*
 * Connects the views' widgets to the GUI registry and the engine to the registry's parameter grid.
 * The engine asks an adapter, which looks up the registry's factory on each request, so a factory
 * replaced later takes effect without a new installation.
 */
#include "views/widgets/ViewsWidgets.h"

#include "core/widgets/GuiRegistry.h"
#include "engine/ProcessChain.h"
#include "views/widgets/ProtocolLabelWidgets.h"
#include "views/widgets/ProtocolViewController.h"
#include "views/widgets/WellScanDetailsWindow.h"

namespace kivo {

namespace {

// The engine's template parameter box builds its grid through the registry's slot.
class TRegistryParameterGrid : public IParameterGridMaker {
public:
    QObject* CreateGrid(QObject* parent, const TParameterPairs& pairs) override
    {
        const TParameterGridFactory& factory = Gui().ParameterGrid;
        // An empty slot yields no grid, and the caller gets nullptr.
        return factory ? factory(parent, pairs) : nullptr;
    }
};

} // namespace

void InstallViewsWidgets()
{
    // Static because its address is handed to the engine and is used after this function returns.
    static TRegistryParameterGrid parameterGrid;
    ParameterGridMakerInstance().Install(&parameterGrid);
    Gui().Views.Fill<TProtocolViewsFactory>();
    Gui().ViewPages.Fill<TProtocolViewPages>();
    Gui().WellScanDetails.Fill<TWellScanDetailsFactory>();
    Gui().ParameterGrid = [](QObject* parent, const TParameterPairs& pairs) -> QObject* {
        // A parent that is not a widget becomes nullptr here.
        return CreateTemplateCompareGrid(qobject_cast<QWidget*>(parent), pairs);
    };
}

} // namespace kivo
