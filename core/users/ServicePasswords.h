#pragma once
// The two service passwords: one before the hash values of test runs are recalculated, one before the database
// check and repair. They are settings of the installation, [Service] HashServicePassword and RepairPassword in
// KIVO.INI, each an Argon2id string; an empty setting means the service function is refused.

#include <QByteArray>
#include <QString>

namespace kivo {

enum class TServicePassword { HashRecalculation, Repair };
enum class TServicePasswordCheck { Accepted, Wrong, NotSet, Unusable };

// The INI key of a password.
QString ServicePasswordKey(TServicePassword which);
bool IsServicePasswordSet(TServicePassword which);
// Checks an entry against the setting; the entry's bytes are wiped after the check.
TServicePasswordCheck CheckServicePassword(TServicePassword which, const QString& entry);
// The verifier the password box calls: true only for the right password.
bool VerifyServicePassword(const QString& entry, TServicePassword which);
// The form in which an entry reaches the verifier: byte i (1-based) of the UTF-8 text plus i times one of two
// fixed factors (by i modulo 2), modulo 256, one Latin-1 character per byte. The password box applies it to every
// entry, so the settings hold the hash of the scrambled text.
QString ScrambleText(const QString& text);
// The Argon2id string to store for a plain password: the hash of its scrambled form. Empty when hashing fails.
QString ServicePasswordHash(const QString& password);
// The same string from a given salt of crypto_pwhash_SALTBYTES (16) bytes, for an installation that must be written
// reproducibly; VerifyServicePassword accepts it like any other. Empty for another salt size or when hashing fails.
QString ServicePasswordHashWithSalt(const QString& password, const QByteArray& salt);
// The message for a service function that is refused because the setting is missing or unusable.
QString ServicePasswordRefusedText(TServicePassword which);

// Proof that the right service password was entered for one service function. Only AuthoriseServiceFunction makes
// one that grants anything; a default one grants nothing.
class TServiceAuthorisation {
public:
    TServiceAuthorisation() = default;
    // True when it grants the service function `which`.
    bool Grants(TServicePassword which) const { return m_granted && m_which == which; }

private:
    friend TServiceAuthorisation AuthoriseServiceFunction(TServicePassword which, const QString& text);
    bool m_granted = false;
    TServicePassword m_which = TServicePassword::HashRecalculation;
};

// Asks for the service password of that function in the password box (text, caption "Password required"); without a
// usable setting it shows ServicePasswordRefusedText and asks nothing. Grants only for the right password.
TServiceAuthorisation AuthoriseServiceFunction(TServicePassword which, const QString& text);

} // namespace kivo
