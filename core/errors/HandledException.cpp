/*
 * Derives class names for the reports and routes errors to the current error manager.
 * ReportHandledError wraps its arguments in an EHandledException and hands it to whatever
 * GetErrorManager answers.
 */
#include "core/errors/HandledException.h"

#include "core/errors/ErrorManager.h"

#include <cxxabi.h>
#include <memory>

namespace kivo {

QString ClassNameOf(const std::type_info& type)
{
    int status = 0;
    // The demangled buffer comes from malloc, so free has to release it, not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
    if (name.startsWith(QLatin1String("kivo::")))
        name.remove(0, 6);
    return name;
}

QString ExceptionClassName(const std::exception& e)
{
    // typeid on a polymorphic reference yields the class actually thrown, not std::exception.
    return ClassNameOf(typeid(e));
}

TManagerInstance<IErrorManager>& ErrorManagerInstance()
{
    static TManagerInstance<IErrorManager> instance;
    return instance;
}

IErrorManager* GetErrorManager()
{
    if (IErrorManager* m = ErrorManagerInstance().Get())
        return m;
    return DefaultErrorManager();
}

void SetErrorManager(IErrorManager* manager)
{
    ErrorManagerInstance().Install(manager);
}

void ReportHandledError(const QString& senderName, const QString& msg, const QString& kind, const QString& userText,
    const QString& methodName, bool show)
{
    // The exception is a temporary that ends with this call; a manager must copy what it keeps.
    GetErrorManager()->HandleError(senderName, EHandledException(msg, kind, userText, methodName, show));
}

} // namespace kivo
