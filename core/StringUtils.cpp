#include "core/StringUtils.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace kivo {

QStringList SplitText(const QString& text, QChar separator)
{
    QStringList lines = text.split(separator, Qt::KeepEmptyParts);
    if (lines.size() > 1 && text.startsWith(separator))
        lines.removeFirst();
    return lines;
}

TVarType VarTypeOf(const QVariant& value)
{
    if (!value.isValid())
        return varEmpty;
    switch (value.typeId()) {
    case QMetaType::Nullptr: return varNull;
    case QMetaType::Short: return varSmallint;
    case QMetaType::Int: return varInteger;
    case QMetaType::Float: return varSingle;
    case QMetaType::Double: return varDouble;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: return varDate;
    case QMetaType::Bool: return varBoolean;
    case QMetaType::SChar:
    case QMetaType::Char: return varShortInt;
    case QMetaType::UChar: return varByte;
    case QMetaType::UShort: return varWord;
    case QMetaType::UInt: return varLongWord;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return varInt64;
    case QMetaType::QString: return varUString;
    case QMetaType::QByteArray: return varString;
    default: return varUnknown;
    }
}

namespace {

bool isIntegerType(TVarType t)
{
    switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return true;
    default: return false;
    }
}

bool isFloatType(TVarType t)
{
    return t == varSingle || t == varDouble || t == varCurrency;
}

bool isStringType(TVarType t)
{
    return t == varOleStr || t == varString || t == varUString || t == varUString72;
}

// A number read from a variant: texts with "." (the conversion of stored values never depends on the locale).
bool toNumber(const QVariant& v, double& out)
{
    switch (VarTypeOf(v)) {
    case varEmpty:
        out = 0;
        return true;
    case varBoolean:
        out = v.toBool() ? -1 : 0;
        return true;
    case varDate: return false;
    default: break;
    }
    if (isStringType(VarTypeOf(v))) {
        bool ok = false;
        out = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    bool ok = false;
    out = v.toDouble(&ok);
    return ok;
}

bool inRange(double d, double lo, double hi)
{
    return std::isfinite(d) && d >= lo && d <= hi;
}

} // namespace

bool SameVarTypeClass(TVarType a, TVarType b)
{
    auto excluded = [](TVarType t) { return t == varEmpty || t == varNull || t == varUnknown || t == varAny; };
    if (excluded(a) || excluded(b))
        return false;
    if (a == b)
        return true;
    return (isIntegerType(a) && isIntegerType(b)) || (isFloatType(a) && isFloatType(b)) ||
           (isStringType(a) && isStringType(b));
}

bool TryVarAsType(const QVariant& value, TVarType type, QVariant& out)
{
    const TVarType from = VarTypeOf(value);
    if (from == varNull && type != varNull && type != varVariant)
        return false;
    double d = 0;
    switch (type) {
    case varEmpty:
        out = QVariant();
        return true;
    case varNull:
        out = NullVariant();
        return true;
    case varVariant:
        out = value;
        return true;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: {
        if (!toNumber(value, d))
            return false;
        d = std::nearbyint(d); // halves to even, like the platform's variant conversion
        switch (type) {
        case varSmallint: if (!inRange(d, -32768, 32767)) return false; out = QVariant::fromValue<short>(short(d)); break;
        case varInteger: if (!inRange(d, INT32_MIN, INT32_MAX)) return false; out = QVariant(int(d)); break;
        case varShortInt: if (!inRange(d, -128, 127)) return false; out = QVariant::fromValue<signed char>((signed char)d); break;
        case varByte: if (!inRange(d, 0, 255)) return false; out = QVariant::fromValue<uchar>(uchar(d)); break;
        case varWord: if (!inRange(d, 0, 65535)) return false; out = QVariant::fromValue<ushort>(ushort(d)); break;
        case varLongWord: if (!inRange(d, 0, 4294967295.0)) return false; out = QVariant(uint(d)); break;
        default: if (!inRange(d, -9.2233720368547758e18, 9.2233720368547758e18)) return false; out = QVariant(qlonglong(d)); break;
        }
        return true;
    }
    case varSingle:
    case varDouble:
    case varCurrency:
        if (!toNumber(value, d))
            return false;
        out = type == varSingle ? QVariant(float(d)) : QVariant(d);
        return true;
    case varBoolean: {
        if (isStringType(from)) {
            const QString t = value.toString().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { out = true; return true; }
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { out = false; return true; }
        }
        if (!toNumber(value, d) || std::isnan(d))
            return false;
        out = QVariant(d != 0);
        return true;
    }
    case varDate: {
        if (from == varDate) {
            out = value.toDateTime();
            return true;
        }
        if (isStringType(from)) {
            QDateTime dt = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
            if (!dt.isValid())
                return false;
            out = dt;
            return true;
        }
        if (!toNumber(value, d) || !std::isfinite(d))
            return false;
        // A number is days since 1899-12-30, as stored date values are.
        QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        out = base.addMSecs(qint64(std::llround(d * 86400000.0)));
        return true;
    }
    case varOleStr:
    case varString:
    case varUString:
    case varUString72:
        if (from == varEmpty) {
            out = QString(QLatin1String(""));
            return true;
        }
        if (from == varBoolean) {
            out = QString(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
            return true;
        }
        if (from == varDouble || from == varSingle) {
            out = QString::number(value.toDouble(), 'g', 15);
            return true;
        }
        out = value.toString();
        return true;
    default:
        return false;
    }
}

QVariant VarAsTypeDef(const QVariant& value, TVarType type, const QVariant& def)
{
    QVariant out;
    if (TryVarAsType(value, type, out))
        return out;
    if (TryVarAsType(def, type, out))
        return out;
    return def;
}

} // namespace kivo
