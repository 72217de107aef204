/*
 * Turns a well, its plate and the current cycle into the finished strings and colours of the
 * details window. TWellDetailsText::Build is the entry: it has the layout and injection builders
 * return their parts, then hands its own half-filled text to the data builder, which adds the
 * cycle line and the value lines. Number formats come from the plate where it has set them and
 * from class defaults otherwise. A null plate, row model or data source is accepted and gives
 * fewer or plainer lines.
 */
#include "views/wells/WellDetailsText.h"

#include "core/GlobalGui.h"
#include "core/formats/NumberFormats.h"
#include "model/PlateLayout.h"
#include "views/plate/PlateViewDefs.h"
#include "views/plate/WellViewController.h"

#include <cmath>

namespace kivo {

namespace {

const QString kDetailsBlank = QStringLiteral(" ");
const QString kDetailsNone = QStringLiteral(" - ");

bool isPlateFormatSet(const TNumberFormatRec& format)
{
    return format.ValueClass != vNone;
}

QString plateFormattedValue(double value, const TPlate* plate, TNumberFormatRec TPlate::*member, TValueClass fallback)
{
    // The member pointer lets one function serve the concentration, dilution and volume formats;
    // without a plate, or with that format unset, the default of the fallback class is used.
    const TNumberFormatRec format
        = plate && isPlateFormatSet(plate->*member) ? plate->*member : InitNumberFormat(fallback, tpUnknown);
    return FormatValue(value, format, false, tpUnknown);
}

QString injectionTimeText(double seconds, TMessTypID messType, bool advanced)
{
    double factor = 1;
    TValueClass valueClass = vCycleTimeS;
    QString longUnit;
    QString shortUnit = QStringLiteral("s");
    // The unit is chosen from the rounded seconds, while the value shown is the unrounded time
    // multiplied by the factor returned here.
    ChooseTimeUnit(messType, advanced, std::round(seconds), factor, valueClass, longUnit, shortUnit);
    return kDetailsBlank + FormatValue(seconds * factor, InitNumberFormat(valueClass, tpUnknown), false, tpUnknown)
        + kDetailsBlank + shortUnit;
}

QString detailsContentText(const TContent* content)
{
    if (!content)
        return QString::fromLatin1(ContentNames[CONTID_UNDEF]);
    // Clamping keeps the index inside the name table: a negative id reads entry 0, one above
    // CONTID_UNDEF reads the undefined entry.
    const int32_t kind = std::clamp(int32_t(content->ContentId()), 0, int32_t(CONTID_UNDEF));
    QString text = QString::fromLatin1(ContentNames[kind]);
    // The first character of the name is dropped and the rest follows the kind's name, so a name
    // "X12" adds " 12"; a name of one character adds nothing.
    if (content->Name().size() > 1)
        text += kDetailsBlank + content->Name().mid(1);
    return text;
}

} // namespace

QStringList WellDetailsInjectionHeader()
{
    return {QStringLiteral(" Vol. Group"), QStringLiteral(" Volume"), QStringLiteral(" Starttime"),
        QStringLiteral("Start ") + CycleWord(), QStringLiteral(" Duration"), QStringLiteral(" Pump")};
}

TWellDetailsRunHook& WellDetailsRunHook()
{
    // Created on the first call, so the hook can be set from start-up code regardless of the order
    // in which other statics are built; callers share this one instance by reference.
    static TWellDetailsRunHook hook;
    return hook;
}

TWellDetailsLayout TLayoutGroupController::Build(const TWell& well, const TPlate* plate)
{
    TWellDetailsLayout layout;
    layout.WellName = well.Name();
    if (well.State() != 0)
        layout.WellName += QStringLiteral(" (not used)");
    layout.ShowGroup = plate && plate->GroupCount() > 1;
    if (layout.ShowGroup && well.Group())
        layout.Group = well.Group()->Name();
    layout.SampleId = well.SampleId().trimmed();
    const TContent* content = well.Content();
    layout.Content = detailsContentText(content);
    if (content) {
        // NaN, infinity, zero and negative concentrations leave the string empty, which the window
        // takes as no line.
        if (std::isfinite(content->Concentration) && content->Concentration > 0)
            layout.Concentration
                = plateFormattedValue(content->Concentration, plate, &TPlate::ConcentrationFormat, vConcentration)
                + kDetailsBlank + content->ConcentrationUnit;
        // A dilution of exactly 1 is left out, as are NaN and infinity.
        if (std::isfinite(content->Dilution) && content->Dilution != 1)
            layout.Dilution = plateFormattedValue(content->Dilution, plate, &TPlate::DilutionFormat, vDilution);
    }
    return layout;
}

std::vector<QStringList> TInjectionGroupController::Build(
    const TWell& well, const TPlate* plate, const TWellDetailsRun& run)
{
    std::vector<QStringList> rows;
    if (!run.UsesInjectors)
        return rows;
    for (int i = 0; i < well.InjectionCount(); ++i) {
        const TInjection* injection = well.GetInjection(i);
        // Written as a negated comparison so that a NaN volume is skipped along with zero and
        // negative ones.
        if (!injection || !(injection->Volume > 0))
            continue;
        QStringList cells;
        // The pump index counts from 0 and is shown from 1. The cells must be added in the order
        // of WellDetailsInjectionHeader, since the columns are matched by position alone.
        cells << kDetailsBlank + QString::number(injection->PumpIndex + 1);
        cells << kDetailsBlank + plateFormattedValue(injection->Volume, plate, &TPlate::VolumeFormat, vVolumes);
        // Zero is a real start time and is printed; a negative one becomes a dash.
        cells << (injection->StartTime >= 0 ? injectionTimeText(injection->StartTime, run.MessType, run.AdvancedMode)
                                            : kDetailsNone);
        cells << kDetailsBlank + QString::number(injection->StartCycle);
        const double duration = injection->GetDuration();
        // The duration passes an undefined measurement type and no advanced mode, so its unit does
        // not follow the run's mode and may differ from that of the start time.
        cells << (duration != 0 ? injectionTimeText(duration, MESSID_UNDEF, false) : kDetailsNone);
        cells << (injection->PumpForVolume < 0 ? kDetailsNone
                                               : kDetailsBlank + QString::number(injection->PumpForVolume));
        rows.push_back(cells);
    }
    return rows;
}

TWellDetailsText TWellDetailsText::Build(const TWell& well, const TPlate* plate, const TRows* rows,
    IPlateDataSource* dataSource, int32_t cycleCount, int32_t cycleIndex, const TWellDetailsRun& run)
{
    TWellDetailsText text;
    text.Caption = QStringLiteral("Details of Well ") + well.Name();
    text.Layout = TLayoutGroupController::Build(well, plate);
    text.Injections = TInjectionGroupController::Build(well, plate, run);
    TDataGroupController::Build(text, well, rows, dataSource, cycleCount, cycleIndex);
    return text;
}

void TDataGroupController::Build(TWellDetailsText& text, const TWell& well, const TRows* rows,
    IPlateDataSource* dataSource, int32_t cycleCount, int32_t cycleIndex)
{
    // A negative index stands for the first cycle, both in the title and in the value lookup: -1
    // with 20 cycles shows "1 of 20".
    const int32_t cycle = std::max(cycleIndex, 0);
    if (cycleCount > 1) {
        text.CycleTitle = CycleWord() + QStringLiteral(": ");
        text.CycleValue = QString::number(cycle + 1) + QStringLiteral(" of ") + QString::number(cycleCount);
    }
    if (!rows)
        return;
    // The row model has at most ten visible rows; the window has ten label pairs.
    constexpr int32_t kMaxLines = 10;
    TWellValuesRequest request;
    const std::vector<int> order = rows->GetDisplayOrder(true);
    const int32_t lineCount = std::min<int32_t>(int32_t(order.size()), kMaxLines);
    if (dataSource)
        request.Fetch(dataSource, well.Column(), well.Row(), lineCount, false);
    for (int32_t i = 0; i < lineCount; ++i) {
        TWellDetailsDataLine line;
        line.Title = rows->Caption(order[size_t(i)]);
        // A line without fetched values keeps its title and gets the dash below, so the number of
        // lines still follows the row model.
        if (i < request.LineCount() && !request.Line(i).empty()) {
            quint32 color = clWhite;
            GetValueText(cycle, request.Line(i), color, line.Value);
            line.Color = color;
        }
        if (line.Value.isEmpty())
            line.Value = QStringLiteral("-");
        // White counts as no colour of its own, hence plain black text; other colours get a
        // contrasting one.
        line.TextColor = line.Color == clWhite ? clBlack : ContrastTextColor(line.Color);
        text.Data.push_back(line);
    }
    // Released after the loop, because the loop reads the request's lines.
    request.Release();
}

} // namespace kivo
