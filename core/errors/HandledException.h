#pragma once
// The error path: code describes an error it detected in an EHandledException and hands it, with its sender,
// to the program-wide error manager, which composes the report, shows it when asked and logs it.

#include "core/Manager.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <typeinfo>

namespace kivo {

class EHandledException : public std::exception {
public:
    EHandledException(
        const QString& msg, const QString& kind, const QString& userText, const QString& methodName, bool show)
        : MethodName(methodName)
        , Kind(kind)
        , UserText(userText)
        , Show(show)
        , m_message(msg)
        , m_what(msg.toUtf8())
    { }
    const char* what() const noexcept override { return m_what.constData(); }
    const QString& Message() const { return m_message; }

    QString MethodName;
    QString Kind;
    QString UserText;
    bool Show = false;

private:
    QString m_message;
    QByteArray m_what;
};

// The class name of an object as the reports show it ("TSettingsManager"), without namespace.
QString ClassNameOf(const std::type_info& type);
template <class T> QString ClassNameOf(const T* object)
{
    return object ? ClassNameOf(typeid(*object)) : QString();
}

// The class name of an exception as the reports show it; kivo's own exceptions without namespace.
QString ExceptionClassName(const std::exception& e);

class IErrorManager {
public:
    virtual ~IErrorManager() = default;
    // senderName: the class name of the sender, empty for none. Raises nothing.
    virtual void HandleError(const QString& senderName, const std::exception& e) = 0;
};

// The holder of the program-wide error manager; it has no factory until a manager registers one.
TManagerInstance<IErrorManager>& ErrorManagerInstance();
// The installed error manager, else the factory's, else the program's TErrorManager; never nullptr.
IErrorManager* GetErrorManager();
// Installs the error manager (nullptr restores the default); tests use TScopedInstall on the holder.
void SetErrorManager(IErrorManager* manager);

// The kind of most reports: a condition the program handles, not one of its faults.
inline QString HandledKind()
{
    return QStringLiteral("EHandledException");
}

// Builds the handled exception and hands it over in one step.
void ReportHandledError(const QString& senderName, const QString& msg, const QString& kind, const QString& userText,
    const QString& methodName, bool show);

} // namespace kivo
