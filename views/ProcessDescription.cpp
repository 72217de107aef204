/*
 * Composes the formatted description of a selected plate or evaluation process on an IDisplayInfo.
 * WriteNodeDescription chooses between the two; for a process, the target is cleared, a heading
 * with its tree of sources is written, and a switch on the process type hands over to one writer
 * for the body. The writers fetch their settings through describedSettings and write nothing when
 * these have another type. Output is sequential: a line call opens a line and a text call
 * continues it, often at an x taken from GetLastSignPos, so moving one call shifts what follows.
 * The plain-mode flag and three replaceable hooks are state shared by all descriptions.
 */
#include "views/ProcessDescription.h"

#include "core/GlobalGui.h"
#include "core/ProgramState.h"
#include "core/errors/AuditTrail.h"
#include "core/formats/NumberFormats.h"
#include "data/ProcessManagerInterface.h"
#include "data/rules/ParameterList.h"
#include "data/testruns/ViewNames.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/Ranges.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/CorrectionProcess.h"
#include "engine/kinds/QualityProcess.h"
#include "engine/kinds/curves/BaselineCorrectionProcess.h"
#include "engine/kinds/fits/FitCalcProcess.h"
#include "engine/kinds/fits/KineticFitProcess.h"
#include "model/CalcObjects.h"
#include "model/CurveFitInterface.h"
#include "model/EvaluationData.h"
#include "model/FitObj.h"
#include "model/FitTypes.h"
#include "model/FormulaText.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "views/ProcessPresentation.h"

#include <QFontDatabase>
#include <QRegularExpression>

#include <cmath>
#include <variant>

