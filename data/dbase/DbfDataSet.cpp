/*
 * Moves a cursor through the visible records and turns the fixed-width bytes of the current record
 * into typed values. A subclass supplies the record count, the record bytes and the memo key; the
 * readers here find a value through fieldBytes() and the schema. integer() builds on number(),
 * while boolean() and date() build on text(), so damage found below is passed up. Failures are
 * kept in the mutable m_error, which a successful read does not clear, so the outcome of one read
 * is judged by ok.
 */
#include "data/dbase/DbfDataSet.h"

#include "data/dbase/DbfFile.h"
#include "data/dbase/DbfValues.h"

#include <cmath>

namespace kivo::dbase {

namespace {

// Differs from the -1 of fieldIndex() so that fieldBytes() can recognize a name that
// checkedIndex() has already reported and keep the error that carries the name.
constexpr int kUnknownName = -2;

bool blank(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    return true;
}

// An empty range is no number, so n of 0 gives false here, whereas blank() gives true for it.
bool digits(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return n > 0;
}

void setOk(bool* ok, bool value)
{
    if (ok)
        *ok = value;
}

} // namespace

DbfDataSet::~DbfDataSet() = default;

int DbfDataSet::fieldSize(const QString& name) const
{
    // Without a schema fieldIndex() also gives -1, so m_schema is dereferenced only when it
    // exists.
    const int i = fieldIndex(name);
    return i < 0 ? 0 : m_schema->at(i).length;
}

void DbfDataSet::setError(quint8 category, quint8 sub, const QString& message) const
{
    m_error.category = category;
    m_error.subCode = sub;
    m_error.message = message;
}

int DbfDataSet::checkedIndex(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0) {
        setError(DbCatStatement, DbStmtUnknownField, name);
        return kUnknownName;
    }
    return i;
}

// The pointer leads into the record buffer of the subclass. The field has no terminator, so
// callers must stay within its length.
const char* DbfDataSet::fieldBytes(int field) const
{
    if (field == kUnknownName)
        return nullptr;
    if (!m_schema || field < 0 || field >= m_schema->count()) {
        setError(DbCatData, DbDataState, QStringLiteral("No field number %1").arg(field));
        return nullptr;
    }
    const char* record = currentRecord();
    if (!record) {
        setError(DbCatData, DbDataState, QStringLiteral("No current record"));
        return nullptr;
    }
    return record + m_schema->at(field).offset;
}

bool DbfDataSet::first()
{
    const qint64 count = recordCount();
    // bof is raised on arrival at the first record, not only on an attempt to go before it. A loop
    // therefore has to test eof or the result of next().
    m_bof = true;
    if (count == 0) {
        m_pos = -1;
        m_eof = true;
        return false;
    }
    m_pos = 0;
    m_eof = false;
    return true;
}

bool DbfDataSet::last()
{
    const qint64 count = recordCount();
    // eof is already true here although the position is on a real, readable record.
    m_eof = true;
    if (count == 0) {
        m_pos = -1;
        m_bof = true;
        return false;
    }
    m_pos = count - 1;
    m_bof = false;
    return true;
}

bool DbfDataSet::next()
{
    // At the end the position stays where it is and only eof is raised. With 3 records it goes 0,
    // 1, 2, and the next call returns false with the position still 2.
    if (m_pos + 1 < recordCount()) {
        ++m_pos;
        m_bof = false;
        return true;
    }
    m_eof = true;
    return false;
}

bool DbfDataSet::prior()
{
    if (m_pos > 0) {
        --m_pos;
        m_eof = false;
        return true;
    }
    m_bof = true;
    return false;
}

bool DbfDataSet::moveTo(qint64 position)
{
    // A position out of range changes neither the position nor the flags. Unlike last(), a move to
    // the last record leaves eof false.
    if (position < 0 || position >= recordCount())
        return false;
    m_pos = position;
    m_bof = position == 0;
    m_eof = false;
    return true;
}

void DbfDataSet::resetPosition()
{
    first();
}

// Brings the position back into range after the number of visible records changed. Position 5 with
// 3 records left becomes 2 with eof set; position -1 with records present becomes 0 with bof set.
void DbfDataSet::clampPosition()
{
    const qint64 count = recordCount();
    if (count == 0) {
        m_pos = -1;
        m_eof = m_bof = true;
        return;
    }
    if (m_pos >= count) {
        m_pos = count - 1;
        m_eof = true;
    }
    if (m_pos < 0) {
        m_pos = 0;
        m_bof = true;
    }
}

