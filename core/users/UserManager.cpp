/*
 * Keeps the current user and replaces it only when a name and both paths are at hand. Login, the
 * registry and external callers end in SetUser, which decides on execute-only, stores the paths
 * with a trailing delimiter and refills the path table. A name may carry a percent mark and an
 * access code computed from the part before it; in mode -1 a wrong code makes the user
 * execute-only.
 */
#include "core/users/UserManager.h"

#include "core/GlobalPaths.h"
#include "core/ReaderRegistry.h"
#include "core/boxes/UserMessages.h"
#include "core/users/LoginService.h"
#include "readerlibs/kivo_readerlib.h"

namespace kivo {

namespace {

const QChar kCodeMark = QLatin1Char('%');
const QChar kDelimiter = QLatin1Char('\\');

QString withDelimiter(const QString& path)
{
    return path.endsWith(kDelimiter) ? path : path + kDelimiter;
}

QString withoutDelimiter(QString path)
{
    // The loop brings a path made only of delimiters down to an empty one, which SetUser relies on
    // to refuse it.
    while (path.endsWith(kDelimiter))
        path.chop(1);
    return path;
}

} // namespace

void TUser::SetUserData(const QString& name, const QString& dataPath, const QString& userPath, bool executeOnly)
{
    Name = name;
    DataPath = dataPath;
    UserPath = userPath;
    ExecuteOnly = executeOnly ? 1 : 0;
}

QString TUserManager::SplitUserCode(const QString& name)
{
    const qsizetype mark = name.indexOf(kCodeMark);
    return mark < 0 ? QString() : name.mid(mark + 1, KRL_ACCESS_CODE_LENGTH);
}

QString TUserManager::StripUserCode(const QString& name)
{
    const qsizetype mark = name.indexOf(kCodeMark);
    return mark < 0 ? name : name.left(mark);
}

QString TUserManager::AccessCode(const QString& userName)
{
    char code[KRL_ACCESS_CODE_LENGTH + 1];
    KrlAccessCode(userName.toUtf8().constData(), code);
    return QString::fromLatin1(code);
}

bool TUserManager::IsAccessCodeValid(const QString& name)
{
    const qsizetype mark = name.indexOf(kCodeMark);
    // The length must match exactly: surplus text after the code makes it invalid, although
    // SplitUserCode would cut it off.
    if (mark < 0 || name.size() - mark - 1 != KRL_ACCESS_CODE_LENGTH)
        return false;
    return name.mid(mark + 1) == AccessCode(name.left(mark));
}

bool TUserManager::SetUser(const QString& name, const QString& dataPath, const QString& userPath, int mode)
{
    const QString stored = mode == -1 ? StripUserCode(name) : name;
    // The former user stays when there is nobody to replace it with: an empty user, or a data path of "\" that
    // would name the root of a drive.
    if (stored.trimmed().isEmpty() || withoutDelimiter(dataPath).isEmpty() || withoutDelimiter(userPath).isEmpty())
        return false;
    // Mode 1 forces execute-only, while -1 lets the name decide: no mark or a valid code gives
    // false, a wrong code true. The test needs name, because stored has lost its code by then.
    const bool executeOnly = mode == -1 ? name.contains(kCodeMark) && !IsAccessCodeValid(name) : mode == 1;
    m_user.SetUserData(stored, withDelimiter(dataPath), withDelimiter(userPath), executeOnly);
    // Login sets this to true after its call, so the reset has to happen in here and not later.
    m_user.FromLogin = false;
    // Filled only while empty, so a later user does not move it. A user path "D:\U\" gives
    // "D:\U\Report".
    if (ExportDir.isEmpty())
        ExportDir = withoutDelimiter(userPath) + QStringLiteral("\\Report");
    FillPathKeyTable(m_user.Name, m_user.DataPath, m_user.UserPath);
    return true;
}

bool TUserManager::SetExternalUser(const QString& name, const QString& dataPath, const QString& userPath)
{
    const QString stripped = StripUserCode(name);
    ILoginService* login = GetLoginService();
    bool exists = false, manage = false;
    if (stripped.trimmed().isEmpty() || !login || !login->UserExists(stripped, exists, manage) || !exists)
        return false;
    // With the code stripped and mode 1 given, a user set this way is execute-only even when the
    // store reports full rights.
    return SetUser(stripped, dataPath, userPath, 1);
}

bool TUserManager::LoadUserFromRegistry(const QString& readerCode, int instance)
{
    QString user, userPath, userRoot;
    bool executeOnly = false;
    if (!ReadReaderUserSettings(readerCode, instance, user, userPath, userRoot, executeOnly))
        return false;
    return SetExternalUser(user, userPath, userRoot);
}

bool TUserManager::Login()
{
    ILoginService* login = GetLoginService();
    QString name, path;
    if (!login || !login->LoginUser(name, path, ReaderInstance)) {
        const QString why = login ? login->LastError() : QStringLiteral("No login library is available.");
        Stop(why + QStringLiteral("\rPlease contact support!"), QStringLiteral("User login"));
        return false;
    }
    if (name.isEmpty())
        return false; // cancelled or refused: the former user stays
    const QString folder = withoutDelimiter(path);
    // A name without a mark is execute-only. The path "D:\U\" ends up as data path "D:\U\Data\"
    // and user path "D:\U\".
    if (!SetUser(name, folder + QStringLiteral("\\Data"), folder, name.contains(kCodeMark) ? -1 : 1))
        return false;
    m_user.FromLogin = true;
    return true;
}

TManagerInstance<IUserManager>& UserManagerInstance()
{
    static TManagerInstance<IUserManager> instance([] { return std::make_unique<TUserManager>(); });
    return instance;
}

IUserManager* GetUserManager()
{
    return UserManagerInstance().Get();
}

} // namespace kivo
