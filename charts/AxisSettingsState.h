#pragma once
// The rules of the "Axis settings" dialog: what its controls show for one axis, which of them are enabled, how an
// entered increment is rounded and the order in which Apply writes into the axis and asks the controller to
// check, relabel and store it. The chart layer (charts/widgets) hands over the axis as a TAxisDialogAxis and
// receives the writes through IAxisSettingsTarget.

#include "charts/AxisScale.h"
#include "core/formats/NumberFormats.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kivo {

// One axis as the dialog reads it.
struct TAxisDialogAxis {
    QStringList ChartTitle; // the chart title's lines
    TNumberFormatRec NumberFormat; // of the reference; Explicit: its own label format
    double LowerLimit = -1.7e308; // NaN: none
    bool AutoIncrement = true;
    double DesiredIncrement = 0;
    TAxisScale Scale;
    double ShownMinimum = 0; // the range the chart computes now
    double ShownMaximum = 0;
    bool Visible = true;
    QString Title;
};

// What Apply writes and asks, in its order.
class IAxisSettingsTarget {
public:
    virtual ~IAxisSettingsTarget() = default;
    // Empty lines: the title is hidden.
    virtual void SetChartTitle(const QStringList& lines) = 0;
    virtual void SetAxisTitle(const QString& title) = 0;
    virtual void SetLabelFormat(const TNumberFormatRec& format) = 0;
    // The controller's scaling check; may clear log and append message lines.
    virtual bool CheckAxisScaling(
        bool autoScale, bool zeroBased, bool& log, double minimum, double maximum, QString& message)
        = 0;
    virtual void SetAxisVisible(bool visible) = 0;
    virtual void SetIncrement(double increment, bool automatic) = 0;
    // No message: the label width is measured again, the axis reloaded, its labels updated and the controller
    // stores the settings (it may hand over another axis).
    virtual void Applied(bool checkResult) = 0;
};

// The controls of the dialog as plain values.
struct TAxisDialogControls {
    QString ChartTitle;
    QString Description;
    bool Visible = true;
    bool AutoScale = false;
    bool ZeroBased = false;
    bool ZeroBasedEnabled = true;
    bool ZeroBasedVisible = true;
    bool MinMaxEnabled = true;
    bool AllowFloat = true;
    double Minimum = 0;
    bool MinimumValid = true;
    double Maximum = 0;
    bool MaximumValid = true;
    double Increment = 0;
    bool IncrementValid = true;
    bool IncrementEnabled = true;
    bool Log = false;
    bool TimeLabelVisible = false;
    QString TimeLabel; // "Time values in seconds:"
};

// The dialog's pages; the vertical one chooses among the vertical axes.
enum TAxisPage : int { apVertical = 0, apHorizontal = 1, apDepth = 2 };

// The entry that takes the focus when Apply or auto scale stops.
enum class TAxisEntry { None, Increment, Minimum, Maximum };

struct TAxisPageChoice {
    int Page = apVertical;
    int VerticalIndex = -1;
};

struct TAxisApplyResult {
    bool Applied = false;
    TAxisEntry Focus = TAxisEntry::None;
    QString Message; // for the "Apply axis settings!" box
};

class TAxisSettingsState {
public:
    static QString FormatText(const TNumberFormatRec& format); // "Floating-Point Representation" ...
    static QString DigitsText(const TNumberFormatRec& format); // "Digits: 3"
    static bool DigitsVisible(const TNumberFormatRec& format) { return format.Format != tnScience; }

    // Shows the axis in the controls; the label format being edited and its default follow the axis.
    void Load(const TAxisDialogAxis& axis);
    bool HasAxis() const { return m_hasAxis; }
    void Forget() { m_hasAxis = false; }
    // Enabling rules; AutoScaleChanged answers the entry that keeps the focus (then auto scale is unchecked again).
    TAxisEntry AutoScaleChanged(bool canFocus);
    void LogChanged();
    // An entered increment as the axis labels can show it.
    double RoundIncrement(double increment) const;
    TAxisApplyResult Apply(IAxisSettingsTarget& target);
    // A page may change only while the three entries hold valid values.
    bool EntriesValid() const { return Controls.MinimumValid && Controls.MaximumValid && Controls.IncrementValid; }
    // A confirmed number format dialog.
    void SetEditedFormat(const TNumberFormatDef& format) { EditedFormat = format; }
    // The standard formats changed: the default label format follows the axis' value class.
    void RecomputeDefaultFormat();
    // A value in the axis' own label format; empty without an axis.
    QString FormatEntryValue(double value) const;
    // The label format as the format box shows it (the edited digits and representation), as the number format
    // dialog edits it (with the edited fixed digits) and its standard there (the default's).
    TNumberFormatRec ShownLabelFormat() const;
    TNumberFormatRec EditedLabelFormat() const;
    TNumberFormatRec StandardLabelFormat() const;
    // The axis id the controller loads for a page (TAxisPage) with the vertical selection at that index: vertical
    // axes by their 1-based place, 0 the horizontal, -1 the depth axis.
    static int32_t AxisIdOfPage(int page, int verticalIndex);
    // The axis a page loads with verticalCount vertical axes listed: none on the vertical page without vertical
    // axes; there no selection becomes the first axis (verticalIndex is set to it).
    static std::optional<int32_t> AxisToLoad(int page, int verticalCount, int& verticalIndex);
    // The page a request opens and the vertical axis it selects (-1: the selection stays): the horizontal page
    // for a clicked x axis, else the vertical page with the requested axis when it is listed.
    static TAxisPageChoice OpeningPage(bool horizontal, int32_t axisIndex, int verticalCount);

    TAxisDialogControls Controls;
    TNumberFormatRec AxisFormat;
    TNumberFormatDef EditedFormat;
    TNumberFormatDef DefaultFormat;

private:
    bool m_hasAxis = false;
};

} // namespace kivo
