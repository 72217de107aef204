/*
 * Holds the values of a protocol parameter and converts them between typed records, display text
 * and XML. A parameter keeps a list of records, each with a kind that tells which field carries
 * the value; the conversion functions switch on that kind, and loading, saving and the text
 * accessors all go through them. Indexed access passes through ResolveIndex, where a used index of
 * 0 or more takes the place of the one the caller asked for. The scan parameters at the end add
 * fields of their own to a fixed id and title.
 */
#include "model/Parameter.h"

#include "core/FloatText.h"
#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "core/errors/HandledException.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberFormats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace kivo {

namespace {

const QString NanText = QStringLiteral("NAN");

// A number in the form of the program's format settings: optional sign, digits with the decimal separator, an
// optional exponent; blanks around it are allowed, nothing else.
bool TryFormatSettingsStrToFloat(const QString& text, double& value)
{
    // The decimal separator is mapped to the dot that from_chars expects. With a decimal comma
    // "1,5" becomes "1.5", while a typed "1.5" is refused here and left to the caller's other
    // readings.
    const QChar decimal = CurrentDecimalSeparator();
    const QString trimmed = text.trimmed();
    std::string bytes;
    bytes.reserve(size_t(trimmed.size()));
    for (QChar c : trimmed) {
        if (c == decimal)
            c = QLatin1Char('.');
        else if (c == QLatin1Char('.'))
            return false; // a dot that is not the decimal separator
        // Only ASCII may pass, because the next step narrows the character to one byte; a wider
        // one would be cut to an unrelated character.
        if (c.unicode() > 0x7f)
            return false;
        bytes.push_back(char(c.unicode()));
    }
    const char* b = bytes.data();
    const char* end = b + bytes.size();
    // from_chars takes a leading minus but no plus, so the plus is skipped here. A lone "+" then
    // leaves nothing and is refused just below.
    if (b != end && *b == '+')
        ++b;
    if (b == end)
        return false;
    double d = 0;
    // from_chars ignores the C locale, which is why the separator had to be replaced first. A
    // number too large for a double, such as 1e999, comes back as an error.
    const auto res = std::from_chars(b, end, d, std::chars_format::general);
    // Unread characters also count as failure: "12mm" stops at the m. The caller's value is
    // written only after this test, so it keeps its old content on failure.
    if (res.ec != std::errc() || res.ptr != end)
        return false;
    value = d;
    return true;
}

// Tries the word NAN, then the form of the format settings, then the XML form. One reader thus
// serves both typed text and saved documents: "1@5" stops the first number parser at the @ and
// goes on to the XML one.
bool TextToDouble(const QString& text, double& value)
{
    if (text.trimmed().compare(NanText, Qt::CaseInsensitive) == 0) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return TryFormatSettingsStrToFloat(text, value) || TryXMLStrToFloat(text, value);
}

// Accepts True and False in any case, or a number in the form of the format settings, where 0 is
// false and everything else true, so "2" gives true. The XML number form is not tried.
bool TextToBool(const QString& text, bool& value)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    double d = 0;
    // from_chars also reads the word "nan", which has no truth value and would otherwise count as
    // nonzero.
    if (!TryFormatSettingsStrToFloat(t, d) || std::isnan(d))
        return false;
    value = d != 0;
    return true;
}

// The kinds whose value is an ordinal of an enumeration. EnumerationText and EnumerationFromText
// must handle the same kinds: one listed here but missing there would be written as an empty text
// and read back as ordinal 0, both reported as success.
bool IsEnumerationKind(TSemaTypes kind)
{
    switch (kind) {
    case tpMessTypID:
    case tpMessPos:
    case tpMessMode:
    case tpWellShapes:
    case tpGridTypes:
    case tpHorVert:
    case tpDirections:
    case tpContentID:
    case tpOrbitalMode:
    case tpShakeMode:
    case tpReaderId:
        return true;
    default:
        return false;
    }
}

