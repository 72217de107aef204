#pragma once
// A plate data source for tests: each well answers what the script gives (an invalid value: no data for that
// well), or, with Answer set, a whole answer of lines; every call is recorded ("GetValues 3,2", "IgnoreSelMode 1",
// "SetValue 2") and the arguments of the last GetValues are kept.

#include "views/ViewContracts.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace kivo::test {

class ScriptedPlateDataSource : public IPlateDataSource {
public:
    // What a well answers: the lines it has data for (the others stay as the caller preset them), their contents,
    // the group colour index, the value range and the deactivated flag. A false result writes nothing.
    struct TWellAnswer {
        bool Result = true;
        TLines Lines;
        TRowContent RowContent;
        int32_t GroupColorIndex = 1;
        double MinValue = 0;
        double MaxValue = 0;
        bool Deactivated = false;
    };
    // The arguments of a GetValues call as the source saw them.
    struct TRequest {
        size_t LineCount = 0;
        bool LinesEmpty = false;
        TRowContent RowContentIn;
        bool SpectrumMode = false;
        bool WithUnits = false;
        bool UseSelMode = false;
        uint8_t SelMode = 0;
        int32_t PlateIndex = -1;
    };

    // row and col 1-based.
    std::function<QVariant(int32_t row, int32_t col)> Value;
    // Takes precedence over Value; none: no data for the well.
    std::function<std::optional<TWellAnswer>(int32_t row, int32_t col)> Answer;
    std::function<std::optional<QStringList>(int32_t row, int32_t col)> Infos;
    // What CycleValuesKey appends; none: the source has no key.
    std::optional<std::vector<uint64_t>> Key;
    QStringList Calls;
    TRequest LastRequest;
    // The cell SetValue was last given (valid only as long as its giver keeps it) and its caption.
    TWellScanningValue* LastSetValueCell = nullptr;
    QString LastSetValueCaption;

    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& rowContent,
        double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits, bool useSelMode,
        uint8_t selMode, int32_t plateIndex) override;
    bool CycleValuesKey(std::vector<uint64_t>& key) override;
    std::optional<QStringList> GetWellInfos(int32_t col, int32_t row, int32_t plateIndex) override;
    void IgnoreSelMode(bool value) override;
    void SetValue(TWellScanningValue* cell, TStatCalc method) override;
};

} // namespace kivo::test
