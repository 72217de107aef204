#include "core/XmlValues.h"

#include "core/FloatText.h"
#include "core/errors/HandledException.h"
#include "core/formats/FormatSettings.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kivo {

namespace {

const QString kNan = QStringLiteral("NAN");

thread_local int strictDepth = 0;

void logBadValue(const QString& kindText, const QString& method, const QString& name, const QString& text)
{
    if (strictDepth > 0)
        throw EXmlValueError(
            QStringLiteral("Invalid %1 in XML value \"%2\": %3").arg(kindText, name, text).toUtf8().toStdString());
    ReportHandledError(QString(), QStringLiteral("Invalid %1 in XML value \"%2\"").arg(kindText, name),
        QStringLiteral("EHandledException"),
        QStringLiteral("Reading XML. Value set to default. Invalid %1: %2").arg(kindText, text), method, false);
}

} // namespace

TStrictXmlValues::TStrictXmlValues()
{
    ++strictDepth;
}

TStrictXmlValues::~TStrictXmlValues()
{
    --strictDepth;
}

QString ExtendedToXMLString(long double value)
{
    return GeneralFloatText(value, 18, 18, QLatin1Char('@'));
}

QString FloatToXMLString(double value)
{
    return GeneralFloatText(value, 18, 18, QLatin1Char('@'));
}

bool TryXMLStrToFloat(const QString& text, double& value)
{
    const QChar dec = CurrentDecimalSeparator();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('*'))
            continue;
        if (c == QLatin1Char('@') || c == dec)
            c = QLatin1Char('.');
        if (c.unicode() > 0x7f)
            return false;
        bytes.append(char(c.unicode()));
    }
    bytes = bytes.trimmed();
    const char* b = bytes.constData();
    const char* end = b + bytes.size();
    if (b != end && *b == '+')
        ++b;
    if (b == end)
        return false;
    double d = 0;
    auto res = std::from_chars(b, end, d, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large: infinity of its sign; too small: zero.
        bool neg = *b == '-';
        const char* ep = static_cast<const char*>(memchr(b, 'e', size_t(end - b)));
        if (!ep)
            ep = static_cast<const char*>(memchr(b, 'E', size_t(end - b)));
        bool tiny = ep && ep + 1 < end && ep[1] == '-';
        d = tiny ? (neg ? -0.0 : 0.0) : (neg ? -HUGE_VAL : HUGE_VAL);
    } else if (res.ec != std::errc() || res.ptr != end) {
        return false;
    }
    value = d;
    return true;
}

double XMLStrToFloat(const QString& text)
{
    double d = std::numeric_limits<double>::quiet_NaN();
    TryXMLStrToFloat(text, d);
    return d;
}

double XMLStrToFloatOrZero(const QString& text)
{
    double d = XMLStrToFloat(text);
    return std::isnan(d) ? 0.0 : d;
}

void WriteXMLNodeValue(pugi::xml_node node, const QString& name, bool asAttribute, const QString& text)
{
    if (!node)
        return;
    const QByteArray n = name.toUtf8();
    const QByteArray t = text.toUtf8();
    if (asAttribute) {
        pugi::xml_attribute a = node.attribute(n.constData());
        if (!a)
            a = node.append_attribute(n.constData());
        a.set_value(t.constData());
    } else {
        pugi::xml_node child = node.child(n.constData());
        if (!child)
            child = node.append_child(n.constData());
        child.text().set(t.constData());
    }
}

bool ReadXMLNodeValue(pugi::xml_node node, const QString& name, bool asAttribute, QVariant& value)
{
    if (!node)
        return false;
    const QByteArray n = name.toUtf8();
    if (asAttribute) {
        pugi::xml_attribute a = node.attribute(n.constData());
        if (!a)
            return false;
        value = QString::fromUtf8(a.value());
        return true;
    }
    pugi::xml_node child = node.child(n.constData());
    if (!child)
        return false;
    const char* t = child.text().get();
    if (!t || !*t)
        return false;
    value = QString::fromUtf8(t);
    return true;
}

QString ReadXMLNodeString(pugi::xml_node node, const QString& name, const QString& def, bool asAttribute)
{
    QVariant v;
    return ReadXMLNodeValue(node, name, asAttribute, v) ? v.toString() : def;
}

