/*
 * Converts field values between their stored types and the types callers ask for, and holds the
 * filter state and checks that concrete datasets share. A TField carries only a dataset pointer
 * and an index, so a read goes back to the dataset's virtual functions and sees the record that is
 * current at that moment. The typed getters answer an unsuitable value with a neutral result, in
 * most cases with an ok flag beside it, while a bad name or index throws EDatabaseError. The
 * filter setters store the new state first and then call the virtual FilterChanged, where a
 * derived dataset can react to it.
 */
#include "data/DataSet.h"

#include "core/formats/FormatSettings.h"
#include "data/dbase/DbfValues.h"

#include <cmath>
#include <limits>

namespace kivo {

namespace {

void setOk(bool* ok, bool value)
{
    if (ok)
        *ok = value;
}

// Bool is not in the list, so AsInteger and AsFloat refuse a boolean value, although QVariant
// itself would turn true into 1.
bool isNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The number a value stands for: numbers as they are, texts in the program's number form.
bool numberOf(const QVariant& v, double* out)
{
    if (isNumberType(v)) {
        *out = v.toDouble();
        return true;
    }
    if (v.typeId() == QMetaType::QString)
        return dbase::parseNumberText(v.toString(), out);
    return false;
}

} // namespace

EDatabaseError::EDatabaseError(const QString& message, quint8 category, quint8 subCode)
    : EDatabaseError(DBErrorRec {message, category, subCode})
{ }

// The UTF-8 bytes are kept as a member because what() returns a pointer into them, which has to
// stay valid as long as the exception does.
EDatabaseError::EDatabaseError(const DBErrorRec& error)
    : m_error(error)
    , m_what(error.Message.toUtf8())
{ }

int IndexOfFieldDef(const TFieldDefs& defs, const QString& name)
{
    // Searching from the end makes the last duplicate win: with the names A, B, a, a search for
    // "A" gives 2.
    for (int i = int(defs.size()) - 1; i >= 0; --i)
        if (defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The index was checked when Fields or FieldByName made the handle and is not checked again here.
// A handle kept while the definitions are replaced reads whatever then stands at its position.
QString TField::FieldName() const
{
    return m_dataSet->FieldDefs()[m_index].Name;
}

TFieldType TField::DataType() const
{
    return m_dataSet->FieldDefs()[m_index].DataType;
}

int TField::Size() const
{
    return m_dataSet->FieldDefs()[m_index].Size;
}

bool TField::IsNull() const
{
    return m_dataSet->IsFieldNull(m_index);
}

QVariant TField::Value() const
{
    return m_dataSet->FieldValue(m_index);
}

QString TField::AsString() const
{
    return m_dataSet->FieldText(m_index);
}

qint32 TField::AsInteger(bool* ok) const
{
    setOk(ok, false);
    const QVariant v = Value();
    if (!v.isValid() || v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::QDate
        || v.typeId() == QMetaType::QDateTime)
        return 0;
    double d = 0;
    if (v.typeId() == QMetaType::QString) {
        bool isInt = false;
        // Plain whole numbers are tried first, with surrounding blanks allowed, so " 42 " gives
        // 42; other texts go through the program's number form.
        const qint64 i = v.toString().trimmed().toLongLong(&isInt);
        if (isInt) {
            d = double(i);
        } else if (!dbase::parseNumberText(v.toString(), &d)) {
            return 0;
        }
    } else if (!numberOf(v, &d)) {
        return 0;
    }
    // The finite test comes first to keep NaN and infinity away from the cast. 2.5 fails against
    // its truncated 2; 2147483647 passes and 2147483648 does not. A double holds every qint32
    // exactly, so the cast loses nothing.
    if (!std::isfinite(d) || d != std::trunc(d) || d < double(std::numeric_limits<qint32>::min())
        || d > double(std::numeric_limits<qint32>::max()))
        return 0;
    setOk(ok, true);
    return qint32(d);
}

double TField::AsFloat(bool* ok) const
{
    double d = 0;
    const bool good = numberOf(Value(), &d);
    setOk(ok, good);
    return good ? d : std::numeric_limits<double>::quiet_NaN();
}

bool TField::AsBoolean(bool* ok) const
{
    setOk(ok, false);
    const QVariant v = Value();
    if (v.typeId() == QMetaType::Bool) {
        setOk(ok, true);
        return v.toBool();
    }
    if (isNumberType(v)) {
        setOk(ok, true);
        return v.toDouble() != 0;
    }
    if (v.typeId() == QMetaType::QString) {
        // Only the first letter counts, so "yes" is true and "No" is false with ok set. A text
        // such as "1" matches no letter and leaves ok false.
        const QString t = v.toString().trimmed().toUpper();
        if (t.startsWith(QLatin1Char('T')) || t.startsWith(QLatin1Char('Y'))) {
            setOk(ok, true);
            return true;
        }
        if (t.startsWith(QLatin1Char('F')) || t.startsWith(QLatin1Char('N')))
            setOk(ok, true);
    }
    return false;
}

QDate TField::AsDate() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        // The dashed form is tried before the compact one: "2024-02-29" matches here, "20240229"
        // in the fallback. A text that fits neither yields an invalid date.
        QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d : QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    }
    return QDate();
}

void TField::SetValue(const QVariant& value) const
{
    m_dataSet->SetFieldValue(m_index, value);
}

TDataSet::~TDataSet() = default;

void TDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TDataSet::SetFilter(const QString& filter)
{
    // The text is empty while a structured filter is set, so comparing texts alone would make
    // SetFilter("") return early and leave that filter in force.
    if (filter == m_filter && !m_filterObject)
        return;
    m_filter = filter;
    m_filterObject.reset();
    // The Filtered switch is left as it is; with filtering off, the new text changes no visible
    // record and needs no refresh.
    if (Active() && m_filtered)
        FilterChanged();
}

void TDataSet::SetFilterObject(const dbase::Filter& filter)
{
    m_filter.clear();
    if (filter.isEmpty())
        m_filterObject.reset();
    else
        m_filterObject = filter;
    // The switch follows the object, so one call both sets and enables the filter, or clears and
    // disables it.
    m_filtered = m_filterObject.has_value();
    if (Active())
        FilterChanged();
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (Active())
        FilterChanged();
}

TField TDataSet::Fields(int index) const
{
    CheckIndex(index);
    // The handle needs a non-const pointer for SetValue, so even a const dataset hands out fields
    // that can write.
    return TField(const_cast<TDataSet*>(this), index);
}

TField TDataSet::FieldByName(const QString& name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found")
                                 .arg(m_name.isEmpty() ? QStringLiteral("Dataset") : m_name, name));
    return TField(const_cast<TDataSet*>(this), i);
}

QString TDataSet::FieldText(int index) const
{
    return ValueText(FieldValue(index));
}

std::optional<double> TDataSet::FieldFloat(int) const
{
    return std::nullopt;
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset")
                                 .arg(m_name.isEmpty() ? QStringLiteral("Dataset") : m_name));
}

void TDataSet::CheckIndex(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("%1: Field index %2 out of range")
                                 .arg(m_name.isEmpty() ? QStringLiteral("Dataset") : m_name)
                                 .arg(index));
}

QString TDataSet::ValueText(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return dbase::numberText(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const TFormatSettings f = GetFormatSettings();
        // Uses the format settings in force at the time of the call, so the same value can give
        // another text after they change; a plain date keeps its fixed form.
        return value.toDateTime().toString(f.ShortDateFormat + QLatin1Char(' ') + f.LongTimeFormat);
    }
    default:
        return value.toString();
    }
}

} // namespace kivo
