/*
 * Keeps a whole table in memory and gives it a cursor, an edit buffer, a filter and an XML data
 * packet to load from and save to. Rows sit in storage order in m_rows; m_view lists the indexes
 * of those that pass the compiled filter, and m_pos is a position in m_view. A new value goes
 * through ConvertValue into m_buffer, and PostRecord moves the buffer into m_rows and rebuilds the
 * view. CompileFilter has to run before RebuildView whenever the filter or the field definitions
 * change, because Matches reads only the compiled terms.
 */
#include "data/ClientDataSet.h"

#include "core/XMLDocument.h"
#include "core/formats/FormatSettings.h"
#include "data/dbase/DbfValues.h"
#include "data/dbase/Filter.h"
#include "platform/AtomicFile.h"
#include "platform/PosixIo.h"

#include <QLocale>

#include <pugixml.hpp>

#include <cmath>
#include <limits>
#include <sstream>

namespace kivo {

// One comparison of the filter, made ready by CompileFilter: the field name is resolved to an
// index and the literal converted once, so that Matches parses no literal again for each row.
struct TClientDataSet::Term {
    int field = -1;
    dbase::CompareOp op = dbase::CompareOp::Equal;
    dbase::FilterValue value = 0;
    double number = 0; // the literal as a number where the field compares numerically
    QDate date;
};

namespace {

const char* const kDamaged = "The data packet is damaged: ";
// Milliseconds follow the seconds without a separator: 10:05:07.250 on 31 January 2024 is
// 20240131T10:05:07250. Reading and writing share this one format.
const char* const kPacketDateTime = "yyyyMMddTHH:mm:sszzz";

// Every structural or value fault found in a packet ends here, so callers can rely on not coming
// back and need no fallback value.
[[noreturn]] void damaged(const QString& what)
{
    throw EDatabaseError(QLatin1String(kDamaged) + what, dbase::DbCatFile, dbase::DbFileDamaged);
}

QString fromXml(const char* text)
{
    return QString::fromUtf8(text);
}

QByteArray toXml(const QString& text)
{
    return text.toUtf8();
}

// The name a field's values carry as ROW attributes. A name that is an XML name (ASCII letters, digits, "_", "-",
// "." and any letter beyond ASCII, not starting with a digit, "-" or ".") and holds no "_x" stands as it is. Any
// other name is escaped: every character that cannot stand there, and every "_", becomes "_x" + its hex code + "_".
// Each escaped form holds "_x" and each plain one does not, so no two names share an attribute.
bool isNameStart(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F)
        || (c >= 0x203F && c <= 0x2040);
}

QByteArray rowAttributeName(const QString& name)
{
    // Judged by code point, so a character outside the basic plane counts as one character and not
    // as two surrogates.
    const QList<uint> chars = name.toUcs4();
    bool plain = !chars.isEmpty() && !name.contains(QLatin1String("_x"));
    for (qsizetype i = 0; plain && i < chars.size(); ++i)
        plain = i == 0 ? isNameStart(chars[i]) : isNameChar(chars[i]);
    if (plain)
        return name.toUtf8();
    // "A B" becomes "A_x0020_B", "1st" becomes "_x0031_st" and "a_xb" becomes "a_x005F_xb". The
    // first character is held to the stricter start rule, which is why the digit of "1st" is
    // escaped while a later digit is not.
    QString out;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c != '_' && (i == 0 ? isNameStart(c) : isNameChar(c)))
            out.append(QString::fromUcs4(&c, 1));
        else
            out += QLatin1String("_x") + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'))
                + QLatin1Char('_');
    }
    return out.toUtf8();
}