namespace kivo {

namespace {

// Hands out a reference, so the setter and the guard change the one flag by assigning to the call.
// The static starts as false and exists from the first call on, independent of the order in which
// other statics are set up.
bool& plainMode()
{
    static bool plain = false;
    return plain;
}

// The hook is empty until one is set. writeRawData tests it before the call and then ends after
// the statistic lines.
TScanExclusionsHook& exclusionsHook()
{
    static TScanExclusionsHook hook;
    return hook;
}

// Without a hook writeQuality takes the cycle as -1, which suppresses the calculated reference
// values but keeps their labels.
TSelectedCycleHook& selectedCycleHook()
{
    static TSelectedCycleHook hook;
    return hook;
}

// Stays empty until set; drawFormulaPicture then answers false and the formula appears as text.
TFormulaPictureHook& formulaPictureHook()
{
    static TFormulaPictureHook hook;
    return hook;
}

// Draws the formula picture when the target draws and one is installed; false when the text must stand instead.
bool drawFormulaPicture(TFitType fitType, bool logX, bool logY, IDisplayInfo& t)
{
    // The target is asked first, so a target without graphics never makes the hook produce a
    // picture.
    if (!t.CanDrawGraphics() || !formulaPictureHook())
        return false;
    const TDisplayGraphic picture = formulaPictureHook()(fitType, logX, logY);
    // A picture without extent counts as none. Nothing has been drawn at this point, so the caller
    // can still write the text.
    if (picture.Width <= 0 || picture.Height <= 0)
        return false;
    // Drawn at x 10, the indent that the textual formula lines use as well.
    t.DrawGraphic(10, picture);
    return true;
}

constexpr quint32 DescWindowColor = 0xFFFFFF;
constexpr uint8_t TemperatureUnitKind = 10;
// A vertical scroll bar of the panel and a margin: a wrapped line keeps clear of both.
constexpr int32_t ScrollBarAllowance = 16 + 10;

// Returns a fresh value with a solid white background. groupFont and descMissing change their own
// copy and leave the other lines unaffected.
TDisplayFont descFont(double size = 8, bool bold = false, bool italic = false)
{
    TDisplayFont f;
    f.Font.Name = QStringLiteral("Tahoma");
    f.Font.PointSize = size;
    f.Font.Bold = bold;
    f.Font.Italic = italic;
    f.Font.Color = 0;
    f.BrushColor = DescWindowColor;
    f.BrushStyle = bsSolid;
    return f;
}

void descBold(IDisplayInfo& t, const QString& text, int32_t x = 0, double size = 8)
{
    t.AddLineFormatted(text, x, descFont(size, true));
}

void descLine(IDisplayInfo& t, const QString& text, int32_t x = 0, double size = 8)
{
    t.AddLineFormatted(text, x, descFont(size));
}

// A bold label and its regular value behind it; answers the value's x.
int32_t descLabelValue(IDisplayInfo& t, const QString& label, const QString& value, int32_t x = 0)
{
    t.AddLineFormatted(label, x, descFont(8, true));
    // The gap is counted from the end of the label just written, so this must run between the two
    // output calls. Callers with a second label use the returned x to put its value in the same
    // column.
    const int32_t at = t.GetLastSignPos() + 10;
    t.AddTextFormatted(value, at, descFont());
    return at;
}

// S has to be one of the alternatives of TProcessSettings, otherwise get_if does not compile. The
// answer is null when the process holds another kind of settings, so each caller tests it. The
// variant is a local copy, but the pointer is copied out of it, so the result does not refer to
// the local.
template <class S> const S* describedSettings(const TEvaluationProcess* process)
{
    const TProcessSettings settings = process->GetSettings();
    const S* const* found = std::get_if<const S*>(&settings);
    return found ? *found : nullptr;
}

// Takes the first of the based-on IDs as the source and ignores further ones. Null when there are
// no IDs or no chain; callers test the result before use.
const TEvaluationProcess* describedSource(const TEvaluationProcess* process)
{
    const TIArray ids = process->GetBasedOnIDs();
    return ids.empty() || !process->Chain() ? nullptr : process->Chain()->GetProcessByID(ids.front());
}

// The arrow in front of each source line.
QString sourceArrow()
{
    return QString(QChar(0x2192));
}

// Walks the sources recursively, one blank more of indent per level. The label is written for
// direct sources alone, since the recursion passes false. For a process based on A, which is based
// on B, this gives " Based on: ", " → A" and "  → B". The walk ends at processes without sources,
// so it relies on the based-on relation having no cycles; a source reached by two ways is listed
// twice.
void writeBasedOnList(const TEvaluationProcess* process, bool withLabel, int depth, IDisplayInfo& t)
{
    const TProcessChain* chain = process->Chain();
    if (!chain)
        return;
    const QString indent(depth + 1, QLatin1Char(' '));
    for (int32_t id : process->GetBasedOnIDs()) {
        const TEvaluationProcess* source = chain->GetProcessByID(id);
        // An ID that the chain cannot resolve is skipped, and the remaining sources are still
        // listed.
        if (!source)
            continue;
        if (withLabel)
            descBold(t, indent + QStringLiteral("Based on: "));
        descLine(t, indent + sourceArrow());
        // The caption continues the arrow's line, hence the text call at the last position instead
        // of a new line.
        t.AddTextFormatted(GetProcessCaption(source, false), t.GetLastSignPos(), descFont());
        if (!source->GetBasedOnIDs().empty())
            writeBasedOnList(source, false, depth + 1, t);
    }
}

// Writes one line for the single data item of the node. With text "485", the second of three
// chromatics and several channels, channel A gives "Wavelength: 485 (No. 2 A)"; with one chromatic
// and several channels it is "485 (A)"; with one of each it is just "485".
void writeWavelengthLine(const TEvaluationProcess* process, const TEvaluationDataList& list, IDisplayInfo& t)
{
    // Several items may differ in wavelength, so the line is left out unless there is exactly one.
    if (list.Count() != 1)
        return;
    const TEvaluationData* item = list.GetData(0);
    // Temperature items (unit kind 10) have no wavelength.
    if (!item || !item->Chromatic() || item->UnitKind == TemperatureUnitKind)
        return;
    const QString channel = item->GetChannelName();
    QString text = process->GetChromaticFilterText(channel, item->Chromatic()->Index());
    const QString trimmed = text.trimmed();
    // Blank text and the dash placeholders mean that there is no filter to name. The trimmed copy
    // serves this test; the line itself uses the text as delivered.
    if (trimmed.isEmpty() || trimmed == QLatin1String("-") || trimmed == QLatin1String("-, -"))
        return;
    // Records whether a parenthesis has been opened, so that the number and the channel share one
    // pair and the closing sign is added once.
    bool open = false;
    if (process->GetChromaticCount() > 1) {
        text = QStringLiteral("Wavelength: ") + text + QStringLiteral(" (No. ")
            + QString::number(item->Chromatic()->Index() + 1);
        open = true;
    }
    if (process->GetChannelCount() > 1) {
        text += (open ? QStringLiteral(" ") : QStringLiteral(" (")) + channel;
        open = true;
    }
    if (open)
        text += QLatin1Char(')');
    descLine(t, text, 10);
}

// Writes the group caption, then what the node shows, then the sources. Data list and spectra are
// tested independently, so a node with neither still gets its group caption and source list.
void writeHeading(const TEvaluationProcess* process, const TDescribedNode& node, bool longCaption, IDisplayInfo& t)
{
    // In plain mode or with a chain that is not ready the heading is dropped, including the source
    // list; the type-specific body is decided separately by the caller.
    if (plainMode() || !IsChainReady(process->Chain()))
        return;
    descBold(t, GetGroupCaption(process) + QStringLiteral(": "));
    if (node.DataList) {
        writeWavelengthLine(process, *node.DataList, t);
        descBold(t, GetProcessCaption(process, longCaption));
    }
    if (node.Spectra) {
        // Null for spectra that are not the result of a cycle calculation. Such spectra get
        // neither the name prefix nor the line with the two cycles below.
        const auto* calc = dynamic_cast<const TKinCalcSpectraDataGroup*>(node.Spectra);
        QString text = QStringLiteral("Spectrum");
        if (calc)
            text = QString::fromLatin1(SpectrumCalcNames[calc->CalcType()]) + QLatin1Char(' ') + text;
        if (node.Spectra->IsBorrowed())
            text += QStringLiteral(" blank corrected");
        descBold(t, text);
        descLine(t, QStringLiteral("Measured wavelengths:"), 10);
        // Taken from the end of the heading line before anything else is written, so that the
        // from, to and resolution values all stand in one column to the right of it.
        const int32_t column = t.GetLastSignPos() + 10;
        const TNumberFormatRec format = InitNumberFormat(vWavelength, tpRawData);
        const auto wavelength = [&t, column, &format](const char* label, double value) {
            descLine(t, QString::fromLatin1(label), 10);
            t.AddTextFormatted(FormatValue(value, format, true, tpRawData) + QStringLiteral(" nm"), column, descFont());
        };
        wavelength("from:", node.Spectra->StartWavelength());
        wavelength("to:", node.Spectra->EndWavelength());
        wavelength("resolution:", node.Spectra->WavelengthStep());
        if (calc) {
            t.NewLine();
            // One line is built from three pieces, first cycle, bold calculation word and second
            // cycle, each placed where the last one ended. The cycle numbers are printed as
            // delivered, without the +1 that writeRange applies to its indices.
            const QString cycle = CycleWord() + QStringLiteral(" number ");
            t.AddTextFormatted(cycle + QString::number(calc->GetFirstCycle()) + QLatin1Char(' '), 10, descFont());
            t.AddTextFormatted(
                QString::fromLatin1(SpectrumCalcWords[calc->CalcType()]), t.GetLastSignPos(), descFont(8, true));
            t.AddTextFormatted(
                QLatin1Char(' ') + cycle + QString::number(calc->GetSecondCycle()), t.GetLastSignPos(), descFont());
            if (calc->IsPercent())
                descBold(t, QStringLiteral("Values as percentage (%)"), 10);
        }
    }
    // Written for data and spectra alike; withLabel is true here so the direct sources carry the
    // "Based on: " label.
    if (!process->GetBasedOnIDs().empty())
        writeBasedOnList(process, true, 0, t);
}

// The start and stop of a range with their times in the run's time unit.
void writeRange(const TRange* range, const QString& heading, IDisplayInfo& t)
{
    // Callers pass the range of a process unchecked and rely on null writing nothing.
    if (!range)
        return;
    // Without a heading the range is numbered from its zero-based ID, so ID 0 becomes "Range
    // (1):". A given heading, as for the baseline, is written in the larger size 10.
    if (heading.isEmpty())
        descBold(t, QStringLiteral("Range (%1):").arg(range->GetID() + 1));
    else
        descBold(t, heading, 0, 10);
    // Seconds with a factor of 1 are the starting values given to ChooseTimeUnit. The factor and
    // short unit that stand afterwards are used for both the start and the stop, so the two times
    // share a unit.
    double factor = 1;
    TValueClass valueClass = vNone;
    QString longUnit;
    QString shortUnit = QStringLiteral("s");
    const TProgramState& state = ProgramState();
    ChooseTimeUnit(state.CurrentMeasType, false, state.CurrentKineticTime, factor, valueClass, longUnit, shortUnit);
    const QString cycle = CycleWord().toLower();
    // Indices count from zero but are shown from one: index 4 at 120 seconds, with factor 1 and
    // unit "s", reads "5 (120 s)".
    const auto point = [&](int32_t index, double time) {
        return QStringLiteral("%1 (%2 %3)").arg(index + 1).arg(FormatFloatGeneral(time * factor), shortUnit);
    };
    descLine(t, QStringLiteral("Start ") + cycle + QStringLiteral(": "), 10);
    const int32_t column = t.GetLastSignPos() + 10;
    t.AddTextFormatted(point(range->GetStartIndex(), range->StartTime()), column, descFont());
    descLine(t, QStringLiteral("Stop ") + cycle + QStringLiteral(": "), 10);
    // The stop value goes under the start value unless its own label reaches further right, in
    // which case it moves behind the label.
    t.AddTextFormatted(
        point(range->GetStopIndex(), range->StopTime()), std::max(column, t.GetLastSignPos() + 10), descFont());
}

// "N1" as content name and number, the group behind it.
QString contentLabelText(const QString& label)
{
    QString rest;
    // A negative number means that the label has none, and the number is then left out; zero is
    // still printed.
    int number = -1;
    QString name;
    ParseContentLabel(label, rest, number, name);
    // A label from which no name could be read is shown as it is, so the line does not lose its
    // content.
    QString text = name.isEmpty() ? label : name;
    if (number >= 0)
        text += QLatin1Char(' ') + QString::number(number);
    if (!rest.isEmpty())
        text += QLatin1Char(' ') + rest;
    return text;
}

// Has something to say for well scan runs alone: which statistic condenses the scan points, and
// which values are excluded from it.
void writeRawData(const TEvaluationProcess* process, IDisplayInfo& t)
{
    const TProcessChain* chain = process->Chain();
    if (!chain || !chain->IsWellScanRun())
        return;
    const std::optional<TStatCalc> statistic = CurrentScanStatistic(chain);
    if (!statistic)
        return; // no workflow data source
    descBold(t, TableText(StatCalcNames, *statistic), 10);
    descLine(t, QStringLiteral("of all valid scan points used"), 10);
    // A missing hook and a hook that answers nothing are treated alike: the statistic stays and no
    // exclusion lines follow.
    const std::optional<TWellScanThresholds> thresholds = exclusionsHook() ? exclusionsHook()(chain) : std::nullopt;
    if (!thresholds)
        return;
    const TNumberFormatRec format = InitNumberFormat(vRawData, tpRawData);
    const auto value = [&format](double v) { return FormatValue(v, format, true, tpRawData); };
    // Appends to the current line at its end, so a descLine must have opened that line first.
    const auto boldValue
        = [&t](const QString& text) { t.AddTextFormatted(text, t.GetLastSignPos(), descFont(8, true)); };
    // The three limits are switched independently, so a run can show none, one or several of these
    // lines.
    if (thresholds->UseBelow) {
        descLine(t, QStringLiteral("Values below "), 10);
        boldValue(value(thresholds->Below));
        t.AddTextFormatted(QStringLiteral(" are not used!"), t.GetLastSignPos(), descFont());
    }
    if (thresholds->UseAbove) {
        descLine(t, QStringLiteral("Values above "), 10);
        boldValue(value(thresholds->Above));
        t.AddTextFormatted(QStringLiteral(" are not used!"), t.GetLastSignPos(), descFont());
    }
    if (thresholds->UseBetween) {
        descLine(t, QStringLiteral("Values between "), 10);
        boldValue(value(thresholds->BetweenStart));
        t.AddTextFormatted(QStringLiteral(" and "), t.GetLastSignPos(), descFont());
        boldValue(value(thresholds->BetweenStop));
        t.AddTextFormatted(QStringLiteral(" are not used!"), t.GetLastSignPos(), descFont());
    }
}

void writeCorrection(const TEvaluationProcess* process, IDisplayInfo& t)
{
    // The baseline case is settled first and returns, so such a process does not get the wording
    // about blanks and controls further down.
    if (const auto* baseline = dynamic_cast<const TBaselineCorrectionProcess*>(process)) {
        descLine(t, baseline->GetUseDivision() ? QStringLiteral("Division used") : QStringLiteral("Subtraction used"),
            0, 10);
        writeRange(process->BaselineRange(), QStringLiteral("Baseline: "), t);
        return;
    }
    const auto* correction = dynamic_cast<const TCorrectionProcess*>(process);
    if (!correction)
        return;
    const TCorrectionCalc type = correction->GetCalcType();
    // These two calculation types refer to negative controls; every other type of a correction
    // process is worded as using blanks.
    const bool negative = type == CORRID_NEGCONTRL || type == CORRID_AVGALLNEGCONTRL;
    descLine(t,
        (correction->GetUseMedian() ? QStringLiteral("Median of all ") : QStringLiteral("Average of all "))
            + (negative ? QStringLiteral("negative controls") : QStringLiteral("blanks")) + QStringLiteral(" used"),
        0, 10);
}

// Adds details for the ratio and the delta F calculation; other channel calculations get the
// heading alone.
void writeChannelCalc(const TEvaluationProcess* process, IDisplayInfo& t)
{
    const TChannelCalcObj* s = describedSettings<TChannelCalcObj>(process);
    if (!s)
        return;
    if (s->ChannelCalcTypeID == CHCALCID_RATIO) {
        descLabelValue(t, QStringLiteral("Ratio factor: "), FormatFloat3Digits(s->RatioFactor));
    } else if (s->ChannelCalcTypeID == CHCALCID_DELTAF) {
        t.NewLine();
        if (s->IgnoreGroups)
            descLine(t, QStringLiteral("Average over all groups used!"));
        descLabelValue(t, QStringLiteral("used negative control: "), contentLabelText(s->NegControlContent));
        const TPlateManager* plates = process->Chain() ? process->Chain()->PlateManager() : nullptr;
        const TPlate* plate = plates ? plates->GetPlate(0) : nullptr;
        // The control's group is named where one particular group was chosen: not when averaging
        // over all groups, not when each group uses its own control, and not on a plate with a
        // single group, where the name would tell nothing.
        if (!s->IgnoreGroups && !s->EachGroup && plate && plate->GroupCount() > 1)
            t.AddTextFormatted(QStringLiteral(" group ") + s->NegControlGroup, t.GetLastSignPos() + 5, descFont());
    }
}

// The conditions below overlap on purpose of the output: time to maximum slope gets the seconds
// remark and the width, maximum slope gets the slope unit and the width, plain slope the unit
// alone. The range closes the text for all of them.
void writeKineticCalc(const TEvaluationProcess* process, const TDescribedNode& node, IDisplayInfo& t)
{
    const TKinCalcObj* s = describedSettings<TKinCalcObj>(process);
    if (!s)
        return;
    const TKineticCalc type = s->KineticCalcTypeID;
    if (type == KINID_TIMETOTHRESH) {
        const TEvaluationProcess* source = describedSource(process);
        // Leaves the whole function, so without a source a time-to-threshold calculation shows
        // neither the threshold nor the range.
        if (!source)
            return;
        // The threshold should read like the data it is compared with in the display, so the
        // format of the first shown item is preferred and the raw data format is the fallback.
        TNumberFormatRec format = InitNumberFormat(vRawData, tpRawData);
        if (node.DataList && node.DataList->Count() > 0 && node.DataList->GetData(0))
            format = node.DataList->GetData(0)->NumberFormat;
        descBold(
            t, QStringLiteral("Threshold: ") + FormatValue(s->ThresholdValue, format, true, process->GetProcessType()));
    }
    if (type == KINID_TIMETOTHRESH || type == KINID_TIMETOMAX || type == KINID_TIMETOMAXSLOPE)
        descLine(t, QStringLiteral("Time in seconds!"));
    if (type == KINID_SLOPE || type == KINID_MAXSLOPE)
        descBold(t, QStringLiteral("Slope ") + TableText(SlopeUnitSuffixes, s->SlopeType));
    if (type == KINID_MAXSLOPE || type == KINID_TIMETOMAXSLOPE)
        descBold(t, QStringLiteral("Width for slope calculation: ") + QString::number(s->SlopeWidthValue));
    writeRange(process->OwnRange(), {}, t);
}

// The division names its factor; the multiplication gets a remark in one special case. Other table
// calculations add nothing here.
void writeTableCalc(const TEvaluationProcess* process, IDisplayInfo& t)
{
    const TTableCalcObj* s = describedSettings<TTableCalcObj>(process);
    if (!s)
        return;
    if (s->TableCalcTypeID == RGCALCID_DIV)
        descLabelValue(t, QStringLiteral("Multiplication factor: "), FormatFloat3Digits(s->RatioFactor));
    const TMessTypID type = ProgramState().CurrentMeasType;
    const TEvaluationProcess* source = describedSource(process);
    // Stays null without a source or without data. The condition below tests it before reading the
    // number format, so the order of the tests matters.
    const TEvaluationData* first = source && source->GetDataCount() > 0 ? source->GetData(0) : nullptr;
    // The remark needs all of it together: a multiplication, an absorbance or spectro measurement,
    // and a source whose first item holds raw data values.
    if (s->TableCalcTypeID == RGCALCID_MULT && (type == MESSID_ABSORP || type == MESSID_SPECTRO) && first
        && first->NumberFormat.ValueClass == vRawData)
        descBold(t, QStringLiteral("Multiplication based on OD values!"));
}

void writeWellStat(const TEvaluationProcess* process, IDisplayInfo& t)
{
    const TWellStatObj* s = describedSettings<TWellStatObj>(process);
    if (!s)
        return;
    descBold(t, QStringLiteral("Wells: "));
    QStringList names;
    for (const TCell& cell : s->WellList)
        names << MakeWellName(cell.Row, cell.Col);
    // The font must be set before measuring, because TextWidth has no font argument. It is the
    // same font descLine prints with, so the measured widths fit the printed lines.
    t.SetFont(descFont());
    // Takes 26 off the width for scroll bar and margin: a target of width 300 wraps its well names
    // at 274.
    const int32_t width = t.GetWidth() - ScrollBarAllowance;
    for (const QString& text : WrapWellList(names, width, [&t](const QString& s) { return t.TextWidth(s); }))
        descLine(t, text);
}

void writeConcentrations(const TEvaluationProcess* process, IDisplayInfo& t)
{
    const TConcentrCalcObj* s = describedSettings<TConcentrCalcObj>(process);
    if (!s)
        return;
    QStringList lines;
    // A type not listed here leaves the lines empty, and the loop after the switch then writes
    // nothing.
    switch (s->ConcentrCalcTypeID) {
    case CCCALCID_MINUS:
        lines = {QStringLiteral("Calculated concentrations minus"), QStringLiteral("known (entered) concentrations")};
        break;
    case CCCALCID_DIV_K_C:
        lines
            = {QStringLiteral("Known (entered) concentration"), QStringLiteral("divided by calculated concentration!")};
        break;
    case CCCALCID_DIV_C_K:
        lines
            = {QStringLiteral("Calculated concentration"), QStringLiteral("divided by known (entered) concentration!")};
        break;
    case CCCALCID_PERCENTDEV:
        lines = {QStringLiteral("Percentage deviation of"), QStringLiteral("calculated concentrations"),
            QStringLiteral("from known (entered) concentrations")};
        break;
    }
    for (const QString& text : lines)
        descBold(t, text);
    // The factor belongs to the two divisions; the difference and the percentage deviation are
    // written without it.
    if (s->ConcentrCalcTypeID == CCCALCID_DIV_K_C || s->ConcentrCalcTypeID == CCCALCID_DIV_C_K)
        descBold(t, QStringLiteral("Ratio factor: ") + FormatFloat3Digits(s->RatioFactor));
}

// Labels with their values behind them, the values in one column behind the widest label.
void writeAlignedValues(IDisplayInfo& t, const std::vector<std::pair<QString, QString>>& rows)
{
    // The labels are measured in bold because descBold prints them so; measuring in the regular
    // font could place the values too far left.
    t.SetFont(descFont(8, true));
    int32_t widest = 0;
    for (const auto& row : rows)
        widest = std::max(widest, t.TextWidth(row.first));
    for (const auto& row : rows) {
        descBold(t, row.first);
        // Normally the common column wins. The second operand keeps a distance of 10 if a printed
        // label ends further right than it was measured.
        t.AddTextFormatted(row.second, std::max(widest + 10, t.GetLastSignPos() + 10), descFont());
    }
}

// The thresholds per wavelength; the heading was written with the source's data.
void writeGoodBad(const TEvaluationProcess* process, IDisplayInfo& t)
{
    const TGoodBadCalcObj* s = describedSettings<TGoodBadCalcObj>(process);
    // The source supplies the number format and the process type for the fixed values, so without
    // it no thresholds are written.
    const TEvaluationProcess* source = describedSource(process);
    if (!s || !source)
        return;
    // One entry per channel and chromatic; without a threshold each, nothing follows the heading.
    QStringList entries;
    // Channels run outside and chromatics inside. The position in this list is later the index
    // into the thresholds, so the nesting has to match the order in which the thresholds are
    // stored.
    for (const auto& channel : process->GetChannels())
        for (const auto& chromatic : process->GetChromaticFilterTexts(channel.first))
            entries << chromatic.first;
    // Demands one lower threshold per entry, for example six for two channels with three
    // chromatics each. This also makes the unchecked access to Thresholds1 in the loop below
    // valid.
    if (s->Thresholds1.size() != size_t(entries.size()))
        return;
    t.NewLine();
    // Selects between two outcomes around one threshold and three outcomes around a lower and an
    // upper one.
    const bool three = s->GoodBadTypeID == gbGoodBadUnknown;
    // The widest wavelength text sets the column of the thresholds.
    t.SetFont(descFont(8, true));
    int32_t widest = t.TextWidth(QStringLiteral("Wavelength"));
    for (const QString& entry : entries)
        widest = std::max(widest, t.TextWidth(entry));
    const int32_t column = widest + 10;
    descBold(t, QStringLiteral("Wavelength"));
    t.AddTextFormatted(three ? QStringLiteral("Thresholds") : QStringLiteral("Threshold"), column, descFont(8, true));
    // A fixed value is written like the source data; without one the reference content.
    const TEvaluationData* first = source->GetDataCount() > 0 ? source->GetData(0) : nullptr;
    const TNumberFormatRec format = first ? first->NumberFormat : InitNumberFormat(vRawData, tpRawData);
    // A NaN value marks a threshold without a fixed number; it then refers to a content such as a
    // control, which is named instead.
    const auto reference = [&format, source](const TThreshold& th) {
        return std::isnan(th.Value) ? contentLabelText(th.BaseContent)
                                    : FormatValue(th.Value, format, true, source->GetProcessType());
    };
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const TThreshold& lower = s->Thresholds1[size_t(index)];
        descBold(t, entries[index]);
        // A percentage of 50 reads "Lower: 50% of" with three outcomes and "50% of" with two,
        // followed by the reference.
        t.AddTextFormatted((three ? QStringLiteral("Lower: ") : QString()) + FormatFloatGeneral(lower.Percent)
                + QStringLiteral("% of"),
            column, descFont());
        t.AddTextFormatted(reference(lower), t.GetLastSignPos() + 3, descFont());
        // The size of Thresholds2 was not compared with the entries, so each access is guarded. An
        // entry without an upper threshold keeps its lower line.
        if (three && size_t(index) < s->Thresholds2.size()) {
            const TThreshold& upper = s->Thresholds2[size_t(index)];
            descLine(t, QStringLiteral("Upper: ") + FormatFloatGeneral(upper.Percent) + QStringLiteral("% of"), column);
            t.AddTextFormatted(reference(upper), t.GetLastSignPos() + 3, descFont());
        }
    }
    t.NewLine();
    // The legend repeats how the boundaries are counted: a value equal to the single threshold
    // belongs to the lower text, and with two thresholds both boundary values belong to the outer
    // texts.
    if (three)
        writeAlignedValues(t,
            {{QStringLiteral("Value <= Lower Threshold: "), s->LowerText},
                {QStringLiteral("Value between Thresholds: "), s->UnknownText},
                {QStringLiteral("Value >= Upper Threshold: "), s->UpperText}});
    else
        writeAlignedValues(t,
            {{QStringLiteral("Value <= Threshold: "), s->LowerText},
                {QStringLiteral("Value > Threshold: "), s->UpperText}});
}

void writeFormula(const TEvaluationProcess* process, IDisplayInfo& t)
{
    const TFormulaObject* s = describedSettings<TFormulaObject>(process);
    if (!s)
        return;
    descBold(t, QStringLiteral("Formula: "), 0, 10);
    QString formula;
    FormulaToText(s->Formula(), formula);
    descLine(t, formula, 10);
    // The unit line appears only when a unit was entered; an empty one would leave a bare label.
    if (!s->UnitString.isEmpty())
        descLine(t, QStringLiteral("Unit: ") + s->UnitString, 0, 10);
    t.NewLine();
    descBold(t, QStringLiteral("Calculated for: "), 0, 10);
    // A group's contents follow it behind ": ".
    const QStringList& contents = s->ConcernedContents();
    // A group is recognised by its text, which must contain "Group " with the blank. The
    // separators below depend on that wording.
    const auto isGroup = [&contents](qsizetype i) { return contents[i].contains(QLatin1String("Group ")); };
    // Looks at the entry before i, which is valid because WrapEntries asks for a separator only
    // once a line has content, so i is at least 1. The entries "Group A", "S1", "S2", "Group B"
    // become "Group A: S1, S2, Group B".
    const auto separator = [&isGroup](qsizetype i) {
        return isGroup(i - 1) && !isGroup(i) ? QStringLiteral(": ") : QStringLiteral(", ");
    };
    t.SetFont(descFont());
    const int32_t width = t.GetWidth() - ScrollBarAllowance;
    for (const QString& text : WrapEntries(
             contents, width, [&t](const QString& x) { return t.TextWidth(x); }, separator))
        descLine(t, text);
}

// Formula lines; a line with "/" is split behind it.
void writeFormulaLines(const QStringList& lines, IDisplayInfo& t)
{
    for (const QString& part : lines) {
        // Only the first slash splits the line: "a/b/c" gives "a/" at x 10 and "b/c" at x 20, the
        // deeper indent showing that the second line continues the first.
        const qsizetype slash = part.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            descLine(t, part, 10);
        } else {
            descLine(t, part.left(slash + 1), 10);
            descLine(t, part.mid(slash + 1), 20);
        }
    }
}

