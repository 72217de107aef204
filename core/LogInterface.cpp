#include "core/LogInterface.h"

#include <atomic>

namespace kivo {

namespace {

std::atomic<ILogManager*> g_installed {nullptr};
std::atomic<ILogManager* (*)()> g_factory {nullptr};

} // namespace

ILogManager* GetLogManager()
{
    if (ILogManager* m = g_installed.load())
        return m;
    if (auto factory = g_factory.load())
        return factory();
    return nullptr;
}

void SetLogManager(ILogManager* manager)
{
    g_installed.store(manager);
}

void SetLogManagerFactory(ILogManager* (*factory)())
{
    g_factory.store(factory);
}

} // namespace kivo
