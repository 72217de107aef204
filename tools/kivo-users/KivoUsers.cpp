// kivo-users: creates and keeps the user store users.ini of a reader installation.
//
//   kivo-users --store FILE [--password-stdin] COMMAND ...
//     create NAME [--roles LIST] [--user-path PATH]   a new store whose first user NAME has the role admin
//     add NAME --roles LIST [--user-path PATH] --admin ADMIN
//     passwd NAME --admin ADMIN                       a new password (and signing key; the old key is retired)
//     roles NAME LIST --admin ADMIN
//     disable NAME --admin ADMIN
//     list
//
// Every change but the creation needs the password of an enabled user with the role admin. Passwords are read
// from the terminal without echo, or with --password-stdin one per line from standard input: the admin's first,
// then the new one. They never appear in the output. The store is written atomically with mode 0600.
#include "platform/AtomicFile.h"
#include "platform/PosixIo.h"
#include "readerlibs/common/Files.h"
#include "readerlibs/common/UserStore.h"

#include <QString>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace kivo::krl;

namespace {

constexpr mode_t kStoreMode = 0600;

const char* const kUsage = "usage: kivo-users --store FILE [--password-stdin] COMMAND ...\n"
                           "  create NAME [--roles LIST] [--user-path PATH]\n"
                           "  add NAME --roles LIST [--user-path PATH] --admin ADMIN\n"
                           "  passwd NAME --admin ADMIN\n"
                           "  roles NAME LIST --admin ADMIN\n"
                           "  disable NAME --admin ADMIN\n"
                           "  list\n"
                           "LIST: roles from evaluate, manage, sign, admin, separated by commas\n";

// A password read from the terminal or standard input; wiped when it goes.
class Secret {
public:
    // The destructor wipes as well, so each early return in the functions below clears its
    // password without a call of its own.
    ~Secret() { wipe(); }
    std::string& text() { return m_text; }
    const std::string& text() const { return m_text; }
    void wipe()
    {
        // The bytes are overwritten before clear(), because clear() only sets the length to zero
        // and may leave the characters in the buffer.
        sodium_memzero(m_text.data(), m_text.size());
        m_text.clear();
    }

private:
    std::string m_text;
};

// The command line after parsing. The keys of values keep their dashes, so a lookup uses "--admin"
// and not "admin"; an option that was not given has no entry, which differs from one given with an
// empty value.
struct Options {
    std::string store;
    bool passwordStdin = false;
    std::string command;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> values; // --roles, --user-path, --admin
};

// Returns the exit code, so callers can write "return fail(...)": 1 for a refused or failed
// operation, against 2 from usage() for a wrong command line.
int fail(const std::string& text)
{
    std::cerr << "kivo-users: " << text << "\n";
    return 1;
}

int usage(const std::string& text)
{
    std::cerr << "kivo-users: " << text << "\n" << kUsage;
    return 2;
}

// Options may stand before, between or after the bare words. With "--store s.ini roles bob sign
// --admin eve", the command becomes "roles", the arguments "bob" and "sign", and values["--admin"]
// "eve". Whether an option suits the command is not checked here.
bool parseOptions(int argc, char** argv, Options* o, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--password-stdin") {
            o->passwordStdin = true;
        } else if (a == "--store" || a == "--roles" || a == "--user-path" || a == "--admin") {
            if (i + 1 >= argc) {
                *error = a + " needs a value";
                return false;
            }
            // The next word is taken as the value whatever it looks like, even with leading
            // dashes. An option given twice keeps its last value.
            if (a == "--store")
                o->store = argv[++i];
            else
                o->values[a] = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            *error = "unknown option " + a;
            return false;
        } else if (o->command.empty()) {
            o->command = a;
        } else {
            o->arguments.push_back(a);
        }
    }
    if (o->store.empty() || o->command.empty()) {
        *error = o->store.empty() ? "--store is missing" : "the command is missing";
        return false;
    }
    return true;
}