// The fit formula, drawn where the target can, else as text.
void writeFitEquation(const TKinFitObj& fit, IDisplayInfo& t)
{
    descBold(t, QStringLiteral("Fit formula:"));
    // A drawn picture replaces the text entirely; on false nothing has been drawn and the text
    // follows.
    if (drawFormulaPicture(fit.GetFitType(), fit.XValuesLog, fit.YValuesLog, t))
        return;
    const QString equation = GetFitEquationText(fit.GetFitType(), fit.XValuesLog, fit.YValuesLog);
    // The equation text separates its lines by carriage returns, character 13. Empty pieces are
    // dropped, so doubled separators produce no blank lines.
    writeFormulaLines(equation.split(QChar(13), Qt::SkipEmptyParts), t);
}

TDisplayFont groupFont(const QString& name, bool bold = false)
{
    TDisplayFont f = descFont(8, bold);
    // The first letter of the name selects the colour: "A" gives index 0, "c" is raised to upper
    // case and gives 2, and an empty name falls back to 0, which also avoids reading a first
    // character that is not there.
    f.BrushColor = GetContentColor(name.isEmpty() ? 0 : name.at(0).toUpper().unicode() - 'A', f.BrushStyle);
    return f;
}

// Reasons for missing results are set apart from the results by italics and a text colour of their
// own.
void descMissing(IDisplayInfo& t, const QString& text, int32_t x = 0)
{
    TDisplayFont f = descFont(8, false, true);
    f.Font.Color = 0x0000FF;
    t.AddLineFormatted(text, x, f);
}