// A name the packets, the filters and the field look-ups can all tell apart; the reason when not.
QString fieldNameProblem(const TFieldDefs& defs, int index)
{
    // Compares the name only with the fields before it, so a caller has to check each index in
    // turn to cover every pair. An empty result means the name is usable.
    const QString& name = defs[index].Name;
    if (name.isEmpty())
        return QStringLiteral("a field has no name");
    if (!name.isValidUtf16())
        return QStringLiteral("the field name \"%1\" holds a broken character").arg(name);
    for (QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("the field name \"%1\" holds a control character").arg(name);
    for (int j = 0; j < index; ++j)
        if (defs[j].Name.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("two fields are named \"%1\"").arg(name);
    return QString();
}

// All integer widths end up as the one integer field type; the width itself is not kept.
bool isIntegerPacketType(const QString& t)
{
    static const char* const names[] = {"i1", "i2", "i4", "i8", "ui1", "ui2", "ui4", "ui8"};
    for (const char* n : names)
        if (t == QLatin1String(n))
            return true;
    return false;
}

int compareNumbers(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Works on the sign of a three-way comparison, so numbers, dates and texts share the same operator
// rules.
bool applyOp(dbase::CompareOp op, int cmp)
{
    switch (op) {
    case dbase::CompareOp::Equal:
        return cmp == 0;
    case dbase::CompareOp::NotEqual:
        return cmp != 0;
    case dbase::CompareOp::Less:
        return cmp < 0;
    case dbase::CompareOp::Greater:
        return cmp > 0;
    case dbase::CompareOp::LessEqual:
        return cmp <= 0;
    case dbase::CompareOp::GreaterEqual:
        return cmp >= 0;
    }
    return false;
}

// Accepts 2024-01-31 and 20240131; a text in neither form gives an invalid date, which callers
// have to test.
QDate dateOf(const QString& text)
{
    const QString t = text.trimmed();
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : QDate::fromString(t, QStringLiteral("yyyyMMdd"));
}

// Leaves *value untouched when it returns false. Digits are not accepted: the text "1" is no
// boolean here.
bool boolOfText(const QString& text, bool* value)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("Y")) {
        *value = true;
        return true;
    }
    if (t == QLatin1String("F") || t == QLatin1String("FALSE") || t == QLatin1String("N")) {
        *value = false;
        return true;
    }
    return false;
}

// A value converted to a field's type: an invalid QVariant for null, nullopt where the value stands for none.
using TConverted = std::optional<QVariant>;

// What a data packet can hold and read back: no character 0 in a text, four-digit years, finite numbers.
TConverted storableText(const QString& text)
{
    // The empty TConverted is a refusal and makes ConvertValue raise; it must not be confused with
    // a held invalid QVariant, which is a legitimate null.
    return text.contains(QChar(0)) ? TConverted() : QVariant(text);
}

TConverted storableDate(const QDate& d)
{
    // An invalid date has the year 0 and is refused by the same range test.
    return d.year() >= 1 && d.year() <= 9999 ? QVariant(d) : TConverted();
}

TConverted dateTimeValue(const QVariant& value)
{
    // A plain date becomes midnight of that day. An invalid date or date-time and a blank text
    // become null, while a text that cannot be read is refused.
    QDateTime dt;
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
        if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.toDate().isValid())
            dt = QDateTime(value.toDate(), QTime(0, 0));
        if (!dt.isValid())
            return QVariant();
    } else if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        // The ISO form is tried first because it does not depend on settings; only then is the
        // text read in the short date and long time formats currently set.
        dt = QDateTime::fromString(t, Qt::ISODate);
        if (!dt.isValid()) {
            const TFormatSettings f = GetFormatSettings();
            dt = QDateTime::fromString(t, f.ShortDateFormat + QLatin1Char(' ') + f.LongTimeFormat);
        }
        if (!dt.isValid())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Only whether the date was refused matters here; the value returned below is dt, which still
    // carries the time.
    if (!storableDate(dt.date()))
        return std::nullopt;
    return QVariant(dt);
}

// Whole numbers as they are: through a double those beyond 2^53 would lose digits. Nullopt for a value that is
// no integer or text of one.
std::optional<qlonglong> exactWholeNumber(const QVariant& value)
{
    bool ok = false;
    qlonglong whole = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        whole = value.toLongLong(&ok);
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        // An unsigned value above the signed maximum would turn negative in the cast below, so ok
        // stays false for it. numberValue then tries it as a double and refuses it by its size.
        ok = value.toULongLong() <= qulonglong(std::numeric_limits<qlonglong>::max());
        whole = qlonglong(value.toULongLong());
        break;
    case QMetaType::QString:
        whole = value.toString().trimmed().toLongLong(&ok);
        break;
    default:
        break;
    }
    return ok ? std::optional<qlonglong>(whole) : std::nullopt;
}

// An integer field takes only whole numbers; no number field takes an infinity.
TConverted numberValue(const QVariant& value, bool integer)
{
    // Whole numbers and their texts leave here with every digit intact. What is left for an
    // integer field, such as the double 12.0, goes through the double path below: 12.0 is stored
    // as 12 and 12.5 is refused.
    if (integer)
        if (const std::optional<qlonglong> whole = exactWholeNumber(value))
            return QVariant(*whole);
    double d = 0;
    if (value.typeId() == QMetaType::QString) {
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        if (!dbase::parseNumberText(value.toString(), &d))
            return std::nullopt;
    } else if (value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::QDate || !value.canConvert<double>()) {
        return std::nullopt;
    } else {
        d = value.toDouble();
    }
    // For a float field a NaN is stored as null, an infinity is refused and any other number is
    // kept.
    if (!integer)
        return std::isnan(d) ? QVariant() : std::isinf(d) ? TConverted() : QVariant(d);
    // The bound 9.2e18 lies just under 2^63 (about 9.223e18), so the cast to a 64-bit integer
    // below cannot overflow.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.2e18)
        return std::nullopt;
    return QVariant(qlonglong(d));
}

