/*
 * Keeps the program's one login service holder, a function-local static created on first use.
 */
#include "core/users/LoginService.h"

namespace kivo {

TManagerInstance<ILoginService>& LoginServiceInstance()
{
    static TManagerInstance<ILoginService> instance;
    return instance;
}

ILoginService* GetLoginService()
{
    return LoginServiceInstance().Get();
}

} // namespace kivo
