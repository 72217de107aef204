#pragma once
// Small tables for the engine's tests, written by the raw DBF layer (never by the engine itself).

#include "data/dbase/DbfTypes.h"
#include "platform/PosixIo.h"
#include "readerlibs/dbfio/Dbfio.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace kivo::test {

// SAMPLE.DBF (III+ with memo):
//   row      NR  NAME       CH    KF              USED DAY       AUDIT
//   Alpha    1   Alpha      "1"   1.5             T    20240305  "line1\r\nline2"
//   beta     2   beta       "t"   0.05            F    -         -
//   Gamma    3   Gamma      "3"   NULL            ?    19991231  "€ uro"
//   Deleted  4   Deleted    "3"   1               T    -         -        (deleted)
//   Delta    5   Delta      " 3"  -1000000000     -    -         -
//   Epsilon  -   Epsilon    -     2               -    -         -
//   Zeta     7   Zeta       "C"   3               -    -         -
inline QString writeSampleTable(const QString& folder, const QString& fileName = QStringLiteral("SAMPLE.DBF"))
{
    using dbfio::Field;
    dbfio::Table t;
    const QString path = folder + QLatin1Char('/') + fileName;
    EXPECT_TRUE(t.create(path.toStdString(), dbfio::Level::Dbase3,
        {Field {"NR", 'N', 6, 0}, Field {"NAME", 'C', 20, 0}, Field {"CH", 'C', 2, 0}, Field {"KF", 'N', 16, 4},
            Field {"USED", 'L', 1, 0}, Field {"DAY", 'D', 8, 0}, Field {"AUDIT", 'M', 10, 0}}))
        << t.error();
    struct Row {
        const char* nr;
        const char* name;
        const char* ch;
        const char* kf;
        const char* used;
        const char* day;
        const char* audit;
        bool deleted;
    };
    const Row rows[] = {{"1", "Alpha", "1", "1.5", "T", "20240305", "line1\r\nline2", false},
        {"2", "beta", "t", "0.05", "F", "", "", false},
        {"3", "Gamma", "3", "", "?", "19991231", "\xE2\x82\xAC uro", false},
        {"4", "Deleted", "3", "1", "T", "", "", true}, {"5", "Delta", " 3", "-1000000000", "", "", "", false},
        {"", "Epsilon", "", "2", "", "", "", false}, {"7", "Zeta", "C", "3", "", "", "", false}};
    for (const Row& r : rows) {
        const int i = t.appendRecord();
        EXPECT_TRUE(t.setValue(i, "NR", r.nr) && t.setValue(i, "NAME", r.name) && t.setValue(i, "CH", r.ch)
            && t.setValue(i, "KF", r.kf) && t.setValue(i, "USED", r.used) && t.setValue(i, "DAY", r.day)
            && t.setValue(i, "AUDIT", r.audit))
            << t.error();
        t.setDeleted(i, r.deleted);
    }
    EXPECT_TRUE(t.close()) << t.error();
    return path;
}

// A field of a table written byte by byte, as an independent writer might: the name's bytes as stored.
struct RawField {
    QByteArray name;
    char type = 'C';
    int length = 1;
};

// The bytes of a III+ table (version 0x83), without the limits of any writer: each record is its field values,
// blank-padded to their lengths behind the deletion byte ' '.
inline QByteArray rawTable(const QList<RawField>& fields, const QList<QList<QByteArray>>& records)
{
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    int recordLength = 1;
    for (const RawField& f : fields)
        recordLength += f.length;
    QByteArray bytes(headerLength, '\0');
    bytes[0] = char(0x83);
    bytes[1] = 124, bytes[2] = 3, bytes[3] = 5;
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((records.size() >> (8 * i)) & 0xFF);
    bytes[8] = char(headerLength & 0xFF), bytes[9] = char(headerLength >> 8);
    bytes[10] = char(recordLength & 0xFF), bytes[11] = char(recordLength >> 8);
    bytes[29] = 0x03;
    for (int i = 0; i < fields.size(); ++i) {
        char* d = bytes.data() + 32 + 32 * i;
        std::memcpy(d, fields[i].name.constData(), size_t(std::min<qsizetype>(fields[i].name.size(), 11)));
        d[11] = fields[i].type;
        d[16] = char(fields[i].length);
    }
    bytes[headerLength - 1] = 0x0D;
    for (const QList<QByteArray>& r : records) {
        bytes += ' ';
        for (int i = 0; i < fields.size(); ++i)
            bytes += r.value(i).leftJustified(fields[i].length, ' ', true);
    }
    bytes += '\x1A';
    return bytes;
}

// The bytes of a memo file holding the texts one after another, each at a block of its own; *blocks gets their
// pointers as the table's memo fields hold them.
inline QByteArray rawMemoFile(const QList<QByteArray>& texts, QList<QByteArray>* blocks)
{
    QByteArray bytes(512, '\0');
    for (const QByteArray& text : texts) {
        blocks->append(QByteArray::number(bytes.size() / 512).rightJustified(10, ' '));
        QByteArray block = text + "\x1A\x1A";
        bytes += block.leftJustified((block.size() + 511) / 512 * 512, '\0');
    }
    const quint32 next = quint32(bytes.size() / 512);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((next >> (8 * i)) & 0xFF);
    return bytes;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A lock conflict that a test expects ends after a short wait.
class ShortLockWait : public io::ScopedLockWait {
public:
    ShortLockWait()
        : io::ScopedLockWait(std::chrono::milliseconds(20))
    { }
};

} // namespace kivo::test
