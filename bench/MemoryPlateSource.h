#pragma once
// A plate data source that answers every well from memory with the lines a live source gave it once, so that a
// benchmark measures its consumer rather than the source.

#include "views/ViewContracts.h"

#include <map>
#include <utility>

namespace kivo::bench {

// Answers every well with the lines the workflow source gave it once.
class MemoryPlateSource : public IPlateDataSource {
public:
    std::map<std::pair<int32_t, int32_t>, TLines> Wells;
    // Asks the live source once for every well's lines, its display filter off.
    void Fill(IPlateDataSource& live, int32_t rows, int32_t cols, int32_t lineCount)
    {
        live.IgnoreSelMode(true);
        for (int32_t r = 1; r <= rows; ++r) {
            for (int32_t c = 1; c <= cols; ++c) {
                TLines lines(static_cast<size_t>(lineCount));
                TRowContent contents(static_cast<size_t>(lineCount), CONTID_UNDEF);
                int32_t group = 0;
                double minimum = 0, maximum = 0;
                bool deactivated = false;
                live.GetValues(c, r, lines, group, contents, minimum, maximum, deactivated, false, true, true, 0, 0);
                Wells[{r, c}] = std::move(lines);
            }
        }
        live.IgnoreSelMode(false);
    }
    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent&, double&, double&,
        bool&, bool, bool, bool, uint8_t, int32_t) override
    {
        groupColorIndex = 0;
        const auto it = Wells.find({row, col});
        if (it == Wells.end())
            return false;
        for (size_t j = 0; j < lines.size() && j < it->second.size(); ++j)
            lines[j] = it->second[j];
        return true;
    }
    std::optional<QStringList> GetWellInfos(int32_t, int32_t, int32_t) override { return std::nullopt; }
    void IgnoreSelMode(bool) override { }
    void SetValue(TWellScanningValue*, TStatCalc) override { }
};

} // namespace kivo::bench