// One line from standard input, or from the terminal without echo.
bool readPassword(const Options& o, const std::string& prompt, Secret* secret)
{
    // Starts from an empty text, so a Secret used before does not get the new line appended to its
    // old content.
    secret->wipe();
    const bool terminal = !o.passwordStdin;
    // Without --password-stdin a pipe or file as standard input is refused, so taking passwords
    // from a script has to be asked for explicitly.
    if (terminal && !::isatty(STDIN_FILENO)) {
        std::cerr << "kivo-users: passwords are read from a terminal; give --password-stdin to read them from "
                     "standard input\n";
        return false;
    }
    termios saved {};
    if (terminal) {
        // The prompt goes to standard error, which keeps standard output for results, and is
        // flushed so that it shows before the read blocks.
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        // Only the echo flag is changed, on a copy: line editing such as backspace keeps working,
        // and the saved state can be put back unchanged after the loop.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string& line = secret->text();
    line.reserve(1024); // no reallocation leaves a copy behind
    bool ended = false;
    // The int type keeps EOF distinct from every character value.
    for (int c; (c = std::getchar()) != EOF;) {
        if (c == '\n') {
            ended = true;
            break;
        }
        // Characters past the reserved capacity are read but not stored, so the string never grows
        // into a new buffer and the rest of the line is not left over for the next password.
        if (line.size() + 1 < line.capacity())
            line.push_back(static_cast<char>(c));
    }
    // Reached after a line end as well as after end of input, so echo comes back in both cases.
    // The line break is printed because the user's Enter was not echoed.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    // Input with CRLF line ends would otherwise leave a carriage return as the password's last
    // character.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Fails only when the input ends with nothing read. A last line without a line break still
    // counts, and a bare line break gives an empty password with the result true; callers that
    // cannot accept that check for it themselves.
    if (!ended && line.empty()) {
        std::cerr << "kivo-users: no password given\n";
        return false;
    }
    return true;
}

// The new password of a user: twice on a terminal, once from standard input.
bool readNewPassword(const Options& o, const std::string& user, Secret* secret)
{
    if (!readPassword(o, "New password of " + user + ": ", secret))
        return false;
    if (secret->text().empty()) {
        std::cerr << "kivo-users: an empty password is not accepted\n";
        return false;
    }
    // With --password-stdin nothing is repeated, so "passwd" consumes exactly two lines: the
    // admin's password in authenticateAdmin(), then the new one here. "create" asks for no admin
    // and consumes one.
    if (!o.passwordStdin) {
        Secret again;
        if (!readPassword(o, "Repeat the password: ", &again))
            return false;
        if (again.text() != secret->text()) {
            std::cerr << "kivo-users: the passwords differ\n";
            return false;
        }
    }
    return true;
}

// Hash, salt and key are all made before the user is touched, so a failure leaves the user with
// the old password and the matching old key.
bool setPassword(StoreUser* user, const Secret& password, std::string* error)
{
    std::string hash, salt, key;
    if (!newPasswordHashString(password.text(), &hash) || !newSigningKey(password.text(), &salt, &key)) {
        *error = "the password cannot be hashed";
        return false;
    }
    // A user just being created has no key yet, so nothing is retired; on a password change the
    // former key joins the list before it is overwritten.
    if (!user->signKey.empty())
        user->retiredKeys.push_back(user->signKey);
    user->password = hash;
    user->signSalt = salt;
    user->signKey = key;
    return true;
}

// The store's admin, asked for the password: an enabled user with the role admin.
bool authenticateAdmin(const Options& o, const UserStore& store, std::string* error)
{
    const auto admin = o.values.find("--admin");
    if (admin == o.values.end()) {
        *error = "this change needs --admin and the admin's password";
        return false;
    }
    Secret password;
    if (!readPassword(o, "Password of " + admin->second + ": ", &password)) {
        *error = "refused: no admin password";
        return false;
    }
    // The checks run left to right, so the password is verified only for an enabled admin that
    // exists. One message covers every failed check and does not tell which one it was.
    const StoreUser* user = store.find(admin->second);
    const bool ok = user && !user->disabled && user->has(RoleAdmin) && verifyPassword(user->password, password.text());
    if (!ok)
        *error = "refused: " + admin->second + " is no enabled admin of this store, or the password is wrong";
    return ok;
}

// Called on the changed store in memory before it is written. If the only admin is disabled or
// given roles without admin, this returns false and the file stays as it was.
bool hasEnabledAdmin(const UserStore& store)
{
    for (const StoreUser& u : store.users)
        if (!u.disabled && u.has(RoleAdmin))
            return true;
    return false;
}

bool writeStore(const std::string& path, const UserStore& store, std::string* error)
{
    // The text is built first, so a store that cannot be serialised fails before the file or its
    // permissions are touched.
    std::string text;
    if (!writeUserStore(store, &text, error))
        return false;
    const QString native = QString::fromStdString(path);
    // An existing file keeps its permissions through the atomic write: narrow them first.
    if (fileExists(path)) {
        // O_NOFOLLOW makes the open fail when the path itself is a symbolic link, so the
        // permissions of the link's target are not changed.
        kivo::io::File f;
        if (!f.open(native, O_RDONLY | O_NOFOLLOW) || !f.setMode(kStoreMode)) {
            *error = "cannot set the permissions of " + path + ": " + f.errorText().toStdString();
            return false;
        }
    }
    QString why;
    if (!kivo::WriteFileAtomically(native, QByteArray::fromStdString(text), &why, kStoreMode)) {
        *error = why.toStdString();
        return false;
    }
    return true;
}

// Loads the store, checks the request, changes the copy in memory and writes it as the last step.
// Every return before writeStore() therefore leaves the file unchanged.
int run(const Options& o)
{
    const std::string commands[] = {"create", "add", "passwd", "roles", "disable", "list"};
    if (std::find(std::begin(commands), std::end(commands), o.command) == std::end(commands))
        return usage("unknown command " + o.command);
    const std::string name = o.arguments.empty() ? std::string() : o.arguments[0];
    std::string error;
    UserStore store;
    // Creation starts from an empty store and refuses an existing file; the other commands need a
    // store that loads.
    if (o.command == "create") {
        if (o.arguments.size() != 1)
            return usage("create takes one user name");
        if (fileExists(o.store))
            return fail(o.store + " exists already");
    } else if (!loadUserStoreFile(o.store, &store, &error)) {
        return fail(error);
    }

    // Listing changes nothing and returns before the admin check, so it asks for no password. It
    // shows whether a signing key exists, not the key.
    if (o.command == "list") {
        if (!o.arguments.empty())
            return usage("list takes no arguments");
        for (const StoreUser& u : store.users)
            std::cout << u.name << "\troles=" << rolesText(u.roles) << "\tpath=" << u.userPath
                      << "\tsigning key=" << (u.signKey.empty() ? "no" : "yes") << (u.disabled ? "\tdisabled" : "")
                      << "\n";
        return 0;
    }

    const size_t expected = o.command == "roles" ? 2 : 1;
    if (o.arguments.size() != expected)
        return usage(o.command + " takes " + (expected == 2 ? "a user name and a role list" : "one user name"));
    // A new store has no admin who could be asked, so creation skips this check.
    if (o.command != "create" && !authenticateAdmin(o, store, &error))
        return fail(error);

    unsigned roles = 0;
    const auto rolesOption = o.values.find("--roles");
    const auto pathOption = o.values.find("--user-path");
    const std::string userPath = pathOption == o.values.end() ? std::string() : pathOption->second;
    // A line break would end the value in the store and start a line of the caller's choosing.
    if (isUnsafeStoreText(userPath))
        return fail(std::string("the user path ") + kUnsafeTextReason + ": nothing was changed");
    if (o.command == "create" || o.command == "add") {
        if (!isValidUserName(name))
            return fail("this is no valid user name (UTF-8 of at most 64 bytes, not \".\" or \"..\", no \"%[]=,/\\\", "
                        "no blanks at either end, no control character, text direction control or invisible "
                        "character): nothing was changed");
        if (store.find(name))
            return fail("the store holds " + name + " already");
        if (rolesOption == o.values.end() && o.command == "add")
            return usage("add needs --roles");
        if (rolesOption != o.values.end() && !parseRoles(rolesOption->second, &roles))
            return fail("unknown or repeated role in \"" + rolesOption->second + "\"");
        // The role admin is added to whatever --roles names: "--roles sign" gives sign and admin,
        // and no option gives admin alone.
        if (o.command == "create")
            roles |= RoleAdmin;
        if ((roles & RoleEvaluate) && userPath.empty())
            return fail("a user who may log in needs --user-path");
        StoreUser user;
        user.name = name;
        user.roles = roles;
        user.userPath = userPath;
        Secret password;
        // readNewPassword() prints its own reason and leaves error empty, while setPassword()
        // fills it; the fallback text serves the first case.
        if (!readNewPassword(o, name, &password) || !setPassword(&user, password, &error))
            return fail(error.empty() ? "no password set" : error);
        store.users.push_back(std::move(user));
    } else {
        // Points into store, so the changes below alter the entry that writeStore() saves.
        StoreUser* user = store.find(name);
        if (!user)
            return fail("the store holds no user " + name);
        if (o.command == "passwd") {
            Secret password;
            if (!readNewPassword(o, user->name, &password) || !setPassword(user, password, &error))
                return fail(error.empty() ? "no password set" : error);
        } else if (o.command == "roles") {
            if (!parseRoles(o.arguments[1], &roles))
                return fail("unknown or repeated role in \"" + o.arguments[1] + "\"");
            // Uses the path already in the store; a --user-path given with this command is not
            // applied.
            if ((roles & RoleEvaluate) && user->userPath.empty())
                return fail(user->name + " has no user path and cannot get the role evaluate");
            // Replaces the whole set: a role missing from the list is taken away.
            user->roles = roles;
        } else {
            user->disabled = true;
        }
        if (!hasEnabledAdmin(store))
            return fail("refused: the store would keep no enabled admin");
    }
    if (!writeStore(o.store, store, &error))
        return fail(error);
    std::cout << o.command << ": " << name << " done\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, &o, &error))
        return usage(error);
    // A negative result is the only failure, as libsodium returns 1 when it is already
    // initialised. This has to come before run(), which hashes and verifies passwords.
    if (sodium_init() < 0)
        return fail("libsodium cannot be initialised");
    return run(o);
}
