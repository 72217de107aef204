/*
 * Copies named chart settings between a TSVArray and the live chart parts, one Collect and one
 * Restore function for each group. The caller supplies the array with its entries already named;
 * collecting fills in the values of names it knows and leaves other entries as they are, so no
 * entry is added or removed. Restoring walks the same array front to back and calls setters as it
 * goes, which makes the stored order matter, above all for the axis. Only the options and the axis
 * gather some values first and hand them over after the loop.
 */
#include "settings/ChartSettingsValues.h"

#include "charts/CurvesSettingsState.h"
#include "settings/KivoFormHost.h"
#include "settings/SettingsTextForms.h"

#include <QVariant>

#include <cmath>

namespace kivo {

namespace {

// The comparison is exact and case-sensitive. Names are unique only within their group: "Title" is
// the chart's title line among the options and the axis title in an axis group, so an array must
// go to the function of its own group.
bool chartValueNamed(const TSettingValue& v, const char* name)
{
    return v.Name == QLatin1String(name);
}

} // namespace

// ---- options

void CollectChartOptionValues(const QString& titleLine, const IKivoFormHost* host, TSVArray& values)
{
    // Empty both for a null host and for a host that returns no controls; in either case only
    // "Title" is collected below.
    const std::optional<TChartOptionControls> controls
        = host ? host->GetChartOptionControls() : std::optional<TChartOptionControls>();
    for (TSettingValue& v : values) {
        if (chartValueNamed(v, "Title")) {
            v.Value = titleLine;
            continue;
        }
        // Without controls the entry keeps the value it came with, so settings loaded earlier are
        // not overwritten by defaults.
        if (!controls)
            continue;
        if (chartValueNamed(v, "ShowRanges"))
            v.Value = controls->ShowRanges;
        else if (chartValueNamed(v, "ZoomActive"))
            v.Value = controls->ZoomActive;
        else if (chartValueNamed(v, "3DView"))
            v.Value = controls->View3D;
        else if (chartValueNamed(v, "ShowInjections"))
            v.Value = controls->ShowInjections;
        else if (chartValueNamed(v, "ZoomVal3D"))
            v.Value = controls->ZoomVal3D;
        else if (chartValueNamed(v, "Elevation"))
            v.Value = controls->Elevation;
        else if (chartValueNamed(v, "Rotation"))
            v.Value = controls->Rotation;
        else if (chartValueNamed(v, "Show3D"))
            v.Value = controls->Show3D;
        else if (chartValueNamed(v, "ShowErrorBars"))
            v.Value = controls->ShowErrorBars;
    }
}

void RestoreChartOptionValues(
    const TSVArray& values, const std::function<void(const QString& titleLine)>& setTitleLine, IKivoFormHost* host)
{
    // Works on a copy of the host's present controls. A name missing from the array therefore
    // keeps the host's present setting when the whole record is handed back after the loop.
    std::optional<TChartOptionControls> controls
        = host ? host->GetChartOptionControls() : std::optional<TChartOptionControls>();
    bool show3D = false;
    for (const TSettingValue& v : values) {
        if (chartValueNamed(v, "Title")) {
            // The title goes out at once, inside the loop, and needs no host; a caller without a
            // title line may pass an empty function.
            if (setTitleLine)
                setTitleLine(StoredString(v, QString()));
            continue;
        }
        if (!controls)
            continue;
        if (chartValueNamed(v, "ShowRanges"))
            controls->ShowRanges = StoredBool(v, true);
        else if (chartValueNamed(v, "ZoomActive"))
            controls->ZoomActive = StoredBool(v, false);
        else if (chartValueNamed(v, "3DView"))
            controls->View3D = StoredBool(v, false);
        else if (chartValueNamed(v, "ShowInjections"))
            controls->ShowInjections = StoredBool(v, false);
        else if (chartValueNamed(v, "ZoomVal3D"))
            controls->ZoomVal3D = StoredInt(v, 90);
        else if (chartValueNamed(v, "Elevation"))
            controls->Elevation = StoredInt(v, 330);
        else if (chartValueNamed(v, "Rotation"))
            controls->Rotation = StoredInt(v, 340);
        else if (chartValueNamed(v, "ShowErrorBars"))
            controls->ShowErrorBars = StoredBool(v, true);
        else if (chartValueNamed(v, "Show3D")) {
            controls->Show3D = StoredBool(v, false);
            // Set by the presence of "Show3D" among the values, not by a difference from the old
            // switch: restoring false over false still notifies the host.
            show3D = true;
        }
    }
    // Controls exist only when the host is not null, so host needs no test of its own here.
    if (controls) {
        // The record is set before CBS3DChanged is called, so that the host handles the change
        // with the restored controls already in place. With the calls swapped it would still see
        // the old ones.
        host->SetChartOptionControls(*controls);
        if (show3D)
            host->CBS3DChanged();
    }
}

// ---- legend

void CollectLegendValues(const IChartLegendValues& legend, TSVArray& values)
{
    // The alignment is stored as an 8-bit number and the other values in the types the legend
    // returns. Entries with other names pass through unchanged.
    for (TSettingValue& v : values) {
        if (chartValueNamed(v, "Top"))
            v.Value = legend.Top();
        else if (chartValueNamed(v, "Left"))
            v.Value = legend.Left();
        else if (chartValueNamed(v, "Alignment"))
            v.Value = QVariant::fromValue<quint8>(legend.Alignment());
        else if (chartValueNamed(v, "CustomPosition"))
            v.Value = legend.CustomPosition();
        else if (chartValueNamed(v, "Visible"))
            v.Value = legend.Visible();
    }
}

// Each value is applied as it is met. Position has one setter for both coordinates, so "Top" and
// "Left" each pass the legend's current other coordinate along. From left 5, top 7, a stored "Top"
// of 20 sets (5, 20), and a following "Left" of 30 sets (30, 20); the reverse order ends at the
// same place, provided the legend reports what was last set.
void RestoreLegendValues(IChartLegendValues& legend, const TSVArray& values)
{
    for (const TSettingValue& v : values) {
        if (chartValueNamed(v, "Top"))
            legend.SetPosition(legend.Left(), StoredInt(v, 0));
        else if (chartValueNamed(v, "Left"))
            legend.SetPosition(StoredInt(v, 0), legend.Top());
        else if (chartValueNamed(v, "Alignment"))
            legend.SetAlignment(uint8_t(StoredLegendAlignment(StoredInt(v, 0), 0)));
        else if (chartValueNamed(v, "CustomPosition"))
            legend.SetCustomPosition(StoredBool(v, true));
        else if (chartValueNamed(v, "Visible"))
            legend.SetVisible(StoredBool(v, true));
    }
}

// ---- comments

void CollectCommentValues(const IChartCommentValues& chart, TSVArray& values)
{
    // All comments of the chart go into a single text value, which RestoreCommentValues takes
    // apart again with ReadChartCommentsText.
    for (TSettingValue& v : values)
        if (chartValueNamed(v, "Comments"))
            v.Value = ChartCommentsText(chart.Comments());
}

// Adds to the chart and removes nothing, so restoring twice into the same chart adds the comments
// twice, as far as the limit allows.
void RestoreCommentValues(IChartCommentValues& chart, const TSVArray& values)
{
    for (const TSettingValue& v : values) {
        if (!chartValueNamed(v, "Comments"))
            continue;
        // The chart's count is read again for each entry, so comments it already held use up the
        // limit too: with room for two, the third entry that is not blank is dropped. Trimming
        // serves the blank test only; the text is added with its outer spaces.
        for (const TChartCommentEntry& entry : ReadChartCommentsText(StoredString(v, QString()))) {
            // A blank text would open an editor while the run loads.
            if (chart.CommentCount() < MaxRestoredChartComments && !entry.Text.trimmed().isEmpty())
                chart.AddComment(entry.Text, entry.X, entry.Y);
        }
    }
}

// ---- axis

void CollectAxisValues(IChartAxisValues& axis, TSVArray& values)
{
    // Must come before Range, or a zoomed section would be stored as the axis range. This call is
    // also why the axis is not const here: collecting visibly resets a zoomed chart.
    axis.UndoZoom();
    double minimum = 0;
    double maximum = 0;
    axis.Range(minimum, maximum);
    const TAxisScale scale = axis.Scale();
    const TNumberFormatRec& format = axis.NumberFormat();
    // "Increment" holds two settings in one number: 0 stands for the automatic increment, any
    // other value for the desired one. RestoreAxisValues reads it back by the same rule, so the
    // two must be changed together.
    for (TSettingValue& v : values) {
        if (chartValueNamed(v, "Title"))
            v.Value = axis.Title();
        else if (chartValueNamed(v, "Visible"))
            v.Value = axis.Visible();
        else if (chartValueNamed(v, "Position"))
            v.Value = QVariant::fromValue<quint8>(axis.Position());
        else if (chartValueNamed(v, "Increment"))
            v.Value = axis.AutoIncrement() ? QVariant::fromValue<quint8>(0) : QVariant(axis.DesiredIncrement());
        else if (chartValueNamed(v, "Logarithmic"))
            v.Value = scale.Logarithmic;
        else if (chartValueNamed(v, "Autoscale"))
            v.Value = scale.Automatic;
        else if (chartValueNamed(v, "AutoscaleMaximum"))
            v.Value = scale.AutomaticMaximum;
        else if (chartValueNamed(v, "AutoscaleMinimum"))
            v.Value = scale.AutomaticMinimum;
        else if (chartValueNamed(v, "MaxVal"))
            v.Value = maximum;
        else if (chartValueNamed(v, "MinVal"))
            v.Value = minimum;
        else if (chartValueNamed(v, "FormatUserDef"))
            v.Value = format.Explicit;
        else if (chartValueNamed(v, "FormatNumDigits"))
            v.Value = format.Digits;
        else if (chartValueNamed(v, "FormatType"))
            v.Value = NumberFormatName(format.Format);
        else if (chartValueNamed(v, "FormatFixDigits"))
            v.Value = format.Fixed;
    }
}

// Works in three stages: the loop applies switches, texts and format at once but only gathers the
// range; then the range is set and the switches repaired; then Apply hands the result over. Apply
// runs in every case, even for an empty array.
void RestoreAxisValues(IChartAxisValues& axis, const TSVArray& values)
{
    double minimum = 0;
    double maximum = 0;
    // The range shown is the starting point, so an end that is not restored below goes back into
    // SetMinMax unchanged.
    axis.Range(minimum, maximum);
    bool changed = false;
    // A reference to the axis's own record: the format entries below write straight into it,
    // without a setter.
    TNumberFormatRec& format = axis.NumberFormat();
    for (const TSettingValue& v : values) {
        // Read again per value: the switches restored before decide whether a manual end is taken.
        const TAxisScale scale = axis.Scale();
        if (chartValueNamed(v, "Title")) {
            // An unreadable title keeps the present one, whereas the switches below fall back to
            // fixed defaults.
            axis.SetTitle(StoredString(v, axis.Title()));
        } else if (chartValueNamed(v, "Visible")) {
            axis.SetVisible(StoredBool(v, true));
        } else if (chartValueNamed(v, "Position")) {
            axis.SetPosition(uint8_t(StoredInt(v, 0)));
        } else if (chartValueNamed(v, "Increment")) {
            // A stored 0.5 turns the automatic increment off and sets 0.5. A stored 0, or a value
            // that cannot be read, turns it on and also sets the desired increment to 0.
            const double increment = StoredDouble(v, 0);
            axis.SetAutoIncrement(increment == 0);
            axis.SetDesiredIncrement(increment);
        } else if (chartValueNamed(v, "Logarithmic")) {
            const bool log = StoredBool(v, false);
            // Only a real switch of the scale counts as a change; a stored value equal to the
            // present one neither calls the setter nor sets the flag.
            if (log != scale.Logarithmic) {
                axis.SetLogarithmic(log);
                changed = true;
            }
        } else if (chartValueNamed(v, "Autoscale")) {
            axis.SetAutomatic(StoredBool(v, false));
        } else if (chartValueNamed(v, "AutoscaleMaximum")) {
            axis.SetAutomaticMaximum(StoredBool(v, true));
        } else if (chartValueNamed(v, "AutoscaleMinimum")) {
            axis.SetAutomaticMinimum(StoredBool(v, false));
        } else if (chartValueNamed(v, "MaxVal")) {
            // Both the overall switch and the one for this end must be off by now, so "Autoscale"
            // and "AutoscaleMaximum" have to stand before "MaxVal" in the array. With both stored
            // as false and then "MaxVal" 500, maximum becomes 500. Were "MaxVal" first while the
            // axis was still automatic, the 500 would be ignored and the shown maximum kept.
            if (!scale.Automatic && !scale.AutomaticMaximum)
                maximum = StoredDouble(v, 10000);
        } else if (chartValueNamed(v, "MinVal")) {
            // The same rule for the lower end, which depends on "Autoscale" and "AutoscaleMinimum"
            // only; one end can be manual while the other stays automatic.
            if (!scale.Automatic && !scale.AutomaticMinimum)
                minimum = StoredDouble(v, 0);
        } else if (chartValueNamed(v, "FormatUserDef")) {
            format.Explicit = StoredBool(v, false);
        } else if (chartValueNamed(v, "FormatNumDigits")) {
            format.Digits = StoredInt(v, 0);
        } else if (chartValueNamed(v, "FormatType")) {
            format.Format = NumberFormatFromName(StoredString(v, QStringLiteral("tnGeneral")));
        } else if (chartValueNamed(v, "FormatFixDigits")) {
            format.Fixed = StoredBool(v, false);
        }
    }
    // Setting the range makes both ends manual: the switches restored above are put back afterwards.
    const TAxisScale remembered = axis.Scale();
    // A stored NaN or infinity in either end leaves the whole range unset; the switches are still
    // written back below.
    if (std::isfinite(minimum) && std::isfinite(maximum))
        axis.SetMinMax(minimum, maximum);
    // The overall switch goes first. If it is on, the switches of the single ends are not written
    // at all.
    axis.SetAutomatic(remembered.Automatic);
    if (!remembered.Automatic) {
        // For example, logarithmic on, overall switch off, maximum automatic, minimum manual: the
        // axis is made wholly automatic, the manual minimum is given up, and Apply receives true
        // even if no stored value switched the scale.
        if (remembered.Logarithmic && remembered.AutomaticMaximum) {
            axis.SetAutomatic(true);
            changed = true;
        } else {
            // Undoes what SetMinMax did to the ends: with an automatic minimum and a manual
            // maximum of 500, only the minimum becomes automatic again.
            axis.SetAutomaticMinimum(remembered.AutomaticMinimum);
            axis.SetAutomaticMaximum(remembered.AutomaticMaximum);
        }
    }
    axis.Apply(changed);
}

// ---- series

void CollectLineValues(const IChartLineValues& line, TSVArray& values)
{
    // Line style and point shape are collected only while the line or the points are visible. For
    // a hidden line "LineStyle" keeps the value the array already had, so hiding a line does not
    // overwrite its stored style.
    for (TSettingValue& v : values) {
        if (chartValueNamed(v, "LineVisible"))
            v.Value = line.PenVisible();
        else if (chartValueNamed(v, "LineStyle") && line.PenVisible())
            v.Value = QVariant::fromValue<quint8>(uint8_t(line.PenStyle()));
        else if (chartValueNamed(v, "PointsVisible"))
            v.Value = line.PointsVisible();
        else if (chartValueNamed(v, "PointShape") && line.PointsVisible())
            v.Value = QVariant::fromValue<quint8>(uint8_t(line.PointShape()));
        else if (chartValueNamed(v, "Color"))
            v.Value = int32_t(line.Color());
        else if (chartValueNamed(v, "LegendEntry"))
            v.Value = LegendEditText(line.Title());
    }
}

// Applies the values in order and reports only a changed colour; changes of pen, points or title
// do not affect the result.
bool RestoreLineValues(IChartLineValues& line, const TSVArray& values)
{
    bool colorChanged = false;
    for (const TSettingValue& v : values) {
        if (chartValueNamed(v, "LineVisible")) {
            const bool visible = StoredBool(v, true);
            if (visible != line.PenVisible())
                line.SetPenVisible(visible);
        } else if (chartValueNamed(v, "LineStyle")) {
            // The present style is passed twice: as the default for an entry that cannot be read,
            // and to StoredPenStyle beside the number read. The point shape below is handled the
            // same way.
            line.SetPenStyle(StoredPenStyle(StoredInt(v, line.PenStyle()), line.PenStyle()));
        } else if (chartValueNamed(v, "PointsVisible")) {
            line.SetPointsVisible(StoredBool(v, true));
        } else if (chartValueNamed(v, "PointShape")) {
            line.SetPointShape(StoredPointShape(StoredInt(v, line.PointShape()), line.PointShape()));
        } else if (chartValueNamed(v, "Color")) {
            // Colours are stored as signed 32-bit numbers and cast back here. 0xFF0000FF is stored
            // as -16776961 and becomes the same colour again; comparing before the cast would mix
            // signed and unsigned values.
            const auto color = quint32(StoredInt(v, int32_t(line.Color())));
            if (color != line.Color()) {
                line.SetColor(color);
                colorChanged = true;
            }
        } else if (chartValueNamed(v, "LegendEntry")) {
            // What is stored is the edit form of the title, not the title itself, so LegendTitle
            // builds the new title from the present one and that text. An unreadable entry uses
            // the present title's own edit form.
            line.SetTitle(LegendTitle(line.Title(), StoredString(v, LegendEditText(line.Title()))));
        }
    }
    return colorChanged;
}

// Unlike for a line, the pen style is collected even when the pen is hidden. "UseRangeColors" is
// written as a constant, and RestoreSurfaceValues has no branch for it, so a stored false has no
// effect.
void CollectSurfaceValues(const IChartSurfaceValues& surface, TSVArray& values)
{
    for (TSettingValue& v : values) {
        if (chartValueNamed(v, "PenVisible"))
            v.Value = surface.PenVisible();
        else if (chartValueNamed(v, "PenStyle"))
            v.Value = QVariant::fromValue<quint8>(uint8_t(surface.PenStyle()));
        else if (chartValueNamed(v, "StartColor"))
            v.Value = int32_t(surface.StartColor());
        else if (chartValueNamed(v, "EndColor"))
            v.Value = int32_t(surface.EndColor());
        else if (chartValueNamed(v, "UseRangeColors"))
            v.Value = true; // the surface always draws its colour range
        else if (chartValueNamed(v, "LegendEntry"))
            v.Value = LegendEditText(surface.Title());
    }
}

void RestoreSurfaceValues(IChartSurfaceValues& surface, const TSVArray& values)
{
    for (const TSettingValue& v : values) {
        if (chartValueNamed(v, "PenVisible")) {
            surface.SetPenVisible(StoredBool(v, true));
        } else if (chartValueNamed(v, "PenStyle")) {
            surface.SetPenStyle(StoredPenStyle(StoredInt(v, surface.PenStyle()), surface.PenStyle()));
        } else if (chartValueNamed(v, "StartColor")) {
            // A new start colour also becomes the colour of the series, whereas the end colour
            // below changes nothing else. When the stored colour equals the present start colour,
            // the series colour is left alone too.
            const auto color = quint32(StoredInt(v, int32_t(surface.StartColor())));
            if (color != surface.StartColor()) {
                surface.SetStartColor(color);
                surface.SetColor(color);
            }
        } else if (chartValueNamed(v, "EndColor")) {
            const auto color = quint32(StoredInt(v, int32_t(surface.EndColor())));
            if (color != surface.EndColor())
                surface.SetEndColor(color);
        } else if (chartValueNamed(v, "LegendEntry")) {
            surface.SetTitle(LegendTitle(surface.Title(), StoredString(v, LegendEditText(surface.Title()))));
        }
    }
}

// ---- wavelength line

void CollectWavelengthLineValues(int32_t tag, TSVArray& values)
{
    for (TSettingValue& v : values)
        if (chartValueNamed(v, "Tag"))
            v.Value = tag;
}

// Returns the tag instead of applying it, which leaves the caller to tell "nothing stored" from a
// height of 0.
std::optional<int32_t> RestoredWavelengthLineTag(const TSVArray& values)
{
    std::optional<int32_t> tag;
    for (const TSettingValue& v : values)
        if (chartValueNamed(v, "Tag"))
            tag = StoredInt(v, 0);
    // An entry "Tag" that cannot be read yields 0, not an empty result. Of two entries 12 and 30,
    // the 30 is returned.
    return tag;
}

} // namespace kivo