// One group's block of the fit results: its parameters, or why it has none.
void writeFitResultGroup(const TFitCalcProcess* fit, int i, int groups, bool standards, const TEnzymKinObj* enzyme,
    const QString& channel, const QString& chromatic, IDisplayInfo& t)
{
    t.DrawLine(0, t.GetDrawWidth(), 1, 0);
    // The table is null until GetFitResult supplies one. A null or empty table leads to the
    // branches that explain why there are no parameters.
    IFitParameterTable* table = nullptr;
    QString equation;
    QString name;
    fit->GetFitResult(channel, chromatic, i, table, equation, name);
    const QString error = FitErrorText(fit->GetFitErrorCode(i));
    // With a single group the name would add nothing, so the coloured group line is left out.
    if (groups > 1)
        t.AddLineFormatted(QStringLiteral("Group ") + name, 10, groupFont(name));
    if (enzyme) {
        const TDArray& dilutions = enzyme->EnzymeDilutions;
        // Each group uses its own dilution. If the list is shorter, the first entry stands in, and
        // an empty list counts as 1. With dilutions 2 and 5, groups 0, 1 and 2 get 2, 5 and 2.
        const double dilution = size_t(i) < dilutions.size() ? dilutions[size_t(i)]
            : dilutions.empty()                              ? 1.0
                                                             : dilutions.front();
        // Same fallback as for the dilutions: a group beyond the entered coefficients uses the one
        // at index 0.
        const double coefficient
            = enzyme->GetCoeffFactor(i < enzyme->GetCoeffCount() ? i : 0); // 1 when none was entered
        descLabelValue(t, QStringLiteral("Enzyme Dilution Factor:"), FormatFloatGeneral(dilution), 1);
        descLabelValue(t, QStringLiteral("Extinction Coefficient:"), FormatFloatGeneral(coefficient), 1);
    }
    if (table && table->GetCount() > 0) {
        int32_t column = -1;
        for (int k = 0; k < table->GetCount(); ++k) {
            const double value = table->GetValue(k);
            // Parameters that an enzyme kinetic could not determine are left out together with
            // their label. For a standard curve the value is written in either case.
            if (enzyme && std::isnan(value))
                continue;
            descBold(t, table->GetName(k) + QLatin1Char(':'), 1);
            // The first label that is really written sets the value column. Testing for -1 instead
            // of k == 0 matters because leading parameters may have been skipped.
            if (column < 0)
                column = t.GetLastSignPos() + (standards ? 40 : 20);
            // A longer name than the first pushes its value behind it.
            t.AddTextFormatted(FormatFloatGeneral(value), std::max(column, t.GetLastSignPos() + 5), descFont());
        }
        t.DrawLine(0, t.GetDrawWidth(), 1, 0);
    } else if (fit->FindGroupRecord(channel, chromatic, i) || equation == TFitCalcProcess::NoConcentrationsText) {
        // Reached without parameters when the group has a record or its equation holds the
        // no-concentrations text. The equation doubles as a marker here: it separates a group
        // without standards from a calculation that was tried and failed.
        if (equation == TFitCalcProcess::NoConcentrationsText) {
            descLine(t, QStringLiteral("no standards in this group"), 10);
        } else {
            descBold(t,
                standards ? QStringLiteral("concentration calculation failed:") : QStringLiteral("calculation failed:"),
                10);
            if (!error.isEmpty())
                descMissing(t, error, 10);
        }
    } else {
        // Neither a record nor the marker exists for this group, so the wording says that a
        // calculation was not possible instead of that it failed.
        descBold(t, QStringLiteral("no calculation possible"), 10);
        if (!error.isEmpty())
            descMissing(t, error, 10);
    }
}

