#pragma once
// Attributes of a stored settings document as the tests write them: name, value text and the value's type code.

#include <QString>

namespace kivo::test {

inline QString StoredAttribute(const char* name, const QString& value, int type)
{
    return QStringLiteral("<Attribute><Name>%1</Name><Value>%2</Value><Type>%3</Type></Attribute>")
        .arg(QString::fromLatin1(name), value.toHtmlEscaped())
        .arg(type);
}
inline QString StoredText(const char* name, const QString& value)
{
    return StoredAttribute(name, value, 256);
}
inline QString StoredInteger(const char* name, int value)
{
    return StoredAttribute(name, QString::number(value), 3);
}

} // namespace kivo::test
