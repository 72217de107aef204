/*
 * Answers questions about standard points and their curves from the engine's current process
 * chain, and holds small rules for titles, labels and axis switches. Nothing is cached here: each
 * lookup asks the process manager again and yields nil until the chain is ready, so callers get a
 * neutral answer instead of a stale process. The remaining functions work only on their arguments.
 */
#include "charts/curves/StandardsCurves.h"

#include "core/errors/AuditTrail.h"
#include "data/ProcessManagerInterface.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "model/PlateLayout.h"

namespace kivo {

TProcessChain* ReadyStandardsChain()
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    TProcessChain* chain = manager ? manager->GetChain() : nullptr;
    return IsChainReady(chain) ? chain : nullptr;
}

TEvaluationProcess* StandardsChainProcess(int32_t processId)
{
    TProcessChain* chain = ReadyStandardsChain();
    return chain ? chain->GetProcessByID(processId) : nullptr;
}

// The order of the tests decides the answer. A curve without wells must be caught before the range
// test, since every index would lie past its end and count as in use. After that one well with
// state 0 is enough: a point of three wells stays in use with two of them in another state.
bool IsStandardPointActive(const TCurveRecord& rec, int32_t index)
{
    TProcessChain* chain = ReadyStandardsChain();
    if (!chain)
        return true;
    if (rec.Wells.empty())
        return false;
    if (index < 0 || index >= int32_t(rec.Wells.size()))
        return true;
    const TPlate* plate = chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    if (!plate)
        return false;
    for (const TCell& cell : rec.Wells[size_t(index)]) {
        const TWell* well = plate->FindWell(MakeWellName(cell.Row, cell.Col));
        if (well && well->State() == 0)
            return true;
    }
    return false;
}

void SetStandardPointActive(const TCurveRecord& rec, int32_t index, bool active)
{
    TProcessChain* chain = ReadyStandardsChain();
    if (!chain || index < 0 || index >= int32_t(rec.Wells.size()))
        return;
    // A copy: the observers of the raw data may rebuild the chart and its records.
    const TCellArray cells = rec.Wells[size_t(index)];
    if (TEvaluationProcess* rawData = chain->GetRawDataProcess())
        rawData->SetWellsExcluded(cells, active);
}

QString StandardsCurveTitle(const QString& title, int32_t processId, const QString& chromatic, const QString& channel,
    const QString& group, int32_t groupCount)
{
    // The outer spaces are part of the title. "Std" of a process with one data gives " Std ", and
    // with two groups, for group A, " Std for group: A ".
    QString text = QLatin1Char(' ') + title;
    const TEvaluationProcess* process = StandardsChainProcess(processId);
    if (process && process->GetDataCount() > 1)
        text += QStringLiteral(" (") + process->GetChromaticFilterText(channel, ChromaticIndexOf(chromatic))
            + QLatin1Char(')');
    if (groupCount > 1)
        text += QStringLiteral(" for group: ") + group;
    return text + QLatin1Char(' ');
}

QString StandardsProcessName(int32_t processId)
{
    const TEvaluationProcess* process = StandardsChainProcess(processId);
    return process ? process->GetFullName() : QString();
}

QString AxisTitleWithUnit(const QString& title, const QString& unit)
{
    QString caption = title;
    // The cut is made at the first " in ", so a unit set earlier is replaced, not added to: "Dose
    // in mg" with the unit "ng" gives "Dose in ng", with a blank unit "Dose".
    const int in = caption.indexOf(QLatin1String(" in "));
    if (in >= 0)
        caption.truncate(in);
    if (!unit.trimmed().isEmpty())
        caption += QStringLiteral(" in ") + unit;
    return caption;
}

bool StandardsTurnAxisAutomatic(const TAxisScale& scale, double smallest, double largest)
{
    // Both comparisons are strict, so standards that reach exactly zero change nothing.
    return (scale.AutomaticMaximum && smallest < 0) || (scale.AutomaticMinimum && largest > 0);
}

void KeepAutomaticSwitches(TAxisScale& scale, const TAxisScale& from)
{
    scale.Automatic = from.Automatic;
    scale.AutomaticMinimum = from.AutomaticMinimum;
    scale.AutomaticMaximum = from.AutomaticMaximum;
}

void GroupCurvePoints(TDArray& x, TDArray& y, double timeFactor)
{
    // Both arrays grow together so that they stay the same length, and the added zero is not moved
    // by the factor: x of 5 with factor 60 becomes 300 and 0.
    if (x.size() == 1) {
        x.push_back(0);
        y.push_back(0);
    }
    for (double& value : x)
        value *= timeFactor;
}

QStringList MarkerPointLabels(int count, const QString& title)
{
    QStringList labels;
    // A single point gets one empty label and the title is not shown; three points give empty,
    // title, empty.
    for (int i = 0; i < count; ++i)
        labels << (i == 1 ? title : QString());
    return labels;
}

} // namespace kivo
