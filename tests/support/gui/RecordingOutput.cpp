/*
 * Exporters made by the factory log into its lists and take their return values from its Answers,
 * so one script and one log serve every exporter. Each exporter counts its own current row from 0,
 * moved by WriteRow, SetCurrentRow and WritePlate. It refers back to the factory and must not
 * outlive it. Print runs and settings dialogs are plain headless objects, of which only the
 * creation is recorded.
 */
#include "tests/support/gui/RecordingOutput.h"

#include "output/HeadlessOutput.h"

#include <cmath>

namespace kivo::test {

namespace {

class RecordingExporter : public IExcelPlateExporter {
public:
    explicit RecordingExporter(RecordingOutputFactory& owner)
        : m_owner(owner)
    { }

    bool AddSheet(const QString& name, bool afterCurrent) override
    {
        m_owner.Calls << QStringLiteral("AddSheet %1%2").arg(name, afterCurrent ? QStringLiteral(" after") : QString());
        return m_owner.Answers.AddSheet;
    }
    // Shares its answer with AddSheet and WritePlate: the one script flag makes sheet, header and
    // block fail together.
    bool WriteHeaderBlock(const THeaderInfo& header) override
    {
        m_owner.Calls << QStringLiteral("WriteHeaderBlock %1").arg(header.TestName);
        return m_owner.Answers.AddSheet;
    }
    // The offset counts from the current row, which then moves to the row after the written one.
    // At row 5, offset 2 with columns 0 and 3 and values "a" and "b" gives "WriteRow 7 0:a 3:b"
    // and leaves the row at 8. Surplus columns or values are ignored, and bold is not recorded.
    void WriteRow(
        const std::vector<int32_t>& cols, const std::vector<QVariant>& values, int32_t rowOffset, bool bold) override
    {
        QString line = QStringLiteral("WriteRow %1").arg(m_row + rowOffset);
        for (size_t i = 0; i < cols.size() && i < values.size(); ++i)
            line += QStringLiteral(" %1:%2").arg(cols[i]).arg(values[i].toString());
        m_owner.Calls << line;
        m_row += rowOffset + 1;
    }
    int32_t CurrentRow() const override { return m_row; }
    void SetCurrentRow(int32_t row) override
    {
        m_owner.Calls << QStringLiteral("SetCurrentRow %1").arg(row);
        m_row = row;
    }
    // The row jumps to the scripted value even when the scripted answer is false.
    bool WritePlate() override
    {
        m_owner.Calls << QStringLiteral("WritePlate");
        m_row = m_owner.Answers.RowAfterBlock;
        return m_owner.Answers.AddSheet;
    }
    bool WriteWellScan(const IWellScanCell& cell) override
    {
        const int32_t n = cell.GetMatrixDim();
        m_owner.Calls << QStringLiteral("WriteWellScan %1 %2").arg(n).arg(cell.GetCaption());
        // The list is emptied first, so it holds the cells of the latest scan only.
        m_owner.WrittenCells.clear();
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) {
                const double v = cell.GetPointValue(r, c);
                // NaN is written as empty text: an unused NaN point gives "/0", a used 1.5 gives
                // "1.5/1".
                m_owner.WrittenCells << QStringLiteral("%1/%2")
                                            .arg(std::isnan(v) ? QString() : QString::number(v))
                                            .arg(cell.GetPointExportUsed(r, c) ? 1 : 0);
            }
        // Ending in WritePlate adds a "WritePlate" line after the scan's own and moves the row the
        // same way.
        return WritePlate();
    }
    // Reports no further block and leaves no line.
    bool NextBlock() override { return false; }
    void StartNewBand() override { }
    bool HasUnusedValues() const override { return m_owner.Answers.UnusedValues; }

private:
    RecordingOutputFactory& m_owner;
    int32_t m_row = 0;
};

} // namespace

// A null block is accepted: LastBlock becomes null and the line carries no caption.
std::unique_ptr<IExcelPlateExporter> RecordingOutputFactory::CreateExcelPlateExporter(TPlateInfo* block)
{
    LastBlock = block;
    Calls << QStringLiteral("CreateExcelPlateExporter %1").arg(block ? block->Caption : QString());
    return std::make_unique<RecordingExporter>(*this);
}

std::unique_ptr<IPrintRun> RecordingOutputFactory::CreatePrintRun(QObject*)
{
    Calls << QStringLiteral("CreatePrintRun");
    return std::make_unique<THeadlessPrintRun>();
}

std::unique_ptr<IOptionsDialog> RecordingOutputFactory::CreatePrintSettingsDialog()
{
    Calls << QStringLiteral("CreatePrintSettingsDialog");
    return std::make_unique<THeadlessOptionsDialog>();
}

std::unique_ptr<IOptionsDialog> RecordingOutputFactory::CreateExcelSettingsDialog()
{
    Calls << QStringLiteral("CreateExcelSettingsDialog");
    return std::make_unique<THeadlessOptionsDialog>();
}

} // namespace kivo::test