// Numbers count as true unless they are 0, but texts must be one of the words boolOfText knows:
// the number 1 is true, the text "1" is refused. A blank text is null.
TConverted booleanValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return QVariant(value.toBool());
    if (value.typeId() == QMetaType::QString) {
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        bool b = false;
        if (!boolOfText(value.toString(), &b))
            return std::nullopt;
        return QVariant(b);
    }
    if (value.typeId() == QMetaType::QDate || !value.canConvert<double>())
        return std::nullopt;
    return QVariant(value.toDouble() != 0);
}

// Takes a date or a text of one; a date-time value is refused rather than cut to its day.
TConverted dateValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().isValid() ? storableDate(value.toDate()) : QVariant();
    if (value.typeId() == QMetaType::QString) {
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        const QDate d = dateOf(value.toString());
        if (!d.isValid())
            return std::nullopt;
        return storableDate(d);
    }
    return std::nullopt;
}

// A FIELD element of a packet's metadata; raises on a type no field here holds.
TFieldDef packetFieldDef(pugi::xml_node f)
{
    // WIDTH and DECIMALS fall back to 0 when they are missing.
    TFieldDef def;
    def.Name = fromXml(f.attribute("attrname").value());
    const QString type = fromXml(f.attribute("fieldtype").value());
    const QString subType = fromXml(f.attribute("SUBTYPE").value());
    if (type == QLatin1String("string") || type == QLatin1String("string.uni")) {
        def.DataType = ftString;
        def.Size = f.attribute("WIDTH").as_int(0);
    } else if (isIntegerPacketType(type)) {
        def.DataType = ftInteger;
    } else if (type == QLatin1String("r4") || type == QLatin1String("r8") || type == QLatin1String("fixed")) {
        def.DataType = ftFloat;
        def.Size = f.attribute("WIDTH").as_int(0);
        def.Precision = f.attribute("DECIMALS").as_int(0);
    } else if (type == QLatin1String("boolean")) {
        def.DataType = ftBoolean;
    } else if (type == QLatin1String("date")) {
        def.DataType = ftDate;
    } else if (type == QLatin1String("dateTime")) {
        def.DataType = ftDateTime;
    } else if (type == QLatin1String("bin.hex")
        && (subType == QLatin1String("Text") || subType == QLatin1String("WideText"))) {
        def.DataType = ftMemo;
    } else {
        damaged(QStringLiteral("field %1 has the unsupported type \"%2\"").arg(def.Name, type));
    }
    // A missing attribute reads as an empty text and so means not required.
    def.Required
        = QLatin1String(f.attribute("required").value()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return def;
}

// A ROW attribute's text as a value of its field; raises, naming the row, on a text that is none.
QVariant packetValue(const TFieldDef& def, const QString& text, size_t rowNumber)
{
    // Never returns, since damaged raises; the values returned after each check below are
    // therefore real ones.
    auto badValue = [&]() {
        damaged(QStringLiteral("row %1: \"%2\" is no value of field %3").arg(rowNumber).arg(text, def.Name));
    };
    // A null is an attribute that is absent and does not get here. An attribute that is present
    // but empty is an empty text for a text or memo field, and an error for an integer, boolean or
    // date field.
    switch (def.DataType) {
    case ftInteger: {
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (!ok)
            badValue();
        return v;
    }
    case ftFloat: {
        double d = 0;
        if (!dbase::parseNumberText(text, &d))
            badValue();
        return d;
    }
    case ftBoolean: {
        bool b = false;
        if (!boolOfText(text, &b))
            badValue();
        return b;
    }
    case ftDate: {
        // Only the compact form that SaveToXML writes is read here, unlike dateOf, which also
        // takes dashes.
        const QDate d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            badValue();
        return d;
    }
    case ftDateTime: {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(kPacketDateTime));
        if (!dt.isValid())
            badValue();
        return dt;
    }
    default:
        return text;
    }
}

} // namespace

