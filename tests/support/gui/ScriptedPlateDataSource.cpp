#include "tests/support/gui/ScriptedPlateDataSource.h"

namespace kivo::test {

bool ScriptedPlateDataSource::GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex,
    TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated, bool, bool, bool, uint8_t, int32_t)
{
    Calls << QStringLiteral("GetValues %1,%2").arg(row).arg(col);
    groupColorIndex = 1;
    minValue = maxValue = 0;
    deactivated = false;
    const QVariant value = Value ? Value(row, col) : QVariant();
    if (!value.isValid() || lines.empty())
        return false;
    auto cell = std::make_shared<TValue>();
    cell->Value = value;
    cell->Used = true;
    lines.front().push_back({cell});
    if (!rowContent.empty())
        rowContent.front() = CONTID_SAMPLE;
    return true;
}

std::optional<QStringList> ScriptedPlateDataSource::GetWellInfos(int32_t col, int32_t row, int32_t)
{
    Calls << QStringLiteral("GetWellInfos %1,%2").arg(row).arg(col);
    return Infos ? Infos(row, col) : std::nullopt;
}

void ScriptedPlateDataSource::IgnoreSelMode(bool value)
{
    Calls << QStringLiteral("IgnoreSelMode %1").arg(value ? 1 : 0);
}

void ScriptedPlateDataSource::SetValue(TWellScanningValue*, TStatCalc method)
{
    Calls << QStringLiteral("SetValue %1").arg(int(method));
}

} // namespace kivo::test
