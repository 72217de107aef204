/*
 * Plays a plate's data source from callbacks that a test sets. GetValues logs the call and keeps
 * its arguments before a callback runs, so a well without data is recorded too; a set Answer then
 * decides alone, and otherwise Value supplies a single cell. The other calls log into the same
 * list, except CycleValuesKey, which leaves no entry.
 */
#include "tests/support/gui/ScriptedPlateDataSource.h"

#include <algorithm>

namespace kivo::test {

bool ScriptedPlateDataSource::GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex,
    TRowContent& rowContent, double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits,
    bool useSelMode, uint8_t selMode, int32_t plateIndex)
{
    // The log names the row first although the parameters start with the column: col 2, row 3
    // gives "GetValues 3,2".
    Calls << QStringLiteral("GetValues %1,%2").arg(row).arg(col);
    LastRequest.LineCount = lines.size();
    // Has to be read before the answer is filled in below, or it would describe the source's own
    // lines.
    LastRequest.LinesEmpty = std::all_of(lines.begin(), lines.end(), [](const TValueArray& l) { return l.empty(); });
    LastRequest.RowContentIn = rowContent;
    LastRequest.SpectrumMode = spectrumMode;
    LastRequest.WithUnits = withUnits;
    LastRequest.UseSelMode = useSelMode;
    LastRequest.SelMode = selMode;
    LastRequest.PlateIndex = plateIndex;
    groupColorIndex = 1;
    minValue = maxValue = 0;
    deactivated = false;
    if (Answer) {
        const std::optional<TWellAnswer> answer = Answer(row, col);
        if (!answer || !answer->Result)
            return false;
        groupColorIndex = answer->GroupColorIndex;
        minValue = answer->MinValue;
        maxValue = answer->MaxValue;
        deactivated = answer->Deactivated;
        for (size_t i = 0; i < lines.size() && i < answer->Lines.size(); ++i) {
            if (answer->Lines[i].empty())
                continue;
            lines[i] = answer->Lines[i];
            if (i < rowContent.size() && i < answer->RowContent.size())
                rowContent[i] = answer->RowContent[i];
        }
        return true;
    }
    const QVariant value = Value ? Value(row, col) : QVariant();
    if (!value.isValid() || lines.empty())
        return false;
    auto cell = std::make_shared<TValue>();
    cell->Value = value;
    cell->Used = true;
    // Appends to what the first line already holds; the remaining lines stay untouched.
    lines.front().push_back({cell});
    if (!rowContent.empty())
        rowContent.front() = CONTID_SAMPLE;
    return true;
}

bool ScriptedPlateDataSource::CycleValuesKey(std::vector<uint64_t>& key)
{
    if (!Key)
        return false;
    // Appended, so what the caller put into the key before stays in front.
    key.insert(key.end(), Key->begin(), Key->end());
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

void ScriptedPlateDataSource::SetValue(TWellScanningValue* cell, TStatCalc method)
{
    Calls << QStringLiteral("SetValue %1").arg(int(method));
    LastSetValueCell = cell;
    LastSetValueCaption = cell ? cell->Caption : QString();
}

} // namespace kivo::test
