#include "platform/PlatformLog.h"

Q_LOGGING_CATEGORY(lcKivoPlatform, "kivo.platform")