TClientDataSet::TClientDataSet() = default;
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::CreateDataSet()
{
    // The names are checked before Close, so refused definitions leave the present rows and state
    // as they were.
    for (int i = 0; i < m_fieldDefs.size(); ++i)
        if (const QString problem = fieldNameProblem(m_fieldDefs, i); !problem.isEmpty())
            throw EDatabaseError(QStringLiteral("%1: Cannot create the table: %2").arg(Name(), problem),
                dbase::DbCatData, dbase::DbDataDefinition);
    // Close drops the rows but keeps m_fieldDefs, from which the empty table now starts. It also
    // clears m_hasData, so the flag has to be set after it.
    Close();
    m_hasData = true;
    m_state = dsBrowse;
    CompileFilter();
    RebuildView(-1);
    First();
}

void TClientDataSet::Open()
{
    if (Active())
        return;
    // LoadData may open the dataset itself, as LoadFromXML does; the filter, view and cursor are
    // then already set up and must not be reset here.
    if (!m_hasData) {
        LoadData();
        if (Active())
            return;
    }
    m_state = dsBrowse;
    CompileFilter();
    RebuildView(-1);
    First();
}

void TClientDataSet::LoadData()
{
    // There is nothing to load from at this level, so opening a dataset that has neither been
    // created nor loaded raises.
    throw EDatabaseError(QStringLiteral("%1: Missing data provider or data packet").arg(Name()));
}

void TClientDataSet::Close()
{
    // A pending edit is dropped, not posted, and the rows are gone: after Close, Open has to load
    // them again. The field definitions stay.
    m_state = dsInactive;
    m_rows.clear();
    m_view.clear();
    m_buffer.clear();
    m_hasData = false;
    m_editRow = -1;
    m_pos = -1;
    m_eof = m_bof = true;
}

qint64 TClientDataSet::RecNo() const
{
    // Counts from 1 within the filtered view, not within the stored rows; 0 means there is no
    // current record.
    return m_state == dsInactive || m_pos < 0 ? 0 : m_pos + 1;
}

void TClientDataSet::CheckBrowsable() const
{
    CheckActive();
}

void TClientDataSet::First()
{
    CheckBrowsable();
    // A pending record is posted before the cursor moves. If the post raises, the cursor stays
    // where it is. The view must be read only afterwards, since posting rebuilds it.
    if (m_state != dsBrowse)
        Post();
    m_bof = true;
    m_pos = m_view.empty() ? -1 : 0;
    m_eof = m_view.empty();
}

void TClientDataSet::Last()
{
    CheckBrowsable();
    if (m_state != dsBrowse)
        Post();
    m_eof = true;
    // The size is made signed before 1 is taken off, so an empty view gives -1 and no wrapped
    // unsigned number.
    m_pos = qint64(m_view.size()) - 1;
    m_bof = m_view.empty();
}

