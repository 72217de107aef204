#pragma once
// The rules of the "Curves settings" dialog and its legend editor: the curve list of single-curve mode, what the
// settings show for the chosen curve (a line or the surface of the 3-D view), what Apply writes into one curve or
// all of them, and the legend titles. The chart layer (charts/widgets) reads its series into TCurveLook records
// and writes TCurveLookChange back.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace kivo {

// The line styles and point shapes of the two lists, numbered as the pens and pointers are.
QStringList CurveLineStyleItems(); // "solid" 0 ... "clear" 5
QStringList CurvePointShapeItems(); // "rectangle" 0 ... "small dot" 8

// One series as the dialog reads it; colours are $00BBGGRR, negative values system colours.
struct TCurveLook {
    QString Title;
    bool Surface = false;
    bool Fit = false; // one of the controller's active fitted curves
    bool LineVisible = true;
    int32_t LineStyle = 0;
    bool PointsVisible = true;
    int32_t PointShape = 0;
    qint64 Color = 0; // the series colour; the surface's start colour
    qint64 PenColor = 0; // the line pen's colour
    qint64 EndColor = 0; // the surface's end colour
};

// The controls of the settings group.
struct TCurvesControls {
    bool SingleMode = true;
    bool SettingsEnabled = false;
    int32_t Chosen = -1; // entry of the curve list
    QString ColorCaption = QStringLiteral("C&olor");
    bool ColorVisible = true; // BColor
    bool ColorDefaultVisible = true;
    bool SwatchVisible = false;
    bool EndColorVisible = false;
    bool PointsGroupVisible = true;
    bool PointsEnabled = true;
    bool LinesVisible = true;
    int32_t LineStyle = 0;
    bool PointsVisible = true;
    int32_t PointShape = 0;
    bool ColorDefault = true;
    quint32 Swatch = 0; // what the swatch shows; Apply takes it
    quint32 Color = 0; // the chosen colour
    quint32 EndColor = 0; // the end swatch and the chosen end colour
};

// What Apply writes into one series.
struct TCurveLookChange {
    bool WithColor = false;
    quint32 Color = 0;
    quint32 EndColor = 0; // surface only
    bool LineVisible = true;
    int32_t LineStyle = 0;
    bool PointsVisible = true; // line series only
    int32_t PointShape = 0;
};

class TCurvesSettingsState {
public:
    // A system colour read back from a swatch counts as black.
    static quint32 SwatchColor(qint64 color) { return color < 0 ? 0u : quint32(color); }

    // The series of the controller: the list entries and the chosen one (the last marked with "<", else the first).
    void Reload(const std::vector<TCurveLook>& curves);
    void SetSingleMode(bool single);
    void Choose(int32_t entry);
    QStringList Entries() const;
    // "Default" clicked: the swatch shows the chosen curve's own colour, or the chosen colour when unchecked.
    void ColorDefaultClicked(bool checked);
    // A colour dialog confirmed (end: "&End Color").
    void ColorChosen(quint32 color, bool end);
    // What Apply writes into the curve at index (all-curves mode: every curve, without colour unless a surface).
    TCurveLookChange ChangeFor(size_t index) const;
    // The curves Apply changes.
    std::vector<size_t> AppliedCurves() const;

    TCurvesControls Controls;

private:
    void ShowCurveSettings();

    std::vector<TCurveLook> m_curves;
    quint32 m_swatchBeforeDefault = 0;
};

// The legend editor: at most this many curves are renamed.
inline constexpr int32_t MaxLegendEntries = 20;
// A curve title as the user edits and the run's settings keep it: without selection markers, trimmed.
QString LegendEditText(QString title);
// The edits' start texts: the first MaxLegendEntries titles as LegendEditText gives them.
QStringList LegendEditTexts(const QStringList& titles);
// The two lines shown for more curves than edits; empty otherwise.
QStringList LegendWarningLines(int32_t curveCount);
// The new title of a curve: " " + text + " ", marked again when the old title began with "<".
QString LegendTitle(const QString& oldTitle, const QString& text);

} // namespace kivo
