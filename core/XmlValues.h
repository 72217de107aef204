#pragma once
// Single values in XML documents: in an attribute or as the text of a child element. Numbers use a locale-free
// form with "@" as the decimal separator and "NAN" for a missing number; a missing or unreadable value falls back
// to the caller's default. Every XML document of the program reads its values through these routines.

#include "core/StringUtils.h"

#include <QString>
#include <QVariant>

#include <pugixml.hpp>

#include <span>
#include <stdexcept>

namespace kivo {

// The names of an enumeration's values, in ordinal order.
using TEnumNames = std::span<const char* const>;

QString ExtendedToXMLString(long double value);
QString FloatToXMLString(double value);
// NaN when the text is no number. Accepts "@", "." and the current decimal separator; "*" is ignored.
double XMLStrToFloat(const QString& text);
double XMLStrToFloatOrZero(const QString& text);
// False when the text is no number (value untouched).
bool TryXMLStrToFloat(const QString& text, double& value);

// Raised inside a strict scope for a value that is present but does not convert.
class EXmlValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// While one lives on the thread, ReadXMLNodeInt, ReadXMLNodeFloat and ReadXMLNodeBool raise EXmlValueError for a
// value that is present but does not convert, instead of reporting it and answering the default: for readers that
// take a document all or nothing. Scopes nest.
class TStrictXmlValues {
public:
    TStrictXmlValues();
    ~TStrictXmlValues();
    TStrictXmlValues(const TStrictXmlValues&) = delete;
    TStrictXmlValues& operator=(const TStrictXmlValues&) = delete;
};

void WriteXMLNodeValue(pugi::xml_node node, const QString& name, bool asAttribute, const QString& text);
bool ReadXMLNodeValue(pugi::xml_node node, const QString& name, bool asAttribute, QVariant& value);

QString ReadXMLNodeString(pugi::xml_node node, const QString& name, const QString& def, bool asAttribute);
int ReadXMLNodeInt(pugi::xml_node node, const QString& name, int def, bool asAttribute);
double ReadXMLNodeFloat(pugi::xml_node node, const QString& name, bool nanAllowed, double def, bool asAttribute);
bool ReadXMLNodeBool(pugi::xml_node node, const QString& name, bool def, bool asAttribute);
int ReadXMLNodeEnum(
    pugi::xml_node node, const QString& name, TEnumNames names, int highestOrdinal, int def, bool asAttribute);
QVariant ReadXMLNodeTyped(
    pugi::xml_node node, const QString& name, TVarType type, const QVariant& def, bool asAttribute);

void WriteXMLNodeString(pugi::xml_node node, const QString& name, const QString& text, bool asAttribute);
void WriteXMLNodeInt(pugi::xml_node node, const QString& name, int value, bool asAttribute);
void WriteXMLNodeBool(pugi::xml_node node, const QString& name, bool value, bool asAttribute);
void WriteXMLNodeEnum(pugi::xml_node node, const QString& name, TEnumNames names, int ordinal, bool asAttribute);
void WriteXMLNodeFloat(pugi::xml_node node, const QString& name, bool nanAllowed, double value, bool asAttribute);

// Typed forms for enumerations with a name table: ReadXMLNodeEnum(node, "Type", TProcessTypeNames, tpRawData, false).
template <class E, size_t N>
E ReadXMLNodeEnum(pugi::xml_node node, const QString& name, const char* const (&names)[N], E def, bool asAttribute,
    E highest = E(N - 1))
{
    return E(ReadXMLNodeEnum(node, name, TEnumNames(names, N), int(highest), int(def), asAttribute));
}
template <class E, size_t N>
void WriteXMLNodeEnum(
    pugi::xml_node node, const QString& name, const char* const (&names)[N], E value, bool asAttribute)
{
    WriteXMLNodeEnum(node, name, TEnumNames(names, N), int(value), asAttribute);
}

// UTF-8 helpers for code that talks to pugixml directly.
inline QString FromXml(const char* text)
{
    return QString::fromUtf8(text);
}
inline QByteArray ToXml(const QString& text)
{
    return text.toUtf8();
}

} // namespace kivo
