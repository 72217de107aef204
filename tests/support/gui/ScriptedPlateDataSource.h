#pragma once
// A plate data source for tests: each well answers what the script gives (an invalid value: no data for that
// well), and every call is recorded ("GetValues 3,2", "IgnoreSelMode 1", "SetValue 2").

#include "views/ViewContracts.h"

#include <QStringList>
#include <QVariant>

#include <functional>

namespace kivo::test {

class ScriptedPlateDataSource : public IPlateDataSource {
public:
    // row and col 1-based.
    std::function<QVariant(int32_t row, int32_t col)> Value;
    std::function<std::optional<QStringList>(int32_t row, int32_t col)> Infos;
    QStringList Calls;

    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& rowContent,
        double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits, bool useSelMode,
        uint8_t selMode, int32_t plateIndex) override;
    std::optional<QStringList> GetWellInfos(int32_t col, int32_t row, int32_t plateIndex) override;
    void IgnoreSelMode(bool value) override;
    void SetValue(TWellScanningValue* cell, TStatCalc method) override;
};

} // namespace kivo::test
