#include "core/ServicePasswords.h"

#include "core/GlobalPaths.h"

#include <sodium.h>

namespace kivo {

namespace {

QString storedHash(TServicePassword which)
{
    return ReadIniString(QStringLiteral("Service"), ServicePasswordKey(which), QString()).trimmed();
}

} // namespace

QString ServicePasswordKey(TServicePassword which)
{
    return which == TServicePassword::Repair ? QStringLiteral("RepairPassword") : QStringLiteral("HashServicePassword");
}

bool IsServicePasswordSet(TServicePassword which)
{
    return !storedHash(which).isEmpty();
}

TServicePasswordCheck CheckServicePassword(TServicePassword which, const QString& entry)
{
    const QByteArray hash = storedHash(which).toLatin1();
    if (hash.isEmpty())
        return TServicePasswordCheck::NotSet;
    if (!hash.startsWith("$argon2id$") || hash.size() >= crypto_pwhash_STRBYTES)
        return TServicePasswordCheck::Unusable;
    if (sodium_init() < 0)
        return TServicePasswordCheck::Unusable;
    char stored[crypto_pwhash_STRBYTES] = {};
    memcpy(stored, hash.constData(), size_t(hash.size()));
    QByteArray password = entry.toUtf8();
    const int rc = crypto_pwhash_str_verify(stored, password.constData(), size_t(password.size()));
    sodium_memzero(password.data(), size_t(password.size()));
    return rc == 0 ? TServicePasswordCheck::Accepted : TServicePasswordCheck::Wrong;
}

bool VerifyServicePassword(const QString& entry, TServicePassword which)
{
    return CheckServicePassword(which, entry) == TServicePasswordCheck::Accepted;
}

QString ServicePasswordRefusedText(TServicePassword which)
{
    const QString function = which == TServicePassword::Repair ? QStringLiteral("The database check and repair")
                                                               : QStringLiteral("The recalculation of hash values");
    const QString reason
        = IsServicePasswordSet(which) ? QStringLiteral("is not a valid password hash") : QStringLiteral("is not set");
    return QStringLiteral("%1 is not available: the service password [Service] %2 in KIVO.INI %3.")
        .arg(function, ServicePasswordKey(which), reason);
}

} // namespace kivo
