#pragma once
// What the user manager needs of the reader software's login library: the login itself and the look-up of a user
// the program was told about by the registry or the command line. The data layer installs the implementation
// over the export/import manager at start-up; tests install fakes. Nothing installed: no login is possible.

#include "core/Manager.h"

#include <QString>

namespace kivo {

class ILoginService {
public:
    virtual ~ILoginService() = default;
    // Shows the login. True when the login routine ran: userName (with "%" and the access code for a user with
    // full rights) and userPath (Windows form) are then set, or both empty when the user cancelled or was refused.
    // False when the library or the routine is missing or failed (LastError says why).
    virtual bool LoginUser(QString& userName, QString& userPath, int readerNumber) = 0;
    // True when the store could be asked: exists when it holds an enabled user of that name who may log in,
    // manage when that user has full rights. False when the library or the routine is missing or failed.
    virtual bool UserExists(const QString& name, bool& exists, bool& manage) = 0;
    virtual QString LastError() const = 0;
};

TManagerInstance<ILoginService>& LoginServiceInstance();
ILoginService* GetLoginService();

} // namespace kivo
