/*
 * Computes a fit page's geometry as plain rectangles, sizes the window around such pages, and
 * edits the ECx values in a process's fit settings. The layout constructor first gathers groups,
 * channels and wavelengths, then the common row count, then the column width that depends on it.
 * Next it places labels and grids, and last the formula, which needs the finished grids and may
 * push everything below it down. The ECx functions at the end work separately: they copy the
 * process's settings, change the copy and apply it.
 */
#include "charts/FitPageLayout.h"

#include "charts/ChartContracts.h"
#include "core/StringUtils.h"
#include "core/formats/NumberFormats.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/ProcessManager.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"
#include "model/CurveFitInterface.h"

#include <algorithm>
#include <map>

namespace kivo {

const QString TFitPageLayout::GroupCaptionText = QStringLiteral("Group:");
const QString TFitPageLayout::WavelengthCaptionText = QStringLiteral("Wavelength: ");
const QString TFitPageLayout::ODNoteText = QStringLiteral("Fit results are based on OD values");
const QString TFitPageLayout::CurveColorText = QStringLiteral("Curve Color:");

namespace {

const QString NoFormulaText = QStringLiteral(" no formula available! ");

// Stands in for font metrics when the caller passes no measuring function: 7 pixels per bold
// character, else 6, so the nine characters of "Formula: " in bold count as 63.
int defaultTextWidth(const QString& text, bool bold)
{
    return int(text.size()) * (bold ? 7 : 6);
}

} // namespace

// The match is case-sensitive and looks for "50" anywhere: "EC90" is removable, but "EC50" and
// also "IC150" are not.
bool IsRemovableECName(const QString& name)
{
    return (name.startsWith(QLatin1String("EC")) || name.startsWith(QLatin1String("IC")))
        && !name.contains(QLatin1String("50"));
}

bool HasDoseResponseFitObject(IFitParameterTable* table)
{
    TCurveFitResult* fit = table ? table->GetFitObject() : nullptr;
    return fit && fit->GetFitType() == ftDoseResp;
}

// The right end of the cell is (column + 1) * (columnWidth + 1) + 2 from the grid's left, and the
// button ends there. For a grid at 0,0 with columns of 100, column 1 and row 2 give x = 202 + 2 -
// 15 = 189 and y = 2 * 16 + 2 = 34.
QRect FitDeleteButtonRect(const QPoint& gridTopLeft, int columnWidth, int column, int row)
{
    const int size = FitRowHeight;
    return {gridTopLeft.x() + (column + 1) * (columnWidth + 1) + 2 - size,
        gridTopLeft.y() + row * (FitRowHeight + 1) + 2, size, size};
}

QString FitDeleteButtonTip(const QString& cellText)
{
    return QStringLiteral("Delete ") + cellText;
}

bool ParseECPercent(const QString& text, int& percent)
{
    const QString t = text.trimmed();
    // The length limit comes before the conversion, so toInt cannot overflow. " 07 " passes as 7;
    // "00" gets through here and fails the range check below.
    if (t.isEmpty() || t.size() > 2 || !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return false;
    const int value = t.toInt();
    if (value < 1 || value > 99)
        return false;
    // Written only on success: after a false return the caller's percent still has its old value.
    percent = value;
    return true;
}

// The constructor takes the largest of these counts over all results as RowCount, which gives
// every grid on the page the same height.
int FitResultRowCount(const TGuiFitResults& result)
{
    return (result.Table ? result.Table->GetCount() : 0) + (result.HasEnzymeFactors ? 2 : 0);
}

std::vector<TFitGridRow> FitGridRows(const TGuiFitResults& result, int rowCount)
{
    std::vector<TFitGridRow> rows;
    if (!result.Table) {
        // The failure text needs 32 characters on one line, so it is split over two rows as soon
        // as the common grid height offers them.
        if (rowCount > 1)
            rows = {{QStringLiteral("parameter calculation"), {}}, {QStringLiteral("failed"), {}}};
        else
            rows = {{QStringLiteral("param. calc. failed"), {}}};
        return rows;
    }
    // These two rows shift the table's parameters: with enzyme factors, parameter i stands in grid
    // row i + 2, so a row number is not a table index.
    if (result.HasEnzymeFactors) {
        rows.push_back({QStringLiteral("Enzyme Dilution Factor"), FormatFloatGeneral(result.EnzymeDilutionFactor)});
        rows.push_back({QStringLiteral("Extinction Coefficient"), FormatFloatGeneral(result.ExtinctionCoefficient)});
    }
    for (int i = 0; i < result.Table->GetCount(); ++i)
        rows.push_back({result.Table->GetName(i), FormatFloatGeneral(result.Table->GetValue(i))});
    return rows;
}

QString FitPageFormulaText(const std::vector<TGuiFitResults>& results)
{
    // The blank test ignores surrounding spaces, but the comparison with "No Concentrations" is
    // exact, and the formula is returned untrimmed.
    for (const TGuiFitResults& r : results)
        if (!r.Formula.trimmed().isEmpty() && r.Formula != QLatin1String("No Concentrations"))
            return QStringLiteral("Formula: ") + r.Formula;
    // PlaceFormulaAndNotes searches the finished text for "no formula available!" to decide on the
    // OD note, so both wordings must change together.
    return QStringLiteral("Formula: ") + NoFormulaText;
}

// Rect, Columns and ColumnWidth must be set before the call. For a grid at 3,50 that is 82 high
// with two columns of 86, half is 86: the label goes to 3,134 with width 86, the box to 91,134
// with width 85.
void TFitPageLayout::PlaceColourBox(TGrid& grid)
{
    const int half = (grid.ColumnWidth * grid.Columns) / 2;
    // QRect::bottom() is the last row inside the rectangle, so + 1 reaches the outer edge and + 2
    // is the gap.
    const int top = grid.Rect.bottom() + 1 + 2;
    grid.ColourLabel = QRect(grid.Rect.left(), top, half, FitLabelHeight);
    grid.ColourBox = QRect(grid.Rect.left() + half + 2, top, half - 1, FitLabelHeight);
}

TFitPageLayout::TFitPageLayout(
    const std::vector<TGuiFitResults>& results, bool showGroups, TMessTypID measType, const TTextWidth& textWidth)
    : ShowGroups(showGroups)
{
    // The steps below use results.front() and Grids.front(), so an empty list must leave here,
    // with all members at their defaults.
    if (results.empty())
        return;
    const TTextWidth measure = textWidth ? textWidth : TTextWidth(defaultTextWidth);

    // Groups by their letter number, channels by their first character, wavelengths by number.
    std::vector<int> groups;
    // For each result the index of its group in groups, in step with results; PlaceGrids uses it
    // to pick the group label.
    std::vector<int> resultGroup;
    QStringList channels;
    QStringList wavelengths;
    for (const TGuiFitResults& r : results) {
        const int number = LettersToNumber(r.GroupName);
        auto it = std::find(groups.begin(), groups.end(), number);
        // For a new group the iterator is at the end, so the difference equals the index at which
        // the number is appended just below. It has to be taken before push_back, which may
        // invalidate the iterator.
        resultGroup.push_back(int(it - groups.begin()));
        if (it == groups.end())
            groups.push_back(number);
        // "A1" and "A2" therefore count as one channel here, although PlaceGrids compares whole
        // channel names when it starts a new row.
        const QString first = r.Channel.left(1);
        if (!channels.contains(first))
            channels << first;
        if (!wavelengths.contains(r.ChromaticNo))
            wavelengths << r.ChromaticNo;
    }
    GroupCount = int(groups.size());
    ChannelCount = int(channels.size());
    WavelengthCount = int(wavelengths.size());
    // The product also exceeds 1 for two channels with one wavelength, so the captions on the left
    // appear in that case too.
    SeveralWavelengths = ChannelCount * WavelengthCount > 1;
    // Must be complete before the width is measured, because FitGridRows chooses the text of a
    // failed result by this count.
    for (const TGuiFitResults& r : results)
        RowCount = std::max(RowCount, FitResultRowCount(r));
    // Wide enough for the longest name or value in either cell of a row (a failed result's text spans both):
    // names and numbers are never cut.
    int needed = results.front().HasEnzymeFactors ? 220 : 175;
    for (const TGuiFitResults& r : results)
        for (const TFitGridRow& row : FitGridRows(r, RowCount)) {
            const int widest = std::max(measure(row.Name, false), measure(row.Value, false)) + FitCellPadding;
            // Both columns are equally wide, so the longer text counts twice. PlaceGrids reverses
            // this: a widest cell of 100 gives 203 here and (203 - 3) / 2 = 100 per column there.
            needed = std::max(needed, r.Table ? 2 * widest + 3 : widest + 3);
        }
    ColumnWidth = needed;
    // The 75 extra pixels keep a strip free at the left for the wavelength caption and labels.
    const int captionLeft = 3 + (SeveralWavelengths ? 75 : 0);

    if (ShowGroups) {
        GroupCaptionVisible = true;
        GroupCaption = QRect(captionLeft, 50, ColumnWidth / 3, FitLabelHeight);
        const int right = GroupCaption.left() + GroupCaption.width();
        // Labels are ColumnWidth + 6 apart. With width 175 and caption left 3, the caption ends at
        // 3 + 58 = 61, so the labels start at 67 and 248; the grids below take their left edges
        // from them.
        for (int i = 0; i < GroupCount; ++i)
            GroupLabels.push_back({QRect(right + 6 + i * (ColumnWidth + 6), 50, ColumnWidth, FitLabelHeight),
                groups[size_t(i)], NumberToLettersOrA(groups[size_t(i)])});
    } else {
        // The grids still need a label for their left edge, so one stands in for all groups and
        // every result is pointed at index 0; older indices could lie beyond this single entry.
        GroupLabels.push_back({QRect(captionLeft, 50, ColumnWidth, FitLabelHeight), 0, QString()});
        std::fill(resultGroup.begin(), resultGroup.end(), 0);
    }

    // This order matters: the second step reads the first and last grid and may shift all that has
    // been placed.
    PlaceGrids(results, resultGroup, measure);
    PlaceFormulaAndNotes(results, measType, measure);
}

// The wavelength caption and labels and one grid per result, a row per channel and wavelength.
void TFitPageLayout::PlaceGrids(
    const std::vector<TGuiFitResults>& results, const std::vector<int>& resultGroup, const TTextWidth& measure)
{
    int top = ShowGroups ? 70 : 50;
    if (SeveralWavelengths) {
        WavelengthCaptionVisible = true;
        WavelengthCaption = QRect(3, top, measure(WavelengthCaptionText, true), FitLabelHeight);
        top += 20;
    }

    const int height = FitGridHeight(RowCount);
    for (size_t i = 0; i < results.size(); ++i) {
        const TGuiFitResults& r = results[i];
        // Only neighbours are compared, so results of one channel and wavelength must follow each
        // other to share a row.
        const bool newRow
            = i == 0 || r.Channel != results[i - 1].Channel || r.ChromaticNo != results[i - 1].ChromaticNo;
        // A row takes its grid height plus 20 pixels. With 5 rows the step is 102: 82 for the
        // grid, 2 of gap, 15 for the colour box and 3 left over.
        if (newRow && i > 0)
            top += 16 * (RowCount + 1) + 6;
        if (newRow && SeveralWavelengths) {
            const int w = measure(r.ChromaticText, true);
            // Centres the label on the caption's width; a label wider than the caption starts
            // further left than the caption.
            const int left = WavelengthCaption.left() + (WavelengthCaption.width() - w) / 2;
            WavelengthLabels.push_back({QRect(left, top + 30, w, FitLabelHeight), r.ChromaticText, top});
        }
        TGrid grid;
        // One grid is added per result, even an invisible one, so Grids keeps the order and size
        // of results.
        grid.Result = int(i);
        grid.Group = resultGroup[i];
        grid.Columns = r.Table ? 2 : 1;
        grid.ColumnWidth = r.Table ? (ColumnWidth - 3) / 2 : ColumnWidth - 3;
        // Each column has a line of one pixel and the frame adds 2: with ColumnWidth 175 that is 2
        // * (86 + 1) + 2 = 176, which leaves 5 pixels before the next group's grid.
        grid.Rect = QRect(
            GroupLabels[size_t(grid.Group)].Rect.left(), top, grid.Columns * (grid.ColumnWidth + 1) + 2, height);
        grid.Visible = RowCount >= 1;
        PlaceColourBox(grid);
        Grids.push_back(grid);
    }
}

// The formula, the OD note and the EC box; a wrapped formula moves what stands below it.
void TFitPageLayout::PlaceFormulaAndNotes(
    const std::vector<TGuiFitResults>& results, TMessTypID measType, const TTextWidth& measure)
{
    FormulaText = FitPageFormulaText(results);
    // The whole formula on one line, up to a width that a screen holds; beyond it the label wraps.
    const int formulaWidth = measure(FormulaText, true) + FitCellPadding;
    FormulaRect = QRect(3, 10, std::clamp(formulaWidth, ColumnWidth, FitMaxFormulaWidth), FitLabelHeight);
    IFitParameterTable* firstTable = results.front().Table;
    // False only when there are several groups and the first result is a dose-response fit.
    // ComputeFitWindowSize leaves the right edge of an extent marked as anchored out of the page
    // width.
    FormulaAnchoredRight = GroupCount == 1 || !HasDoseResponseFitObject(firstTable);

    HasODNote = (measType == MESSID_ABSORP || measType == MESSID_SPECTRO)
        && !FormulaText.contains(QLatin1String("no formula available!"));
    if (HasODNote) {
        // Asks the table itself for its fit type, not its fit object as HasDoseResponseFitObject
        // does; the note then stands at 37 instead of 25.
        const bool lower = firstTable && firstTable->GetFitType() == ftDoseResp && GroupCount < 3;
        // As wide as its text: a wrapped note would be cut by its one-line height.
        ODNoteRect
            = QRect(3, 25 + (lower ? 12 : 0), std::max(ColumnWidth, measure(ODNoteText, false) + 4), FitLabelHeight);
    }

    HasECBox = std::any_of(
        results.begin(), results.end(), [](const TGuiFitResults& r) { return HasDoseResponseFitObject(r.Table); });
    if (HasECBox) {
        // With a single group the box stands to the right of the first grid; with several it goes
        // up beside the formula.
        if (GroupCount == 1) {
            const QRect& first = Grids.front().Rect;
            ECBoxRect = QRect(first.left() + first.width() + 20, first.top(), FitECBoxWidth, FitECBoxHeight);
        } else {
            const QRect& last = Grids.back().Rect;
            const int right = last.left() + last.width();
            // Right-aligned with the last grid, or further right where the formula needs the room.
            const int left = std::max(right - FitECBoxWidth, FormulaRect.left() + FormulaRect.width() + 40);
            ECBoxRect = QRect(left, FormulaRect.top() - 5, FitECBoxWidth, FitECBoxHeight);
            FormulaRect.setHeight(2 * FitLabelHeight);
        }
    }
    // A formula wider than a line wraps: what stands below it moves down by the extra lines.
    if (formulaWidth > FormulaRect.width()) {
        // Rounds the line count up and adds one spare line. A text of 1000 in a width of 900 gives
        // 2 + 1 = 3 lines, or 45 pixels: 30 more than a one-line label, 15 more than the two-line
        // one.
        const int lines = (formulaWidth + FormulaRect.width() - 1) / FormulaRect.width() + 1;
        const int extra = std::max(0, lines * FitLabelHeight - FormulaRect.height());
        FormulaRect.setHeight(FormulaRect.height() + extra);
        // The limit is the end of the formula's first line, 25. The OD note and the grids lie at
        // or below it and move; an ECx box beside the formula starts at 5 and stays.
        ShiftBelow(FormulaRect.top() + FitLabelHeight, extra);
    }
}

void TFitPageLayout::ShiftBelow(int top, int by)
{
    if (by <= 0)
        return;
    // Rectangles that were never placed have top 0, so they stay put for the limit of 25 used
    // here. FormulaRect is not in the list, since it grows instead of moving.
    const auto shift = [top, by](QRect& r) {
        if (r.top() >= top)
            r.translate(0, by);
    };
    shift(GroupCaption);
    for (TGroupLabel& g : GroupLabels)
        shift(g.Rect);
    shift(WavelengthCaption);
    for (TWavelengthLabel& w : WavelengthLabels) {
        shift(w.Rect);
        // RowTop has to move with the grids, as it records the top of the row the label belongs
        // to.
        w.RowTop += w.RowTop >= top ? by : 0;
    }
    for (TGrid& g : Grids) {
        shift(g.Rect);
        shift(g.ColourLabel);
        shift(g.ColourBox);
    }
    shift(ODNoteRect);
    shift(ECBoxRect);
}

std::vector<std::pair<int, int>> LineUpFitGrids(std::vector<TFitGridPlace>& grids, int rowCount)
{
    const int height = FitGridHeight(rowCount);
    std::vector<int> tops;
    for (TFitGridPlace& g : grids) {
        g.Rect.setHeight(height);
        // Grids form a row only if their tops are exactly equal.
        if (std::find(tops.begin(), tops.end(), g.Rect.top()) == tops.end())
            tops.push_back(g.Rect.top());
    }
    std::sort(tops.begin(), tops.end());
    std::vector<std::pair<int, int>> moved; // old top, new top
    int previousBottom = 0;
    for (size_t i = 0; i < tops.size(); ++i) {
        int newTop = tops[i];
        // The colour boxes of the row above need their 2 + 15 pixels and a small gap.
        if (i > 0 && newTop < previousBottom + 21)
            newTop = previousBottom + 21;
        moved.emplace_back(tops[i], newTop);
        previousBottom = newTop + height;
    }
    for (TFitGridPlace& g : grids) {
        for (const auto& [oldTop, newTop] : moved)
            if (g.Rect.top() == oldTop) {
                g.Rect.moveTop(newTop);
                // Without leaving the loop, a grid moved from 140 to 153 could match a later old
                // top of 153 and be moved a second time.
                break;
            }
        TFitPageLayout::TGrid grid;
        grid.Rect = g.Rect;
        grid.ColumnWidth = g.ColumnWidth;
        // Recovers the column count from the width: (176 - 2) / (86 + 1) = 2. A column width of 0
        // would divide by zero, so it counts as one column.
        grid.Columns = g.ColumnWidth > 0 ? std::max(1, (g.Rect.width() - 2) / (g.ColumnWidth + 1)) : 1;
        TFitPageLayout::PlaceColourBox(grid);
        g.ColourLabel = grid.ColourLabel;
        g.ColourBox = grid.ColourBox;
    }
    return moved;
}

TFitWindowSize ComputeFitWindowSize(const std::vector<std::vector<TFitPageExtent>>& pages, int tabWidth, int scrollBar)
{
    TFitWindowSize size;
    int width = 0;
    int height = 0;
    for (const auto& page : pages)
        for (const TFitPageExtent& c : page) {
            if (!c.Visible)
                continue;
            // An anchored control adds nothing to the width but still counts for the height below.
            if (!c.AnchoredRight)
                width = std::max(width, c.Rect.left() + c.Rect.width());
            height = std::max(height, c.Rect.top() + c.Rect.height());
        }
    width += 20;
    size.TabsOnLeft = pages.size() >= 2;
    if (size.TabsOnLeft)
        width += tabWidth;
    height += FitPageTop;
    size.PageControl = QSize(width, height);

    int clientWidth = width;
    int clientHeight = height + FitButtonBarHeight;
    // Each bar takes room from the other direction, so the vertical one is decided first, then the
    // horizontal one, then the vertical one again. With bars of 17, a page control of 1030 x 720
    // needs 761 in height and fits, but the horizontal bar raises that to 778 and brings the
    // vertical bar too.
    size.VerticalScrollBar = clientHeight > FitMaxWindowHeight;
    if (size.VerticalScrollBar)
        clientWidth += scrollBar;
    size.HorizontalScrollBar = clientWidth > FitMaxWindowWidth;
    if (size.HorizontalScrollBar) {
        clientHeight += scrollBar;
        if (!size.VerticalScrollBar && clientHeight > FitMaxWindowHeight) {
            size.VerticalScrollBar = true;
            clientWidth += scrollBar;
        }
    }
    size.Client = QSize(std::min(clientWidth, FitMaxWindowWidth), std::min(clientHeight, FitMaxWindowHeight));
    size.Panel = QSize(size.Client.width(), size.Client.height() - FitButtonBarHeight);
    // What remains visible between the bars. In the example the panel is 1024 x 727 and the view
    // 1007 x 710, so the scroll ranges become 23 and 10.
    const QSize view(size.Panel.width() - (size.VerticalScrollBar ? scrollBar : 0),
        size.Panel.height() - (size.HorizontalScrollBar ? scrollBar : 0));
    size.HorizontalMaximum = std::max(0, size.PageControl.width() - view.width());
    size.VerticalMaximum = std::max(0, size.PageControl.height() - view.height());
    return size;
}

namespace {

// Null without a manager, for an unknown process and for a process of another kind; the callers
// treat all three alike.
TStandardsCalcProcess* standardsProcess(int32_t processId)
{
    IEngineProcessManager* manager = GetEngineProcessManager();
    return manager ? dynamic_cast<TStandardsCalcProcess*>(manager->GetProcess(processId)) : nullptr;
}

} // namespace

bool ProcessECValuesLocked(int32_t processId)
{
    // The global flag locks every process, whatever its chain says. Without it, a missing process
    // or chain counts as not locked; the add and remove functions reject a missing process
    // themselves.
    if (TestRunSigned)
        return true;
    IEngineProcessManager* manager = GetEngineProcessManager();
    const TEvaluationProcess* process = manager ? manager->GetProcess(processId) : nullptr;
    return process && process->Chain() && process->Chain()->IsSigned();
}

bool AddProcessECValue(int32_t processId, int percent)
{
    TStandardsCalcProcess* process = standardsProcess(processId);
    if (!process || percent < 1 || percent > 99 || ProcessECValuesLocked(processId))
        return false;
    TStdCalcObj settings = process->Settings();
    settings.AddECValue(percent);
    // The fit objects have the value already: nothing is fitted again.
    process->ApplySettings(settings, false);
    // The settings are read again after applying, so the result tells whether the process now
    // holds the percent. It is also true if the value was there before.
    const TIArray& kept = process->Settings().ECxValues;
    return std::find(kept.begin(), kept.end(), percent) != kept.end();
}

bool RemoveProcessECValue(int32_t processId, const QString& name)
{
    TStandardsCalcProcess* process = standardsProcess(processId);
    if (!process || !IsRemovableECName(name) || ProcessECValuesLocked(processId))
        return false;
    bool ok = false;
    // "EC90" gives 90. A bare "EC" passes the name test but has no number, so the conversion fails
    // and nothing is applied.
    const int percent = ExtractFirstDigitRun(name).toInt(&ok);
    if (!ok)
        return false;
    TStdCalcObj settings = process->Settings();
    settings.RemoveECValue(percent);
    process->ApplySettings(settings, false);
    // Unlike adding, this does not read the settings back: true means that they were applied, not
    // that the percent had been among them.
    return true;
}

} // namespace kivo
