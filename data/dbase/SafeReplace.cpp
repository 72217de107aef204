#include "data/dbase/SafeReplace.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kivo::dbase {

namespace {

std::atomic<RenameFunction> g_rename {nullptr};

int doRename(const QString& from, const QString& to)
{
    RenameFunction f = g_rename.load();
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    return f ? f(a.constData(), b.constData()) : std::rename(a.constData(), b.constData());
}

bool exists(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), F_OK) == 0;
}

void removeFile(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

void setError(DbError* error, quint8 sub, const QString& message)
{
    dbase::setError(error, DbCatFile, sub, message);
}

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void syncFolder(const QString& file)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void setRenameFunctionForTests(RenameFunction function)
{
    g_rename = function;
}

bool writeFileFlushed(const QString& path, const QByteArray& data, DbError* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, DbFileIo, QStringLiteral("Cannot write %1: %2").arg(path, errnoText(errno)));
        return false;
    }
    const char* p = data.constData();
    size_t left = size_t(data.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = errno;
            ::close(fd);
            removeFile(path);
            setError(error, DbFileIo, QStringLiteral("Cannot write %1: %2").arg(path, errnoText(code)));
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        removeFile(path);
        setError(error, DbFileIo, QStringLiteral("Cannot flush %1: %2").arg(path, errnoText(code)));
        return false;
    }
    ::close(fd);
    return true;
}

bool replaceFiles(const QList<FileReplacement>& files, DbError* error)
{
    auto bakOf = [](const QString& target) { return target + QStringLiteral(".bak"); };
    QList<bool> hadTarget;
    for (const FileReplacement& f : files) {
        hadTarget.append(exists(f.target));
        if (hadTarget.last())
            removeFile(bakOf(f.target)); // left over from an earlier failure; the target is the valid copy
    }
    auto dropReplacements = [&]() {
        for (const FileReplacement& f : files)
            removeFile(f.replacement);
    };

    // 1. Every target becomes its .bak.
    for (int i = 0; i < files.size(); ++i) {
        if (!hadTarget[i])
            continue;
        if (doRename(files[i].target, bakOf(files[i].target)) != 0) {
            const int code = errno;
            for (int k = 0; k < i; ++k)
                if (hadTarget[k])
                    doRename(bakOf(files[k].target), files[k].target);
            dropReplacements();
            setError(error, DbFileIo,
                QStringLiteral("Cannot rename %1 to %2: %3; the table is unchanged")
                    .arg(files[i].target, bakOf(files[i].target), errnoText(code)));
            return false;
        }
    }
    // 2. Every replacement takes its target's name.
    for (int i = 0; i < files.size(); ++i) {
        if (doRename(files[i].replacement, files[i].target) == 0)
            continue;
        const int code = errno;
        QStringList unrestored;
        for (int k = 0; k < files.size(); ++k) {
            if (hadTarget[k]) {
                if (doRename(bakOf(files[k].target), files[k].target) != 0)
                    unrestored.append(bakOf(files[k].target));
            } else if (k < i) {
                removeFile(files[k].target);
            }
        }
        dropReplacements();
        QString message
            = QStringLiteral("Cannot rename %1 to %2: %3").arg(files[i].replacement, files[i].target, errnoText(code));
        if (unrestored.isEmpty())
            message += QStringLiteral("; the table is unchanged");
        else
            message += QStringLiteral("; the old files are kept as %1").arg(unrestored.join(QStringLiteral(", ")));
        setError(error, DbFileIo, message);
        return false;
    }
    // 3. The new names are durable before the old copies go.
    if (!files.isEmpty())
        syncFolder(files.first().target);
    for (int i = 0; i < files.size(); ++i)
        if (hadTarget[i])
            removeFile(bakOf(files[i].target));
    return true;
}

} // namespace kivo::dbase