// Takes the ordinal as stored and casts it to the enumeration of the kind, so the kind must be the
// one the ordinal was stored under.
QString EnumerationText(TSemaTypes kind, int ordinal)
{
    switch (kind) {
    case tpMessTypID:
        return EnumToStr(TMessTypID(ordinal));
    case tpMessPos:
        return EnumToStr(TMessPos(ordinal));
    case tpMessMode:
        return EnumToStr(TMessMode(ordinal));
    case tpWellShapes:
        return EnumToStr(TWellShapes(ordinal));
    case tpGridTypes:
        return EnumToStr(TGridTypes(ordinal));
    case tpHorVert:
        return EnumToStr(THorVert(ordinal));
    case tpDirections:
        return EnumToStr(TDirections(ordinal));
    case tpContentID:
        return ContentIdToLetter(TContentID(ordinal));
    case tpOrbitalMode:
        return EnumToStr(TOrbitalMode(ordinal));
    case tpShakeMode:
        return EnumToStr(TShakeMode(ordinal));
    case tpReaderId:
        return EnumToStr(TReaderLongId(ordinal));
    default:
        return QString();
    }
}

// The default branch is not reached from TextToResultRecord, which tests IsEnumerationKind first.
int EnumerationFromText(TSemaTypes kind, const QString& text)
{
    switch (kind) {
    case tpMessTypID:
        return MessTypIdFromText(text);
    case tpMessPos:
        return MessPosFromText(text);
    case tpMessMode:
        return MessModeFromText(text);
    case tpWellShapes:
        return WellShapeFromText(text);
    case tpGridTypes:
        return GridTypeFromText(text);
    case tpHorVert:
        return HorVertFromText(text);
    case tpDirections:
        return DirectionFromText(text);
    case tpContentID:
        return ContentIdFromText(text);
    case tpOrbitalMode:
        return OrbitalModeFromText(text);
    case tpShakeMode:
        return ShakeModeFromText(text);
    case tpReaderId:
        return ReaderIdFromText(text);
    default:
        return 0;
    }
}

// The ids whose parameters may differ in their number of values (one per chromatic or channel) and still be equal.
bool ComparesCommonValuesOnly(TSemaId id)
{
    switch (id) {
    case SP_ExcitFilter:
    case SP_EmissFilter:
    case SP_EmissFilterB:
    case SP_Gain:
    case SP_GainB:
    case SP_OpticModul:
        return true;
    default:
        return false;
    }
}

// The tolerance is relative to the first number: for a = 1000 a difference up to 0.000001 is still
// equal, and for a = 0 only 0 is. NaN on either side counts as equal.
bool SameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return true;
    return !(std::fabs(a - b) > std::fabs(a) / 1e9);
}

bool SameArray(const TDArray& a, const TDArray& b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        if (i >= b.size())
            return false;
        if (a[i] < b[i] || b[i] < a[i])
            return false;
    }
    return true;
}

} // namespace

// ---- value conversions

bool ResultRecordToText(const TResultRecord& value, QString& text)
{
    // The kind alone decides which field is read. Where the result is false the caller's text is
    // left as it was, so a caller that reuses a string has to clear it.
    switch (value.Kind) {
    case tpBoolean:
        text = value.Ordinal ? QStringLiteral("True") : QStringLiteral("False");
        return true;
    case tpInteger:
        text = QString::number(value.Integer);
        return true;
    case tpDouble:
        text = GeneralFloatText(value.Double, 0, 15, CurrentDecimalSeparator());
        return true;
    case tpString:
        text = value.Text;
        return true;
    default:
        if (IsEnumerationKind(value.Kind)) {
            text = EnumerationText(value.Kind, value.Ordinal);
            return true;
        }
        return false; // undefined, device id, array, object
    }
}

bool TextToResultRecord(const QString& text, TSemaTypes kind, TResultRecord& value)
{
    // The kind is stored only at the end, so a boolean, integer or double text that cannot be read
    // leaves the record untouched. A kind without a text form, in contrast, turns the record to
    // tpUndef.
    switch (kind) {
    case tpBoolean: {
        bool b = false;
        if (!TextToBool(text, b))
            return false;
        value.Ordinal = b ? 1 : 0;
        break;
    }
    case tpInteger: {
        int i = 0;
        if (!TryStrToInt(text.trimmed(), i))
            return false;
        value.Integer = i;
        break;
    }
    case tpDouble: {
        double d = 0;
        if (!TextToDouble(text, d))
            return false;
        value.Double = d;
        break;
    }
    case tpString:
        value.Text = text;
        break;
    default:
        if (!IsEnumerationKind(kind)) {
            value.Kind = tpUndef;
            return false;
        }
        // Enumerations report no failure from here: whatever ordinal the lookup gives for the text
        // is cut to a byte and stored.
        value.Ordinal = uint8_t(EnumerationFromText(kind, text));
        break;
    }
    value.Kind = kind;
    return true;
}

