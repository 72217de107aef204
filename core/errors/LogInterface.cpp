/*
 * Holds the program-wide log manager in a function-local static, created on first use, through
 * which both accessors go.
 */
#include "core/errors/LogInterface.h"

namespace kivo {

TManagerInstance<ILogManager>& LogManagerInstance()
{
    static TManagerInstance<ILogManager> instance;
    return instance;
}

ILogManager* GetLogManager()
{
    return LogManagerInstance().Get();
}

void SetLogManager(ILogManager* manager)
{
    LogManagerInstance().Install(manager);
}

} // namespace kivo
