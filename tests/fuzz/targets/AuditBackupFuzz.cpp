// Audit-trail backup files on arbitrary bytes, read as the backup of run 7 under a fixed installation key. Lines
// that read must come back, intact, from the backup written for them; and as the reader takes every number in
// one form only, a file that checks (intact, or unprotected and of this run) is the very file the writer writes
// for its lines.
#include "core/errors/AuditTrail.h"
#include "core/users/InstallationKey.h"
#include "tests/support/FuzzCheck.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

#include <sys/stat.h>

using namespace kivo;

namespace {

constexpr qint32 kRun = 7;

// The key of the seeds in the corpus: 32 bytes 0xCC.
const TInstallationKey& fuzzKey()
{
    static const TInstallationKey key = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kivo-hash.key"));
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly));
        f.write("kivo-hmac-sha256/1\n" + QByteArray(64, 'c') + "\n");
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0600);
        TInstallationKey k = TInstallationKey::LoadFile(path);
        FUZZ_CHECK(k.IsValid());
        return k;
    }();
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TInstallationKey& key = fuzzKey();
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList lines;
    const TAuditTrailBackupState state = ParseAuditTrailBackup(content, kRun, &key, &lines);
    FUZZ_CHECK(state != abMissing);
    if (lines.isEmpty() && state == abChanged)
        return 0; // not well formed (or well formed without lines)

    QStringList again;
    FUZZ_CHECK(ParseAuditTrailBackup(AuditTrailBackupContent(lines, kRun, &key), kRun, &key, &again) == abIntact);
    FUZZ_CHECK(again == lines);
    again.clear();
    FUZZ_CHECK(
        ParseAuditTrailBackup(AuditTrailBackupContent(lines, kRun, nullptr), kRun, &key, &again) == abCannotVerify);
    FUZZ_CHECK(again == lines);

    const bool validUtf8 = QString::fromUtf8(content).toUtf8() == content;
    if (validUtf8 && state == abIntact)
        FUZZ_CHECK(AuditTrailBackupContent(lines, kRun, &key) == content);
    if (validUtf8 && state == abCannotVerify)
        FUZZ_CHECK(AuditTrailBackupContent(lines, kRun, nullptr) == content);
    return 0;
}
