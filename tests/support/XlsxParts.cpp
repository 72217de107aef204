#include "tests/support/XlsxParts.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace kivo::test {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

uint32_t le(const QByteArray& data, qsizetype at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(data[at + i]);
    return value;
}

bool inflateRaw(const QByteArray& packed, uint32_t size, QByteArray& out)
{
    out.resize(qsizetype(size));
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool done = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    return done;
}

int sheetNumber(const QString& part)
{
    static const QRegularExpression number(QStringLiteral("(\\d+)\\.xml$"));
    const QRegularExpressionMatch match = number.match(part);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

QMap<QString, QByteArray> ReadXlsxParts(const QString& file, QString* error)
{
    QMap<QString, QByteArray> parts;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(error, f.errorString());
        return {};
    }
    const QByteArray data = f.readAll();
    // The end record: the last "PK\5\6" with room for its 22 bytes.
    qsizetype end = data.size() - 22;
    while (end >= 0 && le(data, end, 4) != 0x06054b50)
        --end;
    if (end < 0) {
        fail(error, QStringLiteral("no end of the central directory"));
        return {};
    }
    const uint32_t entries = le(data, end + 10, 2);
    qsizetype at = qsizetype(le(data, end + 16, 4));
    for (uint32_t i = 0; i < entries; ++i) {
        if (at + 46 > data.size() || le(data, at, 4) != 0x02014b50) {
            fail(error, QStringLiteral("a damaged central directory"));
            return {};
        }
        const uint32_t method = le(data, at + 10, 2);
        const uint32_t packedSize = le(data, at + 20, 4);
        const uint32_t size = le(data, at + 24, 4);
        const uint32_t nameLength = le(data, at + 28, 2);
        const uint32_t extraLength = le(data, at + 30, 2);
        const uint32_t commentLength = le(data, at + 32, 2);
        const qsizetype local = qsizetype(le(data, at + 42, 4));
        const QString name = QString::fromUtf8(data.mid(at + 46, nameLength));
        at += 46 + nameLength + extraLength + commentLength;
        if (local + 30 > data.size() || le(data, local, 4) != 0x04034b50) {
            fail(error, QStringLiteral("a damaged local header of ") + name);
            return {};
        }
        const qsizetype start = local + 30 + le(data, local + 26, 2) + le(data, local + 28, 2);
        const QByteArray packed = data.mid(start, packedSize);
        QByteArray content;
        if (method == 0) {
            content = packed;
        } else if (method != 8 || !inflateRaw(packed, size, content)) {
            fail(error, QStringLiteral("cannot unpack ") + name);
            return {};
        }
        parts.insert(name, content);
    }
    return parts;
}

std::vector<XlsxSheetXml> ReadXlsxSheets(const QString& file, QString* error)
{
    const QMap<QString, QByteArray> parts = ReadXlsxParts(file, error);
    std::vector<XlsxSheetXml> sheets;
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        if (!it.key().startsWith(QLatin1String("xl/worksheets/sheet")))
            continue;
        XlsxSheetXml sheet;
        sheet.Part = it.key();
        QXmlStreamReader xml(it.value());
        XlsxCell cell;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"c") {
                cell = {xml.attributes().value(QLatin1String("r")).toString(),
                    xml.attributes().value(QLatin1String("t")).toString(), {}};
            } else if (xml.name() == u"v") {
                cell.Value = xml.readElementText();
                sheet.Cells.push_back(cell);
            } else if (xml.name() == u"col") {
                sheet.ColumnWidths << xml.attributes().value(QLatin1String("width")).toString();
            }
        }
        if (xml.hasError()) {
            fail(error, sheet.Part + QStringLiteral(": ") + xml.errorString());
            return {};
        }
        sheets.push_back(std::move(sheet));
    }
    std::sort(sheets.begin(), sheets.end(),
        [](const XlsxSheetXml& a, const XlsxSheetXml& b) { return sheetNumber(a.Part) < sheetNumber(b.Part); });
    return sheets;
}

} // namespace kivo::test
