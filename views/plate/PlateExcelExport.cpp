// The microplate view's Excel export: plate blocks of the shown texts or of the scanned wells' matrices.
#include "core/GlobalGui.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/settings/ProgramOptions.h"
#include "engine/EvaluationProcess.h"
#include "model/PlateLayout.h"
#include "output/excel/ExcelExporters.h"
#include "views/ValueContainer.h"
#include "views/plate/PlateViewController.h"

#include <algorithm>

namespace kivo {

namespace {

constexpr int32_t BlockColumn = 1;
constexpr int32_t HeaderRow = 2;
enum : int32_t { NoHeaderBlock = 0, HeaderAbove = 1, HeaderBelow = 2 };

// Performs one export. Run checks that there is something to write, creates the block and the
// exporter, and chooses the cycles; ExportSheet or ExportToOneSheet then writes each cycle by
// refilling the same m_block and letting the exporter write it. A false from any of them ends the
// export. The view, the wells and the names are held by reference and must outlive the object.
class TPlateExcelExport {
public:
    TPlateExcelExport(TPlateViewController& view, TWellViewController& wells, TRows* rows, const QStringList& names,
        const THeaderInfo& header, bool wellScan)
        : m_view(view)
        , m_wells(wells)
        , m_rows(rows)
        , m_names(names)
        , m_header(header)
        , m_wellScan(wellScan)
        , m_options(GetProgramOptions())
    { }

    void Run(int32_t cycle, bool currentOnly, bool kinetic, bool valueOrColour, const TProcessList& processes);

private:
    bool ExportSheet(int32_t index);
    bool ExportToOneSheet(int32_t index);
    bool WriteValueBlocks(int32_t index);
    bool WriteWellScanBlocks(int32_t index);
    using TScanRows = std::vector<std::vector<std::shared_ptr<TWellScanningValue>>>;
    // The grid's scan cells row by row; the matrix size of the first one found, 0 without any.
    int32_t CollectScanCells(int32_t index, TScanRows& cells);
    void WriteNote();
    bool WriteHeaderAbove();

