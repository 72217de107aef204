/*
 * Keeps the one slot through which the process reaches its business layer, and decides whether the
 * current user may change test runs. CheckUserMayChange asks UserMayChange first and only on a
 * refusal shows the text of RefusedChangeText.
 */
#include "data/testruns/BusinessLayerInterface.h"

#include "core/boxes/UserMessages.h"
#include "core/users/UserManager.h"

#include <iterator>

namespace kivo {

std::atomic<bool> NoAuditTrail {false};

TManagerInstance<IBusinessLayer>& BusinessLayerInstance()
{
    // Built on the first call, so the slot is ready even for code that runs during static
    // initialisation.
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
    // With no user manager installed, no change is refused.
    return !users || !users->GetUser()->IsExecuteOnly();
}

QString RefusedChangeText(TRunChange change, const QString& userName)
{
    // In the order of TRunChange.
    static const char* const refused[] = {"test runs can not be copied", "test runs can not be deleted",
        "test runs can not be imported", "test runs can not be exported", "test runs can not be merged",
        "the comment of a test run can not be changed", "test runs can not be signed",
        "test run settings can not be saved", "test run settings can not be reset",
        "layouts can not be assigned to test runs"};
    // The enum value is the index into the texts: this stops a missing text at compile time while
    // AssignLayout stays last, but not two texts in swapped order.
    static_assert(std::size(refused) == size_t(TRunChange::AssignLayout) + 1);
    return QStringLiteral("User %1 has limited rights (read only): %2!")
        .arg(userName, QLatin1String(refused[size_t(change)]));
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
