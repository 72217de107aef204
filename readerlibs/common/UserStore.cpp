#include "readerlibs/common/UserStore.h"

#include "readerlibs/common/Digest.h"
#include "readerlibs/common/Files.h"
#include "readerlibs/common/Ini.h"
#include "readerlibs/kivo_readerlib.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace kivo::krl {

namespace {

constexpr uint64_t kMaxStoreSize = 4 * 1024 * 1024; // thousands of users; anything larger is not ours
constexpr unsigned kStoreForbiddenModes = 07022; // writable by group or others, set-id bits
constexpr std::string_view kUserSectionPrefix = "User ";
constexpr size_t kPasswordHashSize = 32;

struct RoleName {
    Role role;
    const char* name;
};
constexpr RoleName kRoles[]
    = {{RoleEvaluate, "evaluate"}, {RoleManage, "manage"}, {RoleSign, "sign"}, {RoleAdmin, "admin"}};

const char* const kUserKeys[] = {"Password", "Roles", "UserPath", "SignSalt", "SignKey", "RetiredKeys", "Disabled"};

std::vector<std::string_view> splitList(std::string_view text)
{
    std::vector<std::string_view> parts;
    if (text.empty())
        return parts;
    size_t begin = 0;
    while (true) {
        const size_t comma = text.find(',', begin);
        std::string_view part = text.substr(begin, comma == std::string_view::npos ? comma : comma - begin);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        parts.push_back(part);
        if (comma == std::string_view::npos)
            return parts;
        begin = comma + 1;
    }
}

bool parseNumber(std::string_view text, unsigned long long* value)
{
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, *value);
    return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

bool keyMatches(const std::string& stored, const unsigned char* publicKey)
{
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    return fromBase64(stored, key, sizeof key) && sodium_memcmp(key, publicKey, sizeof key) == 0;
}

} // namespace

bool StoreUser::trustsKey(const unsigned char* publicKey) const
{
    return keyMatches(signKey, publicKey)
        || std::any_of(
            retiredKeys.begin(), retiredKeys.end(), [&](const std::string& k) { return keyMatches(k, publicKey); });
}

const StoreUser* UserStore::find(std::string_view name) const
{
    for (const StoreUser& u : users)
        if (equalsNoCase(u.name, name))
            return &u;
    return nullptr;
}

StoreUser* UserStore::find(std::string_view name)
{
    return const_cast<StoreUser*>(std::as_const(*this).find(name));
}

bool isValidUserName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxUserNameSize || name.front() == ' ' || name.back() == ' ')
        return false;
    // A name is also a part of the paths kept for its user: neither "." nor ".." nor a separator.
    return KrlPathPartSafe(name.data(), name.size()) && name.find_first_of("%[]=,") == std::string_view::npos;
}

bool parseRoles(std::string_view text, unsigned* roles)
{
    *roles = 0;
    for (std::string_view part : splitList(text)) {
        const RoleName* found
            = std::find_if(std::begin(kRoles), std::end(kRoles), [&](const RoleName& r) { return part == r.name; });
        if (found == std::end(kRoles) || (*roles & found->role)) {
            *roles = 0;
            return false;
        }
        *roles |= found->role;
    }
    return true;
}

std::string rolesText(unsigned roles)
{
    std::string text;
    for (const RoleName& r : kRoles) {
        if (!(roles & r.role))
            continue;
        if (!text.empty())
            text += ',';
        text += r.name;
    }
    return text;
}

bool passwordCost(std::string_view s, unsigned long long* opsLimit, size_t* memLimitKiB)
{
    // $argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>
    constexpr std::string_view head = "$argon2id$v=19$";
    if (s.substr(0, head.size()) != head)
        return false;
    s.remove_prefix(head.size());
    const size_t dollar = s.find('$');
    if (dollar == std::string_view::npos)
        return false;
    const std::vector<std::string_view> params = splitList(s.substr(0, dollar));
    unsigned long long m = 0, t = 0, p = 0;
    if (params.size() != 3 || params[0].substr(0, 2) != "m=" || params[1].substr(0, 2) != "t="
        || params[2].substr(0, 2) != "p=" || !parseNumber(params[0].substr(2), &m)
        || !parseNumber(params[1].substr(2), &t) || !parseNumber(params[2].substr(2), &p) || p != 1)
        return false;
    const std::string_view rest = s.substr(dollar + 1);
    const size_t second = rest.find('$');
    if (second == std::string_view::npos || second == 0 || second + 1 >= rest.size())
        return false;
    *opsLimit = t;
    *memLimitKiB = static_cast<size_t>(m);
    return true;
}

