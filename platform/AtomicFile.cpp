#include "platform/AtomicFile.h"

#include "platform/ErrorOut.h"
#include "platform/PlatformLog.h"
#include "platform/PosixIo.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {

namespace {

constexpr int kUniqueChars = 6; // the "XXXXXX" of mkostemp
static_assert(MaxAtomicFileNameBytes + 2 + kUniqueChars == 255);

// ".<target>.XXXXXX"; with an empty target, that of any file.
bool isTempName(const QString& entry, const QString& target)
{
    const qsizetype nameLength = entry.size() - 2 - kUniqueChars;
    if (nameLength < 1 || !entry.startsWith(QLatin1Char('.')) || entry[1 + nameLength] != QLatin1Char('.'))
        return false;
    for (qsizetype i = entry.size() - kUniqueChars; i < entry.size(); ++i) {
        const char16_t c = entry[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return target.isEmpty() || QStringView(entry).mid(1, nameLength) == target;
}

void removeStale(const QString& folder, const QString& target)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!isTempName(it.fileName(), target))
            continue;
        io::File f;
        struct stat st { };
        if (!f.open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK) || !f.stat(&st) || !S_ISREG(st.st_mode))
            continue;
        // A writer holds its temporary file locked until it renamed it: one that can be locked has no writer.
        if (f.lock(0, 0, true, std::chrono::milliseconds(0)) == io::LockResult::Locked && !io::removeFile(path))
            qCWarning(lcKivoPlatform).noquote()
                << "Cannot remove the stale temporary file" << path << ":" << io::errnoText(errno);
    }
}

// A new temporary file, locked; temp->error() tells why not.
bool createTemp(io::File* temp, const QString& pattern)
{
    while (true) {
        if (!temp->createUnique(pattern))
            return false;
        struct stat st { };
        if (temp->lock(0, 0, true) != io::LockResult::Locked || !temp->stat(&st)) {
            io::removeFile(temp->path());
            temp->close();
            return false;
        }
        // A cleaner that opened it before we locked it took it for stale and removed it: take another name.
        if (st.st_nlink > 0)
            return true;
    }
}

} // namespace

void RemoveStaleTempFiles(const QString& nativeFolder)
{
    removeStale(nativeFolder, QString());
}

bool WriteFileAtomically(const QString& nativePath, const QByteArray& data, QString* error, int newFileMode)
{
    const QFileInfo info(nativePath);
    const QString folder = info.absolutePath();
    const QString target = info.absoluteFilePath();

    mode_t mode = mode_t(newFileMode);
    struct stat st;
    if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return failWith(error, QStringLiteral("%1 is not a regular file").arg(nativePath));
        // A rename would replace it whatever its permissions say; a file without any write permission counts as
        // read-only even for a user whom the system lets write everything.
        if ((st.st_mode & 0222) == 0 || ::access(QFile::encodeName(target).constData(), W_OK) != 0)
            return failWith(error, QStringLiteral("Cannot write %1: the file is read-only.").arg(nativePath));
        mode = st.st_mode & 07777;
    }

    removeStale(folder, info.fileName());
    io::File temp;
    if (!createTemp(&temp, folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX")))
        return failWith(
            error, QStringLiteral("Cannot create a temporary file in %1: %2").arg(folder, temp.errorText()));

    auto abandon = [&](const QString& what, int err) {
        io::removeFile(temp.path());
        temp.close();
        return failWith(error, QStringLiteral("Cannot write %1 (%2): %3").arg(nativePath, what, io::errnoText(err)));
    };
    if (!temp.write(data))
        return abandon(QStringLiteral("write"), temp.error());
    if (!temp.setMode(mode))
        return abandon(QStringLiteral("permissions"), temp.error());
    if (!temp.sync())
        return abandon(QStringLiteral("fsync"), temp.error());
    if (!io::renameFile(temp.path(), target))
        return abandon(QStringLiteral("rename"), errno);
    // The new content is in place; a failed flush of the folder only leaves the rename less durable.
    if (!io::syncFolder(folder))
        qCWarning(lcKivoPlatform).noquote() << "Cannot flush the folder" << folder << ":" << io::errnoText(errno);
    temp.close();
    return true;
}

bool CopyFileAtomically(const QString& nativeSource, const QString& nativeTarget, qint64 maxSize, QString* error)
{
    QByteArray data;
    return io::readFile(nativeSource, &data, error, maxSize) && WriteFileAtomically(nativeTarget, data, error);
}

bool AppendToFile(const QString& nativePath, const QByteArray& data, QString* error, int newFileMode)
{
    io::File f;
    if (!f.open(nativePath, O_WRONLY | O_APPEND | O_CREAT, mode_t(newFileMode)) || !f.write(data) || !f.close())
        return failWith(error, f.errorText());
    return true;
}

} // namespace kivo
