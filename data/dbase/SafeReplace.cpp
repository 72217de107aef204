#include "data/dbase/SafeReplace.h"

#include "platform/PosixIo.h"

#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>

namespace kivo::dbase {

namespace {

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

void setError(DbError* error, quint8 sub, const QString& message)
{
    dbase::setError(error, DbCatFile, sub, message);
}

} // namespace

bool writeFileFlushed(const QString& path, const QByteArray& data, DbError* error)
{
    io::File f;
    if (!f.open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        setError(error, DbFileIo, QStringLiteral("Cannot write %1: %2").arg(path, f.errorText()));
        return false;
    }
    if (!f.write(data) || !f.sync() || !f.close()) {
        const QString reason = f.errorText();
        f.close();
        io::removeFile(path);
        setError(error, DbFileIo, QStringLiteral("Cannot write %1: %2").arg(path, reason));
        return false;
    }
    return true;
}

namespace {

QString bakOf(const QString& target)
{
    return target + QStringLiteral(".bak");
}

} // namespace

bool replaceFilesKeeping(const QList<FileReplacement>& files, KeptReplacement* kept, DbError* error)
{
    *kept = KeptReplacement();
    QList<bool> hadTarget;
    for (const FileReplacement& f : files) {
        hadTarget.append(exists(f.target));
        if (hadTarget.last())
            io::removeFile(bakOf(f.target)); // left over from an earlier failure; the target is the valid copy
    }
    auto dropReplacements = [&]() {
        for (const FileReplacement& f : files)
            io::removeFile(f.replacement);
    };

    // 1. Every target becomes its .bak.
    for (int i = 0; i < files.size(); ++i) {
        if (!hadTarget[i])
            continue;
        if (!io::renameFile(files[i].target, bakOf(files[i].target))) {
            const int code = errno;
            for (int k = 0; k < i; ++k)
                if (hadTarget[k])
                    io::renameFile(bakOf(files[k].target), files[k].target);
            dropReplacements();
            setError(error, DbFileIo,
                QStringLiteral("Cannot rename %1 to %2: %3; the table is unchanged")
                    .arg(files[i].target, bakOf(files[i].target), io::errnoText(code)));
            return false;
        }
    }
    // 2. Every replacement takes its target's name.
    for (int i = 0; i < files.size(); ++i) {
        if (io::renameFile(files[i].replacement, files[i].target))
            continue;
        const int code = errno;
        QStringList unrestored;
        for (int k = 0; k < files.size(); ++k) {
            if (hadTarget[k]) {
                if (!io::renameFile(bakOf(files[k].target), files[k].target))
                    unrestored.append(bakOf(files[k].target));
            } else if (k < i) {
                io::removeFile(files[k].target);
            }
        }
        dropReplacements();
        QString message = QStringLiteral("Cannot rename %1 to %2: %3")
                              .arg(files[i].replacement, files[i].target, io::errnoText(code));
        if (unrestored.isEmpty())
            message += QStringLiteral("; the table is unchanged");
        else
            message += QStringLiteral("; the old files are kept as %1").arg(unrestored.join(QStringLiteral(", ")));
        setError(error, DbFileIo, message);
        return false;
    }
    // 3. The new names are durable before the old copies may go (as far as the folder can be flushed: the new files
    // are in place already, so a failed flush fails nothing).
    if (!files.isEmpty())
        io::syncFolder(QFileInfo(files.first().target).absolutePath());
    kept->files = files;
    kept->hadTarget = hadTarget;
    return true;
}

bool commitReplacement(KeptReplacement* kept, DbError* error)
{
    QStringList left;
    for (int i = 0; i < kept->files.size(); ++i)
        if (kept->hadTarget[i] && !io::removeFile(bakOf(kept->files[i].target)))
            left.append(bakOf(kept->files[i].target));
    *kept = KeptReplacement();
    if (left.isEmpty())
        return true;
    setError(error, DbFileIo, QStringLiteral("Cannot delete %1").arg(left.join(QStringLiteral(", "))));
    return false;
}

bool restoreReplacement(KeptReplacement* kept, DbError* error)
{
    QStringList unrestored;
    for (int i = 0; i < kept->files.size(); ++i) {
        const QString& target = kept->files[i].target;
        if (kept->hadTarget[i]) {
            if (!io::renameFile(bakOf(target), target))
                unrestored.append(bakOf(target));
        } else if (!io::removeFile(target)) {
            unrestored.append(target);
        }
    }
    if (!kept->files.isEmpty())
        io::syncFolder(QFileInfo(kept->files.first().target).absolutePath());
    *kept = KeptReplacement();
    if (unrestored.isEmpty())
        return true;
    setError(error, DbFileIo,
        QStringLiteral("Cannot put back the former files; they are kept as %1")
            .arg(unrestored.join(QStringLiteral(", "))));
    return false;
}

namespace {

// The names of the files a settling step could not rename or remove.
class Settling {
public:
    void rename(const QString& from, const QString& to)
    {
        if (!io::renameFile(from, to))
            m_failed.append(from);
    }
    void removeIfThere(const QString& path)
    {
        if (exists(path) && !io::removeFile(path))
            m_failed.append(path);
    }
    bool done(const QString& what, const QList<FileReplacement>& files, DbError* error) const
    {
        if (!files.isEmpty())
            io::syncFolder(QFileInfo(files.first().target).absolutePath());
        if (m_failed.isEmpty())
            return true;
        setError(error, DbFileIo, QStringLiteral("Cannot %1 %2").arg(what, m_failed.join(QStringLiteral(", "))));
        return false;
    }

private:
    QStringList m_failed;
};

} // namespace

bool rollBackReplacement(const KeptReplacement& cut, DbError* error)
{
    Settling s;
    for (int i = 0; i < cut.files.size(); ++i) {
        const FileReplacement& f = cut.files[i];
        const bool had = i < cut.hadTarget.size() && cut.hadTarget[i];
        // A ".bak" beside both files is a leftover of an earlier failure that the replacement never reached: the
        // target is the valid copy. Once either name is gone, the ".bak" is this replacement's former target.
        if (exists(bakOf(f.target)) && (!exists(f.target) || !exists(f.replacement)))
            s.rename(bakOf(f.target), f.target); // the old file takes its name back, over the replacement
        else if (exists(bakOf(f.target)))
            s.removeIfThere(bakOf(f.target));
        else if (!had && !exists(f.replacement))
            s.removeIfThere(f.target); // a new file without a former one took the name
        s.removeIfThere(f.replacement);
    }
    return s.done(QStringLiteral("put back"), cut.files, error);
}

bool finishReplacement(const KeptReplacement& cut, DbError* error)
{
    Settling s;
    for (const FileReplacement& f : cut.files) {
        // Every replacement was written and flushed before the first target went aside.
        if (!exists(f.target) && exists(f.replacement))
            s.rename(f.replacement, f.target);
        s.removeIfThere(bakOf(f.target));
        s.removeIfThere(f.replacement);
    }
    return s.done(QStringLiteral("complete the replacement of"), cut.files, error);
}

bool replaceFiles(const QList<FileReplacement>& files, DbError* error)
{
    KeptReplacement kept;
    if (!replaceFilesKeeping(files, &kept, error))
        return false;
    commitReplacement(&kept, nullptr); // a .bak that stays is removed by the next replacement
    return true;
}

} // namespace kivo::dbase