int ReadXMLNodeInt(pugi::xml_node node, const QString& name, int def, bool asAttribute)
{
    QVariant v;
    if (!ReadXMLNodeValue(node, name, asAttribute, v))
        return def;
    const QString text = v.toString();
    bool ok = false;
    int i = text.trimmed().toInt(&ok, 10);
    if (ok)
        return i;
    logBadValue(QStringLiteral("integer"), QStringLiteral("ReadXMLNodeInt"), name, text);
    return def;
}

double ReadXMLNodeFloat(pugi::xml_node node, const QString& name, bool nanAllowed, double def, bool asAttribute)
{
    QVariant v;
    if (!ReadXMLNodeValue(node, name, asAttribute, v))
        return def;
    const QString text = v.toString();
    if (text.trimmed().compare(kNan, Qt::CaseInsensitive) == 0)
        return nanAllowed ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    double d = 0;
    if (TryXMLStrToFloat(text, d))
        return d;
    // An unreadable number is missing, not 0.
    logBadValue(QStringLiteral("number"), QStringLiteral("ReadXMLNodeFloat"), name, text);
    return nanAllowed ? std::numeric_limits<double>::quiet_NaN() : def;
}

bool ReadXMLNodeBool(pugi::xml_node node, const QString& name, bool def, bool asAttribute)
{
    QVariant v;
    if (!ReadXMLNodeValue(node, name, asAttribute, v))
        return def;
    const QString text = v.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    double d = 0;
    if (TryXMLStrToFloat(text, d) && !std::isnan(d))
        return d != 0;
    logBadValue(QStringLiteral("Boolean"), QStringLiteral("ReadXMLNodeBool"), name, text);
    return def;
}

int ReadXMLNodeEnum(
    pugi::xml_node node, const QString& name, TEnumNames names, int highestOrdinal, int def, bool asAttribute)
{
    QVariant v;
    if (!ReadXMLNodeValue(node, name, asAttribute, v))
        return def;
    const QString text = v.toString();
    // Enumerator names are matched without regard to case, as the documents compare them.
    for (size_t i = 0; i < names.size(); ++i) {
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
            if (int(i) <= highestOrdinal)
                return int(i);
            break;
        }
    }
    ReportHandledError(QString(), QStringLiteral("Unknown Enum type!"), QStringLiteral("EHandledException"),
        QStringLiteral("Reading XML. Type set to default. Unknown type: ") + text, QStringLiteral("ReadXMLNodeEnum"),
        false);
    return def;
}

QVariant ReadXMLNodeTyped(
    pugi::xml_node node, const QString& name, TVarType type, const QVariant& def, bool asAttribute)
{
    QVariant v;
    if (!ReadXMLNodeValue(node, name, asAttribute, v))
        return def;
    if (type == varDouble || type == varSingle || type == varCurrency) {
        // Numbers in documents are in the XML number form, never the locale's.
        double d = 0;
        if (TryXMLStrToFloat(v.toString(), d))
            v = d;
    }
    return VarAsTypeDef(v, type, def);
}

void WriteXMLNodeString(pugi::xml_node node, const QString& name, const QString& text, bool asAttribute)
{
    if (node)
        WriteXMLNodeValue(node, name, asAttribute, text);
}

void WriteXMLNodeInt(pugi::xml_node node, const QString& name, int value, bool asAttribute)
{
    if (node)
        WriteXMLNodeValue(node, name, asAttribute, QString::number(value));
}

void WriteXMLNodeBool(pugi::xml_node node, const QString& name, bool value, bool asAttribute)
{
    if (node)
        WriteXMLNodeValue(node, name, asAttribute, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

void WriteXMLNodeEnum(pugi::xml_node node, const QString& name, TEnumNames names, int ordinal, bool asAttribute)
{
    if (!node)
        return;
    const QString text = ordinal >= 0 && size_t(ordinal) < names.size() ? QString::fromLatin1(names[size_t(ordinal)])
                                                                        : QString::number(ordinal);
    WriteXMLNodeValue(node, name, asAttribute, text);
}

void WriteXMLNodeFloat(pugi::xml_node node, const QString& name, bool nanAllowed, double value, bool asAttribute)
{
    if (!node)
        return;
    QString text = std::isnan(value) ? (nanAllowed ? kNan : QStringLiteral("0")) : FloatToXMLString(value);
    WriteXMLNodeValue(node, name, asAttribute, text);
}

} // namespace kivo
