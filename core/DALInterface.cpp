#include "core/DALInterface.h"

#include "core/boxes/UserMessages.h"
#include "core/errors/Termination.h"

namespace kivo {

TManagerInstance<IDALInterface>& DALInterfaceInstance()
{
    static TManagerInstance<IDALInterface> instance;
    return instance;
}

IDALInterface* GetDALInterface()
{
    TManagerInstance<IDALInterface>& holder = DALInterfaceInstance();
    if (IDALInterface* layer = holder.Get())
        return layer;
    if (holder.Creating())
        return nullptr;
    Stop(QStringLiteral("Application ERROR: No Repository defined!"), QStringLiteral("Init DataAccessLayer ERROR"));
    TerminateApplication();
    return nullptr;
}

void SetDALInterfaceFactory(TDALInterfaceFactory factory)
{
    DALInterfaceInstance().SetFactory(std::move(factory));
}

void InstallDALInterface(IDALInterface* layer)
{
    DALInterfaceInstance().Install(layer);
}

IDALInterface* PeekDALInterface()
{
    return DALInterfaceInstance().Peek();
}

void FreeDALInterface()
{
    DALInterfaceInstance().Release();
}

} // namespace kivo