// The fit results of a standard curve or an enzyme kinetic: rules, the formula, one block per group with its
// parameters or why it has none. Plain mode leaves it out.
void writeFitResults(const TEvaluationProcess* process, const TDescribedNode& node, IDisplayInfo& t)
{
    const auto* fit = dynamic_cast<const TFitCalcProcess*>(process);
    // Plain mode is tested here as well as in writeHeading, so a standard curve or enzyme kinetic
    // then writes nothing at all.
    if (PlainDescriptionMode() || !fit)
        return;
    const bool standards = process->GetProcessType() == tpStandardsCalculation;
    // At most one of the two settings pointers is set, depending on the process type. The tests of
    // stdSettings below therefore also keep the standard curve remarks out of an enzyme kinetic.
    const TStdCalcObj* stdSettings = standards ? describedSettings<TStdCalcObj>(process) : nullptr;
    const TEnzymKinObj* enzyme = standards ? nullptr : describedSettings<TEnzymKinObj>(process);
    const int groups = fit->GetGroupCount();
    if (groups == 0)
        return;
    const auto channels = process->GetChannels();
    // The results described are those of the first channel and the chromatic "1"; the same pair is
    // passed on to every group block.
    const QString channel = channels.empty() ? QString() : channels.front().first;
    const QString chromatic = QStringLiteral("1");

    t.DrawLine(0, t.GetDrawWidth(), 2, 0);
    // Stays "unknown" when no group has a table. If the first table comes with an empty equation,
    // the formula section below is omitted instead.
    QString formula = QStringLiteral("unknown");
    // The first group that has a table supplies the formula shown once above all blocks; the
    // search stops there.
    for (int i = 0; i < groups; ++i) {
        IFitParameterTable* table = nullptr;
        QString equation;
        QString name;
        fit->GetFitResult(channel, chromatic, i, table, equation, name);
        if (table) {
            formula = equation;
            break;
        }
    }
    if (stdSettings && !stdSettings->UseResultOfGroup.isEmpty()) {
        descLine(t,
            QStringLiteral("Group ") + stdSettings->UseResultOfGroup
                + QStringLiteral(" used for standard calculations"));
        t.NewLine();
    }
    if (stdSettings && stdSettings->UseDilutionFactor) {
        descLine(t, QStringLiteral("Dilution factors used for standard calculations"));
        t.NewLine();
    }
    if (!formula.isEmpty()) {
        descLine(t, QStringLiteral("Fit formula:"));
        const bool logX = stdSettings && stdSettings->XValuesLog;
        const bool logY = stdSettings && stdSettings->YValuesLog;
        // The test for "unknown" comes first, so no picture is drawn for a fit that has no result
        // and the word itself is printed.
        if (formula == QLatin1String("unknown") || !drawFormulaPicture(fit->GetFitType(), logX, logY, t))
            writeFormulaLines({formula}, t);
    }
    // The remark applies to a standard curve with linear regression; for other fit types the
    // setting is not mentioned even if it is switched on.
    if (stdSettings && stdSettings->GetFitType() == ftLinReg && stdSettings->ForceTroughZero)
        descBold(t, QStringLiteral("forced through zero"));
    t.NewLine();
    descBold(t, QStringLiteral("Result:"));
    const TMessTypID meas = ProgramState().CurrentMeasType;
    // Continues the "Result:" line, so it must directly follow that output.
    if (standards && (meas == MESSID_ABSORP || meas == MESSID_SPECTRO))
        t.AddTextFormatted(QStringLiteral("Fit results are based on OD values"), t.GetLastSignPos() + 10, descFont());

    for (int i = 0; i < groups; ++i)
        writeFitResultGroup(fit, i, groups, standards, enzyme, channel, chromatic, t);
    // An existing but empty data list means that the fit produced no results, and the reason is
    // added below the blocks. A null list means the node carries no data, and nothing is added.
    if (node.DataList && node.DataList->Count() == 0) {
        t.NewLine();
        if (standards) {
            descMissing(t, QStringLiteral("Calculation of fit parameters is not possible"));
        } else {
            descMissing(t, QStringLiteral("Not enough enabled standards "));
            descMissing(t, QStringLiteral("for this kind of calculation availabe!"));
        }
    }
}