bool DoubleToResultRecord(TSemaTypes kind, TResultRecord& value, double number)
{
    // A false result leaves the record unchanged, since the kind is set only after the value has
    // been stored.
    switch (kind) {
    case tpBoolean:
        // NaN is tested by itself because it compares unequal to 0 and would become true.
        value.Ordinal = !std::isnan(number) && number != 0 ? 1 : 0;
        break;
    case tpDouble:
        value.Double = number;
        break;
    case tpString:
        value.Text = GeneralFloatText(number, 0, 15, CurrentDecimalSeparator());
        break;
    default: {
        if (kind != tpInteger && !IsEnumerationKind(kind))
            return false;
        // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The limit below lies just
        // under 2^63, so the cast to int64_t stays defined, and the negated comparison also
        // catches NaN.
        const double rounded = std::nearbyint(number); // halves to even
        // NaN and numbers beyond any integer do not round.
        if (!(std::fabs(rounded) < 9.2e18))
            return false;
        // Going through unsigned types keeps the low bits of a number that does not fit:
        // 4294967301 is stored as the integer 5, and 300 as the ordinal 44.
        const auto whole = static_cast<int64_t>(rounded);
        if (kind == tpInteger)
            value.Integer = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
        else
            value.Ordinal = static_cast<uint8_t>(static_cast<uint64_t>(whole));
        break;
    }
    }
    value.Kind = kind;
    return true;
}

// Builds the display form of a number given as text: fixed decimals, a blank between thousands, or
// an exponent once the integer part gets too long. NaN shows as "-".
QString FormatFixedGrouped(const QString& numberText, int decimals)
{
    const double value = StrToValue(numberText);
    if (std::isnan(value))
        return QStringLiteral("-");
    const QChar decimal = CurrentDecimalSeparator();
    decimals = std::clamp(decimals, 0, 18);
    QString text = FormatNumber(tnFloat, decimals, value, true);
    // A value that comes out as a bare "0" is filled up by hand: with two decimals and a decimal
    // point it becomes "0.00".
    if (text == QLatin1String("0") && decimals > 0) // zero keeps its decimals
        text += decimal + QString(decimals, QLatin1Char('0'));
    // Digits are counted in the formatted text, not in the value, so rounding is included:
    // 999999.7 without decimals reads 1000000, has seven digits and takes the exponent form. The
    // minus sign is not a digit.
    const qsizetype separatorAt = text.indexOf(decimal);
    const qsizetype integerChars = separatorAt < 0 ? text.size() : separatorAt;
    const qsizetype integerDigits = integerChars - (text.startsWith(QLatin1Char('-')) ? 1 : 0);
    if (integerDigits > 6 || !std::isfinite(value)) {
        // Beyond six integer digits: six significant digits with an exponent.
        char buf[64];
        // to_chars writes no terminator, so one byte is held back for the zero that strchr and
        // atoi rely on. Five decimals make six significant digits: 12345678 gives "1.23457e+07".
        const auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 5);
        *res.ptr = '\0';
        std::string mantissa(buf, std::strchr(buf, 'e'));
        // atoi drops the plus sign and the leading zero, turning "+07" into 7, so the result reads
        // 1.23457E7.
        const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
        if (mantissa.find('.') != std::string::npos) {
            // Trailing zeros go first, then a point left bare: "1.00000" shrinks to "1.", then to
            // "1".
            while (mantissa.back() == '0')
                mantissa.pop_back();
            if (mantissa.back() == '.')
                mantissa.pop_back();
        }
        text = QString::fromLatin1(mantissa.c_str()) + QLatin1Char('E') + QString::number(exponent);
        // The decimal separator is put in last, because the trimming above looks for a dot.
        text.replace(QLatin1Char('.'), decimal);
        return text;
    }
    // Four digits stay together, so 1234.5 is unchanged while 12345.6 becomes "12 345.6". Longer
    // integer parts have already left with an exponent, so one blank is the most that is inserted.
    if (value >= 1000 && integerChars > 4) {
        for (qsizetype at = integerChars - 3; at > 0; at -= 3)
            text.insert(at, QLatin1Char(' '));
    }
    return text;
}