    TPlateViewController& m_view;
    TWellViewController& m_wells;
    TRows* m_rows;
    const QStringList& m_names;
    // A copy, because Run moves its Col and Row between the fit results and the sheets.
    THeaderInfo m_header;
    bool m_wellScan;
    TProgramOptions m_options;
    QStringList m_titles;
    std::vector<IInfoObject*> m_objects;
    int32_t m_gridRows = 0;
    int32_t m_gridCols = 0;
    // Declared before m_exporter, which is given its raw pointer, so that the block is destroyed
    // after the exporter.
    std::unique_ptr<TPlateInfo> m_block;
    std::unique_ptr<TExcelPlateExporter> m_exporter;
};

void TPlateExcelExport::Run(
    int32_t cycle, bool currentOnly, bool kinetic, bool valueOrColour, const TProcessList& processes)
{
    if (!m_rows)
        return;
    m_titles = m_rows->GetVisibleExtendedCaptions();
    m_objects = m_rows->GetVisibleInfoObjects();
    IPlateGridView* grid = m_view.Grid();
    // Row 0 and column 0 of the grid hold no wells, so a grid of 9 by 13 gives 8 by 12 wells,
    // addressed from 1.
    m_gridRows = grid->RowCount() - 1;
    m_gridCols = grid->ColumnCount() - 1;
    // The later code relies on at least one name and one title: the clamp of the cycle needs an
    // upper bound of 0 or more, and first() and last() need an element.
    if (m_titles.isEmpty() || m_names.isEmpty() || m_gridRows <= 0 || m_gridCols <= 0)
        return;
    // Looks for content in the first cycle before an exporter is made. A well scan searches the
    // whole grid, while values are judged by the first well alone.
    if (m_wellScan) {
        TScanRows cells;
        if (CollectScanCells(0, cells) <= 0)
            return;
    } else {
        bool deactivated = false;
        QStringList texts;
        m_wells.GetWellTexts(1, 1, deactivated, m_rows, 0, texts);
        if (texts.isEmpty())
            return;
    }
    m_block = m_wellScan ? std::make_unique<TWellScanPlateInfo>(BlockColumn, 0)
                         : std::make_unique<TPlateInfo>(BlockColumn, 0);
    m_block->SetSize(m_gridRows, m_gridCols);
    m_exporter = std::make_unique<TExcelPlateExporter>(m_block.get());

    // Outside the value and colour views currentOnly has no effect, and all cycles are exported.
    const bool currentInValues = currentOnly && valueOrColour;
    if ((kinetic && m_names.size() == 1) || currentInValues) {
        // The fit results go to the top left corner; the header's position is set for the sheets
        // only afterwards.
        m_header.Col = 0;
        m_header.Row = 0;
        m_exporter->ExportFitResults(m_header, processes);
    }
    m_header.Col = BlockColumn;
    m_header.Row = HeaderRow;

    if (currentInValues) {
        // Keeps the cycle within the names: cycle 7 with 5 names exports index 4.
        if (ExportSheet(std::clamp(cycle, int32_t(0), int32_t(m_names.size() - 1))))
            WriteNote();
    } else if (m_options.ExcelExportCycleInOneSheet) {
        bool written = true;
        for (int32_t i = 0; i < m_names.size() && written; ++i)
            written = ExportToOneSheet(i);
        if (written)
            WriteNote();
    } else {
        // Goes from the last cycle to the first, so three names are added as 2, 1, 0. WriteNote
        // finishes each sheet before the next one is added, and a failure leaves the remaining
        // cycles out.
        for (auto i = int32_t(m_names.size() - 1); i >= 0; --i) {
            if (!ExportSheet(i))
                break;
            WriteNote();
        }
    }
}

bool TPlateExcelExport::WriteHeaderAbove()
{
    // Having no header to write here counts as success, so that the callers go on to the blocks.
    if (m_options.ExcelExportHeaderPos != HeaderAbove)
        return true;
    m_exporter->CurrentRow = m_header.Row;
    return m_exporter->WriteHeaderBlock(m_header);
}

bool TPlateExcelExport::ExportSheet(int32_t index)
{
    if (!m_exporter->AddSheet(m_names[index], false) || !WriteHeaderAbove())
        return false;
    return m_wellScan ? WriteWellScanBlocks(index) : WriteValueBlocks(index);
}

bool TPlateExcelExport::ExportToOneSheet(int32_t index)
{
    // The first cycle creates the sheet for all of them, named after the first and last: A, B and
    // C give "A - C". Later cycles continue below on the same sheet.
    if (index == 0
        && (!m_exporter->AddSheet(m_names.first() + QStringLiteral(" - ") + m_names.last(), false)
            || !WriteHeaderAbove()))
        return false;
    // Right above the first block's caption, which the block writes one column right of its row captions; the
    // blocks go two rows below the current row.
    m_exporter->WriteRow({BlockColumn + 1}, {m_names[index]}, 0, true);
    m_exporter->CurrentRow -= 2;
    return m_wellScan ? WriteWellScanBlocks(index) : WriteValueBlocks(index);
}

bool TPlateExcelExport::WriteValueBlocks(int32_t index)
{
    // One block per visible caption, each in a band of its own. The block is reused, so every cell
    // has to be set each time or it would keep the previous caption's text.
    for (int32_t k = 0; k < m_titles.size(); ++k) {
        m_block->Caption = m_titles[k];
        m_block->Node = size_t(k) < m_objects.size() ? m_objects[size_t(k)] : nullptr;
        for (int32_t i = 0; i < m_gridRows; ++i)
            for (int32_t j = 0; j < m_gridCols; ++j) {
                if (m_view.Plate() && !m_view.Plate()->GetWellAt(i + 1, j + 1)) {
                    // A place without a well counts as active with an empty text, so it is not
                    // marked as deactivated.
                    m_block->SetCell(i, j, true, QString());
                    continue;
                }
                bool deactivated = false;
                QStringList texts;
                // GetWellTexts takes the column first, whereas GetWellAt above takes the row
                // first. It returns the texts of all captions for the well, of which the k-th is
                // used.
                m_wells.GetWellTexts(j + 1, i + 1, deactivated, m_rows, index, texts);
                m_block->SetCell(i, j, !deactivated, k < texts.size() ? QVariant(texts[k]) : QVariant(QString()));
            }
        if (!m_exporter->WritePlate())
            return false;
        m_exporter->StartNewBand();
    }
    return true;
}

int32_t TPlateExcelExport::CollectScanCells(int32_t index, TScanRows& cells)
{
    cells.assign(static_cast<size_t>(m_gridRows), {});
    int32_t dimension = 0;
    for (int32_t i = 0; i < m_gridRows; ++i)
        for (int32_t j = 0; j < m_gridCols; ++j) {
            auto cell = m_wells.GetWellScanCell(i + 1, j + 1, m_rows, index);
            // The size has to be read before the cell is moved into the list below, which leaves
            // this pointer empty. Wells without a scan are stored as nullptr, so that positions in
            // the row still match the plate's columns.
            if (cell && dimension == 0)
                dimension = cell->GetMatrixDim();
            cells[size_t(i)].push_back(std::move(cell));
        }
    return dimension;
}

bool TPlateExcelExport::WriteWellScanBlocks(int32_t index)
{
    TScanRows cells;
    const int32_t dimension = CollectScanCells(index, cells);
    // Run has checked only the first cycle; a later one without scans is no failure, and the
    // export goes on.
    if (dimension <= 0)
        return true;
    // From here on the block stands for the matrix of a single well, no longer for the plate.
    m_block->SetSize(dimension, dimension);
    m_block->Caption = m_titles.first();
    m_block->Node = m_objects.empty() ? nullptr : m_objects.front();
    for (const auto& row : cells) {
        if (std::none_of(row.begin(), row.end(), [](const auto& c) { return c != nullptr; }))
            continue;
        bool newBand = false;
        for (size_t j = 0; j < row.size(); ++j) {
            // A nullptr is passed on for a well without a scan, so that the wells after it keep
            // their place.
            if (!m_exporter->WriteWellScan(row[j].get()))
                return false;
            newBand = m_exporter->NextBlock();
            const bool laterCell
                = std::any_of(row.begin() + qsizetype(j) + 1, row.end(), [](const auto& c) { return c != nullptr; });
            // Stops at a band change once only empty wells are left. If a band held 4 blocks and
            // the scans were in columns 1 to 3, the row would end after column 4.
            if (newBand && !laterCell)
                break;
        }
        // Skipped when NextBlock has just begun a band; a second start would leave an empty one
        // between the rows.
        if (!newBand)
            m_exporter->StartNewBand();
    }
    return true;
}

// Finishes a sheet with the note on gray fields and, if chosen, the header below it. Without a
// header below, the note appears only if the exporter met unused values.
void TPlateExcelExport::WriteNote()
{
    const QString note = QStringLiteral("Gray fields contain unused values");
    if (m_options.ExcelExportHeaderPos == HeaderBelow) {
        m_exporter->WriteRow({BlockColumn}, {note}, 1, true);
        m_exporter->CurrentRow += 2;
        m_exporter->WriteHeaderBlock(m_header);
    } else if (m_exporter->HasUnusedValues) {
        m_exporter->WriteRow({BlockColumn}, {note}, 1, true);
    }
    // The exporter is shared by all sheets, so the row goes back to the top for the next one.
    m_exporter->CurrentRow = 0;
}

} // namespace

void TPlateViewController::ExportToExcel(
    const QStringList& sheetNames, const THeaderInfo& header, bool wellScan, const TProcessList& processes)
{
    if (!m_grid || !m_wellView)
        return;
    int32_t cycle = 0;
    int32_t viewMode = pvmValues;
    ViewState(cycle, viewMode);
    const bool kinetic = std::any_of(
        processes.begin(), processes.end(), [](TEvaluationProcess* p) { return p && p->HasKineticData(); });
    const bool valueOrColour = viewMode == pvmValues || viewMode == pvmColors;
    // Stays true without a question: data that is not kinetic then exports just the shown cycle in
    // the value and colour views.
    bool currentOnly = true;
    if (kinetic && valueOrColour) {
        const QString term = CycleWord();
        const int answer = AskChoice(QStringLiteral("Current ") + term + QStringLiteral(": ")
                + QString::number(cycle + 1) + QStringLiteral("\rPlease select data to export:"),
            QStringLiteral("Exporting Microplate View Data to Excel!"),
            {QStringLiteral("Export current ") + term, QStringLiteral("Export all ") + term + QLatin1Char('s'),
                QStringLiteral("Cancel")});
        // The answers count from 1 in the order of the buttons; Cancel or any other result exports
        // nothing.
        if (answer != 1 && answer != 2)
            return;
        currentOnly = answer == 1;
    }
    TPlateExcelExport(*this, *m_wellView, m_rows, sheetNames, header, wellScan)
        .Run(cycle, currentOnly, kinetic, valueOrColour, processes);
}

} // namespace kivo
