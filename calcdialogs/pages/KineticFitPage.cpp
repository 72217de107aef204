/*
 * Holds the state of a page on which a fit method is chosen and its result parameters are ticked
 * and given aliases. The methods and the entries of the method box share one index, and a change
 * of method rebuilds the parameter rows from m_settings. Apply gathers method, asymptotes, range
 * and ticked parameters into one request. ShowPage fills the method list and returns to its first
 * entry, so LoadSettings, which searches that list, must follow it.
 */
#include "calcdialogs/pages/KineticFitPage.h"

#include "calcdialogs/CalculationController.h"
#include "core/formats/FormatSettings.h"
#include "engine/Ranges.h"
#include "engine/kinds/fits/KineticFitProcess.h"
#include "model/Statistics.h"

#include <cmath>

namespace kivo {

namespace {

// Halves to the even neighbour.
int RoundEven(double value)
{
    // nearbyint follows the current rounding mode, by default to nearest with ties to even: 37.5
    // gives 38, but 52.5 gives 52.
    return int(std::nearbyint(value));
}

} // namespace

// ---- TNameAliasController

void TKineticFitPageController::TNameAliasController::AddRow(const QString& name, const QString& alias)
{
    TRow row;
    row.Name = name;
    row.Alias = alias;
    // Computed before the row is appended, so the first row lies at 18.75, rounded to 19, and the
    // second at 37.5, rounded to 38.
    row.Top = RoundEven(double(m_rows.size() + 1) * 18.75);
    m_rows.push_back(row);
    // The count now includes the new row: one row gives 2 * 18.75 + 15 = 52.5, rounded to 52.
    m_groupHeight = RoundEven(double(m_rows.size() + 1) * 18.75 + 15);
}

// ---- TKineticFitPageController

TKineticFitPageController::TKineticFitPageController(ICalculationsView* form, TCalculationController* controller)
    : TRangePageController(form, controller, 1)
    , m_textWidth([](const QString& text) { return int(text.size()) * 7; })
{
    m_settings.SetFitType(ftLinReg);
}

void TKineticFitPageController::DataChanged()
{
    Changed();
    // The controller hears of changes only while this page is the current one; Changed runs in
    // either case.
    if (FController && FController->CurrentPage() == this)
        FController->DataChanged();
}

void TKineticFitPageController::FillMethods()
{
    // Box items are added in the order of m_methods, so the box index serves as the index into it.
    m_methods = TKineticFitProcess::GetKineticFitTypes();
    m_methodBox.Items.clear();
    for (const TFitTypeClass& method : m_methods) {
        QString text = method.Caption;
        const QString marks = GetLogAxisMarks(method.FitType, method.XValuesLog, method.YValuesLog);
        // In the fixed-pitch font the stars stand under the headings "log. X values" and "log. Y values".
        if (!marks.trimmed().isEmpty()) {
            // Pads with blanks until the marks can start at a common column. With the
            // constructor's measure of 7 per character, a caption of 10 characters starts at 70
            // and each blank adds 7. The measure must grow with every blank, or the loop would not
            // end.
            while (m_textWidth(text) < MarkColumnWidth)
                text += QLatin1Char(' ');
            text += QStringLiteral("   ") + marks;
        }
        m_methodBox.Items << text;
    }
}

void TKineticFitPageController::ReapplyDecimalSeparators()
{
    m_fixed.ReapplyDecimalSeparator(CurrentDecimalSeparator());
    Changed();
}

void TKineticFitPageController::ShowPage()
{
    TRangePageController::ShowPage();
    m_fixed.ReapplyDecimalSeparator(CurrentDecimalSeparator());
    // The list is filled on the first showing and kept for later ones.
    if (m_methodBox.Items.isEmpty())
        FillMethods();
    // A method locked by a changed fit's used results is free again.
    m_methodBox.Enabled = true;
    if (!m_methodBox.Items.isEmpty()) {
        m_methodBox.Index = 0;
        m_settings.SetFitTypeClass(m_methods.front());
    }
    // MethodChanged rebuilds the rows only when a method is selected, so this call covers an empty
    // method list.
    RebuildParameterRows();
    m_fixed.Switch.Checked = m_settings.HasFixedBottomTop();
    MethodChanged();
}

void TKineticFitPageController::TakeSelectedMethod()
{
    if (m_methodBox.HasSelection() && size_t(m_methodBox.Index) < m_methods.size())
        m_settings.SetFitTypeClass(m_methods[size_t(m_methodBox.Index)]);
}

void TKineticFitPageController::MethodChanged()
{
    if (m_methodBox.HasSelection()) {
        TakeSelectedMethod();
        // Rebuilding discards ticks and aliases, which is why LoadSettings restores them after the
        // method.
        RebuildParameterRows();
    }
    // Only the visibility changes here. The tick survives a switch to another method, so Apply
    // tests the fit type as well.
    m_fixed.Switch.Visible = m_settings.GetFitType() == ftDoseResp;
    DataChanged();
}

void TKineticFitPageController::RebuildParameterRows()
{
    m_rows.Clear();
    TSArray names;
    GetFitParameterNames(m_settings, names);
    // A single empty name counts as no parameters, and the row list then stays empty.
    m_rowsVisible = !names.empty() && !(names.size() == 1 && names.front().isEmpty());
    if (!m_rowsVisible)
        return;
    for (const QString& name : names)
        m_rows.AddRow(name, QString());
}

void TKineticFitPageController::MethodSelected(int index)
{
    if (!m_methodBox.Enabled || index < 0 || index >= m_methodBox.Items.size())
        return;
    m_methodBox.Index = index;
    MethodChanged();
}

void TKineticFitPageController::PredefineClicked(bool checked)
{
    m_fixed.Switch.Checked = checked;
    DataChanged();
}

void TKineticFitPageController::BottomEntered(const QString& text)
{
    m_fixed.BottomEntered(text);
    DataChanged();
}

void TKineticFitPageController::TopEntered(const QString& text)
{
    m_fixed.TopEntered(text);
    DataChanged();
}

void TKineticFitPageController::RowChecked(int row, bool checked)
{
    // LoadSettings disables the rows of parameters that are in use, and those keep their tick and
    // alias.
    if (row < 0 || row >= m_rows.Count() || !m_rows.Rows()[size_t(row)].Enabled)
        return;
    m_rows.SetChecked(row, checked);
    DataChanged();
}

void TKineticFitPageController::AliasEdited(int row, const QString& text)
{
    if (row < 0 || row >= m_rows.Count() || !m_rows.Rows()[size_t(row)].Enabled)
        return;
    m_rows.SetAlias(row, text);
    DataChanged();
}

bool TKineticFitPageController::Apply()
{
    if (!m_methodBox.HasSelection() || size_t(m_methodBox.Index) >= m_methods.size())
        return true;
    const TFitTypeClass& method = m_methods[size_t(m_methodBox.Index)];
    m_settings.SetFitTypeClass(method);
    m_settings.XValuesLog = method.XValuesLog;
    m_settings.YValuesLog = method.YValuesLog;
    // m_settings keeps its values between calls, so asymptotes from an earlier Apply are cleared.
    // NaN stays in place unless the switch is ticked for a dose-response fit.
    m_settings.Bottom = std::nan("");
    m_settings.Top = std::nan("");
    if (m_fixed.Switch.Checked && m_settings.GetFitType() == ftDoseResp)
        m_fixed.Read(m_settings.Bottom, m_settings.Top);

    const TRangeCheck check = CheckRange(QStringLiteral(
        "Please select a range for fitting!\rCreate a range first, if no range is in the drop down list!"));
    // A cancelled check returns true and every other result except Go returns false; neither sends
    // a request.
    if (check != TRangeCheck::Go)
        return check == TRangeCheck::Cancelled;
    TEvaluationProcess* input = SelectedInput();
    if (!input)
        return true;
    FInput1 = input;
    TRange* range = CurrentRange();
    const bool go = ConfirmBaseline(input, range);

    T2SArray pairs;
    TSArray names;
    GetFitParameterNames(m_settings, names);
    // The rows were built from names delivered by the same function, so row i belongs to name i.
    // The second bound protects against a list shorter than the rows.
    for (int i = 0; i < m_rows.Count() && size_t(i) < names.size(); ++i)
        if (m_rows.IsChecked(i))
            AppendToStringPairArray(pairs, names[size_t(i)], m_rows.GetAlias(i));
    // When ConfirmBaseline declines, nothing is sent and m_settings keeps its former range.
    if (Requests() && go) {
        m_settings.Range = range;
        Requests()->DlgConfirmedKineticFitCalc(Target(), m_settings, pairs);
    }
    return true;
}

void TKineticFitPageController::LoadSettings(
    const TKinFitObj& settings, const T2SArray& parameters, const TBArray& inUse)
{
    m_settings = settings;
    m_methodBox.Index = -1;
    for (size_t i = 0; i < m_methods.size(); ++i) {
        const TFitTypeClass& method = m_methods[i];
        // All three must agree, because entries with the same fit type can differ in their
        // logarithmic axes.
        if (method.FitType == settings.GetFitType() && method.XValuesLog == settings.XValuesLog
            && method.YValuesLog == settings.YValuesLog) {
            m_methodBox.Index = int(i);
            break;
        }
    }
    if (m_methodBox.HasSelection())
        MethodChanged();
    // MethodChanged took the method's class; the stored settings keep their own asymptotes and range.
    m_fixed.Switch.Checked = settings.HasFixedBottomTop();
    if (settings.Range && SelectRangeNumber(settings.Range->GetID()))
        RangeSelected();
    // Shown only when the switch is ticked, since otherwise the settings hold no fixed asymptotes
    // to display.
    if (m_fixed.Switch.Checked)
        m_fixed.Show(settings.Bottom, settings.Top);
    for (size_t p = 0; p < parameters.size(); ++p) {
        for (int i = 0; i < m_rows.Count(); ++i) {
            // Only the row's name is trimmed, so the stored name has to be free of surrounding
            // blanks to match. The first matching row is taken.
            if (m_rows.GetName(i).trimmed() != parameters[p].first)
                continue;
            m_rows.SetChecked(i, true);
            m_rows.SetAlias(i, parameters[p].second);
            // inUse runs parallel to parameters and may be shorter; a missing entry counts as not
            // in use. One parameter in use locks its row and the whole method box, as another
            // method would rebuild the rows and lose it.
            if (p < inUse.size() && inUse[p]) {
                m_rows.SetRowEnabled(i, false);
                m_methodBox.Enabled = false;
            }
            break;
        }
    }
    DataChanged();
}

} // namespace kivo
