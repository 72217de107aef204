#pragma once
// The program's error manager: composes the report of an error, shows it when asked, and writes it to the
// error log; without a log it shows the report instead, so no error goes unseen.

#include "core/Manager.h"
#include "core/errors/HandledException.h"

#include <QString>

#include <functional>

namespace kivo {

// Keeps nothing between calls.
class TErrorManager : public TManager, public IErrorManager {
public:
    void HandleError(const QString& senderName, const std::exception& e) override;

    // The report text as HandleError logs it; senderName empty stands for the error manager itself.
    static QString ComposeReport(const QString& senderName, const std::exception& e);
};

// The single error manager GetErrorManager hands out while nothing else is installed.
TErrorManager* DefaultErrorManager();

// Where the failing code address of a report comes from; 0 ("00000000") when it is not known. Tests inject
// a fixed one so that the report text can be compared exactly.
using TErrorAddressSource = std::function<quint64()>;
void SetErrorAddressSource(TErrorAddressSource source); // empty: the built-in source
QString ErrorAddressText(quint64 address);

// Whether logging is switched on (INI LogManager/Logging not "Off"); decides whether a report that cannot be
// logged is shown as a warning.
using TLoggingSwitchQuery = std::function<bool()>;
void SetLoggingSwitchQuery(TLoggingSwitchQuery query); // empty: KIVO.INI
bool IsLoggingSwitchedOn();

} // namespace kivo
