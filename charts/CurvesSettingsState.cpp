/*
 * Holds the state of a curve settings dialog apart from its widgets. Reload copies the curves and,
 * like Choose, fills Controls from the chosen one; the colour methods then change Controls, and
 * AppliedCurves and ChangeFor turn it into changes for the caller to write. Nothing is written
 * back to m_curves, so a Reload is needed before the state shows changed series. The free
 * functions at the end convert legend titles to edit texts and back.
 */
#include "charts/CurvesSettingsState.h"

#include "core/GlobalGui.h"

namespace kivo {

namespace {

bool isMarked(const QString& title)
{
    // The size test comes first because front() must not be called on an empty string.
    return title.size() >= 2 && title.front() == QLatin1Char(EntryMarkStart);
}

} // namespace

QStringList CurveLineStyleItems()
{
    // The position in the list is the stored style number, so entries must not be reordered or
    // inserted in between.
    return {QStringLiteral("solid"), QStringLiteral("dash"), QStringLiteral("dot"), QStringLiteral("dash dot"),
        QStringLiteral("dash dot dot"), QStringLiteral("clear")};
}

QStringList CurvePointShapeItems()
{
    return {QStringLiteral("rectangle"), QStringLiteral("circle"), QStringLiteral("triangle"),
        QStringLiteral("triangle down"), QStringLiteral("cross"), QStringLiteral("diagonal cross"),
        QStringLiteral("star"), QStringLiteral("diamond"), QStringLiteral("small dot")};
}

void TCurvesSettingsState::Reload(const std::vector<TCurveLook>& curves)
{
    m_curves = curves;
    TCurvesControls& c = Controls;
    c.Chosen = -1;
    if (m_curves.empty()) {
        c.SettingsEnabled = false;
        if (c.SingleMode)
            c.SwatchVisible = false;
        return;
    }
    c.SettingsEnabled = true;
    // Setting the current mode again restores what an earlier empty list or a surface had hidden.
    // It has to run after m_curves is filled, which decides the swatch, and before
    // ShowCurveSettings, which hides controls again for a surface.
    SetSingleMode(c.SingleMode);
    if (c.SingleMode) {
        c.Chosen = 0;
        for (size_t i = 0; i < m_curves.size(); ++i)
            if (m_curves[i].Title.contains(QLatin1Char(EntryMarkStart)))
                c.Chosen = int32_t(i);
    }
    ShowCurveSettings();
}

void TCurvesSettingsState::SetSingleMode(bool single)
{
    TCurvesControls& c = Controls;
    c.SingleMode = single;
    c.ColorVisible = single;
    c.ColorDefaultVisible = single;
    c.SwatchVisible = single && !m_curves.empty();
}

void TCurvesSettingsState::Choose(int32_t entry)
{
    if (entry < 0 || size_t(entry) >= m_curves.size())
        return;
    Controls.Chosen = entry;
    ShowCurveSettings();
}

QStringList TCurvesSettingsState::Entries() const
{
    QStringList titles;
    if (Controls.SingleMode)
        for (const TCurveLook& curve : m_curves)
            titles << curve.Title;
    return titles;
}

void TCurvesSettingsState::ShowCurveSettings()
{
    if (m_curves.empty())
        return;
    TCurvesControls& c = Controls;
    // All-curves mode has no chosen curve, so the controls get neutral values and only the colour
    // comes from the first curve.
    if (!c.SingleMode) {
        c.EndColorVisible = false;
        c.PointsGroupVisible = true;
        c.PointsEnabled = true;
        c.LinesVisible = true;
        c.LineStyle = 0;
        c.Swatch = c.Color = SwatchColor(m_curves.front().Color);
        c.PointsVisible = true;
        c.PointShape = 0;
        c.ColorDefault = true;
        return;
    }
    if (c.Chosen < 0 || size_t(c.Chosen) >= m_curves.size())
        return;
    const TCurveLook& curve = m_curves[size_t(c.Chosen)];
    c.LinesVisible = curve.LineVisible;
    c.LineStyle = curve.LineStyle;
    c.Swatch = SwatchColor(curve.Color);
    c.ColorDefault = false;
    if (curve.Surface) {
        c.EndColorVisible = c.ColorVisible;
        c.ColorCaption = QStringLiteral("&Start Color");
        c.PointsGroupVisible = false;
        c.ColorDefaultVisible = false;
        c.PointsVisible = false;
        c.PointsEnabled = false;
        c.EndColor = SwatchColor(curve.EndColor);
    } else {
        c.EndColorVisible = false;
        c.ColorCaption = QStringLiteral("C&olor");
        c.ColorDefaultVisible = c.ColorVisible;
        c.PointsGroupVisible = true;
        c.PointsVisible = curve.PointsVisible;
        // Fitted curves have no markers.
        c.PointsEnabled = !curve.Fit;
        c.PointShape = curve.PointShape;
        c.ColorDefault = curve.Color == curve.PenColor;
    }
    // Both colours start out equal. Ticking "Default" later overwrites only Swatch, so unticking
    // it can bring this colour back from Color.
    c.Color = c.Swatch;
}

void TCurvesSettingsState::ColorDefaultClicked(bool checked)
{
    TCurvesControls& c = Controls;
    c.ColorDefault = checked;
    if (!checked) {
        c.Swatch = c.Color;
        return;
    }
    if (c.Chosen < 0 || size_t(c.Chosen) >= m_curves.size())
        return;
    const TCurveLook& curve = m_curves[size_t(c.Chosen)];
    c.Swatch = SwatchColor(curve.Surface ? curve.Color : curve.PenColor);
}

void TCurvesSettingsState::ColorChosen(quint32 color, bool end)
{
    TCurvesControls& c = Controls;
    if (end) {
        c.EndColor = color;
        return;
    }
    c.Swatch = c.Color = color;
    // The caption tells a line from a surface here, so its text must stay the same as the one set
    // in ShowCurveSettings. For a surface ColorDefault is left alone.
    if (c.ColorCaption == QStringLiteral("C&olor"))
        c.ColorDefault = false;
}

TCurveLookChange TCurvesSettingsState::ChangeFor(size_t index) const
{
    const TCurvesControls& c = Controls;
    TCurveLookChange change;
    if (index >= m_curves.size())
        return change;
    const TCurveLook& curve = m_curves[index];
    // In all-curves mode lines keep their own colours, while a surface still takes the swatch.
    change.WithColor = c.SingleMode || curve.Surface;
    change.Color = c.Swatch;
    change.EndColor = c.EndColor;
    change.LineVisible = c.LinesVisible;
    change.LineStyle = c.LineStyle;
    // In all-curves mode one PointsVisible serves all curves, so fitted ones are excluded here:
    // true && !(true && true) gives false. In single mode the control's value is taken as it is.
    change.PointsVisible = curve.Surface ? false : c.PointsVisible && !(curve.Fit && !c.SingleMode);
    // A negative shape, such as a list without a selection, counts as the first entry.
    change.PointShape = c.PointShape < 0 ? 0 : c.PointShape;
    return change;
}

std::vector<size_t> TCurvesSettingsState::AppliedCurves() const
{
    std::vector<size_t> indices;
    // Single mode without a valid choice gives an empty list, so Apply changes nothing.
    if (Controls.SingleMode) {
        if (Controls.Chosen >= 0 && size_t(Controls.Chosen) < m_curves.size())
            indices.push_back(size_t(Controls.Chosen));
    } else {
        for (size_t i = 0; i < m_curves.size(); ++i)
            indices.push_back(i);
    }
    return indices;
}

QString LegendEditText(QString title)
{
    // Only markers are blanked: an unmarked title keeps its first and last characters.
    if (isMarked(title))
        UnmarkText(title);
    // Trimmed last, so that blanks left by unmarking go together with those LegendTitle puts
    // around the text.
    return title.trimmed();
}

QStringList LegendEditTexts(const QStringList& titles)
{
    QStringList texts;
    for (qsizetype i = 0; i < titles.size() && i < MaxLegendEntries; ++i)
        texts << LegendEditText(titles[i]);
    return texts;
}

QStringList LegendWarningLines(int32_t curveCount)
{
    // 20 curves give no warning, 21 do. The texts below spell the number out and have to change
    // together with MaxLegendEntries.
    if (curveCount <= MaxLegendEntries)
        return {};
    return {QStringLiteral("Legend contains more than 20 entries!"),
        QStringLiteral("Only the first 20 entries are displayed!")};
}

QString LegendTitle(const QString& oldTitle, const QString& text)
{
    QString title = QLatin1Char(' ') + text.trimmed() + QLatin1Char(' ');
    // The old title decides, not the typed text, so a marked curve stays marked when it is
    // renamed.
    if (isMarked(oldTitle))
        MarkText(title);
    return title;
}

} // namespace kivo
