// Reads INI text from arbitrary bytes: what reads must write and read back to the same sections, keys and values,
// and a value written through the setter must read back as written (line breaks become blanks, and values are
// trimmed, as INI files always trim them).
#include "platform/IniFile.h"
#include "tests/support/FuzzCheck.h"

#include <cstdint>

using namespace kivo;

namespace {

void checkSame(const TMemIniFile& a, const TMemIniFile& b)
{
    FUZZ_CHECK(a.readSections() == b.readSections());
    for (const QString& section : a.readSections()) {
        FUZZ_CHECK(a.readSection(section) == b.readSection(section));
        for (const QString& key : a.readSection(section))
            FUZZ_CHECK(
                a.readString(section, key, QStringLiteral("?")) == b.readString(section, key, QStringLiteral("!")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TMemIniFile ini;
    ini.setText(bytes);
    const QByteArray text = ini.toText();
    TMemIniFile again;
    again.setText(text);
    checkSame(ini, again);
    FUZZ_CHECK(again.toText() == text);

    // The input's first line as a value, its second as a key, written into a section of its own.
    const QList<QByteArray> lines = bytes.split('\n');
    const QString value = QString::fromUtf8(lines.value(0));
    const QString key = QString::fromUtf8(lines.value(1)).trimmed();
    if (key.isEmpty() || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char(';'))
        || key.startsWith(QLatin1Char('[')) || key.contains(QLatin1Char('\r')))
        return 0;
    ini.writeString(QStringLiteral("Fuzz"), key, value);
    TMemIniFile written;
    written.setText(ini.toText());
    QString expected = value;
    expected
        = expected.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
    FUZZ_CHECK(written.readString(QStringLiteral("Fuzz"), key, QString()) == expected);
    return 0;
}
