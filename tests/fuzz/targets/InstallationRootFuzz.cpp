// Loads a kivo-root.ini made of arbitrary bytes. Whatever loads must give special folders in their own normal
// form, and paths below them that map onto a drive and back.
#include "platform/InstallationRoot.h"
#include "tests/support/FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The platform layer's log reports every load, which slows the fuzzer down without telling anything.
    static const bool quiet = (QLoggingCategory::setFilterRules(QStringLiteral("kivo.platform=false")), true);
    (void)quiet;
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    QFile ini(dir.filePath(QStringLiteral("kivo-root.ini")));
    FUZZ_CHECK(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(ini.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    ini.close();

    TInstallationRoot root;
    QString error;
    if (!root.load(dir.path(), &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const PathMap& map = root.pathMap();
    for (TSpecialFolder f : {TSpecialFolder::LocalAppData, TSpecialFolder::CommonAppData, TSpecialFolder::Documents}) {
        const QString folder = root.specialFolder(f);
        FUZZ_CHECK(!folder.isEmpty() && PathMap::normalize(folder) == folder);
        QString mapError;
        const QString native = map.toNative(folder + QStringLiteral("\\x"), QString(), &mapError);
        if (native.isEmpty()) {
            FUZZ_CHECK(!mapError.isEmpty());
            continue;
        }
        FUZZ_CHECK(native.startsWith(QLatin1Char('/')) && native == QDir::cleanPath(native));
        FUZZ_CHECK(!map.toWindows(native).startsWith(QLatin1Char('/')));
    }
    return 0;
}
