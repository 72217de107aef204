/*
 * Builds the caption of a process chain and recomputes the one shared selection state from the
 * blank-correction flag and a count of calculations. The flag must be set before
 * SetViewStateFromProcess runs, since a later change leaves the state as it was.
 */
#include "data/testruns/ViewNames.h"

#include "core/GlobalPaths.h"
#include "data/ProcessManagerInterface.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/BusinessLayer.h"

namespace kivo {

QString ReaderDisplayName;
bool BlankCorrectedSpectraAvailable = false;

namespace {

TSpectrumSelectionState& selectionState()
{
    static TSpectrumSelectionState state;
    return state;
}

} // namespace

QString GetProcessNumberCaption(const IProcessChain* chain)
{
    if (!IsChainReady(chain))
        return {};
    QString testName;
    if (const TParameterList* parameters = chain->GetParameters())
        parameters->GetStringValue(SP_TestName, 0, testName);
    return testName + QStringLiteral(" (") + QString::number(chain->GetRawDataTestRunID()) + QLatin1Char(')');
}

const TSpectrumSelectionState& SpectrumSelectionState()
{
    return selectionState();
}

void SetViewStateFromProcess(int spectralKineticCalcCount)
{
    const int calcs = std::max(spectralKineticCalcCount, 0);
    TSpectrumSelectionState& state = selectionState();
    state.HasSpectralKinetics = calcs > 0;
    state.SecondSpectraIndex = BlankCorrectedSpectraAvailable ? 1 : -1;
    // Item 0 counts as 1: with the blank-corrected entry and three calculations the result is 1 +
    // 1 + 3 = 5, the calculations taking 2 to 4.
    state.NextIndex = 1 + (BlankCorrectedSpectraAvailable ? 1 : 0) + calcs;
}

IBusinessLayer* InitGuiBusinessLayer(const QString& iniFileName)
{
    IBusinessLayer* business = GetBusinessLayer(iniFileName);
    FillPathKeyTable();
    return business;
}

} // namespace kivo
