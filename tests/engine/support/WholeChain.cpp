#include "tests/engine/support/WholeChain.h"

#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/ReplStatProcess.h"
#include "engine/kinds/curves/KineticProcess.h"
#include "engine/kinds/fits/ConcentrationsCalcProcess.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"

#include <cmath>
#include <iterator>

namespace kivo::test {

namespace {

constexpr double Concentrations[] = {0.5, 1, 2, 5, 10, 20, 50, 100};
constexpr int Standards = int(std::size(Concentrations));
constexpr double BlankLevel = 50;

// Counts per second at a concentration.
double rate(double concentration)
{
    return 0.1 + 19.0 / (1 + std::pow(10 / concentration, 1.2));
}

QString wellName(int row, int column)
{
    const QChar letter = row < 26 ? QChar('A' + row) : QChar('a' + row - 26);
    return letter + QStringLiteral("%1").arg(column + 1, 2, 10, QLatin1Char('0'));
}

int columnsOf(int wells)
{
    return wells == 1536 ? 48 : wells == 384 ? 24 : 12;
}

} // namespace

TestRun AssayKineticRun(int wells, int cycles, int channels)
{
    const int columns = columnsOf(wells);
    const int groups = wells / columns / 2;
    TestRunBuilder builder(wells);
    builder.Cycles(cycles).Channels(channels);
    for (int g = 0; g < groups; ++g) {
        const QString group = g < 26 ? QString(QChar('A' + g)) : QStringLiteral("G%1").arg(g);
        const int top = 2 * g;
        builder.Content(group, QStringLiteral("B"), {wellName(top, 0), wellName(top + 1, 0)});
        for (int s = 0; s < Standards; ++s)
            builder.Content(group, QStringLiteral("S%1").arg(s + 1), {wellName(top, s + 1), wellName(top + 1, s + 1)},
                Concentrations[s]);
        for (int column = Standards + 1; column < columns; ++column)
            builder.Content(group, QStringLiteral("X%1").arg(column - Standards),
                {wellName(top, column), wellName(top + 1, column)});
    }
    builder.Values([columns](const TWell& well, int channel, int, int cycle) {
        const int column = well.Column() - 1;
        double perSecond = 0;
        if (column >= 1 && column <= Standards)
            perSecond = rate(Concentrations[column - 1]);
        else if (column > Standards)
            perSecond = rate(0.6 + ((well.Row() - 1) / 2 * columns + column) % 90);
        return BlankLevel + (channel + 1) * perSecond * 10.0 * cycle;
    });
    return builder.Build();
}

AssayChain BuildAssayChain(TProcessChain& chain)
{
    AssayChain built;
    built.Raw = chain.GetRawDataProcess();
    built.Correction = AddProcess<TCorrectionProcess>(chain, built.Raw->GetID(), TCorrectionObj());
    built.Statistics = AddProcess<TReplStatProcess>(chain, built.Correction->GetID(), TReplStatObj());
    const int cycles = chain.GetRawDataProcess()->GetData(0)->AllDataGroupCount() > 0
        ? chain.GetRawDataProcess()->GetData(0)->GetAllDataGroup(0)->DataCount()
        : 1;
    const int32_t range = chain.AddRange(1, std::max(cycles - 2, 1));
    built.SlopeRange = chain.Ranges().FindByID(range);
    TKinCalcObj slope;
    slope.SetCalcType(KINID_SLOPE);
    slope.SlopeType = stSec;
    slope.Range = built.SlopeRange;
    built.Slope = AddProcess<TKineticProcess>(chain, built.Statistics->GetID(), slope);
    TStdCalcObj standards;
    standards.SetFitTypeClass(TFitTypeClass(ftDoseResp, GetFitTypeName(ftDoseResp), GetFitTypeName(ftDoseResp)));
    built.Standards = AddProcess<TStandardsCalcProcess>(chain, built.Slope->GetID(), standards);
    TConcentrCalcObj concentrations;
    concentrations.ConcentrCalcTypeID = CCCALCID_PERCENTDEV;
    built.Concentrations = AddProcess<TConcentrationsCalcProcess>(chain, built.Standards->GetID(), concentrations);
    return built;
}

TKinFitObj KineticFitSettings(TFitType type, bool xLog, bool yLog, TRange* range)
{
    TKinFitObj settings;
    settings.SetFitTypeClass(
        TFitTypeClass(type, GetFitTypeName(type), GetFitDisplayName(type, false, false, xLog, yLog), xLog, yLog));
    settings.XValuesLog = xLog;
    settings.YValuesLog = yLog;
    settings.Range = range;
    return settings;
}

} // namespace kivo::test
