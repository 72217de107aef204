/*
 * Checks an entry against a password hash from the [Service] section of the INI file and makes the
 * hash texts for it. Both services share one path: ServicePasswordKey picks the value's name,
 * storedHash asks for it on each call, and CheckServicePassword tells a missing value, an unusable
 * one, a wrong entry and an accepted one apart. ServicePasswordHash scrambles its text before
 * hashing and only returns the result; nothing here stores it.
 */
#include "core/ServicePasswords.h"

#include "core/GlobalPaths.h"

#include <sodium.h>

namespace kivo {

namespace {

// Only their values modulo 256 matter; they are fixed for every installation.
constexpr quint32 ScrambleFactorOdd = 0x6E2B39A5u;
constexpr quint32 ScrambleFactorEven = 0x1F7C4D13u;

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
    // crypto_pwhash_STRBYTES counts the closing zero byte, so a usable hash is shorter than that
    // and the zero-filled buffer below stays terminated, as the verify call needs.
    if (!hash.startsWith("$argon2id$") || hash.size() >= crypto_pwhash_STRBYTES)
        return TServicePasswordCheck::Unusable;
    if (sodium_init() < 0)
        return TServicePasswordCheck::Unusable;
    char stored[crypto_pwhash_STRBYTES] = {};
    memcpy(stored, hash.constData(), size_t(hash.size()));
    // The entry is verified as passed in; ScrambleText is applied only in ServicePasswordHash.
    QByteArray password = entry.toUtf8();
    const int rc = crypto_pwhash_str_verify(stored, password.constData(), size_t(password.size()));
    sodium_memzero(password.data(), size_t(password.size()));
    return rc == 0 ? TServicePasswordCheck::Accepted : TServicePasswordCheck::Wrong;
}

bool VerifyServicePassword(const QString& entry, TServicePassword which)
{
    return CheckServicePassword(which, entry) == TServicePasswordCheck::Accepted;
}

// Gives one character of 0 to 255 per UTF-8 byte, with positions counted from 1. For "AB", 65 + 1
// * 0xA5 gives 230 and 66 + 2 * 0x13 gives 104. Overflow of the product does no harm, since 2^32
// is a multiple of 256.
QString ScrambleText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size());
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        const quint32 i = quint32(n + 1);
        const quint32 k = i % 2 ? ScrambleFactorOdd : ScrambleFactorEven;
        out += QChar(ushort((quint32(quint8(bytes[n])) + i * k) & 0xFFu));
    }
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return out;
}

// Empty when the library cannot start or the hashing fails.
QString ServicePasswordHash(const QString& password)
{
    if (sodium_init() < 0)
        return QString();
    QByteArray scrambled = ScrambleText(password).toUtf8();
    char out[crypto_pwhash_STRBYTES] = {};
    const int rc = crypto_pwhash_str(out, scrambled.constData(), size_t(scrambled.size()),
        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(scrambled.data(), size_t(scrambled.size()));
    return rc == 0 ? QString::fromLatin1(out) : QString();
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