void TClientDataSet::Next()
{
    CheckBrowsable();
    if (m_state != dsBrowse)
        Post();
    // On the last record the position stays and only m_eof is set. In a view of two, calls from
    // position 0 give 1, then 1 again with Eof true, so a loop that runs until Eof visits both
    // once.
    if (m_pos + 1 < qint64(m_view.size())) {
        ++m_pos;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void TClientDataSet::Prior()
{
    CheckBrowsable();
    if (m_state != dsBrowse)
        Post();
    // The mirror of Next: on the first record the position stays at 0 and only m_bof is set.
    if (m_pos > 0) {
        --m_pos;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

qint64 TClientDataSet::CurrentRow() const
{
    // Translates the cursor position into an index of m_rows. If the view holds rows 1 and 3 and
    // m_pos is 1, the result is 3. It is -1 when there is no current record.
    return m_pos >= 0 && m_pos < qint64(m_view.size()) ? m_view[size_t(m_pos)] : -1;
}

void TClientDataSet::CheckWritable() const
{
    CheckActive();
    if (ReadOnly())
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name()));
}

void TClientDataSet::Edit()
{
    CheckWritable();
    // An edit already under way keeps its buffer; copying the stored row again would lose the
    // values set so far.
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    const qint64 row = CurrentRow();
    if (row < 0) {
        // Editing an empty dataset starts a new record.
        Append();
        return;
    }
    // The edit works on a copy, so Cancel only has to drop it. m_editRow is an index into m_rows,
    // not a view position.
    m_buffer = m_rows[size_t(row)].values;
    m_editRow = row;
    m_state = dsEdit;
}

void TClientDataSet::Append()
{
    CheckWritable();
    // A second Append without a Post in between stores the first new record before it starts the
    // next.
    if (m_state != dsBrowse)
        Post();
    // All fields start as null. m_pos is left alone, so cancelling the insert returns to the
    // record that was current before.
    m_buffer = QList<QVariant>(m_fieldDefs.size());
    m_editRow = -1;
    m_state = dsInsert;
}

void TClientDataSet::Post()
{
    PostRecord();
}

qint64 TClientDataSet::PostRecord()
{
    CheckActive();
    // -1 tells the caller that nothing was pending; otherwise the result is the index of the
    // written row in m_rows.
    if (m_state == dsBrowse)
        return -1;
    m_buffer.resize(m_fieldDefs.size());
    // Checked before anything is stored: on a failure the dataset stays in its edit or insert
    // state with the buffer intact, so the missing value can be supplied and the post repeated.
    for (int i = 0; i < m_fieldDefs.size(); ++i)
        if (m_fieldDefs[i].Required && !m_buffer[i].isValid())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(m_fieldDefs[i].Name));
    qint64 row = m_editRow;
    if (m_state == dsInsert) {
        // A row inserted here gets the tag -1, while AppendLoadedRow stores the tag its caller
        // gives. An edit replaces only the values, so the tag of an existing row survives it.
        m_rows.push_back(Row {m_buffer, -1});
        row = qint64(m_rows.size()) - 1;
    } else {
        m_rows[size_t(row)].values = m_buffer;
    }
    m_state = dsBrowse;
    m_buffer.clear();
    m_editRow = -1;
    // Keeps the cursor on the record just written, even when it was appended at the end;
    // RebuildView decides where to go if the filter now hides it.
    RebuildView(row);
    return row;
}

void TClientDataSet::Cancel()
{
    if (m_state == dsEdit || m_state == dsInsert)
        m_state = dsBrowse;
    m_buffer.clear();
    m_editRow = -1;
}

void TClientDataSet::Delete()
{
    DeleteRecord();
}

qint64 TClientDataSet::DeleteRecord()
{
    CheckWritable();
    // Deleting a record that was never posted only discards the insert; no stored row goes, hence
    // -1.
    if (m_state == dsInsert) {
        Cancel();
        return -1;
    }
    // Ends a pending edit without storing it; the current record itself is then deleted.
    Cancel();
    const qint64 row = CurrentRow();
    if (row < 0)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name()));
    const qint64 pos = m_pos;
    // Erasing shifts the index of each later row down by one, so the old view is wrong until it is
    // rebuilt on the next line.
    m_rows.erase(m_rows.begin() + row);
    RebuildView(-1);
    // The cursor keeps its position and so shows the record that followed. In a view of three,
    // deleting at position 0 stays at 0, and deleting at position 2 goes to 1. Deleting the only
    // record gives -1.
    m_pos = std::min(pos, qint64(m_view.size()) - 1);
    m_bof = m_pos <= 0;
    m_eof = m_view.empty();
    return row;
}

bool TClientDataSet::IsFieldNull(int index) const
{
    return !FieldValue(index).isValid();
}

QVariant TClientDataSet::FieldValue(int index) const
{
    CheckIndex(index);
    // While a record is being edited or inserted, reads see the pending values, not the stored
    // ones.
    if (m_state == dsEdit || m_state == dsInsert)
        return m_buffer.value(index);
    const qint64 row = CurrentRow();
    return row < 0 ? QVariant() : m_rows[size_t(row)].values.value(index);
}

void TClientDataSet::SetFieldValue(int index, const QVariant& value)
{
    CheckIndex(index);
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name()));
    if (m_buffer.size() < m_fieldDefs.size())
        m_buffer.resize(m_fieldDefs.size());
    // If the value cannot be converted, this raises before the assignment and the field keeps its
    // earlier pending value.
    m_buffer[index] = ConvertValue(m_fieldDefs[index], value);
}

QVariant TClientDataSet::StoredValue(qint64 row, int field) const
{
    // The row is an index into m_rows, so rows hidden by the filter can be read too. It is not
    // range-checked, and pending values are not seen.
    return m_rows[size_t(row)].values.value(field);
}

void TClientDataSet::AppendLoadedRow(QList<QVariant> values, qint64 tag)
{
    // Each row must have exactly one value per field: Matches and SaveToXML index the values
    // without a check. Missing values become null and surplus ones are cut off.
    values.resize(m_fieldDefs.size());
    // The view does not know the row until RowsLoaded rebuilds it, which saves a rebuild per row
    // during a load. The values are stored as given, without ConvertValue.
    m_rows.push_back(Row {std::move(values), tag});
}

void TClientDataSet::RowsLoaded()
{
    RebuildView(-1);
    First();
}

