#pragma once
// The logging category of the platform layer (it sits below the error manager, so it reports through Qt's log).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKivoPlatform)
