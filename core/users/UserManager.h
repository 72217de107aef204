#pragma once
// The program's one user at a time, with the user's folders and the execute-only flag (an execute-only user may
// evaluate test runs but not manage templates, layouts or template buttons, assign or edit layouts, or reset
// settings).
//
// Full rights come only from a login in the running program: the login library appends the access code to the
// name of a user with full rights, and Login hands that name to SetUser. The access code is no secret (anyone can
// compute it), so a name from the registry or the command line never gets full rights through it: such a name
// must belong to an enabled user of the user store, loses any "%" part and is execute-only until a login.

#include "core/Manager.h"

#include <QString>

namespace kivo {

class TUser {
public:
    QString Name;
    QString DataPath; // ends with "\"
    QString UserPath; // ends with "\"
    quint8 ExecuteOnly = 0;
    bool FromLogin = false; // set by a login in this program, not taken from the registry or the command line

    bool IsExecuteOnly() const { return ExecuteOnly == 1; }
    void SetUserData(const QString& name, const QString& dataPath, const QString& userPath, bool executeOnly);
};

class IUserManager {
public:
    virtual ~IUserManager() = default;
    // The installation's USER (data path USERPATH, user path UserRoot) when the user store knows that user:
    // execute-only whatever the registry says. False, changing nothing, when the registry holds no user or the
    // user cannot be confirmed.
    virtual bool LoadUserFromRegistry(const QString& readerCode, int instance) = 0;
    // The current user, never null.
    virtual const TUser* GetUser() const = 0;
    // The login library's dialog; a user with full rights gets them here. False, changing nothing, when the user
    // cancels or is refused, or the library fails (then after a message box).
    virtual bool Login() = 0;
    // Mode 1 execute-only, 0 full rights, -1 decided by the access code in the name. False, changing nothing, for
    // an empty name or path.
    virtual bool SetUser(const QString& name, const QString& dataPath, const QString& userPath, int mode) = 0;
    // A user named by the registry or the command line: set execute-only, without its "%" part, when the user
    // store holds an enabled user of that name who may log in; false, changing nothing, otherwise and when the
    // store cannot be asked.
    virtual bool SetExternalUser(const QString& name, const QString& dataPath, const QString& userPath) = 0;
};

class TUserManager : public TManager, public IUserManager {
public:
    bool LoadUserFromRegistry(const QString& readerCode, int instance) override;
    const TUser* GetUser() const override { return &m_user; }
    bool Login() override;
    bool SetUser(const QString& name, const QString& dataPath, const QString& userPath, int mode) override;
    bool SetExternalUser(const QString& name, const QString& dataPath, const QString& userPath) override;

    // The up to four characters after the first "%"; empty without "%".
    static QString SplitUserCode(const QString& name);
    // The name before the first "%"; the whole name without "%".
    static QString StripUserCode(const QString& name);
    // True when exactly the four characters of the name's access code follow its "%".
    static bool IsAccessCodeValid(const QString& name);
    // The access code of a user name (without "%").
    static QString AccessCode(const QString& userName);

private:
    TUser m_user;
};

TManagerInstance<IUserManager>& UserManagerInstance();
IUserManager* GetUserManager();

} // namespace kivo