void writeKineticFit(const TEvaluationProcess* process, IDisplayInfo& t)
{
    // The range comes first and does not depend on the settings, so it is written even when these
    // are not of the fit type.
    writeRange(process->OwnRange(), {}, t);
    if (const TKinFitObj* fit = describedSettings<TKinFitObj>(process))
        writeFitEquation(*fit, t);
}

void writeKineticFitResult(const TEvaluationProcess* process, IDisplayInfo& t)
{
    const auto* result = dynamic_cast<const TKineticFitResultProcess*>(process);
    if (!result)
        return;
    // The range shown is that of the fit the parameter was taken from, since the result process
    // itself is only a selection from it. A missing source drops the range, not the rest.
    const TEvaluationProcess* fitProcess = describedSource(process);
    if (fitProcess)
        writeRange(fitProcess->OwnRange(), {}, t);
    if (const TKinFitObj* fit = result->GetKinFitSettings())
        writeFitEquation(*fit, t);
    descBold(t, QStringLiteral("Result Parameter: "));
    const QString display = result->GetDisplayName();
    const QString name = result->GetFitParamName();
    // Equal names are written once; a parameter "k" displayed as "Rate" reads "k as Rate".
    descLine(t, display == name ? display : name + QStringLiteral(" as ") + display, 10);
}

