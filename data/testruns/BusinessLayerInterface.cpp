#include "data/testruns/BusinessLayerInterface.h"

#include "core/boxes/UserMessages.h"
#include "core/users/UserManager.h"

namespace kivo {

std::atomic<bool> NoAuditTrail {false};

TManagerInstance<IBusinessLayer>& BusinessLayerInstance()
{
    static TManagerInstance<IBusinessLayer> instance;
    return instance;
}

IBusinessLayer* GetBusinessLayer()
{
    return BusinessLayerInstance().Get();
}

bool UserMayChange(TRunChange change)
{
    if (change == TRunChange::Export || change == TRunChange::Signature)
        return true;
    const IUserManager* users = GetUserManager();
    return !users || !users->GetUser()->IsExecuteOnly();
}

QString RefusedChangeText(TRunChange change, const QString& userName)
{
    QString what;
    switch (change) {
    case TRunChange::Copy:
        what = QStringLiteral("test runs can not be copied");
        break;
    case TRunChange::Delete:
        what = QStringLiteral("test runs can not be deleted");
        break;
    case TRunChange::Import:
        what = QStringLiteral("test runs can not be imported");
        break;
    case TRunChange::Export:
        what = QStringLiteral("test runs can not be exported");
        break;
    case TRunChange::Merge:
        what = QStringLiteral("test runs can not be merged");
        break;
    case TRunChange::Comment:
        what = QStringLiteral("the comment of a test run can not be changed");
        break;
    case TRunChange::Signature:
        what = QStringLiteral("test runs can not be signed");
        break;
    case TRunChange::SettingsSave:
        what = QStringLiteral("test run settings can not be saved");
        break;
    case TRunChange::ResetSettings:
        what = QStringLiteral("test run settings can not be reset");
        break;
    case TRunChange::AssignLayout:
        what = QStringLiteral("layouts can not be assigned to test runs");
        break;
    }
    return QStringLiteral("User %1 has limited rights (read only): %2!").arg(userName, what);
}

bool CheckUserMayChange(TRunChange change, const QString& caption, QObject* owner)
{
    if (UserMayChange(change))
        return true;
    const IUserManager* users = GetUserManager();
    Warn(RefusedChangeText(change, users ? users->GetUser()->Name : QString()), caption, owner);
    return false;
}

} // namespace kivo