// ---- parameters

TParameter::TParameter(
    TSemaId id, const QString& title, const QString& unit, const TResultRecordArray& values, int32_t fixedDecimals)
    : TNamedObject(SemaIdToStr(id))
    , m_id(id)
    , m_title(title)
    , m_unit(unit)
    , m_values(values)
    , m_fixedDecimals(fixedDecimals)
    , m_readOnly(id != SP_Comment)
{ }

// Leaves the value list empty; the unit and the remaining settings keep the defaults of their
// declarations.
TParameter::TParameter(TSemaId id, const QString& title)
    : TNamedObject(SemaIdToStr(id))
    , m_id(id)
    , m_title(title)
{ }

// The id is not read by itself but derived from the name, which the base class has to read first.
TParameter::TParameter(pugi::xml_node node)
    : TNamedObject(node)
    , m_id(SemaIdFromName(Name()))
{
    TSArray texts;
    StringArrayFromXML(node, QStringLiteral("Value"), texts);
    // One kind is stored for the whole list, so every text is converted with it. If the entry is
    // absent the kind is tpUndef and no text can be converted.
    const TSemaTypes kind
        = SemaTypeFromName(ReadXMLNodeString(node, QStringLiteral("SemaType"), QStringLiteral("tpUndef"), false));
    m_values.resize(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // Set ahead of the conversion, so that an integer, boolean or double text that cannot be
        // read still leaves a record of the right kind, and the later values keep their positions.
        m_values[i].Kind = kind;
        TextToResultRecord(texts[i], kind, m_values[i]);
    }
    m_title = ReadXMLNodeString(node, QStringLiteral("Title"), QString(), false);
    m_unit = ReadXMLNodeString(node, QStringLiteral("Unit"), QString(), false);
    m_fixedDecimals = ReadXMLNodeInt(node, QStringLiteral("FixedDecimal"), 0, false);
    // The default -1 means that no index is fixed and callers choose the value themselves.
    m_usedIndex = ReadXMLNodeInt(node, QStringLiteral("UsedIndex"), -1, false);
    m_readOnly = ReadXMLNodeBool(node, QStringLiteral("ReadOnly"), true, false);
}

std::unique_ptr<TParameter> TParameter::CreateText(const QString& text)
{
    TResultRecord value;
    value.Kind = tpString;
    value.Text = text;
    auto parameter = std::make_unique<TParameter>(SN_Dummy, QString(), QString(), TResultRecordArray {value}, 0);
    // With index 0 in use, the single text is returned whatever index a caller asks for.
    parameter->m_usedIndex = 0;
    return parameter;
}

std::unique_ptr<TParameter> TParameter::CreateTitledText(const QString& title, const QString& unit, const QString& text)
{
    auto parameter = CreateText(text);
    // Only the id is replaced. Name() was built from SN_Dummy in the constructor and stays that
    // way.
    parameter->m_id = SN_Created;
    parameter->m_title = title;
    parameter->m_unit = unit;
    return parameter;
}

std::unique_ptr<TParameter> TParameter::CreateFromXML(pugi::xml_node node)
{
    // Builds a plain TParameter; the ClassType attribute is not consulted here.
    return std::make_unique<TParameter>(node);
}

QString TParameter::ClassName() const
{
    return ClassNameOf(this);
}

