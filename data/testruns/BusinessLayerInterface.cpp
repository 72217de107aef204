#include "data/testruns/BusinessLayerInterface.h"

namespace kivo {

std::atomic<bool> NoAuditTrail {false};

TManagerInstance<IBusinessLayer>& BusinessLayerInstance()
{
    static TManagerInstance<IBusinessLayer> instance;
    return instance;
}

IBusinessLayer* GetBusinessLayer()
{
    return BusinessLayerInstance().Get();
}

} // namespace kivo
