// Reads a registry file made of arbitrary bytes. A file that does not read is an empty registry with a reason;
// one that reads answers for every key and value it lists, in the promised order and without regard to case.
#include "platform/Registry.h"
#include "tests/support/FuzzCheck.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>

using namespace kivo;

namespace {

// The text with its ASCII letters in the other case, which every look-up must ignore.
QString otherCase(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 0x80 && c.isLetter())
            c = c.isUpper() ? c.toLower() : c.toUpper();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The platform layer's log reports every load, which slows the fuzzer down without telling anything.
    static const bool quiet = (QLoggingCategory::setFilterRules(QStringLiteral("kivo.platform=false")), true);
    (void)quiet;
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("registry.json"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    file.close();

    TRegistryStore store;
    store.open(path, true);
    if (!store.loadError().isEmpty()) {
        FUZZ_CHECK(store.subKeys(QString()).isEmpty());
        return 0;
    }
    QStringList pending = {QString()};
    int visited = 0;
    while (!pending.isEmpty() && ++visited < 10000) {
        const QString key = pending.takeFirst();
        FUZZ_CHECK(store.keyExists(key) && store.keyExists(otherCase(key)));
        const QStringList subKeys = store.subKeys(key);
        for (qsizetype i = 0; i < subKeys.size(); ++i) {
            FUZZ_CHECK(!subKeys[i].isEmpty() && !subKeys[i].contains(QLatin1Char('\\')));
            FUZZ_CHECK(i == 0 || subKeys[i - 1].compare(subKeys[i], Qt::CaseInsensitive) < 0);
            pending.append(key.isEmpty() ? subKeys[i] : key + QLatin1Char('\\') + subKeys[i]);
        }
        const QStringList names = store.valueNames(key);
        for (qsizetype i = 0; i < names.size(); ++i) {
            TRegValue value;
            FUZZ_CHECK(store.value(key, names[i], &value) && value.Type != TRegDataType::Unknown);
            TRegValue again;
            FUZZ_CHECK(store.value(otherCase(key), otherCase(names[i]), &again) && again == value);
            for (qsizetype j = 0; j < i; ++j)
                FUZZ_CHECK(names[j].compare(names[i], Qt::CaseInsensitive) != 0);
        }
    }
    return 0;
}
