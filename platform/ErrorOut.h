#pragma once

#include <QString>

namespace kivo {

// The platform calls report a refusal by filling the caller's error text, when one is asked for, and answering
// false.
inline bool failWith(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace kivo
