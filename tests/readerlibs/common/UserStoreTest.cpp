// The user store's reader and writer, and the password and key derivation the login library, the user store
// admin and the demo generator share.
#include "readerlibs/common/UserStore.h"
#include "tests/support/ReaderRuns.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::krl;

// A store that is parsed and written again has to come back byte for byte, so key order, CRLF line
// ends and empty values all survive the round trip. The lookups then run on the parsed store, not
// on the text.
TEST(UserStore, WritesWhatItReadsAndFindsNamesWithoutRegardToCase)
{
    // Two keys in one value, joined by a comma. The parser has to split them at that comma into
    // two list entries, and the writer has to join them again in the same order.
    const std::string retired
        = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=,ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=";
    std::string text = test::UserStoreText().toStdString();
    // The inner find gives the start of the Reviewer1 section, so the first empty RetiredKeys line
    // from there on is the one filled, not that of an earlier user. The 14 is the length of the
    // text replaced: 12 characters of "RetiredKeys=" and the two of CRLF. The fixture must keep
    // that empty line, since replace throws when find returns npos.
    text.replace(text.find("RetiredKeys=\r\n", text.find("[User Reviewer1]")), 14, "RetiredKeys=" + retired + "\r\n");
    UserStore store;
    std::string error;
    ASSERT_TRUE(parseUserStore(text, &store, &error)) << error;
    std::string written;
    ASSERT_TRUE(writeUserStore(store, &written, &error)) << error;
    // Comparing with the edited text, not with the fixture, also proves that the retired keys are
    // written back and not dropped.
    EXPECT_EQ(written, text);
    ASSERT_EQ(store.users.size(), test::DefaultTestUsers().size());
    // The search ignores case, but the record keeps the spelling of its section header, which the
    // next name check relies on.
    const StoreUser* reviewer = store.find("REVIEWER1");
    ASSERT_TRUE(reviewer);
    EXPECT_EQ(reviewer->name, "Reviewer1");
    // Roles are kept as a bit mask, so the comparison fails on a role too many as well as on one
    // missing.
    EXPECT_EQ(reviewer->roles, unsigned(RoleEvaluate | RoleManage | RoleSign));
    EXPECT_EQ(reviewer->userPath, "C:\\Users\\Operator1");
    EXPECT_EQ(reviewer->retiredKeys,
        (std::vector<std::string> {retired.substr(0, retired.find(',')), retired.substr(retired.find(',') + 1)}));
    EXPECT_TRUE(store.find("Disabled1")->disabled);
    EXPECT_FALSE(store.find("Keeper1")->mayLogIn());
    // The whole name has to match. A longer text that merely begins with a stored name finds
    // nobody, and the result is then a null pointer.
    EXPECT_EQ(store.find("Reviewer1%5ADU"), nullptr);
}

