#include "core/DALInterface.h"

#include "core/MessageBoxes.h"
#include "core/Termination.h"

#include <mutex>

namespace kivo {

namespace {

struct LayerHolder {
    std::recursive_mutex mutex;
    TDALInterfaceFactory factory;
    std::unique_ptr<IDALInterface> owned;
    IDALInterface* installed = nullptr;
    bool creating = false;
};

LayerHolder& holder()
{
    static LayerHolder h;
    return h;
}

} // namespace

IDALInterface* GetDALInterface()
{
    LayerHolder& h = holder();
    {
        std::lock_guard lock(h.mutex);
        if (h.installed)
            return h.installed;
        if (h.owned)
            return h.owned.get();
        if (h.creating)
            return nullptr;
        if (h.factory) {
            h.creating = true;
            std::unique_ptr<IDALInterface> layer;
            try {
                layer = h.factory();
            } catch (...) {
                h.creating = false;
                throw;
            }
            h.creating = false;
            if (layer) {
                h.owned = std::move(layer);
                return h.owned.get();
            }
        }
    }
    ZEPMessageBox(nullptr, QStringLiteral("Application ERROR: No Repository defined!"),
        QStringLiteral("Init DataAccessLayer ERROR"), MB_OK, ICON_STOP, -1);
    TerminateApplication();
    return nullptr;
}

void SetDALInterfaceFactory(TDALInterfaceFactory factory)
{
    std::lock_guard lock(holder().mutex);
    holder().factory = std::move(factory);
}

void InstallDALInterface(IDALInterface* layer)
{
    std::lock_guard lock(holder().mutex);
    holder().installed = layer;
}

IDALInterface* PeekDALInterface()
{
    std::lock_guard lock(holder().mutex);
    return holder().installed ? holder().installed : holder().owned.get();
}

void FreeDALInterface()
{
    std::unique_ptr<IDALInterface> old;
    {
        std::lock_guard lock(holder().mutex);
        old.swap(holder().owned);
    }
}

} // namespace kivo