bool TParameter::SaveToXML(pugi::xml_node node) const
{
    if (!node)
        return false;
    node.append_attribute("ClassType").set_value(ToXml(ClassName()).constData());
    if (!TNamedObject::SaveToXML(node))
        return false;
    // Without values neither the kind nor a list is written, and reading such a node gives tpUndef
    // and an empty list.
    if (!m_values.empty()) {
        // The kind of the first value stands for all of them, so the values of one parameter must
        // share a kind.
        WriteXMLNodeString(node, QStringLiteral("SemaType"), SemaTypeToStr(m_values[0].Kind), false);
        // There is one text per value, empty where a value has no text form, so that positions and
        // UsedIndex still match after loading.
        TSArray texts(m_values.size());
        for (size_t i = 0; i < m_values.size(); ++i) {
            const TResultRecord& value = m_values[i];
            // Doubles in the locale-free XML form, so that a document moved to another locale reads back.
            if (value.Kind == tpDouble)
                texts[i] = GeneralFloatText(value.Double, 0, 15, QLatin1Char('@'));
            else if (!ResultRecordToText(value, texts[i]))
                texts[i].clear();
        }
        StringArrayToXML(texts, node, QStringLiteral("Value"));
    }
    WriteXMLNodeString(node, QStringLiteral("Title"), m_title, false);
    WriteXMLNodeString(node, QStringLiteral("Unit"), m_unit, false);
    WriteXMLNodeInt(node, QStringLiteral("FixedDecimal"), m_fixedDecimals, false);
    WriteXMLNodeInt(node, QStringLiteral("UsedIndex"), m_usedIndex, false);
    WriteXMLNodeBool(node, QStringLiteral("ReadOnly"), m_readOnly, false);
    return true;
}

// Replaces the index by the used one if that is set, then checks it against the list. With used
// index 2 and five values, a request for 0 reads value 2; with only two values it fails.
bool TParameter::ResolveIndex(int& index) const
{
    if (m_usedIndex >= 0)
        index = m_usedIndex;
    return index >= 0 && index < ValueCount();
}

// Gives the kind of the used value, or of the first when no index is in use. An empty list gives
// tpUndef.
TSemaTypes TParameter::GetSemaType() const
{
    int index = 0;
    return ResolveIndex(index) ? m_values[size_t(index)].Kind : tpUndef;
}

TResultRecord TParameter::GetResultRecord(int index) const
{
    if (!ResolveIndex(index))
        return TResultRecord();
    return m_values[size_t(index)];
}

bool TParameter::GetValueText(QString& text, int index) const
{
    if (!ResolveIndex(index))
        return false;
    const bool ok = ResultRecordToText(m_values[size_t(index)], text);
    // Doubles are converted twice: first to a plain text with the current decimal separator, which
    // FormatFixedGrouped then parses and lays out with this parameter's decimals.
    if (GetSemaType() == tpDouble)
        text = FormatFixedGrouped(text, m_fixedDecimals);
    return ok;
}

// The text is read as the kind the parameter already has, so setting a text cannot change it to
// another supported kind. The read-only flag plays no part here.
bool TParameter::SetValueText(const QString& text, int index)
{
    if (!ResolveIndex(index))
        return false;
    return TextToResultRecord(text, GetSemaType(), m_values[size_t(index)]);
}

// A value without a text form counts as empty, and so does a parameter without values.
bool TParameter::IsEmpty() const
{
    for (int i = 0; i < ValueCount(); ++i) {
        QString text;
        if (GetValueText(text, i) && !text.isEmpty())
            return false;
    }
    return true;
}

// An index outside the values leaves the current one in place.
void TParameter::SetUsedIndex(int index)
{
    if (ResolveIndex(index))
        m_usedIndex = index;
}

// This getter and those below read their field without looking at the kind, so check GetSemaType
// first: the Ordinal of a double record says nothing about its number. On a false result the
// output keeps its old content.
bool TParameter::GetBoolValue(bool& value, int index) const
{
    if (!ResolveIndex(index))
        return false;
    value = m_values[size_t(index)].Ordinal != 0;
    return true;
}

bool TParameter::GetIntValue(int32_t& value, int index) const
{
    if (!ResolveIndex(index))
        return false;
    value = m_values[size_t(index)].Integer;
    return true;
}

bool TParameter::GetDoubleValue(double& value, int index) const
{
    if (!ResolveIndex(index))
        return false;
    value = m_values[size_t(index)].Double;
    return true;
}

bool TParameter::GetStringValue(QString& value, int index) const
{
    if (!ResolveIndex(index))
        return false;
    value = m_values[size_t(index)].Text;
    return true;
}

// Shared body of the typed getters below. The ordinal is cast without a check that it belongs to
// the enumeration E.
template <class E> bool TParameter::GetEnumValue(E& value, int index) const
{
    if (!ResolveIndex(index))
        return false;
    value = E(m_values[size_t(index)].Ordinal);
    return true;
}