bool passwordHashString(std::string_view password, const unsigned char* salt, std::string* hashString)
{
    unsigned char hash[kPasswordHashSize];
    if (sodium_init() < 0
        || crypto_pwhash(hash, sizeof hash, password.data(), password.size(), salt, kPasswordOpsLimit,
               kPasswordMemLimitKiB * 1024, crypto_pwhash_ALG_ARGON2ID13)
            != 0)
        return false;
    auto b64 = [](const unsigned char* data, size_t size) {
        std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
        sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
        out.resize(out.size() - 1);
        return out;
    };
    *hashString = "$argon2id$v=19$m=" + std::to_string(kPasswordMemLimitKiB) + ",t=" + std::to_string(kPasswordOpsLimit)
        + ",p=1$" + b64(salt, kSaltSize) + "$" + b64(hash, sizeof hash);
    sodium_memzero(hash, sizeof hash);
    return true;
}

bool newPasswordHashString(std::string_view password, std::string* hashString)
{
    if (sodium_init() < 0)
        return false;
    unsigned char salt[kSaltSize];
    randombytes_buf(salt, sizeof salt);
    return passwordHashString(password, salt, hashString);
}

bool verifyPassword(const std::string& hashString, std::string_view password)
{
    return sodium_init() >= 0 && crypto_pwhash_str_verify(hashString.c_str(), password.data(), password.size()) == 0;
}

bool deriveSigningKey(std::string_view password, const unsigned char* salt, SigningKey* key)
{
    unsigned char seed[crypto_sign_SEEDBYTES];
    const bool ok = sodium_init() >= 0
        && crypto_pwhash(seed, sizeof seed, password.data(), password.size(), salt, kPasswordOpsLimit,
               kPasswordMemLimitKiB * 1024, crypto_pwhash_ALG_ARGON2ID13)
            == 0
        && crypto_sign_seed_keypair(key->publicKey.data(), key->secretKey.data(), seed) == 0;
    sodium_memzero(seed, sizeof seed);
    return ok;
}

bool newSigningKey(std::string_view password, std::string* saltBase64, std::string* publicKeyBase64)
{
    if (sodium_init() < 0)
        return false;
    unsigned char salt[kSaltSize];
    randombytes_buf(salt, sizeof salt);
    SigningKey key;
    if (!deriveSigningKey(password, salt, &key))
        return false;
    *saltBase64 = toBase64(salt, sizeof salt);
    *publicKeyBase64 = toBase64(key.publicKey.data(), key.publicKey.size());
    return true;
}

