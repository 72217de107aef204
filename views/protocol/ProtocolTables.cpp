/*
 * Turns the settings of a measurement into the content of protocol tables: titles, list rows, grid
 * rows and captions. Build picks one builder by table kind. That builder reads the parameter list,
 * decides which parameters apply to the reader, measurement type and mode, and hands them on
 * through AddParam or AddCaptionAndParam. Rows are pointers to the list's own parameters, so the
 * list must outlive the content; only texts created here are kept in Owned. Building also changes
 * the list: adding a row sets its parameter's used index, and the injection tables write
 * placeholder values.
 */
#include "views/protocol/ProtocolTables.h"

#include "core/FloatText.h"
#include "core/SemaIds.h"
#include "data/rules/ParameterList.h"
#include "model/Parameter.h"
#include "model/Statistics.h"

#include <QLocale>

#include <cmath>

namespace kivo {

namespace {

// A number condition reads doubles and integers alike; false when neither reads.
bool ReadNumber(const TParameterList& list, TSemaId id, int index, double& value)
{
    // The double is tried first, and the integer getter is asked only when that fails, so an
    // integer condition is widened to double.
    if (list.GetDoubleValue(id, index, value))
        return true;
    int32_t integer = 0;
    if (list.GetIntValue(id, index, integer)) {
        value = integer;
        return true;
    }
    return false;
}

// Reads index 0 only. The fallback is returned explicitly on failure, so the result does not
// depend on what a failed getter leaves in its output argument.
int ReadInt(const TParameterList& list, TSemaId id, int fallback)
{
    int32_t value = fallback;
    return list.GetIntValue(id, 0, value) ? value : fallback;
}

// Unreadable Boolean conditions are false.
bool ReadsTrue(const TParameterList& list, TSemaId id, int index = 0)
{
    bool value = false;
    return list.GetBoolValue(id, index, value) && value;
}

// An unreadable mode becomes mmUnknown, which matches neither mmPlatemode nor mmWellmode. Code
// that tests for one of these then takes its other branch.
TMessMode MessModeOf(const TParameterList& list)
{
    TMessMode mode = mmUnknown;
    return list.GetMessModeValue(SP_MessMode, 0, mode) ? mode : mmUnknown;
}

TMessTypID MessTypOf(const TParameterList& list)
{
    TMessTypID type = MESSID_UNDEF;
    return list.GetMessTypIdValue(SP_MeasTyp, 0, type) ? type : MESSID_UNDEF;
}

TGridTypes ScanModeOf(const TParameterList& list)
{
    TGridTypes type = gtNone;
    return list.GetGridTypeValue(SP_ScanMode, 0, type) ? type : gtNone;
}

TShakeMode ShakeModeOf(const TParameterList& list)
{
    TShakeMode mode = smNoShake;
    return list.GetShakeModeValue(SP_ShakeMode, 0, mode) ? mode : smNoShake;
}

// The present flag lets callers tell a missing reader condition from one whose name is an empty
// string.
QString ReaderName(const TParameterList& list, bool& present)
{
    QString name;
    present = list.GetStringValue(SP_Reader, 0, name);
    return name;
}

bool IsQuendoFS(const TParameterList& list)
{
    bool present = false;
    // ReaderName must stay on the left of the && because it sets present, which the right side
    // then reads. Swapped, the test would see the initial false and fail for each reader.
    return ReaderName(list, present) == QLatin1String("Quendo FS") && present;
}

// Formats with the decimal point of the system locale. Only its first character is used, and a dot
// stands in when the locale gives none.
QString SystemFloatText(double value)
{
    const QString point = QLocale::system().decimalPoint();
    return GeneralFloatText(value, 15, 15, point.isEmpty() ? QChar('.') : point.at(0));
}

bool ModeIn(int mode, std::initializer_list<int> modes)
{
    for (int m : modes)
        if (m == mode)
            return true;
    return false;
}

// Absent and empty parameters are dropped. The default index of -1 also clears a used index that
// an earlier table left on the same parameter.
void Add(TParamArray& params, TParameterList& list, TSemaId id, int usedIndex = -1)
{
    AddParam(params, list.GetParameter(id), false, usedIndex);
}

// Empty parameters are kept here, unlike in Add, so that each caption has its grid parameter. An
// absent parameter adds neither.
void AddWithCaption(TProtocolTableContent& content, TParameterList& list, TSemaId id)
{
    AddCaptionAndParam(content.GridCaptions, content.GridParams, list.GetParameter(id));
}

// A plate-mode run of several cycles is equidistant on 1536 wells or when the reader says so.
bool IsEquidistant(const TParameterList& list)
{
    // A single cycle has no spacing to speak of, so a run needs at least two cycles before the
    // wells or the flag are looked at.
    if (MessModeOf(list) != mmPlatemode || ReadInt(list, SP_NoOfCycles, 0) <= 1)
        return false;
    // A missing flag must not count as equidistant: the getter has to succeed and deliver false.
    // The initial true only backs this up.
    bool notEquidistant = true;
    return ReadInt(list, SP_NoOfWells, 0) == 1536
        || (list.GetBoolValue(SP_NotEquiDistant, 0, notEquidistant) && !notEquidistant);
}

// Column captions "Volume group", "1", "2", ... or "Kinetic window", "1", ...
TSArray NumberedCaptions(const QString& first, int count)
{
    // Yields count + 1 entries because the row heading comes first: a count of 3 gives the
    // heading, "1", "2" and "3". A count of 0 gives the heading alone.
    TSArray captions {first};
    for (int i = 1; i <= count; ++i)
        captions.push_back(QString::number(i));
    return captions;
}

// The number of values in SP_VolumeUsed defines how many volume groups exist. The other group
// parameters are read by the same indexes, and without SP_VolumeUsed there are no groups.
int VolumeGroupCount(const TParameterList& list)
{
    const TParameter* used = list.GetParameter(SP_VolumeUsed);
    return used ? used->ValueCount() : 0;
}

// n shown groups and the used index: the one shown group's index, else -1.
int ShownGroups(const TBArray& shown, int& usedIndex)
{
    // Flags {false, true, false} give a count of 1 and index 1. Flags {true, true, false} give a
    // count of 2 and index -1, because the index of the last hit is discarded.
    int count = 0;
    usedIndex = -1;
    for (size_t j = 0; j < shown.size(); ++j)
        if (shown[j]) {
            ++count;
            usedIndex = int(j);
        }
    if (count != 1)
        usedIndex = -1;
    return count;
}

// The volume groups of an injection table: their flags, the used index and the shown groups' count (0 without
// SP_VolumeUsed).
struct TInjectionGroups {
    // The order of these four fields matters: Injection and CorvinInjection unpack the struct by
    // position as blank, shown, u and n.
    TBArray Blank;
    TBArray Shown;
    int UsedIndex = -1;
    int Count = 0;
};

TInjectionGroups InjectionGroups(const TParameterList& list)
{
    TInjectionGroups groups;
    // The early return leaves both flag arrays empty and the count at 0, which makes the injection
    // builders stop with a titled but empty table.
    if (!list.HasParameter(SP_VolumeUsed))
        return groups;
    VolumeGroupFlags(list, groups.Blank, groups.Shown);
    groups.Count = ShownGroups(groups.Shown, groups.UsedIndex);
    return groups;
}

// The injection settings table of either reader, before its volume groups are read.
TProtocolTableContent InjectionTable(TProtocolTableKind kind)
{
    TProtocolTableContent content;
    content.Kind = kind;
    content.Title = QStringLiteral("Injection settings");
    return content;
}

// Overwrites values in the caller's list, at the index of each blank group; other groups keep
// theirs. Parameters the list lacks are skipped, so one table of placeholders serves lists with
// different contents.
void WritePlaceholders(
    TParameterList& list, const TBArray& blank, std::initializer_list<std::pair<TSemaId, const char*>> values)
{
    for (size_t j = 0; j < blank.size(); ++j) {
        if (!blank[j])
            continue;
        for (const auto& [id, text] : values)
            if (TParameter* parameter = list.GetParameter(id))
                parameter->SetValueText(QString::fromLatin1(text), int(j));
    }
}

// The pump's values in the blank groups, which every injection table shows.
void WritePumpPlaceholders(TParameterList& list, const TBArray& blank)
{
    // Must run before the rows are chosen, since the later tests for all-false or all-zero values
    // read the same parameters.
    WritePlaceholders(list, blank,
        {{SM_VolOfPump, "NAN"}, {SP_PumpForVol, "9"}, {SP_InjectionSpeed, "0"}, {SP_PumpSmart, "False"},
            {SP_PumpSize, "NAN"}});
}

// The groups' rows as a list for one shown group, else as a grid with a column per group.
void PlaceGroupRows(
    TProtocolTableContent& content, const TParameterList& list, TParamArray rows, int shownCount, const TBArray& shown)
{
    // With one shown group the rows become a plain list, and each parameter's used index, set when
    // it was added, selects that group's value. The grid form relies on the index being -1
    // instead.
    if (shownCount == 1) {
        content.ListParams = std::move(rows);
        return;
    }
    // Leaving here keeps GridKind at its default, so no grid with captions but no rows is
    // announced.
    if (rows.empty())
        return;
    content.GridKind = TParamGridKind::Vertical;
    content.GridParams = std::move(rows);
    // Captions cover all groups, hidden ones included, and ColumnShown tells which to draw. With
    // groups 1 and 3 shown out of three, the captions run to "3" and the flags are {true, false,
    // true}.
    content.GridCaptions = NumberedCaptions(QStringLiteral("Volume group"), VolumeGroupCount(list));
    content.ColumnShown = shown;
}

} // namespace

// ---- table operations

void AddParam(TParamArray& params, TParameter* parameter, bool keepEmpty, int usedIndex)
{
    // A null parameter is ignored even with keepEmpty, so callers can pass the result of a lookup
    // unchecked.
    if (!parameter || (!keepEmpty && parameter->IsEmpty()))
        return;
    // The used index is stored in the parameter, not in the row. If two tables built from one list
    // hold the same parameter, the table built last decides the index for both.
    parameter->SetUsedIndex(usedIndex);
    params.push_back(parameter);
}

void AddCaption(TSArray& captions, const QString& text)
{
    captions.push_back(text);
}

// The unit is appended only if there is one: title "Speed" with unit "rpm" becomes "Speed [rpm]",
// without a unit it stays "Speed".
void AddParamCaption(TSArray& captions, const TParameter& parameter)
{
    QString text = parameter.Title();
    if (!parameter.Unit().isEmpty())
        text += QStringLiteral(" [") + parameter.Unit() + QLatin1Char(']');
    captions.push_back(text);
}

void AddCaptionAndParam(TSArray& captions, TParamArray& params, TParameter* parameter)
{
    if (!parameter)
        return;
    AddParamCaption(captions, *parameter);
    // keepEmpty is true because a caption has just been written. Dropping an empty parameter here
    // would shift all later captions against their parameters.
    AddParam(params, parameter, true, -1);
}

// NaN values are passed over and the rest are compared exactly. Against 0, the values {0, NaN, 0}
// give true and {0, 2} give false. A parameter without values gives true, while a missing one or a
// value that is not a number gives false.
bool AllValuesEqualDouble(const TParameter* parameter, double x)
{
    if (!parameter)
        return false;
    for (int i = 0; i < parameter->ValueCount(); ++i) {
        const TResultRecord value = parameter->GetResultRecord(i);
        double number = 0;
        if (value.Kind == tpDouble)
            number = value.Double;
        else if (value.Kind == tpInteger)
            number = value.Integer;
        else
            return false;
        if (!std::isnan(number) && number != x)
            return false;
    }
    return true;
}

// True for a parameter without values, false for a missing one or for a value of another kind.
// Callers that negate the result therefore enter their branch for a missing parameter and rely on
// Add to skip it.
bool AllValuesEqualBool(const TParameter* parameter, bool b)
{
    if (!parameter)
        return false;
    for (int i = 0; i < parameter->ValueCount(); ++i) {
        const TResultRecord value = parameter->GetResultRecord(i);
        if (value.Kind != tpBoolean || (value.Ordinal != 0) != b)
            return false;
    }
    return true;
}

// Builds the mode from a base and an offset: 10 for up to one cycle, 20 for several cycles in
// plate mode, 30 for several cycles otherwise, plus 5 when flying. Five cycles in plate mode with
// flying give 25.
int GetMeasurementMode(const TParameterList& list)
{
    int mode = 10;
    if (ReadInt(list, SP_NoOfCycles, 0) > 1)
        mode = MessModeOf(list) == mmPlatemode ? 20 : 30;
    if (ReadsTrue(list, SP_FlyingMeas))
        mode += 5;
    return mode;
}

int MeasurementModeOf(const TParameterList& list)
{
    // A stored mode wins over the derived one. Only a stored mode can be a value such as 12 or 50,
    // which the builders test for but GetMeasurementMode does not produce.
    int32_t mode = 0;
    return list.GetIntValue(SP_MeasMode, 0, mode) ? mode : GetMeasurementMode(list);
}

bool IsPlainQuendo(const TParameterList& list)
{
    // Requires the type code "QU" and then either no reader name at all or exactly "Quendo". A
    // "Quendo FS" is thus not plain, even with the same code.
    if (GetReaderTypeCode(&list) != QLatin1String("QU"))
        return false;
    bool present = false;
    const QString name = ReaderName(list, present);
    return !present || name == QLatin1String("Quendo");
}

// For code "CN" the caption is derived from cycles and mode, whatever SP_MeasMode holds; other
// readers prefer the stored mode. Ten cycles in plate mode on 1536 wells with flying give
// "Platemode (equidistant) flying settings" for "CN".
QString KineticTableCaption(const TParameterList& list)
{
    const bool plate = MessModeOf(list) == mmPlatemode;
    const int cycles = ReadInt(list, SP_NoOfCycles, 0);
    QString caption;
    if (GetReaderTypeCode(&list) == QLatin1String("CN")) {
        if (cycles <= 1)
            caption = QStringLiteral("Endpoint");
        else if (plate)
            caption
                = QStringLiteral("Platemode") + (IsEquidistant(list) ? QStringLiteral(" (equidistant)") : QString());
        else
            caption = QStringLiteral("Wellmode");
        if (ReadsTrue(list, SP_FlyingMeas))
            caption += QStringLiteral(" flying");
        return caption + QStringLiteral(" settings");
    }
    int32_t mode = 0;
    // Modes 30 and 35 with a user-defined scan are named as well scanning. Without a stored mode
    // the cycles decide, as for "CN".
    if (list.GetIntValue(SP_MeasMode, 0, mode))
        caption = (mode == 30 || mode == 35) && ScanModeOf(list) == gtUserDefined ? QStringLiteral("Well scanning")
                                                                                  : MeasModeDisplayText(mode);
    else if (cycles > 1)
        caption = plate ? QStringLiteral("Platemode") : QStringLiteral("Wellmode");
    else
        caption = QStringLiteral("Endpoint");
    // A plain Quendo takes the caption as it is. The return has to come before both suffixes,
    // "(equidistant)" and "settings".
    if (IsPlainQuendo(list))
        return caption;
    if (IsEquidistant(list))
        caption += QStringLiteral(" (equidistant)");
    return caption + QStringLiteral(" settings");
}

// Fills one flag per volume group in both arrays. A group starts as shown if its volume is used.
// One with its pump in use stays so; one without is hidden if its start lies out of range, and
// marked blank otherwise. In well mode, three used groups with pumps {true, false, false} and
// start times {0, 5, -1} give shown {true, true, false} and blank {false, true, false}.
void VolumeGroupFlags(const TParameterList& list, TBArray& blank, TBArray& shown)
{
    const int count = VolumeGroupCount(list);
    shown.assign(size_t(count), false);
    blank.assign(size_t(count), false);
    TBArray pumpInUse(size_t(count), false);
    for (int j = 0; j < count; ++j) {
        shown[size_t(j)] = ReadsTrue(list, SP_VolumeUsed, j);
        pumpInUse[size_t(j)] = ReadsTrue(list, SP_PumpUsed, j);
    }
    const bool td = GetReaderTypeCode(&list) == QLatin1String("TD");
    const TMessMode mode = MessModeOf(list);
    // Code "TD" checks the start time in well mode only, other readers in any mode. The start
    // cycle is checked in plate mode and never for "TD". Both rules can apply to one group, and
    // failing either hides it.
    const bool startTimeRule = !td || mode == mmWellmode;
    const bool startCycleRule = !td && mode == mmPlatemode;
    for (int j = 0; j < count; ++j) {
        if (pumpInUse[size_t(j)])
            continue;
        if (startTimeRule) {
            double start = 0;
            // An unreadable start time counts as 0 and passes, since only negative or NaN times
            // hide the group.
            if (!ReadNumber(list, SP_InjectionStartTime, j, start))
                start = 0;
            if (std::isnan(start) || start < 0)
                shown[size_t(j)] = false;
        }
        if (startCycleRule) {
            int32_t cycle = 0;
            // Here an unreadable value does hide the group: it becomes 0, and cycles start at 1.
            if (!list.GetIntValue(SP_InjectionStartCycle, j, cycle))
                cycle = 0;
            if (cycle < 1)
                shown[size_t(j)] = false;
        }
        // Tested after both rules, so a blank group is also a shown one and placeholders are never
        // written for a hidden group.
        if (shown[size_t(j)])
            blank[size_t(j)] = true;
    }
}

// Looks at the used volumes directly, not at the shown flags from VolumeGroupFlags. Unreadable,
// zero, negative and NaN times do not count.
bool AnyShakeAfterInjection(const TParameterList& list)
{
    const int count = VolumeGroupCount(list);
    for (int j = 0; j < count; ++j) {
        double time = 0;
        if (ReadsTrue(list, SP_VolumeUsed, j) && ReadNumber(list, SP_ShakeTimeAfterInj, j, time) && time > 0)
            return true;
    }
    return false;
}

// Creates a new parameter object for each entry, in index order, so that used indexes and
// placeholders set on the copy's parameters do not land on the original ones.
std::unique_ptr<TParameterList> CopyParameterList(const TParameterList& list)
{
    auto copy = std::make_unique<TParameterList>();
    for (int i = 0; i < list.Count(); ++i) {
        const TParameter* parameter = list.GetParameterByIndex(i);
        if (!parameter)
            continue;
        std::unique_ptr<TParameter> item;
        // The dynamic type has to be found before copying, as copying a scan parameter as a plain
        // TParameter would slice off its derived part. A further subclass of TParameter needs its
        // own branch here.
        if (auto* orbital = dynamic_cast<const TOrbitalScanParameter*>(parameter))
            item = std::make_unique<TOrbitalScanParameter>(*orbital);
        else if (auto* matrix = dynamic_cast<const TMatrixScanParameter*>(parameter))
            item = std::make_unique<TMatrixScanParameter>(*matrix);
        else if (auto* user = dynamic_cast<const TUserDefScanParameter*>(parameter))
            item = std::make_unique<TUserDefScanParameter>(*user);
        else
            item = std::make_unique<TParameter>(*parameter);
        copy->AddParameter(std::move(item));
    }
    return copy;
}

// ---- the tables

TProtocolTableContent TProtocolTableContent::Basics(TParameterList& list)
{
    TProtocolTableContent content;
    content.Kind = TProtocolTableKind::Basics;
    content.Title = QStringLiteral("Basic settings");
    const QString code = GetReaderTypeCode(&list);
    bool readerPresent = false;
    ReaderName(list, readerPresent);
    // Reads the stored position and returns the given fallback when there is none, so each branch
    // below can choose its own default.
    auto position = [&](TMessPos absent) {
        TMessPos pos = absent;
        return list.GetMessPosValue(SP_MeasPos, 0, pos) ? pos : absent;
    };
    // The order of these branches matters. Automatic optic overrides the reader type, and a list
    // without a reader name is caught by the second branch although IsPlainQuendo would accept it.
    // Only a plain Quendo ignores the stored position and derives it from the measurement type.
    if (ReadsTrue(list, SP_AutoOptic))
        content.ImagePosition = position(mpBottom);
    else if (!readerPresent || code != QLatin1String("QU"))
        content.ImagePosition = position(mpUndef);
    else if (IsPlainQuendo(list))
        content.ImagePosition = MessTypOf(list) == MESSID_ABSORP ? mpBottom : mpTop;
    else
        content.ImagePosition = position(mpBottom);
    content.ImageParam = list.GetParameter(SP_MeasTyp);
    Add(content.ListParams, list, SP_MeasTyp);
    Add(content.ListParams, list, SP_PlateName);
    Add(content.ListParams, list, SP_Layout);
    if (code == QLatin1String("CN"))
        Add(content.ListParams, list, SP_ReagentPlate);
    return content;
}

// Collects the rows by measurement type first and decides afterwards where they go: with two or
// more kinetic windows into a vertical grid with a column per window, otherwise into the list. A
// missing window count is taken as 1.
TProtocolTableContent TProtocolTableContent::Kinetic(TParameterList& list)
{
    TProtocolTableContent content;
    content.Kind = TProtocolTableKind::Kinetic;
    content.Title = KineticTableCaption(list);
    const int mode = MeasurementModeOf(list);
    const int windows = ReadInt(list, SP_NoOfKinWindows, 1);
    const int cycles = ReadInt(list, SP_NoOfCycles, 0);
    const bool flying = ModeIn(mode, {15, 25, 35});
    TParamArray rows;
    // Adds the two rows that depend on kinetics. Mode 20 with one window and 10 cycles gets both;
    // mode 50 with one window and one cycle gets neither. In modes 10, 12 and 15 it adds nothing.
    auto windowRows = [&] {
        if (ModeIn(mode, {20, 25, 30, 35}))
            Add(rows, list, SP_KinWindow);
        if (!ModeIn(mode, {10, 12, 15}) && (windows != 1 || cycles > 1))
            Add(rows, list, SP_KineticTime);
    };
    switch (MessTypOf(list)) {
    case MESSID_LUMI:
    case MESSID_DUALLUMI:
        windowRows();
        // Flying modes omit the start time for this type and in the default case, while the
        // nephelometry and TRF cases keep it.
        if (!flying)
            Add(rows, list, SP_MeasStartTime);
        Add(rows, list, SP_LumiIntTime);
        break;
    case MESSID_NEPHEL:
        windowRows();
        Add(rows, list, SP_MeasStartTime);
        Add(rows, list, SP_MeasTimepWell);
        break;
    case MESSID_TRF2:
    case MESSID_TRF:
        // Mode 12 names its kinetic rows itself because windowRows adds none in that mode.
        if (mode == 12) {
            Add(rows, list, SP_Flashes);
            Add(rows, list, SP_KineticTime);
            Add(rows, list, SP_MeasTimePFlash);
            Add(rows, list, SP_NoOfCycles);
        } else {
            windowRows();
            Add(rows, list, SP_Flashes);
        }
        Add(rows, list, SP_MeasStartTime);
        break;
    case MESSID_ALPHA:
        // This type does not use windowRows, so its kinetic rows appear in mode 12 alone.
        if (mode == 12) {
            Add(rows, list, SP_KineticTime);
            Add(rows, list, SP_KinWindow);
        }
        Add(rows, list, SP_MeasStartTime);
        break;
    default:
        windowRows();
        if (!flying)
            Add(rows, list, SP_MeasStartTime);
        Add(rows, list, SP_Flashes);
        break;
    }
    if (windows >= 2) {
        // A grid needs a row; without one the table is empty like a one-window table without rows.
        if (!rows.empty()) {
            content.GridKind = TParamGridKind::Vertical;
            content.GridCaptions = NumberedCaptions(QStringLiteral("Kinetic window"), windows);
            content.GridParams = std::move(rows);
        }
    } else {
        content.ListParams = std::move(rows);
    }
    const TGridTypes scan = ScanModeOf(list);
    // The scan rows go to a separate array and do not depend on the measurement type or windows.
    // The scan shape selects the one size row that fits: diameter, width or resolution.
    if (scan != gtNone) {
        Add(content.WellScanParams, list, SP_ScanMode);
        Add(content.WellScanParams, list, SP_ScanMatrixDim);
        if (scan == gtOrbital)
            Add(content.WellScanParams, list, SP_ScanDiameter);
        else if (scan == gtMatrix)
            Add(content.WellScanParams, list, SP_ScanWidth);
        else if (scan == gtUserDefined)
            Add(content.WellScanParams, list, SP_ScanResolution);
    }
    return content;
}

TProtocolTableContent TProtocolTableContent::Optic(TParameterList& list)
{
    TProtocolTableContent content;
    content.Kind = TProtocolTableKind::Optic;
    content.Title = QStringLiteral("Optic settings");
    // This leading caption has no parameter behind it, so for rows added with AddWithCaption the
    // captions run one ahead of the parameters.
    content.GridCaptions = {QStringLiteral("No.")};
    const TMessTypID type = MessTypOf(list);
    const int chromatics = ReadInt(list, SP_NoOfChroma, 0);
    const int channels = ReadInt(list, SP_NoOfChannels, 0);
    const QString code = GetReaderTypeCode(&list);
    const bool qu = code == QLatin1String("QU");
    // The second emission filter, like the second gain below, appears only when more than one
    // channel is measured.
    auto filters = [&] {
        AddWithCaption(content, list, SP_ExcitFilter);
        AddWithCaption(content, list, SP_EmissFilter);
        if (channels > 1)
            AddWithCaption(content, list, SP_EmissFilterB);
    };
    auto gains = [&] {
        AddWithCaption(content, list, SP_Gain);
        if (channels > 1)
            AddWithCaption(content, list, SP_GainB);
    };
    // A plain Quendo shows the optic module for each measurement type; other "QU" readers leave it
    // out for absorbance and spectrum.
    if (qu && (IsPlainQuendo(list) || (type != MESSID_ABSORP && type != MESSID_SPECTRO)))
        AddWithCaption(content, list, SP_OpticModul);
    switch (type) {
    case MESSID_ABSORP:
        AddWithCaption(content, list, SP_ExcitFilter);
        if (code == QLatin1String("VP"))
            AddWithCaption(content, list, SP_EmissFilter);
        break;
    case MESSID_LUMI:
    case MESSID_DUALLUMI:
        AddWithCaption(content, list, SP_EmissFilter);
        if (channels > 1)
            AddWithCaption(content, list, SP_EmissFilterB);
        gains();
        break;
    case MESSID_NEPHEL:
        Add(content.GridParams, list, SP_Gain);
        Add(content.GridParams, list, SP_LaserInt);
        Add(content.GridParams, list, SP_LaserZPos);
        break;
    case MESSID_TRF2:
    case MESSID_TRF:
        filters();
        if (!qu)
            gains();
        AddWithCaption(content, list, SP_IntegDelay);
        AddWithCaption(content, list, SP_IntegTime);
        break;
    case MESSID_FLUO1:
    case MESSID_FLUOM:
    case MESSID_POLAR1:
    case MESSID_DUALFLUO:
    case MESSID_ALPHA: {
        filters();
        gains();
        // FLUO1 and FLUOM follow the stored flag, ALPHA is time-resolved in any case, and the
        // other two types of this group never are.
        const bool timeResolved
            = type == MESSID_FLUO1 || type == MESSID_FLUOM ? ReadsTrue(list, SP_TimeResolved) : type == MESSID_ALPHA;
        if (timeResolved) {
            if (type == MESSID_ALPHA)
                AddWithCaption(content, list, SP_AlphaExcitTime);
            AddWithCaption(content, list, SP_IntegDelay);
            AddWithCaption(content, list, SP_IntegTime);
        }
        break;
    }
    default:
        break;
    }
    // The rows were gathered as grid parameters whatever the layout. From two chromatics on they
    // return to a horizontal grid; below that they become list rows and the captions are dropped.
    // Empty parameters kept for the grid's sake then reach the list too.
    TParamArray rows = std::move(content.GridParams);
    // A moved-from container has no guaranteed content, so it is cleared explicitly; the same goes
    // for rows below, which is moved once more into ListParams.
    content.GridParams.clear();
    if (chromatics >= 2) {
        if (!rows.empty()) {
            content.GridKind = TParamGridKind::Horizontal;
            content.GridParams = std::move(rows);
        }
        rows.clear();
    } else {
        content.GridCaptions.clear();
    }
    content.ListParams = std::move(rows);
    if (qu) {
        // The conditional takes everything after the colon as one condition. A plain Quendo shows
        // the focus unless the spectrometer flag is set; other "QU" readers show it for types
        // other than absorbance and spectrum.
        if (IsPlainQuendo(list) ? !ReadsTrue(list, SP_SpectroUsed) : type != MESSID_ABSORP && type != MESSID_SPECTRO)
            Add(content.ListParams, list, SP_ZFocus);
    }
    if (type == MESSID_SPECTRO) {
        Add(content.ListParams, list, SP_LambdaRange);
        Add(content.ListParams, list, SP_LambdaStepWidth);
    }
    // Polarization has two channels as well but is excluded from the ratio row.
    if (GetChannelCountOfMessType(type) == 2 && type != MESSID_POLAR1)
        Add(content.ListParams, list, SP_RatioMult);
    if (IsQuendoFS(list) && (type == MESSID_TRF2 || type == MESSID_TRF))
        Add(content.ListParams, list, SP_TRFUseFl);
    return content;
}

// Fills the grid for absorbance, and for spectrum on readers other than "QU"; the remaining rows
// go to the list. Unlike in Optic, the number of chromatics plays no part: one captioned parameter
// is enough for a grid.
TProtocolTableContent TProtocolTableContent::TechOptic(TParameterList& list)
{
    TProtocolTableContent content;
    content.Kind = TProtocolTableKind::TechOptic;
    content.Title = QStringLiteral("Optic settings");
    content.GridCaptions = {QStringLiteral("No.")};
    const TMessTypID type = MessTypOf(list);
    const QString code = GetReaderTypeCode(&list);
    const bool qu = code == QLatin1String("QU");
    const int channels = ReadInt(list, SP_NoOfChannels, 0);
    if (type == MESSID_ABSORP) {
        // Readers other than "QU" show the second gain for exactly two channels. A plain Quendo
        // shows both gains whatever the channel count, and other "QU" readers show none.
        if (!qu) {
            AddWithCaption(content, list, SP_Gain);
            if (channels == 2)
                AddWithCaption(content, list, SP_GainB);
        } else if (IsPlainQuendo(list)) {
            AddWithCaption(content, list, SP_Gain);
            AddWithCaption(content, list, SP_GainB);
        }
        AddWithCaption(content, list, SP_ABS0);
        AddWithCaption(content, list, SP_ABS100);
        if (code == QLatin1String("HA")) {
            AddWithCaption(content, list, SP_ABS_R0);
            AddWithCaption(content, list, SP_ABS_R100);
        }
    } else if (type == MESSID_SPECTRO && !qu) {
        AddWithCaption(content, list, SP_WaveLength);
        AddWithCaption(content, list, SP_ABS0);
        AddWithCaption(content, list, SP_ABS100);
    }
    // Without parameters the lone "No." caption has to go as well, so that the table holds a list
    // only.
    if (!content.GridParams.empty())
        content.GridKind = TParamGridKind::Horizontal;
    else
        content.GridCaptions.clear();
    TParamArray& rows = content.ListParams;
    if (type == MESSID_ABSORP) {
        // Code "HA" has these two values in the grid above, so only "QU" readers get them as list
        // rows for absorbance.
        if (qu) {
            Add(rows, list, SP_ABS_R0);
            Add(rows, list, SP_ABS_R100);
        }
        Add(rows, list, SP_AbsBandWidth);
    } else if (type == MESSID_SPECTRO) {
        Add(rows, list, SP_ABS_R0);
        Add(rows, list, SP_ABS_R100);
    } else if (type == MESSID_POLAR1) {
        double factor = 0;
        // Factors of 0 and 1 are not worth a row, and neither is an unreadable one.
        if (ReadNumber(list, SP_KFactor, 0, factor) && factor != 0 && factor != 1)
            Add(rows, list, SP_KFactor);
    }
    // Polarization gets its target value in place of a second requested value; other types with
    // two channels get the second one.
    if (type != MESSID_ALPHA) {
        Add(rows, list, SP_LastReqValue);
        if (type == MESSID_POLAR1) {
            double target = 0;
            if (ReadNumber(list, SP_TargetMP, 0, target) && target != 0)
                Add(rows, list, SP_TargetMP);
        } else if (GetChannelCountOfMessType(type) == 2) {
            Add(rows, list, SP_LastReqValueB);
        }
    }
    if (IsQuendoFS(list))
        Add(rows, list, SP_OverFlVal);
    content.ListBesideGrid = type == MESSID_SPECTRO && content.GridKind != TParamGridKind::None;
    return content;
}

TProtocolTableContent TProtocolTableContent::PauseSetting(TParameterList& list)
{
    TProtocolTableContent content;
    content.Kind = TProtocolTableKind::PauseSetting;
    content.Title = QStringLiteral("Pause settings");
    double duration = 0;
    // An unreadable, zero, negative or NaN duration fails this test and leaves the table with its
    // title but without rows.
    if (list.GetDoubleValue(SP_PauseDuration, 0, duration) && duration > 0) {
        Add(content.ListParams, list, SP_PauseCycle);
        Add(content.ListParams, list, SP_PauseDuration);
    }
    return content;
}

TProtocolTableContent TProtocolTableContent::GeneralSetting(TParameterList& list)
{
    TProtocolTableContent content;
    content.Kind = TProtocolTableKind::GeneralSetting;
    content.Title = QStringLiteral("General settings");
    const QString code = GetReaderTypeCode(&list);
    const TMessTypID type = MessTypOf(list);
    // The optic position is given in words for "HA", for "QU" readers other than a plain Quendo,
    // and for "VP" when it chooses the optic automatically.
    const bool positionRow = (code == QLatin1String("VP") && ReadsTrue(list, SP_AutoOptic))
        || code == QLatin1String("HA") || (code == QLatin1String("QU") && !IsPlainQuendo(list));
    if (positionRow) {
        // Starts undefined, and only top and bottom have a wording, so PositionText otherwise
        // stays as constructed.
        TMessPos pos = mpUndef;
        list.GetMessPosValue(SP_MeasPos, 0, pos);
        if (pos == mpBottom)
            content.PositionText = QStringLiteral("Bottom optic used");
        else if (pos == mpTop)
            content.PositionText = QStringLiteral("Top optic used");
    }
    Add(content.ListParams, list, SP_PositioningDelay);
    Add(content.ListParams, list, SP_HorVert);
    Add(content.ListParams, list, SP_ReadingDir);
    Add(content.ListParams, list, SP_TargetTemp);
    if ((type == MESSID_ABSORP || type == MESSID_SPECTRO) && ReadsTrue(list, SP_ABSPLCUsed)) {
        Add(content.ListParams, list, SP_ABSPLCVol);
        Add(content.ListParams, list, SP_ABSPLCFact);
    }
    double norm = 0;
    // The note is for luminescence with a usable time; zero, NaN or an unreadable value means no
    // note.
    if ((type == MESSID_LUMI || type == MESSID_DUALLUMI) && ReadNumber(list, SP_LumiNormTime, 0, norm)
        && !std::isnan(norm) && norm != 0)
        content.NormNote = QStringLiteral("To allow comparison of different kinetic windows all measurement values "
                                          "are normalized to ")
            + SystemFloatText(norm) + QStringLiteral(" sec.");
    return content;
}

TProtocolTableContent TProtocolTableContent::UserSetting(TParameterList& list)
{
    TProtocolTableContent content;
    content.Kind = TProtocolTableKind::UserSetting;
    content.Title = QStringLiteral("General information");
    for (TSemaId id : {SP_Reader, SP_SerialNum, SP_FWVersion, SP_CreatedBy, SP_User})
        Add(content.ListParams, list, id);
    return content;
}

TProtocolTableContent TProtocolTableContent::AuditSign(TParameterList& list, bool auditFieldsMissing)
{
    TProtocolTableContent content;
    content.Kind = TProtocolTableKind::AuditSign;
    content.Title = QStringLiteral("Audit trail / Signature");
    // Returns before FillsBox is set, so without the audit fields the table has just its kind and
    // title.
    if (auditFieldsMissing)
        return content;
    content.FillsBox = true;
    Add(content.ListParams, list, SP_AuditTrail);
    TParameter* signatures = list.GetParameter(SP_Signatures);
    if (signatures && !signatures->IsEmpty()) {
        AddParam(content.ListParams, signatures);
    } else {
        // ListParams holds a bare pointer, so Owned has to keep the created parameter alive for as
        // long as the content is used.
        content.Owned.push_back(TParameter::CreateText(QStringLiteral("No signature")));
        AddParam(content.ListParams, content.Owned.back().get());
    }
    return content;
}

TProtocolTableContent TProtocolTableContent::Comm(TParameterList& list)
{
    TProtocolTableContent content;
    content.Kind = TProtocolTableKind::Comm;
    content.Title = QStringLiteral("Comment");
    // Empty parameters are kept here, so an empty comment still gets its row. Only a list without
    // the comment parameter gives none.
    AddParam(content.ListParams, list.GetParameter(SP_Comment), true);
    return content;
}

// Works in a fixed order: group flags, placeholders, rows, layout. The index u goes to each row so
// that a single shown group can be printed as a list. With no shown group it returns before
// anything is written to the list.
TProtocolTableContent TProtocolTableContent::Injection(TParameterList& list)
{
    TProtocolTableContent content = InjectionTable(TProtocolTableKind::Injection);
    const auto [blank, shown, u, n] = InjectionGroups(list);
    if (n == 0)
        return content;
    WritePumpPlaceholders(list, blank);
    const QString code = GetReaderTypeCode(&list);
    const TMessMode mode = MessModeOf(list);
    TParamArray rows;
    Add(rows, list, SM_VolOfPump, u);
    Add(rows, list, SP_PumpForVol, u);
    Add(rows, list, SP_InjectionSpeed, u);
    // Both rows are left out when the flag is false in all groups. The test follows the
    // placeholders, which also wrote to this flag in the blank groups.
    if (!AllValuesEqualBool(list.GetParameter(SP_PumpSmart), false)) {
        Add(rows, list, SP_PumpSmart, u);
        Add(rows, list, SP_PumpSize, u);
    }
    if (mode == mmPlatemode && ReadInt(list, SP_NoOfCycles, 0) > 1)
        Add(rows, list, SP_InjectionStartCycle, u);
    // The same condition as the start time rule in VolumeGroupFlags, so the row appears exactly
    // where a start time can hide a group. The two should change together.
    if (mode == mmWellmode || code != QLatin1String("TD"))
        Add(rows, list, SP_InjectionStartTime, u);
    // The row is dropped when each time is 0 or NaN. A missing parameter passes this test, but Add
    // then ignores it.
    if (!AllValuesEqualDouble(list.GetParameter(SP_ShakeTimeAfterInj), 0))
        Add(rows, list, SP_ShakeTimeAfterInj, u);
    PlaceGroupRows(content, list, std::move(rows), n, shown);
    return content;
}

TProtocolTableContent TProtocolTableContent::CorvinInjection(TParameterList& list)
{
    TProtocolTableContent content = InjectionTable(TProtocolTableKind::CorvinInjection);
    const auto [blank, shown, u, n] = InjectionGroups(list);
    if (n == 0)
        return content;
    // Picks the group whose air volumes are printed: the single shown group, or else the first
    // shown one that uses pump 1 with an air gap. With all three shown and using air gaps, pumps
    // {2, 1, 1} give index 1; without a match it stays -1. The search precedes the placeholders,
    // which overwrite pump and air gap in blank groups.
    int airGapIndex = u;
    if (n != 1) {
        airGapIndex = -1;
        for (size_t j = 0; j < shown.size() && airGapIndex < 0; ++j) {
            int32_t pump = 0;
            if (shown[j] && list.GetIntValue(SP_PumpForVol, int(j), pump) && pump == 1
                && ReadsTrue(list, SP_UseAirGap, int(j)))
                airGapIndex = int(j);
        }
    }
    WritePumpPlaceholders(list, blank);
    // Adds the values that only this table shows to the pump placeholders, again in the blank
    // groups alone.
    WritePlaceholders(list, blank,
        {{SP_PippSource, "-"}, {SP_WashSpeed, "NAN"}, {SP_WashDepth, "NAN"}, {SP_AspAirVol, "NAN"}, {SP_DAirVol, "NAN"},
            {SP_PHeight, "NAN"}, {SP_DHeight, "NAN"}, {SP_UseAirGap, "False"}, {SP_PreAspVol, "NAN"},
            {SP_MixVolume, "NAN"}, {SP_MixCycles, "0"}, {SP_WashVol, "NAN"}, {SP_WashDelay, "NAN"},
            {SP_WashCycles, "0"}, {SP_WashMode, "False"}, {SP_RCycles, "0"}});
    // Both flags are taken after the placeholders, so blank groups contribute the values written
    // there. Washing needs a shown group whose volume is a number and differs from 0 at two
    // decimals.
    bool washing = false;
    bool airGap = false;
    for (size_t j = 0; j < shown.size(); ++j) {
        double volume = 0;
        if (shown[j] && ReadNumber(list, SP_WashVol, int(j), volume) && !std::isnan(volume)
            && !SameValueAtDecimals(2, volume, 0))
            washing = true;
        if (ReadsTrue(list, SP_UseAirGap, int(j)))
            airGap = true;
    }
    if (washing) {
        // Washing speed and depth are added without a group index, while the air volumes below use
        // the group found above.
        Add(content.ExtraParams, list, SP_WashSpeed);
        Add(content.ExtraParams, list, SP_WashDepth);
    }
    if (airGap) {
        Add(content.ExtraParams, list, SP_AspAirVol, airGapIndex);
        Add(content.ExtraParams, list, SP_DAirVol, airGapIndex);
    }
    const TMessMode mode = MessModeOf(list);
    TParamArray rows;
    for (TSemaId id : {SM_VolOfPump, SP_PumpForVol, SP_PippSource, SP_InjectionSpeed})
        Add(rows, list, id, u);
    // Unlike in Injection, plate mode alone brings the start cycle, whatever the number of cycles,
    // and the start time is limited to well mode.
    if (mode == mmPlatemode)
        Add(rows, list, SP_InjectionStartCycle, u);
    if (mode == mmWellmode)
        Add(rows, list, SP_InjectionStartTime, u);
    if (!AllValuesEqualDouble(list.GetParameter(SP_ShakeTimeAfterInj), 0))
        Add(rows, list, SP_ShakeTimeAfterInj, u);
    for (TSemaId id : {SP_PHeight, SP_DHeight, SP_UseAirGap, SP_PreAspVol, SP_MixVolume, SP_MixCycles})
        Add(rows, list, id, u);
    if (washing)
        for (TSemaId id : {SP_WashVol, SP_WashDelay, SP_WashCycles, SP_WashMode, SP_RCycles})
            Add(rows, list, id, u);
    PlaceGroupRows(content, list, std::move(rows), n, shown);
    return content;
}

TProtocolTableContent TProtocolTableContent::Shaking(TParameterList& list)
{
    TProtocolTableContent content;
    content.Kind = TProtocolTableKind::Shaking;
    content.Title = QStringLiteral("Shaking settings");
    const TShakeMode shake = ShakeModeOf(list);
    // Shaking after an injection is enough to fill the table, even if the general shake mode is
    // off.
    if (!AnyShakeAfterInjection(list) && shake == smNoShake)
        return content;
    const bool plate = MessModeOf(list) == mmPlatemode;
    if (GetReaderTypeCode(&list) == QLatin1String("TD")) {
        // The caption stays at "No shaking" for a mode that has no wording in the current
        // measurement mode. Shake mode 2 gives "Shaking before each cycle" in plate mode but "No
        // shaking" otherwise.
        QString caption = QStringLiteral("No shaking");
        if (plate) {
            switch (int(shake)) {
            case 1:
                caption = QStringLiteral("Shaking during measurement");
                break;
            case 2:
                caption = QStringLiteral("Shaking before each cycle");
                break;
            case 3:
                caption = QStringLiteral("Shaking after each cycle");
                break;
            case 4:
                caption = QStringLiteral("Shaking before first cycle");
                break;
            case 5:
                caption = QStringLiteral("Shaking after first cycle");
                break;
            default:
                break;
            }
        } else if (shake == 1) {
            caption = QStringLiteral("Shaking during measurement");
        } else if (shake == 6) {
            caption = QStringLiteral("Shaking before plate reading");
        }
        content.ShakeModeTexts = {caption};
        Add(content.ListParams, list, SP_AddShakingTime);
        Add(content.ListParams, list, SP_ShakeWidthDia);
        Add(content.ListParams, list, SP_OrbitalShaking);
        return content;
    }
    Add(content.ListParams, list, SP_ShakeWidthDia);
    Add(content.ListParams, list, SP_OrbitalShaking);
    const TParameter* addTime = list.GetParameter(SP_AddShakingTime);
    double time = 0;
    // The combined row needs both a shake mode and a time that is a number other than 0. If only
    // injections shake, just the two rows above remain.
    if (shake != smNoShake && addTime && ReadNumber(list, SP_AddShakingTime, 0, time) && !std::isnan(time)
        && time != 0) {
        TShakeMode shown = shake;
        // Shaking before a cycle is worded as before plate reading when there are no plate cycles
        // to refer to: outside plate mode, or in modes 10, 12, 15 and 50. Plate mode with mode 20
        // keeps the cycle wording.
        if (shake == smShakeBfCycl)
            shown = ModeIn(MeasurementModeOf(list), {10, 12, 15, 50}) || !plate ? smShakeBfPlRead : smShakeBfCycl;
        // Time and unit are joined without a space and followed by the mode, so 10 with unit "s"
        // starts the text with "10s ". The text needs a parameter of its own, held by Owned,
        // because it merges two settings.
        const QString text = SystemFloatText(time) + addTime->Unit() + QLatin1Char(' ') + ShakeModeDisplayText(shown);
        content.Owned.push_back(TParameter::CreateTitledText(addTime->Title(), QString(), text));
        AddParam(content.ListParams, content.Owned.back().get());
    }
    return content;
}

TProtocolTableContent TProtocolTableContent::Build(
    TProtocolTableKind kind, TParameterList& list, bool auditFieldsMissing)
{
    // Only AuditSign uses auditFieldsMissing. A new table kind needs its own case here; without
    // one it falls through to the default-constructed content at the end.
    switch (kind) {
    case TProtocolTableKind::Basics:
        return Basics(list);
    case TProtocolTableKind::Kinetic:
        return Kinetic(list);
    case TProtocolTableKind::Optic:
        return Optic(list);
    case TProtocolTableKind::TechOptic:
        return TechOptic(list);
    case TProtocolTableKind::PauseSetting:
        return PauseSetting(list);
    case TProtocolTableKind::GeneralSetting:
        return GeneralSetting(list);
    case TProtocolTableKind::UserSetting:
        return UserSetting(list);
    case TProtocolTableKind::AuditSign:
        return AuditSign(list, auditFieldsMissing);
    case TProtocolTableKind::Comm:
        return Comm(list);
    case TProtocolTableKind::Injection:
        return Injection(list);
    case TProtocolTableKind::CorvinInjection:
        return CorvinInjection(list);
    case TProtocolTableKind::Shaking:
        return Shaking(list);
    }
    return {};
}

} // namespace kivo
