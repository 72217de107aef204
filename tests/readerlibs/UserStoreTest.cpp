// The user store's reader and writer, and the password and key derivation the login library, the user store
// admin and the demo generator share.
#include "readerlibs/common/UserStore.h"
#include "tests/support/ReaderRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::krl;

// Reading and writing must be exact inverses, so that saving a store without changes leaves the
// file's bytes as they were.
TEST(UserStore, WritesWhatItReadsAndFindsNamesWithoutRegardToCase)
{
    const std::string retired
        = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=,ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=";
    std::string text = test::UserStoreText().toStdString();
    // The inner find starts the search at Reviewer1's section, otherwise an empty RetiredKeys line
    // of an earlier user could be hit. The 14 characters replaced are "RetiredKeys=" (12) and the
    // CR LF.
    text.replace(text.find("RetiredKeys=\r\n", text.find("[User Reviewer1]")), 14, "RetiredKeys=" + retired + "\r\n");
    UserStore store;
    std::string error;
    ASSERT_TRUE(parseUserStore(text, &store, &error)) << error;
    std::string written;
    ASSERT_TRUE(writeUserStore(store, &written, &error)) << error;
    // Compares the whole text, so the order of users and keys and the CR LF line ends have to
    // survive as well.
    EXPECT_EQ(written, text);
    ASSERT_EQ(store.users.size(), test::DefaultTestUsers().size());
    const StoreUser* reviewer = store.find("REVIEWER1");
    ASSERT_TRUE(reviewer);
    // The search ignores case, but the user found keeps the spelling of the file.
    EXPECT_EQ(reviewer->name, "Reviewer1");
    // An exact comparison: a role beyond these three would fail it too.
    EXPECT_EQ(reviewer->roles, unsigned(RoleEvaluate | RoleManage | RoleSign));
    EXPECT_EQ(reviewer->userPath, "C:\\Users\\Operator1");
    // The value is split at the comma, and the keys keep their order.
    EXPECT_EQ(reviewer->retiredKeys,
        (std::vector<std::string> {retired.substr(0, retired.find(',')), retired.substr(retired.find(',') + 1)}));
    EXPECT_TRUE(store.find("Disabled1")->disabled);
    EXPECT_FALSE(store.find("Keeper1")->mayLogIn());
    // The whole name has to match; a known name with further characters behind it finds nobody.
    EXPECT_EQ(store.find("Reviewer1%5ADU"), nullptr);
}

