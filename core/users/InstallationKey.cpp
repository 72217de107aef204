/*
 * Loads a 32-byte key from a small text file and reports a failure as text in the returned object.
 * Load finds the path and leaves the rest to LoadFile, which opens the file first, then judges it
 * by type, owner and permissions, and only then reads and parses it. The text read and the lines
 * cut from it are zeroed whether or not the key is accepted.
 */
#include "core/users/InstallationKey.h"

#include "core/GlobalPaths.h"
#include "platform/PosixIo.h"

#include <QByteArray>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {

namespace {

const QByteArray kKeyHeader = QByteArrayLiteral("kivo-hmac-sha256/1");
constexpr qint64 kMaxKeyFileSize = 4096;

bool isLowerHex(const QByteArray& text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

TInstallationKey::~TInstallationKey()
{
    sodium_memzero(m_bytes.data(), m_bytes.size());
}

// Each copy holds its own bytes in the array, and its own destructor wipes them.
TInstallationKey::TInstallationKey(const TInstallationKey& other) = default;
TInstallationKey& TInstallationKey::operator=(const TInstallationKey& other) = default;

QString TInstallationKey::FilePath()
{
    QString folder = GetUserDBPath();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    return folder + QStringLiteral("kivo-hash.key");
}

TInstallationKey TInstallationKey::Load()
{
    TInstallationKey key;
    if (ControlSoftwareDir.isEmpty()) {
        key.m_error = QStringLiteral("key unusable: the reader software's folder is not known");
        return key;
    }
    QString error;
    const QString native = NativePath(FilePath(), &error);
    if (native.isEmpty()) {
        key.m_error = QStringLiteral("key unusable: %1: %2").arg(FilePath(), error);
        return key;
    }
    return LoadFile(native);
}

TInstallationKey TInstallationKey::LoadFile(const QString& nativePath)
{
    TInstallationKey key;
    // Returns a copy of key with m_valid still false, so it must run before m_valid is set.
    auto refuse = [&](const QString& why) {
        key.m_error = QStringLiteral("key unusable: %1: %2").arg(nativePath, why);
        return key;
    };
    // O_NOFOLLOW refuses a link; O_NONBLOCK keeps a FIFO from blocking the open before fstat refuses it.
    io::File file;
    if (!file.open(nativePath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK))
        return refuse(file.errorText());
    struct stat st { };
    QByteArray content;
    // The first failed test decides, and reading comes last. The mask keeps the bits beyond 0640:
    // mode 0600 leaves 0 and passes, 0644 leaves 0004 and is refused, and so is a set-id bit.
    QString problem;
    if (!file.stat(&st))
        problem = file.errorText();
    else if (!S_ISREG(st.st_mode))
        problem = QStringLiteral("not a regular file");
    else if (st.st_uid != ::geteuid() && st.st_uid != 0)
        problem = QStringLiteral("owned by another user");
    else if ((st.st_mode & 07777 & ~mode_t(0640)) != 0)
        problem = QStringLiteral("permissions %1 are wider than 0640").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    else if (!file.readAll(&content, kMaxKeyFileSize))
        problem = file.error() == EFBIG ? QStringLiteral("too large") : QStringLiteral("cannot be read");
    file.close();
    auto wipe = [&] { sodium_memzero(content.data(), size_t(content.size())); };
    if (!problem.isEmpty()) {
        wipe();
        return refuse(problem);
    }

    // A final newline yields an empty last piece, which is dropped: header, digits and newline
    // give 2 lines, but one more blank line makes 3 and is refused.
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // The count must be tested first, as it guards lines[0] and lines[1]. sodium_hex2bin would
    // take upper case too, hence isLowerHex.
    const bool wellFormed = lines.size() == 2 && lines[0] == kKeyHeader && lines[1].size() == 2 * Size
        && isLowerHex(lines[1]) && sodium_init() >= 0
        && sodium_hex2bin(key.m_bytes.data(), key.m_bytes.size(), lines[1].constData(), size_t(lines[1].size()),
               nullptr, nullptr, nullptr)
            == 0;
    // split made copies, so wiping content does not reach them.
    for (QByteArray& line : lines)
        sodium_memzero(line.data(), size_t(line.size()));
    wipe();
    if (!wellFormed) {
        sodium_memzero(key.m_bytes.data(), key.m_bytes.size());
        return refuse(QStringLiteral("not a key file of the form kivo-hmac-sha256/1"));
    }
    key.m_valid = true;
    return key;
}

} // namespace kivo
