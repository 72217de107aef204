#pragma once
// A plate data source that answers every well from memory with what a live source gave it once (lines, contents,
// group colour, value range, deactivation), so that a benchmark measures its consumer rather than the source.

#include "views/ViewContracts.h"

#include <vector>

namespace kivo::bench {

class MemoryPlateSource : public IPlateDataSource {
public:
    struct TWellAnswer {
        bool Delivered = false;
        TLines Lines;
        TRowContent Contents;
        int32_t GroupColorIndex = 0;
        double Minimum = 0;
        double Maximum = 0;
        bool Deactivated = false;
    };
    // Row-major, 1-based positions at (row - 1) * Columns + col - 1.
    std::vector<TWellAnswer> Wells;
    int32_t Rows = 0;
    int32_t Columns = 0;

    // Asks the live source once for every well's lines, its display filter off.
    void Fill(IPlateDataSource& live, int32_t rows, int32_t cols, int32_t lineCount)
    {
        Rows = rows;
        Columns = cols;
        Wells.assign(size_t(rows) * size_t(cols), {});
        live.IgnoreSelMode(true);
        for (int32_t r = 1; r <= rows; ++r) {
            for (int32_t c = 1; c <= cols; ++c) {
                TWellAnswer& a = Wells[index(r, c)];
                a.Lines.resize(size_t(lineCount));
                a.Contents.assign(size_t(lineCount), CONTID_UNDEF);
                a.Delivered = live.GetValues(c, r, a.Lines, a.GroupColorIndex, a.Contents, a.Minimum, a.Maximum,
                    a.Deactivated, false, true, true, 0, 0);
            }
        }
        live.IgnoreSelMode(false);
    }
    // Copies only the lines asked for, straight from the well's slot.
    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& contents,
        double& minimum, double& maximum, bool& deactivated, bool, bool, bool, uint8_t, int32_t) override
    {
        if (row < 1 || col < 1 || row > Rows || col > Columns)
            return false;
        const TWellAnswer& a = Wells[index(row, col)];
        if (!a.Delivered)
            return false;
        for (size_t j = 0; j < lines.size() && j < a.Lines.size(); ++j)
            lines[j] = a.Lines[j];
        for (size_t j = 0; j < contents.size() && j < a.Contents.size(); ++j)
            contents[j] = a.Contents[j];
        groupColorIndex = a.GroupColorIndex;
        minimum = a.Minimum;
        maximum = a.Maximum;
        deactivated = a.Deactivated;
        return true;
    }
    std::optional<QStringList> GetWellInfos(int32_t, int32_t, int32_t) override { return std::nullopt; }
    void IgnoreSelMode(bool) override { }
    void SetValue(TWellScanningValue*, TStatCalc) override { }

private:
    size_t index(int32_t row, int32_t col) const { return size_t(row - 1) * size_t(Columns) + size_t(col - 1); }
};

} // namespace kivo::bench