QVariant TClientDataSet::ConvertValue(const TFieldDef& def, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    // Starts as a refusal, so a field type without a case below ends in the error and not in a
    // silent null.
    TConverted converted;
    switch (def.DataType) {
    case ftString: {
        // A text field keeps at most its size, as the field's setter always did.
        const QString text = ValueText(value);
        // A size of 5 stores "abcdefg" as "abcde"; a size of 0 sets no limit.
        converted = storableText(def.Size > 0 && text.size() > def.Size ? text.left(def.Size) : text);
        break;
    }
    case ftMemo:
    case ftUnknown:
        converted = storableText(ValueText(value));
        break;
    case ftDateTime:
        converted = dateTimeValue(value);
        break;
    case ftInteger:
    case ftFloat:
        converted = numberValue(value, def.DataType == ftInteger);
        break;
    case ftBoolean:
        converted = booleanValue(value);
        break;
    case ftDate:
        converted = dateValue(value);
        break;
    }
    // Tests for a refusal, not for null: a null passes, and PostRecord is what rejects it in a
    // required field.
    if (!converted)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid value for field '%2'").arg(ValueText(value), def.Name),
            dbase::DbCatData, dbase::DbDataInvalid);
    return *converted;
}

void TClientDataSet::FilterChanged()
{
    // Posted before the filter is replaced; if the post raises, the earlier compiled filter and
    // the view stay in force.
    if (m_state != dsBrowse && m_state != dsInactive)
        Post();
    CompileFilter();
    RebuildView(-1);
    First();
}

// Turns the filter into groups of terms: a row passes when all terms of at least one group hold.
// Unknown fields and literals that do not suit their field raise here rather than while rows are
// tested.
void TClientDataSet::CompileFilter()
{
    m_filterGroups.clear();
    m_filterNever = false;
    // Without groups Matches accepts each row, so an inactive or blank filter shows everything.
    if (!Filtered())
        return;
    // A filter given in structured form takes precedence; the filter text is parsed only without
    // one.
    std::optional<dbase::Filter> filter = FilterObject();
    if (!filter) {
        if (Filter().trimmed().isEmpty())
            return;
        dbase::DbError error;
        filter = dbase::Filter::parse(Filter(), &error);
        if (!filter)
            throw EDatabaseError(error.message, error.category, error.subCode);
    }
    // Kept as a flag of its own, because a filter that can match nothing may not be told by its
    // groups: an empty group list means that all rows pass.
    m_filterNever = filter->matchesNothing();
    for (const QList<dbase::Term>& group : filter->groups()) {
        std::vector<Term> terms;
        for (const dbase::Term& t : group) {
            Term c;
            c.field = FieldIndex(t.field);
            if (c.field < 0)
                throw EDatabaseError(t.field, dbase::DbCatStatement, dbase::DbStmtUnknownField);
            c.op = t.op;
            c.value = t.value;
            const TFieldDef& def = m_fieldDefs[c.field];
            auto bad = [&]() {
                throw EDatabaseError(
                    QStringLiteral("The value of field %1 in the filter cannot be compared with it").arg(def.Name),
                    dbase::DbCatStatement, dbase::DbStmtBadValue);
            };
            if (def.DataType == ftInteger || def.DataType == ftFloat) {
                if (t.value.isNumber())
                    c.number = t.value.number();
                else if (!dbase::parseNumberText(t.value.text(), &c.number))
                    bad();
            } else if (def.DataType == ftDate) {
                // A date may be written as a number: 20240131 turns into the text "20240131",
                // which dateOf reads as 31 January 2024.
                c.date = t.value.isNumber() ? dateOf(QString::number(t.value.integer())) : dateOf(t.value.text());
                if (!c.date.isValid())
                    bad();
            } else if (def.DataType == ftBoolean) {
                bool b = false;
                if (t.value.isNumber())
                    b = t.value.number() != 0;
                else if (!boolOfText(t.value.text(), &b))
                    bad();
                // Booleans compare as 1 and 0, so false orders before true.
                c.number = b ? 1 : 0;
            } else if (t.value.isNumber()) {
                // The field is compared as text otherwise, but a numeric literal makes Matches
                // read the stored text as a number.
                c.number = t.value.number();
            }
            terms.push_back(c);
        }
        m_filterGroups.push_back(std::move(terms));
    }
}

