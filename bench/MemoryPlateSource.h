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
    // Off: every call copies the lines, as a source building them per call would.
    bool KeepLines = true;

    // Asks the live source once for every well's lines, its display filter off; with or without units as the
    // measured view asks (the table with, the plate without).
    void Fill(IPlateDataSource& live, int32_t rows, int32_t cols, int32_t lineCount, bool withUnits)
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
                    a.Deactivated, false, withUnits, true, 0, 0);
            }
        }
        live.IgnoreSelMode(false);
    }
    // Copies the lines asked for from the well's slot.
    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& contents,
        double& minimum, double& maximum, bool& deactivated, bool, bool, bool, uint8_t, int32_t) override
    {
        const TWellAnswer* a = find(col, row);
        if (!a)
            return false;
        for (size_t j = 0; j < lines.size() && j < a->Lines.size(); ++j)
            lines[j] = a->Lines[j];
        answerOthers(*a, groupColorIndex, contents, minimum, maximum, deactivated);
        return true;
    }
    // Every well is held whole: the view reads the lines in place.
    const TLines* KeptLines(int32_t col, int32_t row, int32_t& groupColorIndex, TRowContent& contents, double& minimum,
        double& maximum, bool& deactivated) override
    {
        const TWellAnswer* a = KeepLines ? find(col, row) : nullptr;
        if (!a)
            return nullptr;
        answerOthers(*a, groupColorIndex, contents, minimum, maximum, deactivated);
        return &a->Lines;
    }
    std::optional<QStringList> GetWellInfos(int32_t, int32_t, int32_t) override { return std::nullopt; }
    void IgnoreSelMode(bool) override { }
    void SetValue(TWellScanningValue*, TStatCalc) override { }

private:
    size_t index(int32_t row, int32_t col) const { return size_t(row - 1) * size_t(Columns) + size_t(col - 1); }
    const TWellAnswer* find(int32_t col, int32_t row) const
    {
        if (row < 1 || col < 1 || row > Rows || col > Columns)
            return nullptr;
        const TWellAnswer& a = Wells[index(row, col)];
        return a.Delivered ? &a : nullptr;
    }
    static void answerOthers(const TWellAnswer& a, int32_t& groupColorIndex, TRowContent& contents, double& minimum,
        double& maximum, bool& deactivated)
    {
        for (size_t j = 0; j < contents.size() && j < a.Contents.size(); ++j)
            contents[j] = a.Contents[j];
        groupColorIndex = a.GroupColorIndex;
        minimum = a.Minimum;
        maximum = a.Maximum;
        deactivated = a.Deactivated;
    }
};

} // namespace kivo::bench