TEST(UserStore, RefusesEverythingButTheStoreFormat)
{
    // A complete set of valid keys for one user. The cases add to it or change one piece, so the
    // reason reported belongs to that piece.
    const std::string user = "Password=$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaA\r\n"
                             "Roles=evaluate\r\nUserPath=C:\\U\r\n";
    const std::string head = "[Store]\r\nFormat=kivo-users/1\r\n";
    struct Case {
        std::string text;
        const char* reason;
    };
    // The reason must be part of the error text, which separates neighbouring cases. A password
    // string of another Argon2 variant or with p=4 is "no Argon2id", while t=1 has the right form
    // and fails for its cost. "[User OP]" after "[User Op]" counts as the same user, and a surplus
    // key in the Store section is reported as a Format error.
    const Case cases[] = {
        {"[Store]\r\nFormat=kivo-users/2\r\n", "Format"},
        {head + "Owner=me\r\n", "Format"},
        {head + "[Group A]\r\n", "unknown section"},
        {head + "[User Op%1]\r\n" + user, "valid user name"},
        {head + "[User Op=1]\r\n" + user, "valid user name"},
        {head + "[User  Op]\r\n" + user, "valid user name"},
        {head + "[User Op]\r\n" + user + "Shell=/bin/sh\r\n", "unknown key"},
        {head + "[User Op]\r\nRoles=evaluate\r\nUserPath=C:\\U\r\n", "Password is missing"},
        {head + "[User Op]\r\nPassword=secret\r\nRoles=evaluate\r\nUserPath=C:\\U\r\n", "no Argon2id"},
        {head + "[User Op]\r\nPassword=$argon2i$v=19$m=19456,t=2,p=1$c2FsdA$aGFzaA\r\nRoles=\r\nUserPath=\r\n",
            "no Argon2id"},
        {head + "[User Op]\r\nPassword=$argon2id$v=19$m=19456,t=2,p=4$c2FsdA$aGFzaA\r\nRoles=\r\nUserPath=\r\n",
            "no Argon2id"},
        {head + "[User Op]\r\n" + user + "Disabled=yes\r\n", "Disabled"},
        {head + "[User Op]\r\n" + user + "[User OP]\r\n" + user, "twice"},
        {head + "[User Op]\r\n" + std::string(user).replace(user.find("evaluate"), 8, "evaluate,evaluate"), "role"},
        {head + "[User Op]\r\n" + std::string(user).replace(user.find("t=2"), 3, "t=1"), "cost"},
        {head + "[User Op]\r\n" + std::string(user).replace(user.find("C:\\U"), 4, "C:\\\tU"),
            "UserPath holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UserStore store;
        // A user already in the store shows that a failed parse empties it and does not merely add
        // nothing.
        store.users.emplace_back();
        std::string error;
        EXPECT_FALSE(parseUserStore(c.text, &store, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(store.users.empty());
    }
}

// Values come from a store that parsed well and are then changed in memory, so it is the writer's
// own check that has to refuse them.
TEST(UserStore, TheWriterRefusesControlCharactersInEveryValue)
{
    UserStore good;
    std::string error;
    ASSERT_TRUE(parseUserStore(test::UserStoreText().toStdString(), &good, &error)) << error;
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(StoreUser&);
        const char* key;
    };
    // Written as it stands, the first value would end its line and be read back as a section of
    // its own. The last entries are line characters outside ASCII, which take two or three bytes
    // in UTF-8, so looking at single bytes below 0x20 would miss them.
    const Case cases[] = {
        {"a line break in the path", [](StoreUser& u) { u.userPath += "\r\n[User Evil]\r\nRoles=admin"; }, "UserPath"},
        {"a line feed in the path", [](StoreUser& u) { u.userPath += "\n"; }, "UserPath"},
        {"a tab in the path", [](StoreUser& u) { u.userPath += "\t"; }, "UserPath"},
        {"a unit separator in the password", [](StoreUser& u) { u.password += "\x1F"; }, "Password"},
        {"a line break in the signing salt", [](StoreUser& u) { u.signSalt += "\r"; }, "SignSalt"},
        {"a line break in the signing key", [](StoreUser& u) { u.signKey += "\n"; }, "SignKey"},
        {"a line break in a retired key", [](StoreUser& u) { u.retiredKeys.push_back("k\r\nDisabled=0"); },
            "RetiredKeys"},
        {"a delete in the path", [](StoreUser& u) { u.userPath += "\x7F"; }, "UserPath"},
        {"a next line (U+0085) in the path", [](StoreUser& u) { u.userPath += "\xC2\x85"; }, "UserPath"},
        {"a line separator (U+2028) in the path", [](StoreUser& u) { u.userPath += "\xE2\x80\xA8"; }, "UserPath"},
        {"a paragraph separator (U+2029) in the path", [](StoreUser& u) { u.userPath += "\xE2\x80\xA9"; }, "UserPath"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh copy, so the earlier changes cannot cause the refusal.
        UserStore store = good;
        c.change(store.users[1]);
        // A refused write must not touch the output, not even with the users that come before the
        // bad one.
        std::string text = "unchanged";
        // Cleared so that the message of the case before cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(writeUserStore(store, &text, &error));
        EXPECT_EQ(text, "unchanged");
        // The message has to name both the key and the user, for instance "the UserPath of user"
        // and then the name.
        EXPECT_NE(error.find(std::string("the ") + c.key + " of user " + store.users[1].name), std::string::npos)
            << error;
    }
}

// Other characters, those beside the refused ones in UTF-8 among them, are values like any.
TEST(UserStore, OnlyControlAndLineCharactersAreRefused)
{
    // Most of these share bytes with refused characters: U+00B5 and U+00A0 begin with C2 like
    // U+0080 to U+009F, and U+2027 and U+202A stand directly before and after the two separators.
    // Judging by the lead byte alone would refuse them. The tilde, 0x7E, is the last character
    // before delete.
    for (const char* kept :
        {"C:\\Users\\M\xC3\xBCller", "\xC2\xB5l", "\xC2\xA0", "\xE2\x82\xAC", "\xE2\x80\xA7", "\xE2\x80\xAA", "~"})
        EXPECT_FALSE(hasControlCharacter(kept)) << kept;
    // The letters around it show that the character is found inside a value and not only at its
    // ends. U+0080 and U+009F are the two ends of their range.
    for (const char* refused : {"\x01", "\x1F", "\x7F", "\xC2\x80", "\xC2\x9F", "\xE2\x80\xA8", "\xE2\x80\xA9"})
        EXPECT_TRUE(hasControlCharacter(std::string("a") + refused + "b")) << refused;
}

TEST(UserStore, PasswordStringsAreThoseOfTheLibraryAndKeysFollowPasswordAndSalt)
{
    // The bytes not listed are zero.
    const unsigned char salt[kSaltSize] = {1, 2, 3};
    std::string hash, again;
    ASSERT_TRUE(passwordHashString("pässword", salt, &hash));
    ASSERT_TRUE(passwordHashString("pässword", salt, &again));
    // With the salt given by the caller nothing random is left, so the same password gives the
    // same string.
    EXPECT_EQ(hash, again); // deterministic for the generator
    EXPECT_EQ(hash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << hash;
    // Returns 0 when the string was made with exactly these costs. libsodium takes the memory
    // limit in bytes, hence the factor 1024.
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(hash.c_str(), kPasswordOpsLimit, kPasswordMemLimitKiB * 1024), 0);
    EXPECT_TRUE(verifyPassword(hash, "pässword"));
    EXPECT_FALSE(verifyPassword(hash, "password"));
    std::string random;
    // This variant takes no salt from the caller. Its string differs from the one above and still
    // verifies, because the salt is stored in the string.
    ASSERT_TRUE(newPasswordHashString("pässword", &random));
    EXPECT_NE(random, hash);
    EXPECT_TRUE(verifyPassword(random, "pässword"));

    SigningKey a, b, c;
    // Differs from the first salt in one byte only, which must be enough to give the same password
    // another key pair.
    const unsigned char otherSalt[kSaltSize] = {1, 2, 4};
    ASSERT_TRUE(deriveSigningKey("pässword", salt, &a));
    ASSERT_TRUE(deriveSigningKey("pässword", salt, &b));
    ASSERT_TRUE(deriveSigningKey("pässword", otherSalt, &c));
    EXPECT_EQ(a.publicKey, b.publicKey);
    EXPECT_NE(a.publicKey, c.publicKey);
}