bool TClientDataSet::Matches(const Row& row) const
{
    if (m_filterNever)
        return false;
    if (m_filterGroups.empty())
        return true;
    for (const std::vector<Term>& group : m_filterGroups) {
        bool all = true;
        for (const Term& t : group) {
            const QVariant& v = row.values[t.field];
            // A null satisfies no comparison, not even "not equal", so such a row passes only
            // through a group that does not test this field.
            if (!v.isValid()) {
                all = false;
                break;
            }
            const TFieldDef& def = m_fieldDefs[t.field];
            bool match = false;
            switch (def.DataType) {
            case ftInteger:
            case ftFloat:
                match = applyOp(t.op, compareNumbers(v.toDouble(), t.number));
                break;
            case ftBoolean:
                match = applyOp(t.op, compareNumbers(v.toBool() ? 1 : 0, t.number));
                break;
            case ftDate:
                match = applyOp(t.op, v.toDate() < t.date ? -1 : (v.toDate() > t.date ? 1 : 0));
                break;
            default: {
                QString text = v.toString();
                if (t.value.isNumber()) {
                    double d = 0;
                    // A text that does not read as a number fails the term whatever the operator,
                    // "not equal" included.
                    match = dbase::parseNumberText(text, &d) && applyOp(t.op, compareNumbers(d, t.number));
                } else {
                    // Trailing spaces count on neither side, so "AB  " equals "AB". Leading spaces
                    // and letter case do count.
                    while (text.endsWith(QLatin1Char(' ')))
                        text.chop(1);
                    QString literal = t.value.text();
                    while (literal.endsWith(QLatin1Char(' ')))
                        literal.chop(1);
                    match = applyOp(t.op, text.compare(literal));
                }
            }
            }
            if (!match) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

void TClientDataSet::RebuildView(qint64 keepRow)
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    // The view keeps the storage order, so a newly appended row that passes the filter comes last.
    for (qint64 i = 0; i < qint64(m_rows.size()); ++i)
        if (Matches(m_rows[size_t(i)]))
            m_view.push_back(i);
    // Without a row to keep, the cursor fields still belong to the old view, and the caller has to
    // set them next, with First or as DeleteRecord does.
    if (keepRow < 0)
        return;
    for (qint64 p = 0; p < qint64(m_view.size()); ++p)
        if (m_view[size_t(p)] == keepRow) {
            m_pos = p;
            m_bof = m_eof = false;
            return;
        }
    // The filter hides the row that was to be kept: the cursor stays at its position or moves to
    // the last one left. With m_pos 2 and a view shrunk from three to two, it becomes 1.
    m_pos = std::min(m_pos, qint64(m_view.size()) - 1);
    m_bof = m_pos <= 0;
    m_eof = m_view.empty();
}

void TClientDataSet::LoadFromXML(const QByteArray& packet)
{
    // The packet is read completely into local definitions and rows first, so a damaged one raises
    // before the present data is touched.
    pugi::xml_document doc;
    QString why;
    if (!ParseXml(doc, packet, &why))
        damaged(why);
    const pugi::xml_node root = doc.child("DATAPACKET");
    if (!root)
        damaged(QStringLiteral("no DATAPACKET element"));
    const pugi::xml_node fields = root.child("METADATA").child("FIELDS");
    if (!fields)
        damaged(QStringLiteral("no METADATA/FIELDS element"));

    TFieldDefs defs;
    QList<QByteArray> attrNames;
    for (pugi::xml_node f : fields.children("FIELD")) {
        defs.append(packetFieldDef(f));
        // Checked after each append, so every field is compared with all those before it.
        if (const QString problem = fieldNameProblem(defs, int(defs.size()) - 1); !problem.isEmpty())
            damaged(problem);
        attrNames.append(rowAttributeName(defs.back().Name));
    }
    if (defs.isEmpty())
        damaged(QStringLiteral("no fields"));
    // Another writer may have left a name with "_x" as it is; looked up as such unless that is the escaped name
    // of another field.
    QList<QByteArray> plainNames;
    for (const TFieldDef& def : std::as_const(defs)) {
        const QByteArray plain = toXml(def.Name);
        // For an ordinary name both forms are the same; the entry then stays empty and no second
        // look-up is made. A field "a_xb" is looked for as "a_x005F_xb" first and then as "a_xb".
        plainNames.append(attrNames.contains(plain) ? QByteArray() : plain);
    }

    std::vector<Row> rows;
    for (pugi::xml_node r : root.child("ROWDATA").children("ROW")) {
        Row row;
        row.values.resize(defs.size());
        for (int i = 0; i < defs.size(); ++i) {
            pugi::xml_attribute a = r.attribute(attrNames[i].constData());
            if (!a && !plainNames[i].isEmpty())
                a = r.attribute(plainNames[i].constData());
            // An absent attribute leaves the value null. Rows are counted from 1 in the error
            // text.
            if (a)
                row.values[i] = packetValue(defs[i], fromXml(a.value()), rows.size() + 1);
        }
        rows.push_back(std::move(row));
    }

    // Close clears the rows and m_hasData, so it has to come before the new data is put in place.
    Close();
    m_fieldDefs = defs;
    m_rows = std::move(rows);
    m_hasData = true;
    m_state = dsBrowse;
    // Compiled terms hold field indexes, which may point at other fields under the new
    // definitions, so the filter is compiled again before the view is built.
    CompileFilter();
    RebuildView(-1);
    First();
}

void TClientDataSet::LoadFromFile(const QString& nativePath)
{
    QByteArray text;
    QString error;
    if (!io::readFile(nativePath, &text, &error))
        throw EDatabaseError(error, dbase::DbCatFile, dbase::DbFileIo);
    try {
        LoadFromXML(text);
    } catch (const EDatabaseError& e) {
        // Raised again with the path added to the message; category and sub code stay, so callers
        // can still tell the causes apart.
        throw EDatabaseError(QStringLiteral("%1 (%2)").arg(e.Message(), nativePath), e.Category(), e.SubCode());
    }
}

// Writes all stored rows, including those the filter hides. Values of an edit not yet posted are
// not included.
QByteArray TClientDataSet::SaveToXML() const
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("DATAPACKET");
    root.append_attribute("Version") = "2.0";
    pugi::xml_node meta = root.append_child("METADATA");
    pugi::xml_node fields = meta.append_child("FIELDS");
    QList<QByteArray> names;
    for (const TFieldDef& def : m_fieldDefs) {
        pugi::xml_node f = fields.append_child("FIELD");
        // The list runs parallel to the field definitions and is used for the rows below; attrname
        // keeps the name unescaped, from which LoadFromXML derives the same attribute name.
        names.append(rowAttributeName(def.Name));
        f.append_attribute("attrname") = toXml(def.Name).constData();
        switch (def.DataType) {
        case ftInteger:
            f.append_attribute("fieldtype") = "i4";
            break;
        case ftFloat:
            f.append_attribute("fieldtype") = "r8";
            break;
        case ftBoolean:
            f.append_attribute("fieldtype") = "boolean";
            break;
        case ftDate:
            f.append_attribute("fieldtype") = "date";
            break;
        case ftDateTime:
            f.append_attribute("fieldtype") = "dateTime";
            break;
        case ftMemo:
            f.append_attribute("fieldtype") = "bin.hex";
            f.append_attribute("SUBTYPE") = "Text";
            break;
        default:
            f.append_attribute("fieldtype") = "string";
            // A text field without a size is written as 255 wide and therefore has the size 255
            // when it is read back.
            f.append_attribute("WIDTH") = def.Size > 0 ? def.Size : 255;
        }
        if (def.Required)
            f.append_attribute("required") = "true";
    }
    meta.append_child("PARAMS");
    pugi::xml_node data = root.append_child("ROWDATA");
    for (const Row& row : m_rows) {
        pugi::xml_node r = data.append_child("ROW");
        for (int i = 0; i < m_fieldDefs.size(); ++i) {
            const QVariant& v = row.values[i];
            // A null is written by leaving the attribute out, which keeps it distinct from an
            // empty text.
            if (!v.isValid())
                continue;
            QString text;
            switch (m_fieldDefs[i].DataType) {
            case ftFloat:
                // The fewest digits that read back as the same double: 0.1 is written as 0.1, and
                // no precision is lost.
                text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
                break;
            case ftBoolean:
                text = v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                break;
            case ftDate:
                text = v.toDate().toString(QStringLiteral("yyyyMMdd"));
                break;
            case ftDateTime:
                text = v.toDateTime().toString(QLatin1String(kPacketDateTime));
                break;
            default:
                text = v.toString();
            }
            r.append_attribute(names[i].constData()) = toXml(text).constData();
        }
    }
    std::ostringstream out;
    // Written without indentation or line breaks. The library's own declaration is suppressed
    // because the line below puts one with the standalone mark in front.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray(R"(<?xml version="1.0" standalone="yes"?>)") + QByteArray::fromStdString(out.str());
}

void TClientDataSet::SaveToFile(const QString& nativePath) const
{
    QString error;
    // The packet is built in memory before the write begins. A failed write raises with the same
    // category and sub code as a failed read in LoadFromFile.
    if (!WriteFileAtomically(nativePath, SaveToXML(), &error))
        throw EDatabaseError(error, dbase::DbCatFile, dbase::DbFileIo);
}

} // namespace kivo