bool TParameter::GetMessTypIdValue(TMessTypID& value, int index) const
{
    return GetEnumValue(value, index);
}

bool TParameter::GetMessPosValue(TMessPos& value, int index) const
{
    return GetEnumValue(value, index);
}

bool TParameter::GetMessModeValue(TMessMode& value, int index) const
{
    return GetEnumValue(value, index);
}

bool TParameter::GetWellShapeValue(TWellShapes& value, int index) const
{
    return GetEnumValue(value, index);
}

bool TParameter::GetGridTypeValue(TGridTypes& value, int index) const
{
    return GetEnumValue(value, index);
}

bool TParameter::GetDirectionsValue(TDirections& value, int index) const
{
    return GetEnumValue(value, index);
}

bool TParameter::GetShakeModeValue(TShakeMode& value, int index) const
{
    return GetEnumValue(value, index);
}

// Lends out the parameter itself; the pointer must not be freed and is valid only as long as the
// parameter lives.
bool TParameter::GetObjectValue(const TParameter*& value) const
{
    value = this;
    return true;
}

// Compares name, id, kind and values. Title, unit, decimals, used index and read-only flag may
// differ between equal parameters.
bool TParameter::IsEqual(const TParameter& other) const
{
    const TSemaTypes kind = GetSemaType();
    if (Name() != other.Name() || m_id != other.m_id || kind != other.GetSemaType())
        return false;
    int count = ValueCount();
    // For these ids only the leading values both sides have are compared, so three gains can equal
    // two. For other ids a different count already means unequal.
    if (ComparesCommonValuesOnly(m_id))
        count = std::min(count, other.ValueCount());
    else if (count != other.ValueCount())
        return false;
    // Without a kind no field of the records carries a value, so the comparison ends here.
    if (kind == tpUndef)
        return true;
    for (int i = 0; i < count; ++i) {
        const TResultRecord& a = m_values[size_t(i)];
        const TResultRecord b = other.GetResultRecord(i);
        bool same = true;
        switch (kind) {
        case tpBoolean:
            same = a.Ordinal == b.Ordinal;
            break;
        case tpInteger:
            same = a.Integer == b.Integer;
            break;
        case tpDouble:
            same = SameDouble(a.Double, b.Double);
            break;
        case tpString:
            same = a.Text == b.Text;
            break;
        case tpArray:
            same = SameArray(a.Values, b.Values);
            break;
        case tpObject:
            // A record cannot hold an object here: the parameter is the object it stands for.
            same = ClassName() == other.ClassName();
            break;
        // Device ids are not compared; two parameters of this kind are equal once name, id and
        // count agree.
        case tpDeviceID:
            break;
        default:
            same = a.Ordinal == b.Ordinal;
            break;
        }
        if (!same)
            return false;
    }
    return true;
}

// ---- well-scan parameters

TOrbitalScanParameter::TOrbitalScanParameter(double diameter)
    : TWellScanParameter(SN_ScanParameter, QStringLiteral("Orbital"))
    , m_diameter(diameter)
{ }

// Id and title are passed in because the two variants below share the id SN_ScanParameter and are
// told apart by their titles.
TSquareScanParameter::TSquareScanParameter(
    TSemaId id, const QString& title, int32_t matrixDimension, TDirections direction, double resolution)
    : TWellScanParameter(id, title)
    , m_matrixDimension(matrixDimension)
    , m_direction(direction)
    , m_resolution(resolution)
{ }

// The grid goes to the square base; only the scan width and the layout are kept here.
TMatrixScanParameter::TMatrixScanParameter(
    int32_t matrixDimension, TDirections direction, double resolution, double scanWidth, const QString& scanLayout)
    : TSquareScanParameter(SN_ScanParameter, QStringLiteral("Matrix"), matrixDimension, direction, resolution)
    , m_scanWidth(scanWidth)
    , m_scanLayout(scanLayout)
{ }

// Has the same grid as the matrix scan but takes neither a scan width nor a layout.
TUserDefScanParameter::TUserDefScanParameter(int32_t matrixDimension, TDirections direction, double resolution)
    : TSquareScanParameter(SN_ScanParameter, QStringLiteral("User defined"), matrixDimension, direction, resolution)
{ }

} // namespace kivo