bool DbfDataSet::memoText(int field, QString* text, bool* null) const
{
    text->clear();
    *null = false;
    // A text not yet in the memo file takes precedence, since the pointer in the record still
    // stands for the older text or for none. An empty pending text counts as NULL.
    if (pendingMemo(field, text)) {
        *null = text->isEmpty();
        return true;
    }
    const char* p = fieldBytes(field);
    if (!p)
        return false;
    const FieldDef& f = m_schema->at(field);
    int b = 0, e = f.length;
    // Padding may stand on either side of the pointer: a 12 filled up with blanks on the left or
    // on the right gives block 12.
    while (b < e && (p[b] == ' ' || p[b] == '\0'))
        ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
        --e;
    if (b == e) {
        *null = true;
        return true;
    }
    // toULongLong() gives 0 for text that is no number, so without this check a damaged pointer
    // would pass for NULL.
    if (!digits(p + b, e - b)) {
        setError(DbCatFile, DbFileDamaged, QStringLiteral("Damaged value: bad memo pointer in field %1").arg(f.name));
        return false;
    }
    const quint64 block = QByteArray(p + b, e - b).toULongLong();
    if (block == 0) {
        *null = true;
        return true;
    }
    // The key names the record and field, not the block. Code that changes a record's memo pointer
    // must therefore drop the cached entry, or the former text is returned.
    const MemoKey key {currentKey(), field};
    auto it = m_memoCache.constFind(key);
    if (it != m_memoCache.constEnd()) {
        if (it->damage.isError()) {
            m_error = it->damage;
            return false;
        }
        *text = it->text;
        return true;
    }
    // read() takes a 32-bit block number. A ten-digit pointer such as 9999999999 is above
    // 4294967295 and would be cut down to the number of some other block.
    if (!m_memo || block > 0xFFFFFFFFull) {
        setError(DbCatFile, DbFileDamaged,
            QStringLiteral("Damaged value: memo pointer of field %1 past the end of the memo file").arg(f.name));
        return false;
    }
    QByteArray bytes;
    DbError e2;
    if (!m_memo->read(static_cast<quint32>(block), &bytes, &e2)) {
        m_error = e2;
        m_error.message += QStringLiteral(" (field %1)").arg(f.name);
        // A damaged text stays damaged (blocks are only ever appended); a failed read may succeed later.
        if (e2.subCode == DbFileDamaged)
            m_memoCache.insert(key, {QString(), m_error});
        return false;
    }
    *text = decodeCp1252(bytes.constData(), bytes.size());
    m_memoCache.insert(key, {*text, DbError()});
    return true;
}

bool DbfDataSet::isNull(int field) const
{
    if (m_schema && field >= 0 && field < m_schema->count() && m_schema->at(field).isBlob()) {
        QString pending;
        if (pendingMemo(field, &pending))
            return pending.isEmpty();
    }
    const char* p = fieldBytes(field);
    // With no readable field the answer is true, and fieldBytes() has recorded the reason unless
    // checkedIndex() did so before.
    if (!p)
        return true;
    const FieldDef& f = m_schema->at(field);
    switch (f.type) {
    case FieldType::Logical:
        return *p == ' ' || *p == '?' || *p == '\0';
    case FieldType::Memo: {
        if (blank(p, f.length))
            return true;
        // A pointer of zero is NULL, but one that cannot be parsed is not: the damage then shows
        // when text() reads the field.
        double v = 0;
        return parseStoredNumber(p, f.length, &v) == StoredNumber::Value && v == 0;
    }
    default:
        return blank(p, f.length);
    }
}

QString DbfDataSet::text(int field, bool* ok) const
{
    // Failure is preset, so an early return reports it without further ado; success has to be
    // stated on each path that earns it.
    setOk(ok, false);
    if (m_schema && field >= 0 && field < m_schema->count() && m_schema->at(field).isBlob()) {
        QString t;
        bool null = false;
        if (!memoText(field, &t, &null))
            return QString();
        setOk(ok, true);
        return t;
    }
    const char* p = fieldBytes(field);
    if (!p)
        return QString();
    const FieldDef& f = m_schema->at(field);
    switch (f.type) {
    case FieldType::Character: {
        // Only the end is trimmed. Leading blanks belong to the value and are kept.
        int n = f.length;
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
            --n;
        setOk(ok, true);
        return decodeCp1252(p, n);
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        double v = 0;
        switch (parseStoredNumber(p, f.length, &v)) {
        case StoredNumber::Null:
            setOk(ok, true);
            return QString();
        case StoredNumber::Bad:
            setError(DbCatData, DbDataBadValue,
                QStringLiteral("Damaged value: \"%1\" in field %2 is no number")
                    .arg(decodeCp1252(p, f.length).trimmed(), f.name));
            return QString();
        case StoredNumber::Value:
            setOk(ok, true);
            return numberText(v);
        }
        return QString();
    }
    case FieldType::Logical:
        switch (*p) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            setOk(ok, true);
            return QStringLiteral("True");
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            setOk(ok, true);
            return QStringLiteral("False");
        case ' ':
        case '?':
        case '\0':
            setOk(ok, true);
            return QString();
        default:
            setError(
                DbCatData, DbDataBadValue, QStringLiteral("Damaged value: field %1 is no logical value").arg(f.name));
            return QString();
        }
    case FieldType::Date:
        if (blank(p, 8)) {
            setOk(ok, true);
            return QString();
        }
        // Only the digits are checked here. 20240230 comes out as 2024-02-30, and it is date()
        // that rejects it as no calendar day.
        if (!digits(p, 8)) {
            setError(DbCatData, DbDataBadValue, QStringLiteral("Damaged value: field %1 is no date").arg(f.name));
            return QString();
        }
        setOk(ok, true);
        return QString::fromLatin1(p, 4) + QLatin1Char('-') + QString::fromLatin1(p + 4, 2) + QLatin1Char('-')
            + QString::fromLatin1(p + 6, 2);
    case FieldType::Memo:
        break;
    }
    return QString();
}