bool parseUserStore(std::string_view text, UserStore* store, std::string* error)
{
    store->users.clear();
    IniText ini;
    std::string why;
    if (!ini.parse(text, &why)) {
        *error = why;
        return false;
    }
    auto refuse = [&](const std::string& what) {
        *error = what;
        store->users.clear();
        return false;
    };
    if (ini.value("Store", "Format") != kUserStoreFormat || ini.keys("Store").size() != 1)
        return refuse("[Store] must hold exactly Format=" + std::string(kUserStoreFormat));
    for (const std::string& section : ini.sections()) {
        if (equalsNoCase(section, "Store"))
            continue;
        if (section.size() <= kUserSectionPrefix.size()
            || !equalsNoCase(std::string_view(section).substr(0, kUserSectionPrefix.size()), kUserSectionPrefix))
            return refuse("unknown section [" + section + "]");
        StoreUser u;
        u.name = section.substr(kUserSectionPrefix.size());
        const std::string where = "[" + section + "]";
        if (!isValidUserName(u.name))
            return refuse(where + ": not a valid user name");
        if (store->find(u.name))
            return refuse(where + ": the user is given twice");
        for (const std::string& key : ini.keys(section))
            if (std::none_of(std::begin(kUserKeys), std::end(kUserKeys),
                    [&](const char* known) { return equalsNoCase(key, known); }))
                return refuse(where + ": unknown key " + key);
        for (const char* required : {"Password", "Roles", "UserPath"})
            if (!ini.find(section, required))
                return refuse(where + ": " + required + " is missing");
        for (const std::string& key : ini.keys(section))
            if (isUnsafeStoreText(ini.value(section, key)))
                return refuse(where + ": " + key + " " + kUnsafeTextReason);
        u.password = ini.value(section, "Password");
        unsigned long long ops = 0;
        size_t mem = 0;
        if (!passwordCost(u.password, &ops, &mem))
            return refuse(where + ": Password is no Argon2id string");
        if (ops < kPasswordOpsLimit || mem < kPasswordMemLimitKiB)
            return refuse(where + ": the password's cost (t=" + std::to_string(ops) + ", m=" + std::to_string(mem)
                + ") is below t=" + std::to_string(kPasswordOpsLimit) + ", m=" + std::to_string(kPasswordMemLimitKiB));
        const std::string roles = ini.value(section, "Roles");
        if (!parseRoles(roles, &u.roles))
            return refuse(where + ": Roles holds an unknown or repeated role");
        u.userPath = ini.value(section, "UserPath");
        u.signSalt = ini.value(section, "SignSalt");
        u.signKey = ini.value(section, "SignKey");
        const std::string retired = ini.value(section, "RetiredKeys");
        for (std::string_view k : splitList(retired))
            u.retiredKeys.emplace_back(k);
        const std::string disabled = ini.value(section, "Disabled");
        if (disabled != "0" && disabled != "1" && !disabled.empty())
            return refuse(where + ": Disabled must be 0 or 1");
        u.disabled = disabled == "1";
        store->users.push_back(std::move(u));
    }
    return true;
}

bool isUnsafeStoreText(std::string_view value)
{
    return !KrlNameTextSafe(value.data(), value.size());
}

bool writeUserStore(const UserStore& store, std::string* text, std::string* error)
{
    std::string out = "[Store]\r\nFormat=" + std::string(kUserStoreFormat) + "\r\n";
    for (const StoreUser& u : store.users) {
        std::string retired;
        for (const std::string& k : u.retiredKeys)
            retired += (retired.empty() ? "" : ",") + k;
        const std::pair<const char*, std::string_view> values[] = {{"name", u.name}, {"Password", u.password},
            {"UserPath", u.userPath}, {"SignSalt", u.signSalt}, {"SignKey", u.signKey}, {"RetiredKeys", retired}};
        for (const auto& [key, value] : values)
            if (isUnsafeStoreText(value)) {
                *error = "the " + std::string(key) + " of user " + u.name + " " + kUnsafeTextReason;
                return false;
            }
        out += "[User " + u.name + "]\r\nPassword=" + u.password + "\r\nRoles=" + rolesText(u.roles)
            + "\r\nUserPath=" + u.userPath + "\r\nSignSalt=" + u.signSalt + "\r\nSignKey=" + u.signKey
            + "\r\nRetiredKeys=" + retired + "\r\nDisabled=" + (u.disabled ? "1" : "0") + "\r\n";
    }
    *text = std::move(out);
    return true;
}

bool loadUserStoreFile(const std::string& path, UserStore* store, std::string* error)
{
    store->users.clear();
    std::string text, problem;
    if (!readProtectedFile(path, kMaxStoreSize, kStoreForbiddenModes, &text, &problem)) {
        *error = "user store unusable: " + path + ": " + problem;
        return false;
    }
    if (!parseUserStore(text, store, &problem)) {
        *error = "user store unusable: " + path + ": " + problem;
        return false;
    }
    return true;
}

bool loadUserStore(const std::string& folder, UserStore* store, std::string* error)
{
    const std::string path = findNoCase(folder, kUserStoreName);
    if (path.empty()) {
        store->users.clear();
        *error = "user store unusable: " + std::string(kUserStoreName) + " not found in " + folder;
        return false;
    }
    return loadUserStoreFile(path, store, error);
}

} // namespace kivo::krl
