/*
 * Checks service passwords against Argon2id strings in the settings and makes the strings to store
 * there. The verifier takes an entry as already scrambled, while the two hash functions take plain
 * text and scramble it themselves; a plain entry given to the verifier would be judged wrong.
 * AuthoriseServiceFunction ties this together: it refuses on a missing or unusable setting,
 * otherwise passes the verifier to the password box and records the outcome in the authorisation
 * it returns.
 */
#include "core/users/ServicePasswords.h"

#include "core/GlobalPaths.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"

#include <sodium.h>

#include <optional>

namespace kivo {

namespace {

// Only their values modulo 256 matter; they are fixed for every installation.
constexpr quint32 ScrambleFactorOdd = 0x6E2B39A5u;
constexpr quint32 ScrambleFactorEven = 0x1F7C4D13u;
// The length of the hash in the strings crypto_pwhash_str writes.
constexpr size_t ServicePasswordHashBytes = 32;

QString storedHash(TServicePassword which)
{
    return ReadIniString(QStringLiteral("Service"), ServicePasswordKey(which), QString()).trimmed();
}

// NotSet or Unusable when the setting cannot verify any entry; nothing when it can.
std::optional<TServicePasswordCheck> settingRefusal(const QByteArray& hash)
{
    if (hash.isEmpty())
        return TServicePasswordCheck::NotSet;
    // The size limit leaves room for the terminating zero in CheckServicePassword's buffer.
    // sodium_init returns 1 when it has already run, so only a negative result is a failure.
    if (!hash.startsWith("$argon2id$") || hash.size() >= crypto_pwhash_STRBYTES || sodium_init() < 0)
        return TServicePasswordCheck::Unusable;
    return std::nullopt;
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
    if (const std::optional<TServicePasswordCheck> refused = settingRefusal(hash))
        return *refused;
    char stored[crypto_pwhash_STRBYTES] = {};
    memcpy(stored, hash.constData(), size_t(hash.size()));
    QByteArray password = entry.toUtf8();
    // A setting with the right prefix but a damaged rest also fails here, and so counts as Wrong,
    // not Unusable.
    const int rc = crypto_pwhash_str_verify(stored, password.constData(), size_t(password.size()));
    sodium_memzero(password.data(), size_t(password.size()));
    return rc == 0 ? TServicePasswordCheck::Accepted : TServicePasswordCheck::Wrong;
}

bool VerifyServicePassword(const QString& entry, TServicePassword which)
{
    return CheckServicePassword(which, entry) == TServicePasswordCheck::Accepted;
}

QString ScrambleText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size());
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        // Positions count UTF-8 bytes from 1, not characters. Only the low byte of the sum
        // survives, so overflow of the product does no harm: with the factors' low bytes, "AB"
        // gives 65 + 1 * 0xA5 = 230 and 66 + 2 * 0x13 = 104.
        const quint32 i = quint32(n + 1);
        const quint32 k = i % 2 ? ScrambleFactorOdd : ScrambleFactorEven;
        out += QChar(ushort((quint32(quint8(bytes[n])) + i * k) & 0xFFu));
    }
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return out;
}

QString ServicePasswordHash(const QString& password)
{
    if (sodium_init() < 0)
        return QString();
    // Scrambled characters from 128 up become two bytes in UTF-8. CheckServicePassword encodes its
    // entry the same way, and the hashes agree only because of that.
    QByteArray scrambled = ScrambleText(password).toUtf8();
    char out[crypto_pwhash_STRBYTES] = {};
    // Draws a fresh salt, so the same password gives a different string each time.
    const int rc = crypto_pwhash_str(out, scrambled.constData(), size_t(scrambled.size()),
        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(scrambled.data(), size_t(scrambled.size()));
    return rc == 0 ? QString::fromLatin1(out) : QString();
}

QString ServicePasswordHashWithSalt(const QString& password, const QByteArray& salt)
{
    // crypto_pwhash reads crypto_pwhash_SALTBYTES bytes from a bare pointer, so a shorter salt
    // would be read past its end.
    if (salt.size() != crypto_pwhash_SALTBYTES || sodium_init() < 0)
        return QString();
    QByteArray scrambled = ScrambleText(password).toUtf8();
    unsigned char hash[ServicePasswordHashBytes];
    const int rc = crypto_pwhash(hash, sizeof hash, scrambled.constData(), size_t(scrambled.size()),
        reinterpret_cast<const unsigned char*>(salt.constData()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
        crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(scrambled.data(), size_t(scrambled.size()));
    if (rc != 0)
        return QString();
    // The encoding crypto_pwhash_str writes: Argon2id version 1.3, memory in KiB, unpadded standard base64.
    const auto unpadded = [](const QByteArray& bytes) {
        return bytes.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
    };
    QByteArray digest(reinterpret_cast<const char*>(hash), sizeof hash);
    sodium_memzero(hash, sizeof hash);
    // The limits written here must be those given to crypto_pwhash above, since the verifier
    // recomputes the hash from the parameters in the string. The 16-byte salt becomes 22
    // characters, the 32-byte hash 43.
    const QByteArray text
        = "$argon2id$v=19$m=" + QByteArray::number(qulonglong(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024))
        + ",t=" + QByteArray::number(qulonglong(crypto_pwhash_OPSLIMIT_INTERACTIVE)) + ",p=1$" + unpadded(salt) + "$"
        + unpadded(digest);
    sodium_memzero(digest.data(), size_t(digest.size()));
    return QString::fromLatin1(text);
}

// Meant for a setting already refused: it tests only for presence, so a usable one would also be
// called invalid.
QString ServicePasswordRefusedText(TServicePassword which)
{
    const QString function = which == TServicePassword::Repair ? QStringLiteral("The database check and repair")
                                                               : QStringLiteral("The recalculation of hash values");
    const QString reason
        = IsServicePasswordSet(which) ? QStringLiteral("is not a valid password hash") : QStringLiteral("is not set");
    return QStringLiteral("%1 is not available: the service password [Service] %2 in KIVO.INI %3.")
        .arg(function, ServicePasswordKey(which), reason);
}

TServiceAuthorisation AuthoriseServiceFunction(TServicePassword which, const QString& text)
{
    TServiceAuthorisation authorisation;
    // Set before the refusal below as well; m_granted is still false there, so Grants answers
    // false for either function.
    authorisation.m_which = which;
    // An empty or unusable setting refuses the function before anything is asked.
    if (settingRefusal(storedHash(which).toLatin1())) {
        Stop(ServicePasswordRefusedText(which), QStringLiteral("Password required"));
        return authorisation;
    }
    authorisation.m_granted = ZEPPasswordBox(nullptr, text, QStringLiteral("Password required"), -1,
        [which](const QString& entry) { return VerifyServicePassword(entry, which); });
    return authorisation;
}

} // namespace kivo
