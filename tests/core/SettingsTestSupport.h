#pragma once
// Settings as readable text for the settings tests: "Width=3:200;Color=258:red", each value with its type code
// and its stored text; a settings owner that records what it is given.

#include "core/GlobalPaths.h"
#include "core/StringUtils.h"
#include "core/settings/SettingsManager.h"

#include <QStringList>

#include <map>
#include <stdexcept>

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

// A settings owner that records what it is given and answers its state when asked.
class SettingsOwner {
public:
    SettingsOwner() { RegisterValidObject(this); }
    ~SettingsOwner() { UnregisterValidObject(this); }
    SettingsOwner(const SettingsOwner&) = delete;
    SettingsOwner& operator=(const SettingsOwner&) = delete;

    TApplySettingsProc Apply()
    {
        return [this](const TSVArray& values) {
            applied.push_back(DescribeValues(values));
            for (const TSettingValue& v : values)
                state[v.Name] = v.Value;
        };
    }
    TCollectSettingsProc Collect()
    {
        return [this](TSVArray& values) {
            ++collects;
            if (failCollect)
                throw std::runtime_error("collect failed");
            for (TSettingValue& v : values)
                if (const auto it = state.find(v.Name); it != state.end())
                    v.Value = it->second;
        };
    }

    QStringList applied;
    std::map<QString, QVariant> state;
    int collects = 0;
    bool failCollect = false;
};

} // namespace kivo::test
