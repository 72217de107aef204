#pragma once
// The user store users.ini beside the reader software's master data: the only trust anchor for logins and
// signature keys.
//
//   [Store]
//   Format=kivo-users/1
//   [User Reviewer1]
//   Password=$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>
//   Roles=evaluate,manage,sign
//   UserPath=C:\Users\Operator1
//   SignSalt=<16 bytes base64>        optional: no signing key without it
//   SignKey=<Ed25519 public key base64>   optional
//   RetiredKeys=<key>,<key>           keys of earlier passwords, still trusted for verification
//   Disabled=0
//
// The reader is strict, since a tampered store must not pass: an unknown section, key or role, a name holding
// "%", a password that is no Argon2id string or costs less than the store's cost, a store given twice, are errors.
// Signing keys are kept as stored and judged when used, so that a broken key fails that user's signatures only.
//
// The file itself must be owned by the effective user or root and be writable by nobody else.
//
// Passwords and signing keys: Argon2id at the store's cost (libsodium crypto_pwhash); the signing key pair is
// Ed25519 from the seed Argon2id(password, SignSalt, 32 bytes). No private key is ever stored.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::krl {

inline constexpr const char* kUserStoreName = "users.ini";
inline constexpr std::string_view kUserStoreFormat = "kivo-users/1";

// The store's Argon2id cost: the OWASP minimum for Argon2id (19 MiB, two passes, one lane). Stored passwords
// below it are refused; new ones and signing keys are made with it.
inline constexpr unsigned long long kPasswordOpsLimit = 2;
inline constexpr size_t kPasswordMemLimitKiB = 19456;
inline constexpr size_t kSaltSize = crypto_pwhash_SALTBYTES; // 16
// Longest user name in bytes (UTF-8).
inline constexpr size_t kMaxUserNameSize = 64;

enum Role : unsigned { RoleEvaluate = 1, RoleManage = 2, RoleSign = 4, RoleAdmin = 8 };

struct StoreUser {
    std::string name;
    std::string password; // the Argon2id string
    unsigned roles = 0;
    std::string userPath; // Windows form
    std::string signSalt; // base64, as stored
    std::string signKey; // base64, as stored
    std::vector<std::string> retiredKeys; // base64, as stored
    bool disabled = false;

    bool has(Role role) const { return (roles & role) != 0; }
    // Enabled with the role evaluate: may log in.
    bool mayLogIn() const { return !disabled && has(RoleEvaluate); }
    // The public key is the user's current or a retired one.
    bool trustsKey(const unsigned char* publicKey) const;
};

struct UserStore {
    std::vector<StoreUser> users; // in the order of the file
    // Names compare without regard to case, as the sections of the file do.
    const StoreUser* find(std::string_view name) const;
    StoreUser* find(std::string_view name);
};

// Not empty, at most kMaxUserNameSize bytes, no blanks at either end, none of "%[]=,", no text that
// isUnsafeStoreText refuses, and a part of a path (KrlPathPartSafe): not "." or "..", no "/" or backslash.
bool isValidUserName(std::string_view name);
// "evaluate,manage" and back; false for an unknown or repeated role.
bool parseRoles(std::string_view text, unsigned* roles);
std::string rolesText(unsigned roles);

// A stored value must be well-formed UTF-8 without a control character (C0, DEL, C1 with NEL), a line or paragraph
// separator, a text direction control or a character that shows as nothing (KrlNameTextSafe): a line break would end
// the value and start a line of the writer's choosing, a direction control would turn a name around, wherever the value
// is shown or logged, and bytes that are no UTF-8 would be shown as another name. The reader refuses them as the writer
// does.
bool isUnsafeStoreText(std::string_view value);
// Why such a value is refused, after its name.
inline constexpr const char* kUnsafeTextReason
    = "holds a control character, a text direction control, an invisible character or bytes that are no UTF-8";
bool parseUserStore(std::string_view text, UserStore* store, std::string* error);
// The text of the store, CR LF line ends; false (with the user and key in *error) when a value holds a control
// character.
bool writeUserStore(const UserStore& store, std::string* text, std::string* error);
// Reads a store file under the owner and permission rule.
bool loadUserStoreFile(const std::string& path, UserStore* store, std::string* error);
// users.ini of a folder, its name matched without regard to case.
bool loadUserStore(const std::string& folder, UserStore* store, std::string* error);

// The Argon2id cost of a stored password string; false when it is none.
bool passwordCost(std::string_view hashString, unsigned long long* opsLimit, size_t* memLimitKiB);
// The Argon2id string of a password with this salt at the store's cost, in the form crypto_pwhash_str writes.
// Deterministic, so that a generator with seed-derived salts writes the same store every time.
bool passwordHashString(std::string_view password, const unsigned char* salt, std::string* hashString);
// The same with a random salt.
bool newPasswordHashString(std::string_view password, std::string* hashString);
bool verifyPassword(const std::string& hashString, std::string_view password);

// An Ed25519 key pair; the secret half is wiped when it goes.
struct SigningKey {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey {};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey {};
    SigningKey() = default;
    ~SigningKey() { sodium_memzero(secretKey.data(), secretKey.size()); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
};
// seed = Argon2id(password, salt, 32 bytes, the store's cost); the pair from the seed.
bool deriveSigningKey(std::string_view password, const unsigned char* salt, SigningKey* key);
// A fresh random salt and the public key of the password with it, both base64, for SignSalt and SignKey.
bool newSigningKey(std::string_view password, std::string* saltBase64, std::string* publicKeyBase64);

} // namespace kivo::krl
