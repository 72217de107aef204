/*
 * Computes one curve from the groups that contain a selected well and writes it back into each of
 * those groups. For each source item, Calculate collects the groups, lays their used values out by
 * cycle, takes the statistic of each cycle and builds a result item that keeps the groups' wells
 * and used marks. The selection is a list of row and column cells in the held settings, which
 * Calculate turns into a set for quick lookup.
 */
#include "engine/kinds/WellStatProcess.h"

#include "core/XmlValues.h"
#include "core/errors/HandledException.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/KindSupport.h"
#include "model/Calculators.h"

#include <QSet>

#include <span>
#include <vector>

namespace kivo {

namespace {

// Packs the row into the upper and the column into the lower 32 bits: row 1, column 2 gives
// 4294967298. The cast to unsigned keeps a negative column from spilling its sign into the row
// bits.
qint64 cellKey(int32_t row, int32_t column)
{
    return (qint64(row) << 32) | quint32(column);
}

} // namespace

TWellStatProcess::TWellStatProcess(TProcessChain* chain, int32_t basedOnProcID, const TWellStatObj& settings)
    : TBasedOnProcess(chain, tpWellStat)
{
    m_basedOnProcID = basedOnProcID;
    // Has to precede Calculate, which reads the statistic and the cells from m_settings.
    m_settings.Assign(&settings);
    Calculate();
}

std::unique_ptr<TEvaluationProcess> TWellStatProcess::ReadFromXML(pugi::xml_node node, TProcessChain* chain)
{
    TWellStatObj settings;
    settings.CalcTypeID = ReadXMLNodeEnum(node, QStringLiteral("CalcTypeID"), TStatCalcNames, CALCID_AVG, false);
    const QString wells = ReadXMLNodeString(node, QStringLiteral("WellList"), {}, false);
    if (!ParseWellList(wells, settings.WellList)) {
        ReportHandledError(QStringLiteral("TWellStatProcess"), QStringLiteral("Invalid well list"),
            QStringLiteral("EConvertError"),
            QStringLiteral("Reading XML. Well statistics not created, the well list does not read: ") + wells,
            QStringLiteral("Create"), false);
        return nullptr;
    }
    return std::make_unique<TWellStatProcess>(chain, ReadSourceID(node, chain), settings);
}

void TWellStatProcess::ChangeSettings(const TWellStatObj& settings)
{
    if (RefuseDuringCalculation(QStringLiteral("TWellStatProcess"), QStringLiteral("TWellStatProcess.ChangeSettings")))
        return;
    if (m_settings.IsEqual(&settings))
        return;
    m_settings.Assign(&settings);
    Recalculate();
}

void TWellStatProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    const std::unique_ptr<TCalculator> calculator = CreateStatCalculator(m_settings.CalcTypeID);
    QSet<qint64> cells;
    for (const TCell& cell : m_settings.WellList)
        cells.insert(cellKey(cell.Row, cell.Col));
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    std::vector<const TDataGroup*> selected;
    std::vector<double> matrix;
    std::vector<double> statistic;
    // Without a calculator or a selected cell the loop is skipped and no item is added, but the
    // steps after it still run.
    for (int i = 0; i < items->Count() && calculator && !cells.isEmpty(); ++i) {
        const TEvaluationData* item = items->GetData(i);
        selected.clear();
        for (int g = 0; g < item->AllDataGroupCount(); ++g) {
            const TDataGroup* group = item->GetAllDataGroup(g);
            // One selected well is enough to take the whole group, unselected wells included. The
            // break keeps a group with several selected wells from counting more than once.
            for (const TWell* well : group->Wells())
                if (well && cells.contains(cellKey(well->Row(), well->Column()))) {
                    selected.push_back(group);
                    break;
                }
        }
        if (selected.empty())
            continue;
        // The values of the selection once, by cycle and group, so that each cycle's values lie together: a value
        // that is not used (or is missing) is NaN.
        const int cycles = selected.back()->DataCount();
        // The last selected group sets the number of cycles. With 10 values in the first group and
        // 8 in the last, cycles 8 and 9 get no statistic. In a group that is shorter than the
        // last, the missing cycles stay NaN.
        const size_t rows = selected.size();
        matrix.assign(rows * size_t(cycles), SharedNaN);
        // Each cycle takes a block of one value per group: with 3 groups, cycle 2 of the second
        // group lands at 2 * 3 + 1 = 7. The statistic can then read a block as a span without
        // copying.
        for (size_t row = 0; row < rows; ++row)
            for (int cycle = 0; cycle < cycles && cycle < selected[row]->DataCount(); ++cycle) {
                const TSingleData value = selected[row]->GetSingleData(cycle);
                if (value.IsUsed())
                    matrix[size_t(cycle) * rows + row] = value.GetValue();
            }
        statistic.assign(size_t(cycles), SharedNaN);
        for (int cycle = 0; cycle < cycles; ++cycle)
            statistic[size_t(cycle)] = CalcStatistic(*calculator, m_settings.CalcTypeID,
                std::span<const double>(matrix.data() + size_t(cycle) * rows, rows), 50);

        std::unique_ptr<TEvaluationData> result = item->CreateEmptyCopy(true);
        result->UnitKind = StatUnitKind(m_settings.CalcTypeID, item->UnitKind);
        result->UnitText = item->UnitText;
        result->NumberFormat = GetResultNumberFormat(this, result.get(), item->NumberFormat.ValueClass);
        bool added = false;
        for (const TDataGroup* group : selected) {
            auto list = std::make_unique<TSingleDataList>();
            list->Reserve(group->DataCount());
            for (int cycle = 0; cycle < group->DataCount(); ++cycle) {
                // Each group receives the same statistic, but only where its own value was used;
                // elsewhere it gets NaN and is marked unused. A used value past the counted cycles
                // becomes NaN and stays marked as used.
                const bool used = group->GetSingleData(cycle).IsUsed();
                list->Add(used && cycle < cycles ? statistic[size_t(cycle)] : SharedNaN, result->UnitKind)
                    .SetUsed(used);
            }
            added |= result->AddDataGroup(ListGroupWells(group), std::move(list), SharedNaN, SharedNaN);
        }
        if (added)
            AddData(std::move(result));
    }
    AdoptValueTransformer(m_basedOnProcID);
    m_ready = false;
}

// The wells appear in the order of the list, so two selections that compare equal as sets can
// still give different texts.
QString TWellStatProcess::GetSettingsText() const
{
    QString text = StatCalcShortName(m_settings.CalcTypeID);
    for (const TCell& cell : m_settings.WellList)
        text += QStringLiteral("#%1;%2").arg(cell.Row).arg(cell.Col);
    return text;
}

// A null pointer or settings of another kind give false. The source is not compared.
bool TWellStatProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TWellStatObj*>(&settings);
    return type == tpWellStat && other && *other && m_settings.IsEqual(*other);
}

// FormatWellList writes the text that ParseWellList has to read back in ReadFromXML.
bool TWellStatProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
        WriteXMLNodeEnum(node, QStringLiteral("CalcTypeID"), TStatCalcNames, m_settings.CalcTypeID, false);
        WriteXMLNodeString(node, QStringLiteral("WellList"), FormatWellList(m_settings.WellList), false);
    }
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
