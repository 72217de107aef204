#include "views/widgets/ViewsWidgets.h"

#include "engine/ProcessChain.h"
#include "views/widgets/ProtocolLabelWidgets.h"
#include "views/widgets/ProtocolViewController.h"
#include "views/widgets/WellScanDetailsForm.h"

namespace kivo {

void InstallViewsWidgets()
{
    // The views not built yet keep the null factory and the placeholder pages; a built view sets its factory
    // here, e.g. ViewsFactoryInstance().SetFactory(...), ViewPagesInstance().SetFactory(...).
    ViewsFactoryInstance().SetFactory([] { return std::make_unique<TProtocolViewsFactory>(); });
    ViewPagesInstance().SetFactory([] { return std::make_unique<TProtocolViewPages>(); });
    WellScanDetailsFactoryInstance().SetFactory([] { return std::make_unique<TWellScanDetailsFactory>(); });
    SetParameterGridFactory([](QObject* parent, const TParameterPairs& pairs) -> QObject* {
        return CreateTemplateCompareGrid(qobject_cast<QWidget*>(parent), pairs);
    });
}

} // namespace kivo
