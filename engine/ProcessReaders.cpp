#include "engine/ProcessReaders.h"

#include "engine/EvaluationProcess.h"
#include "engine/kinds/ChannelCalcProcess.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/FormulaProcess.h"
#include "engine/kinds/GoodBadProcess.h"
#include "engine/kinds/QualityProcess.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/TableCalcProcess.h"
#include "engine/kinds/WellStatProcess.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "engine/kinds/curves/DiffCurveProcess.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/curves/ScalingProcess.h"
#include "engine/kinds/curves/SmoothCurveProcess.h"
#include "engine/kinds/fits/ConcentrationsCalcProcess.h"
#include "engine/kinds/fits/EnzymKinProcess.h"
#include "engine/kinds/fits/KineticFitProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"

#include <array>
#include <utility>

namespace kivo {

namespace {

// One slot per process type, and one more for baseline corrections.
constexpr size_t BaselineSlot = size_t(tpKineticFitResult) + 1;
using TReaderTable = std::array<TProcessReader, BaselineSlot + 1>;

// Unknown types, the raw data and spectral calculations are never built from a stored element: slot 0 stays empty.
size_t slotOf(TProcessReaderKey key)
{
    if (key.Type == tpCorrections && key.Baseline)
        return BaselineSlot;
    if (key.Type <= tpRawData || key.Type == tpSpecCalc || key.Type > tpKineticFitResult)
        return 0;
    return size_t(key.Type);
}

// Each kind of process adds its reader here, one line per kind:
//     table[slotOf({tpReplicateStat})] = ReadProcess<TReplStatProcess>;
void addBuiltInReaders(TReaderTable& table)
{
    table[slotOf({tpReplicateStat})] = ReadProcess<TReplStatProcess>;
    table[slotOf({tpCorrections})] = ReadProcess<TCorrectionProcess>;
    table[slotOf({tpChannelCalc})] = ReadProcess<TChannelCalcProcess>;
    table[slotOf({tpWellStat})] = TWellStatProcess::ReadFromXML;
    table[slotOf({tpKineticCalculation})] = ReadProcess<TKineticProcess>;
    table[slotOf({tpCorrections, true})] = ReadProcess<TBaselineCorrectionProcess>;
    table[slotOf({tpSmoothCurve})] = ReadProcess<TSmoothCurveProcess>;
    table[slotOf({tpScalingCurve})] = ReadProcess<TScalingProcess>;
    table[slotOf({tpDiffCurve})] = ReadProcess<TDiffCurveProcess>;
    table[slotOf({tpQuality})] = ReadProcess<TQualityProcess>;
    table[slotOf({tpFormula})] = ReadProcess<TFormulaProcess>;
    table[slotOf({tpGoodBad})] = ReadProcess<TGoodBadProcess>;
    table[slotOf({tpStandardsCalculation})] = TStandardsCalcProcess::ReadFromXML;
    table[slotOf({tpConcentrations})] = ReadProcess<TConcentrationsCalcProcess>;
    table[slotOf({tpTableCalculation})] = ReadProcess<TTableCalcProcess>;
    table[slotOf({tpEnzymKinetic})] = ReadProcess<TEnzymKinProcess>;
    table[slotOf({tpKineticCurveFit})] = ReadProcess<TKineticFitProcess>;
    table[slotOf({tpKineticFitResult})] = ReadProcess<TKineticFitResultProcess>;
}

TReaderTable& readers()
{
    static TReaderTable table = [] {
        TReaderTable built;
        addBuiltInReaders(built);
        return built;
    }();
    return table;
}

} // namespace

const TProcessReader* FindProcessReader(TProcessReaderKey key)
{
    const size_t slot = slotOf(key);
    const TProcessReader& reader = readers()[slot];
    return slot != 0 && reader ? &reader : nullptr;
}

TScopedProcessReader::TScopedProcessReader(TProcessReaderKey key, TProcessReader reader)
    : m_key(key)
{
    if (const size_t slot = slotOf(key))
        m_previous = std::exchange(readers()[slot], std::move(reader));
}

TScopedProcessReader::~TScopedProcessReader()
{
    if (const size_t slot = slotOf(m_key))
        readers()[slot] = std::move(m_previous);
}

} // namespace kivo
