/*
 * Adapts TExcelPlateExporter to the IExcelPlateExporter contract, so callers of the factory can
 * write plates without including the Excel classes. Each adapter holds its exporter by value and
 * only forwards, so the current row, the place in the band and the mark for unused values live in
 * that exporter alone.
 */
#include "output/excel/ExcelOutputFactory.h"

#include "output/excel/ExcelExporters.h"

namespace kivo {

namespace {

// The contract's calls on a plate exporter of its own workbook.
class TExcelPlateExport : public IExcelPlateExporter {
public:
    explicit TExcelPlateExport(TPlateInfo* block)
        : m_exporter(block)
    { }

    bool AddSheet(const QString& name, bool afterCurrent) override { return m_exporter.AddSheet(name, afterCurrent); }
    bool WriteHeaderBlock(const THeaderInfo& header) override { return m_exporter.WriteHeaderBlock(header); }
    void WriteRow(
        const std::vector<int32_t>& cols, const std::vector<QVariant>& values, int32_t rowOffset, bool bold) override
    {
        m_exporter.WriteRow(cols, values, rowOffset, bold);
    }
    int32_t CurrentRow() const override { return m_exporter.CurrentRow; }
    void SetCurrentRow(int32_t row) override { m_exporter.CurrentRow = row; }
    bool WritePlate() override { return m_exporter.WritePlate(); }
    // The contract passes a reference, so the exporter's case of a missing cell cannot arise
    // through this adapter.
    bool WriteWellScan(const IWellScanCell& cell) override { return m_exporter.WriteWellScan(&cell); }
    bool NextBlock() override { return m_exporter.NextBlock(); }
    void StartNewBand() override { m_exporter.StartNewBand(); }
    bool HasUnusedValues() const override { return m_exporter.HasUnusedValues; }

private:
    TExcelPlateExporter m_exporter;
};

} // namespace

std::unique_ptr<IExcelPlateExporter> TExcelOutputFactory::CreateExcelPlateExporter(TPlateInfo* block)
{
    return std::make_unique<TExcelPlateExport>(block);
}

} // namespace kivo