// Each text is to be turned down for its own reason, so the table pairs it with a fragment of the
// message expected. Without that fragment, a case could pass because of some other mistake in its
// text.
TEST(UserStore, RefusesEverythingButTheStoreFormat)
{
    // The body most cases share. A case puts a bad header before it, adds a line after it or swaps
    // one piece, so that a single thing differs.
    const std::string user = "Password=$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaA\r\n"
                             "Roles=evaluate\r\nUserPath=C:\\U\r\n";
    const std::string head = "[Store]\r\nFormat=kivo-users/1\r\n";
    struct Case {
        std::string text;
        const char* reason;
    };
    // Where a piece is swapped, its offset is searched in user and applied to a fresh copy with
    // the same text, so it fits and user stays as it is for the next row. Another Argon2 variant
    // or p=4 is refused as no Argon2id string of the accepted form, while t=1 keeps the form and
    // fails on its cost. "Op" and "OP" count as one user given twice, in line with the lookup that
    // ignores case.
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
        // Names that are not what they show: turned around, with a hidden mark, or bytes that are no UTF-8.
        {head + "[User Op\xE2\x80\xAEnimda]\r\n" + user, "valid user name"},
        {head + "[User \xEF\xBB\xBFOp]\r\n" + user, "valid user name"},
        {head + "[User Op\xC2\x85]\r\n" + user, "valid user name"},
        {head + "[User M\xFCller]\r\n" + user, "valid user name"},
        {head + "[User Op]\r\n" + std::string(user).replace(user.find("C:\\U"), 4, "C:\\\xE2\x81\xA7U"),
            "UserPath holds a control character, a text direction control, an invisible character or bytes"},
        {head + "[User Op]\r\n" + std::string(user).replace(user.find("C:\\U"), 4, "C:\\\xC0\xAFU"),
            "UserPath holds a control character, a text direction control, an invisible character or bytes"},
        {head + "[User ..]\r\n" + user, "valid user name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UserStore store;
        // The store starts with one user, so the check for an empty list below shows that a failed
        // parse clears what the caller passed in. With a fresh store that check would hold even if
        // the parser never touched it.
        store.users.emplace_back();
        std::string error;
        EXPECT_FALSE(parseUserStore(c.text, &store, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(store.users.empty());
    }
}

// The writer checks the values itself and doesn't rely on the parser having seen them, since a
// caller can change a StoreUser in memory. On failure it leaves the output text alone, whereas the
// parser empties its store.
TEST(UserStore, TheWriterRefusesControlCharactersInEveryValue)
{
    UserStore good;
    std::string error;
    ASSERT_TRUE(parseUserStore(test::UserStoreText().toStdString(), &good, &error)) << error;
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas in the table captures
        // anything.
        void (*change)(StoreUser&);
        const char* key;
    };
    // In the first case the path, written as it is, would end its own line and open a new section
    // with a role of its own. The other rows show that a single character is enough for a refusal,
    // and that the password, the signing values and the retired keys are checked like the path.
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
        {"a right-to-left override (U+202E) in the path", [](StoreUser& u) { u.userPath += "\xE2\x80\xAE"; },
            "UserPath"},
        {"a byte that is no UTF-8 in the path", [](StoreUser& u) { u.userPath += "\xFF"; }, "UserPath"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the damage of one does not carry over into the next.
        UserStore store = good;
        // The second user is changed, so the message has to name the right one and not simply the
        // first. The fixture needs at least two users for this.
        c.change(store.users[1]);
        std::string text = "unchanged";
        // The string is shared by all the cases, and many of them expect the same key and user. A
        // message left from the case before could otherwise satisfy the check below.
        error.clear();
        EXPECT_FALSE(writeUserStore(store, &text, &error));
        EXPECT_EQ(text, "unchanged");
        EXPECT_NE(error.find(std::string("the ") + c.key + " of user " + store.users[1].name), std::string::npos)
            << error;
    }
}

// Well-formed UTF-8 is a value like any, the characters beside the refused ones among it; controls, separators,
// direction controls, characters that show as nothing and every byte sequence that is no UTF-8 are refused, in
// names as in values. A name is also a part of a path: "." and ".." and separators are refused in names only.
TEST(UserStore, OnlyUtf8WithoutHiddenCharactersIsKept)
{
    for (const char* kept : {"C:\\Users\\M\xC3\xBCller", "\xC2\xB5l", "\xC2\xA0", "\xE2\x82\xAC", "\xE2\x80\xA7",
             "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE2\x81\xB0", "\xD8\x9B", "\xEF\xBB\xBE", "\xEF\xBF\xBD", "\xEF\xB8\x90",
             "\xF0\x9F\x98\x80", "\xF3\xA1\x80\x80", "\xF4\x8F\xBF\xBF", "~", ".a", "a..b", "..."}) {
        // The name check wraps each value in "a" and "b", so entries made of dots are tried inside
        // a longer name. The expected result is worked out from the entry: only the first one
        // holds a backslash, so it alone must fail as a name while passing as a value.
        EXPECT_FALSE(isUnsafeStoreText(kept)) << kept;
        // A path is a value, never a name.
        EXPECT_EQ(
            isValidUserName(std::string("a") + kept + "b"), std::string_view(kept).find('\\') == std::string::npos)
            << kept;
    }
    const struct {
        const char* what;
        // A string_view with an explicit length can carry the NUL entry. Built from a plain
        // literal it would end at the NUL and be empty.
        std::string_view text;
    } refused[] = {
        {"a NUL", std::string_view("\0", 1)},
        {"a start of heading", "\x01"},
        {"a unit separator", "\x1F"},
        {"a delete", "\x7F"},
        {"U+0080", "\xC2\x80"},
        {"a next line (U+0085)", "\xC2\x85"},
        {"U+009F", "\xC2\x9F"},
        {"an Arabic letter mark (U+061C)", "\xD8\x9C"},
        {"a left-to-right mark (U+200E)", "\xE2\x80\x8E"},
        {"a right-to-left mark (U+200F)", "\xE2\x80\x8F"},
        {"a line separator (U+2028)", "\xE2\x80\xA8"},
        {"a paragraph separator (U+2029)", "\xE2\x80\xA9"},
        {"a left-to-right embedding (U+202A)", "\xE2\x80\xAA"},
        {"a right-to-left override (U+202E)", "\xE2\x80\xAE"},
        {"a left-to-right isolate (U+2066)", "\xE2\x81\xA6"},
        {"a pop directional isolate (U+2069)", "\xE2\x81\xA9"},
        {"a byte order mark (U+FEFF)", "\xEF\xBB\xBF"},
        {"a soft hyphen (U+00AD)", "\xC2\xAD"},
        {"a combining grapheme joiner (U+034F)", "\xCD\x8F"},
        {"a Hangul filler (U+3164)", "\xE3\x85\xA4"},
        {"a Mongolian vowel separator (U+180E)", "\xE1\xA0\x8E"},
        {"a zero width space (U+200B)", "\xE2\x80\x8B"},
        {"a zero width joiner (U+200D)", "\xE2\x80\x8D"},
        {"a word joiner (U+2060)", "\xE2\x81\xA0"},
        {"an unassigned invisible (U+2065)", "\xE2\x81\xA5"},
        {"an inhibit symmetric swapping (U+206A)", "\xE2\x81\xAA"},
        {"a variation selector (U+FE0F)", "\xEF\xB8\x8F"},
        {"an interlinear annotation anchor (U+FFF9)", "\xEF\xBF\xB9"},
        {"a tag letter (U+E0041)", "\xF3\xA0\x81\x81"},
        {"a cancel tag (U+E007F)", "\xF3\xA0\x81\xBF"},
        {"a variation selector supplement (U+E0100)", "\xF3\xA0\x84\x80"},
        {"a Latin-1 byte", "\xFC"},
        {"a lone continuation byte", "\x80"},
        {"a cut sequence", "\xE2\x82"},
        {"a cut sequence at the end", "\xF0\x9F\x98"},
        {"an overlong slash", "\xC0\xAF"},
        {"an overlong NUL", "\xC0\x80"},
        {"an overlong three-byte form", "\xE0\x80\xAF"},
        {"a surrogate (U+D800)", "\xED\xA0\x80"},
        {"a code point beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"a five-byte form", "\xF8\x88\x80\x80\x80"},
        {"a byte 0xFF", "\xFF"},
    };
    // Three positions matter for broken sequences. Between "a" and "b" a cut sequence is
    // interrupted by an ASCII byte, and alone it runs into the end of the text. At the end of a
    // name it follows valid characters, so a check of the first byte alone would miss it.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(isUnsafeStoreText(std::string("a") + std::string(r.text) + "b"));
        EXPECT_TRUE(isUnsafeStoreText(r.text));
        EXPECT_FALSE(isValidUserName(std::string("Op") + std::string(r.text)));
    }
    // As values these are ordinary text. As names they would point to another directory or add a
    // level once joined to a path, so only the name check refuses them.
    for (const char* path : {".", "..", "a/b", "a\\b", "/", "../Admin1"}) {
        EXPECT_FALSE(isUnsafeStoreText(path)) << path;
        EXPECT_FALSE(isValidUserName(path)) << path;
    }
}

TEST(UserStore, PasswordStringsAreThoseOfTheLibraryAndKeysFollowPasswordAndSalt)
{
    // The bytes not listed are zero. The other salt further down differs from this one in its
    // third byte only.
    const unsigned char salt[kSaltSize] = {1, 2, 3};
    std::string hash, again;
    ASSERT_TRUE(passwordHashString("pässword", salt, &hash));
    ASSERT_TRUE(passwordHashString("pässword", salt, &again));
    EXPECT_EQ(hash, again); // deterministic for the generator
    // rfind with position 0 tests for a prefix without searching the rest of the string. The
    // prefix fixes the variant, the version and the cost settings that the parser asks for.
    EXPECT_EQ(hash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << hash;
    // libsodium returns 0 when the string was made with the given limits. It takes the memory
    // limit in bytes while m= counts KiB, hence the factor: 19456 KiB are 19922944 bytes.
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(hash.c_str(), kPasswordOpsLimit, kPasswordMemLimitKiB * 1024), 0);
    EXPECT_TRUE(verifyPassword(hash, "pässword"));
    EXPECT_FALSE(verifyPassword(hash, "password"));
    std::string random;
    ASSERT_TRUE(newPasswordHashString("pässword", &random));
    // The same password gives another string here because the salt is new on each call. Both still
    // verify, since the string carries its own salt and cost settings.
    EXPECT_NE(random, hash);
    EXPECT_TRUE(verifyPassword(random, "pässword"));

    // The key pair depends on nothing but password and salt: a and b agree, and the one changed
    // salt byte gives c another public key.
    SigningKey a, b, c;
    const unsigned char otherSalt[kSaltSize] = {1, 2, 4};
    ASSERT_TRUE(deriveSigningKey("pässword", salt, &a));
    ASSERT_TRUE(deriveSigningKey("pässword", salt, &b));
    ASSERT_TRUE(deriveSigningKey("pässword", otherSalt, &c));
    EXPECT_EQ(a.publicKey, b.publicKey);
    EXPECT_NE(a.publicKey, c.publicKey);
}