void writeQuality(const TEvaluationProcess* process, const TDescribedNode& node, IDisplayInfo& t)
{
    const TQualityCalcObj* s = describedSettings<TQualityCalcObj>(process);
    if (!s)
        return;
    t.NewLine();
    if (s->IgnoreGroups)
        descLine(t, QStringLiteral("Average over all groups used!"));
    switch (s->QCalcTypeID) {
    case QCCALCID_ZPRIME: {
        // The returned x puts the second content under the first, although the label "and: " is
        // shorter.
        const int32_t x = descLabelValue(t, QStringLiteral("based on: "), contentLabelText(s->Base1));
        descBold(t, QStringLiteral("and: "));
        t.AddTextFormatted(contentLabelText(s->Base2), std::max(x, t.GetLastSignPos() + 10), descFont());
        break;
    }
    case QCCALCID_SB:
        descLabelValue(t, QStringLiteral("used blank: "), contentLabelText(s->Base1));
        break;
    case QCCALCID_SN:
        descLabelValue(t, QStringLiteral("used noise: "), contentLabelText(s->Base1));
        break;
    case QCCALCID_PERCENTRATIO: {
        const auto* quality = dynamic_cast<const TQualityProcess*>(process);
        // Without a hook the cycle is -1. This and any other negative cycle leave out the
        // calculated reference values below.
        const int32_t cycle = selectedCycleHook() ? selectedCycleHook()() : -1;
        // The reference values are looked up by the item's result index, so they can be shown only
        // when the node stands for exactly one item.
        const TEvaluationData* item
            = node.DataList && node.DataList->Count() == 1 ? node.DataList->GetData(0) : nullptr;
        const TEvaluationProcess* source = describedSource(process);
        const TEvaluationData* first = source && source->GetDataCount() > 0 ? source->GetData(0) : nullptr;
        const TNumberFormatRec format = first ? first->NumberFormat : InitNumberFormat(vRawData, tpRawData);
        const TPlateManager* plates = process->Chain() ? process->Chain()->PlateManager() : nullptr;
        const TPlate* plate = plates ? plates->GetPlate(0) : nullptr;
        // True implies that the plate is not null, which the group loop in the lambda relies on
        // when it uses the plate without a test.
        const bool perGroup = s->EachGroup && plate && plate->GroupCount() > 1;
        int32_t labelX = -1; // the 0 % label stands under the 100 % label
        // Writes one reference line. A NaN in the fixed value means that the reference is a
        // content, which is named and, where possible, followed by its value for the selected
        // cycle. Otherwise the fixed value is written and the lambda ends there.
        const auto reference = [&](bool hundred) {
            const double fixed = hundred ? s->Fix100Val : s->Fix0Val;
            const int32_t percent = hundred ? s->P100Val : s->P0Val;
            const QString word = hundred ? QStringLiteral("100% ") : QStringLiteral("0% ");
            descBold(t,
                word + (std::isnan(fixed) ? QStringLiteral("reference (") : QStringLiteral("value ("))
                    + QString::number(percent) + QStringLiteral("% of):"));
            // The first call finds labelX at -1 and stores its own position. The second call
            // starts no further left than that, so both references line up.
            const int32_t at = std::max(labelX, t.GetLastSignPos() + 10);
            if (labelX < 0)
                labelX = at;
            if (!std::isnan(fixed)) {
                t.AddTextFormatted(FormatValue(fixed, format, true, tpQuality), at, descFont());
                return;
            }
            t.AddTextFormatted(contentLabelText(hundred ? s->Base1 : s->Base2), at, descFont());
            if (!quality || !item || item->ResultIndex < 0 || cycle < 0)
                return;
            const auto value = [&](const QString& group) {
                return hundred ? quality->GetBase1Value(item->ResultIndex, cycle, group)
                               : quality->GetBase2Value(item->ResultIndex, cycle, group);
            };
            const int32_t valueX = t.GetLastSignPos() + 10;
            // One value serves the whole plate here, asked for with an empty group name.
            if (!perGroup) {
                t.AddTextFormatted(
                    QStringLiteral("(") + FormatValue(value(QString()), format, true, tpQuality) + QLatin1Char(')'),
                    valueX, descFont());
                return;
            }
            // A flag is needed instead of g == 0 because groups without a value are skipped. The
            // first group shown continues the label's line, and each later one opens a new line at
            // the same x.
            bool firstShown = true;
            for (int g = 0; g < plate->GroupCount(); ++g) {
                const QString name = plate->GetGroup(g)->Name();
                const double v = value(name);
                if (std::isnan(v))
                    continue;
                const QString text = QStringLiteral("(Group ") + name + QStringLiteral(": ")
                    + FormatValue(v, format, true, tpQuality) + QLatin1Char(')');
                if (firstShown)
                    t.AddTextFormatted(text, valueX, descFont());
                else
                    t.AddLineFormatted(text, valueX, descFont());
                firstShown = false;
            }
        };
        // The 100% reference must come first, since its longer label sets the column for the 0%
        // line.
        reference(true);
        reference(false);
        break;
    }
    }
}

// "Volume n" in a test-settings node's caption: the pump, speed and start of that injection of the current run.
void writeVolumeLines(const QString& caption, IDisplayInfo& t)
{
    // Static, so the pattern is built once and reused for each description.
    static const QRegularExpression volume(QStringLiteral("Volume (\\d+)"));
    const QRegularExpressionMatch match = volume.match(caption);
    IEngineProcessManager* manager = GetEngineProcessManager();
    // The parameters come from the engine's current chain, as a plate node brings no process of
    // its own; without a ready chain no injection lines are written.
    const TProcessChain* chain = manager ? manager->GetChain() : nullptr;
    const TParameterList* list = chain && chain->IsReady() ? chain->GetParameters() : nullptr;
    if (!match.hasMatch() || !list)
        return;
    // Captions count from one and parameters from zero: "Volume 3" reads index 2, while "Volume 0"
    // gives -1 and writes nothing. A number too large for toInt converts to 0 and ends the same
    // way.
    const int index = match.captured(1).toInt() - 1;
    if (index < 0)
        return;
    // A parameter that is not in the list gives an empty text, so its label still appears without
    // a value.
    const auto entry = [&](TSemaId id) {
        int32_t value = 0;
        return list->GetIntValue(id, index, value) ? QString::number(value) : QString();
    };
    t.NewLine();
    descLabelValue(t, QStringLiteral("Used Pump: "), entry(SP_PumpForVol));
    descLabelValue(t, QStringLiteral("Injection Speed: "), entry(SP_InjectionSpeed));
    TMessMode mode = mmUnknown;
    // The start cycle is shown in plate mode. The mode is read at index 0, whereas the other
    // parameters are read at the index of the volume.
    if (list->GetMessModeValue(SP_MessMode, 0, mode) && mode == mmPlatemode)
        descLabelValue(
            t, QStringLiteral("Start ") + CycleWord().toLower() + QStringLiteral(": "), entry(SP_InjectionStartCycle));
    double start = 0;
    // Unlike the pump and the speed, the start time is left out together with its label when the
    // list does not have it.
    if (list->GetDoubleValue(SP_InjectionStartTime, index, start))
        descLabelValue(t, QStringLiteral("Start Time: "),
            FormatValue(start, InitNumberFormat(vIntervalTime, tpRawData), true, tpRawData));
}

} // namespace

void SetPlainDescriptionMode(bool on)
{
    plainMode() = on;
}

bool PlainDescriptionMode()
{
    return plainMode();
}

// Remembers the mode it finds, so guards can be nested: an inner one restores plain mode for the
// outer one instead of switching it off.
TPlainDescriptionGuard::TPlainDescriptionGuard()
    : m_previous(plainMode())
{
    plainMode() = true;
}