double DbfDataSet::number(int field, bool* ok) const
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    setOk(ok, false);
    if (m_schema && field >= 0 && field < m_schema->count()) {
        const FieldDef& f = m_schema->at(field);
        // Number fields are parsed straight from the stored bytes, so the value does not pass
        // through the text form first.
        if (f.isNumeric()) {
            const char* p = fieldBytes(field);
            if (!p)
                return nan;
            double v = 0;
            switch (parseStoredNumber(p, f.length, &v)) {
            case StoredNumber::Null:
                setOk(ok, true);
                return nan;
            case StoredNumber::Bad:
                setError(DbCatData, DbDataBadValue,
                    QStringLiteral("Damaged value: \"%1\" in field %2 is no number")
                        .arg(decodeCp1252(p, f.length).trimmed(), f.name));
                return nan;
            case StoredNumber::Value:
                setOk(ok, true);
                return v;
            }
        }
        // Going through text() makes pending and cached memo texts count here too. A blank text is
        // treated as NULL: NaN with ok true.
        if (f.type == FieldType::Character || f.type == FieldType::Memo) {
            bool textOk = false;
            const QString t = text(field, &textOk);
            if (!textOk)
                return nan;
            if (t.trimmed().isEmpty()) {
                setOk(ok, true);
                return nan;
            }
            double v = 0;
            if (parseNumberText(t, &v)) {
                setOk(ok, true);
                return v;
            }
            setError(DbCatData, DbDataBadValue, QStringLiteral("\"%1\" in field %2 is no number").arg(t, f.name));
            return nan;
        }
        setError(DbCatData, DbDataBadValue, QStringLiteral("Field %1 holds no number").arg(f.name));
        return nan;
    }
    // Called for its side effect alone: the index is unusable at this point, and this records why.
    fieldBytes(field);
    return nan;
}

qint64 DbfDataSet::integer(int field, bool* ok) const
{
    setOk(ok, false);
    bool numberOk = false;
    const double v = number(field, &numberOk);
    if (!numberOk)
        return 0;
    // The limit lies just below the largest qint64, about 9.22e18, because converting a larger
    // double is undefined. Infinity fails on it too. 5.0 passes, while 5.5 differs from its floor
    // and fails.
    if (std::isnan(v) || v != std::floor(v) || std::fabs(v) > 9.2e18) {
        const QString& name = m_schema->at(field).name;
        setError(DbCatData, DbDataNotInteger,
            std::isnan(v) ? QStringLiteral("Field %1 is NULL").arg(name)
                          : QStringLiteral("Field %1 holds no integer").arg(name));
        return 0;
    }
    setOk(ok, true);
    return static_cast<qint64>(v);
}

bool DbfDataSet::boolean(int field, bool* ok) const
{
    setOk(ok, false);
    // The type is checked first, since a character field that holds the word True would otherwise
    // be accepted by the comparison below.
    if (m_schema && field >= 0 && field < m_schema->count() && m_schema->at(field).type != FieldType::Logical) {
        setError(DbCatData, DbDataBadValue, QStringLiteral("Field %1 is not logical").arg(m_schema->at(field).name));
        return false;
    }
    bool textOk = false;
    const QString t = text(field, &textOk);
    // NULL leaves ok false without recording an error, whereas a damaged value has had one
    // recorded by text().
    if (!textOk || t.isEmpty())
        return false;
    setOk(ok, true);
    return t == QLatin1String("True");
}

QDate DbfDataSet::date(int field, bool* ok) const
{
    setOk(ok, false);
    if (m_schema && field >= 0 && field < m_schema->count() && m_schema->at(field).type != FieldType::Date) {
        setError(DbCatData, DbDataBadValue, QStringLiteral("Field %1 is no date field").arg(m_schema->at(field).name));
        return QDate();
    }
    bool textOk = false;
    const QString t = text(field, &textOk);
    if (!textOk)
        return QDate();
    if (t.isEmpty()) {
        setOk(ok, true);
        return QDate();
    }
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        setError(DbCatData, DbDataBadValue, QStringLiteral("Damaged value: %1 is no date").arg(t));
        return QDate();
    }
    setOk(ok, true);
    return d;
}

quint64 DbfDataSet::memoReadCount() const
{
    return m_memo ? m_memo->readCount() : 0;
}

} // namespace kivo::dbase
