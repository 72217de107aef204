/*
 * Builds the texts, entry lists and defaults that several pages take over as they are. Range texts
 * go through TRangeTimeFormat, which scales seconds to the time unit chosen from the program
 * state. The wavelength and number format helpers read the given process and accept null, and the
 * two question boxes turn the user's answer into a bool.
 */
#include "calcdialogs/pages/SharedEntries.h"

#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "model/EvaluationData.h"

namespace kivo {

namespace {

struct TTimeUnitChoice {
    double Factor = 1;
    TValueClass ValueClass = vCycleTimeS;
    QString ShortUnit = QStringLiteral("s");
};

TTimeUnitChoice CurrentTimeUnit()
{
    const TProgramState& state = ProgramState();
    TTimeUnitChoice choice;
    QString longUnit;
    ChooseTimeUnit(state.CurrentMeasType, state.CurrentAdvancedMode, state.CurrentKineticTime, choice.Factor,
        choice.ValueClass, longUnit, choice.ShortUnit);
    return choice;
}

} // namespace

// The unit is taken from the program state once, here. Factor, unit and number format therefore
// belong together, and an object kept while the measurement changes goes on using the old unit.
TRangeTimeFormat::TRangeTimeFormat()
{
    const TTimeUnitChoice choice = CurrentTimeUnit();
    Factor = choice.Factor;
    ShortUnit = choice.ShortUnit;
    m_format = InitNumberFormat(choice.ValueClass, tpRawData);
}

QString TRangeTimeFormat::Text(double seconds) const
{
    return FormatValue(seconds * Factor, m_format, true, tpRawData) + QLatin1Char(' ') + ShortUnit;
}

QString RangeEntryText(const TRange& range)
{
    // One format object serves both times, so start and stop share a unit. The indexes count from
    // 0 and are shown from 1: start index 0 and stop index 9 read as 1 and 10.
    const TRangeTimeFormat times;
    return range.Name() + QLatin1Char(' ') + CycleWord() + QStringLiteral("s: ")
        + QString::number(range.GetStartIndex() + 1) + QStringLiteral(" (") + times.Text(range.StartTime())
        + QStringLiteral(") - ") + QString::number(range.GetStopIndex() + 1) + QStringLiteral(" (")
        + times.Text(range.StopTime()) + QLatin1Char(')');
}

// Chromatics form the outer loop and channels the inner one. Two chromatics with two channels give
// four entries, both channels of the first filter coming before those of the second. The stored
// chromatic index counts from 0, the number in the text from 1. A null process gives an empty
// list.
std::vector<TWavelengthEntry> GetWavelengthEntries(const TEvaluationProcess* process, bool extendedReader)
{
    std::vector<TWavelengthEntry> entries;
    if (!process)
        return entries;
    const TChannelNames channels = process->GetChannels();
    const int chromatics = process->GetChromaticCount();
    for (int c = 0; c < chromatics; ++c) {
        const QString filter = process->GetChromaticFilterText(QString(), c);
        for (const auto& [channel, object] : channels) {
            QString text = filter;
            if (channels.size() > 1)
                text += QStringLiteral(" / ") + channel;
            if (extendedReader && chromatics > 1)
                text += QStringLiteral(" [") + QString::number(c + 1) + QLatin1Char(']');
            entries.push_back({text, {channel, c, QString::number(c + 1)}});
        }
    }
    return entries;
}

std::vector<TSlopeTypeObj> GetSlopeTypeEntries()
{
    std::vector<TSlopeTypeObj> entries;
    // The enum value also indexes SlopeUnitNames, so both must keep the same order.
    for (int i = stHour; i <= stmySec; ++i)
        entries.push_back({TSlopeType(i), QString::fromUtf8(SlopeUnitNames[i])});
    return entries;
}

TNumberFormatRec InputValueFormat(const TEvaluationProcess* input)
{
    TNumberFormatRec format = InitNumberFormat(vRawData, tpRawData);
    // The list is owned here and stays alive while its first entry is read. Without an input or
    // data the plain raw-data format is returned; otherwise three fields are replaced and the rest
    // stays.
    const std::unique_ptr<TEvaluationDataList> list = input ? input->GetDataList({}, {}) : nullptr;
    if (const TEvaluationData* data = list && list->Count() > 0 ? list->GetData(0) : nullptr) {
        format.Digits = data->NumberFormat.Digits;
        format.Format = data->NumberFormat.Format;
        format.Fixed = data->NumberFormat.Fixed;
    }
    return format;
}

TSlopeType DefaultSlopeType()
{
    switch (ProgramState().CurrentMeasType) {
    case MESSID_ALPHA:
        return stmSec;
    case MESSID_TRF:
    case MESSID_TRF2:
        return stmySec;
    default:
        return stSec;
    }
}

QString InvalidValueCaption()
{
    return QStringLiteral("Invalid Value");
}

bool AskCreateRange(const QString& text)
{
    // Answer 1 is the first button; any other answer counts as a refusal.
    return AskChoice(text, QStringLiteral("No range selected"),
               {QStringLiteral("Create Range"), QStringLiteral("Cancel")}, ICON_INFORMATION)
        == 1;
}

bool AskBaselineOverlap()
{
    return AskOkCancel(QStringLiteral("The selected Range overlaps the baseline!\rContinue anyway?"),
        QStringLiteral("Define Range..."));
}

} // namespace kivo