// Runs on every way out of the scope, including exceptions, so plain mode does not outlast the
// guard.
TPlainDescriptionGuard::~TPlainDescriptionGuard()
{
    plainMode() = m_previous;
}

// Exchanges the hooks and answers the former one, so a caller can install its own for a while and
// put the old one back. An empty hook switches the feature off.
TSelectedCycleHook SetSelectedCycleHook(TSelectedCycleHook hook)
{
    std::swap(selectedCycleHook(), hook);
    return hook;
}

// Swaps like SetSelectedCycleHook and returns the previous hook; passing an empty one brings back
// the textual formulas.
TFormulaPictureHook SetFormulaPictureHook(TFormulaPictureHook hook)
{
    std::swap(formulaPictureHook(), hook);
    return hook;
}

// Returns the previous hook as well; passing an empty one removes the exclusion lines from raw
// data descriptions.
TScanExclusionsHook SetScanExclusionsHook(TScanExclusionsHook hook)
{
    std::swap(exclusionsHook(), hook);
    return hook;
}

// WrapEntries with a comma and a blank between all names, independent of their position.
QStringList WrapWellList(const QStringList& names, int32_t width, const std::function<int32_t(const QString&)>& measure)
{
    return WrapEntries(names, width, measure, [](qsizetype) { return QStringLiteral(", "); });
}

// Fills lines greedily: an entry joins the current line while the joined text measures less than
// width. With one unit per character and width 10, "A1", "A2", "A3" give "A1, A2," and "A3",
// because "A1, A2, A3" measures exactly 10. An entry wider than the line is kept whole on a line
// of its own, and an empty list gives no lines.
QStringList WrapEntries(const QStringList& entries, int32_t width,
    const std::function<int32_t(const QString&)>& measure, const std::function<QString(qsizetype)>& separatorBefore)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The first entry of the first line needs no separator. Skipping the call there spares
        // separatorBefore an index without a predecessor.
        const QString separator = current.isEmpty() ? QString() : separatorBefore(i);
        const QString next = current + separator + entries[i];
        if (!current.isEmpty() && measure(next) >= width) {
            // The line ends with the separator's mark; its blank goes.
            lines << current + separator.trimmed();
            current = entries[i];
        } else {
            current = next;
        }
    }
    // The loop stores a line only when the next entry overflows it, so the last line is still
    // pending here.
    if (!current.isEmpty())
        lines << current;
    return lines;
}

void WritePlateDescription(const QString& caption, const TPlateManager* plates, IDisplayInfo& t)
{
    // Cleared before the plate is tested, so a missing plate leaves an empty panel instead of the
    // previous description.
    t.Clear();
    // The plate at index 0 stands for the layout; the quality and channel writers read their
    // groups from the same index.
    const TPlate* plate = plates ? plates->GetPlate(0) : nullptr;
    if (!plate)
        return;
    descLine(t, QStringLiteral("Plate: ") + plate->Name(), 0, 10);
    if (plate->GroupCount() > 1) {
        descLine(t, QStringLiteral("Used Groups:"));
        for (int i = 0; i < plate->GroupCount(); ++i) {
            const QString name = plate->GetGroup(i)->Name();
            const TDisplayFont f = groupFont(name);
            // The first group opens a line and the others continue it with a gap of 3, each on the
            // background colour of its group.
            if (i == 0)
                t.AddLineFormatted(name, 0, f);
            else
                t.AddTextFormatted(name, t.GetLastSignPos() + 3, f);
        }
    }
    // Adds the injection details when the caption names a volume; for other captions it writes
    // nothing.
    writeVolumeLines(caption, t);
}

void WriteProcessDescription(const TEvaluationProcess* process, const TDescribedNode& node, IDisplayInfo& t)
{
    // A calculation that did not finish has nothing sound to describe.
    if (!process || process->IsReady())
        return;
    // Clearing precedes the type test, so an unknown type or a spectrum calculation ends with an
    // empty target.
    t.Clear();
    const TProcessType type = process->GetProcessType();
    if (type == tpUnknown || type == tpSpecCalc)
        return;
    if (type == tpGoodBad) {
        // A validation describes nothing without its source, and heads with the source's whole data.
        const TEvaluationProcess* source = describedSource(process);
        // Returns with the target already cleared, so nothing of an earlier description remains.
        if (!source || !IsChainReady(process->Chain()))
            return;
        // Works on a copy, so the caller's node keeps its own data list. The copy points at the
        // results held by the source and is used only during this call.
        TDescribedNode heading = node;
        if (source->GetDataCount() > 0)
            heading.DataList = &source->Results();
        writeHeading(process, heading, false, t);
    } else {
        // Table calculations get the long caption in their heading, all other types handled here
        // the short one.
        writeHeading(process, node, type == tpTableCalculation, t);
    }
    switch (type) {
    case tpRawData:
        writeRawData(process, t);
        break;
    case tpCorrections:
        writeCorrection(process, t);
        break;
    case tpChannelCalc:
        writeChannelCalc(process, t);
        break;
    case tpKineticCalculation:
        writeKineticCalc(process, node, t);
        break;
    case tpTableCalculation:
        writeTableCalc(process, t);
        break;
    case tpGoodBad:
        writeGoodBad(process, t);
        break;
    case tpWellStat:
        writeWellStat(process, t);
        break;
    case tpSmoothCurve:
        // The width needs the smoothing settings, while the range below is written with or without
        // them.
        if (const TSmoothObj* s = describedSettings<TSmoothObj>(process))
            descBold(t, QStringLiteral("Moving Width: ") + QString::number(s->AvgWidth));
        writeRange(process->OwnRange(), {}, t);
        break;
    case tpConcentrations:
        writeConcentrations(process, t);
        break;
    case tpScalingCurve:
        writeRange(process->OwnRange(), {}, t);
        break;
    case tpKineticCurveFit:
        writeKineticFit(process, t);
        break;
    case tpKineticFitResult:
        writeKineticFitResult(process, t);
        break;
    case tpFormula:
        writeFormula(process, t);
        break;
    // Both types are fits over groups and share one writer, which tells them apart by the process
    // type.
    case tpStandardsCalculation:
    case tpEnzymKinetic:
        writeFitResults(process, node, t);
        break;
    case tpQuality:
        writeQuality(process, node, t);
        break;
    case tpDiffCurve:
        // As with smoothing, missing settings drop just this line and the range still follows.
        if (const TDiffCurveObj* s = describedSettings<TDiffCurveObj>(process))
            descBold(t, QStringLiteral("Differentiation order: ") + QString::number(s->Order));
        writeRange(process->OwnRange(), {}, t);
        break;
    // Types without a writer of their own keep the heading as their whole description.
    default:
        break;
    }
}

// A plate manager takes precedence over a process set in the same node. A node with neither leaves
// the target untouched, without clearing it.
void WriteNodeDescription(const TDescribedNode& node, IDisplayInfo& t)
{
    if (node.PlateManager) {
        WritePlateDescription(node.Caption, node.PlateManager, t);
        return;
    }
    if (node.Process)
        WriteProcessDescription(node.Process, node, t);
}

} // namespace kivo
