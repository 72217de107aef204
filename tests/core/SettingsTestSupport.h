#pragma once
// Settings as readable text for the settings tests: "Width=3:200;Color=258:red", each value with its type code
// and its stored text.

#include "core/SettingsDocuments.h"
#include "core/StringUtils.h"

#include <QStringList>

namespace kivo::test {

inline QString DescribeValue(const QVariant& value)
{
    return QString::number(int(VarTypeOf(value))) + QLatin1Char(':') + SettingValueText(value);
}

inline QString DescribeValues(const TSVArray& values)
{
    QStringList parts;
    for (const TSettingValue& v : values)
        parts.append(v.Name + QLatin1Char('=') + DescribeValue(v.Value));
    return parts.join(QLatin1Char(';'));
}

} // namespace kivo::test
