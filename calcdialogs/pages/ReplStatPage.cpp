/*
 * Keeps one settings object per statistic and points m_selected at the one the method box shows.
 * Showing the page, choosing a statistic, entering a percent and EditReplStat all end in
 * MethodChange, which takes over the selection and the percent; Apply then passes that object on.
 * The box must have been filled by ShowPage before the others can select anything.
 */
#include "calcdialogs/pages/ReplStatPage.h"

#include "calcdialogs/CalculationController.h"
#include "core/GlobalPaths.h"

namespace kivo {

TReplStatPageController::TReplStatPageController(ICalculationsView* form, TCalculationController* controller)
    : TBuiltPageController(form, controller)
{
    m_percent.SetAllowFloat(false);
    m_percent.SetMinimumValue(1);
    m_percent.SetMaximumValue(99);
    m_percent.SetValue(50);
    // The array position equals the enum value, so a box index finds its settings object directly.
    for (size_t i = 0; i < m_statistics.size(); ++i)
        m_statistics[i].CalcTypeID = TStatCalc(i);
}

void TReplStatPageController::ShowPage()
{
    if (m_methodBox.Items.isEmpty()) {
        for (size_t i = 0; i < m_statistics.size(); ++i) {
            QString text = QString::fromUtf8(StatCalcNames[i]);
            if (TStatCalc(i) == CALCID_MEDIAN && EnableQuantile)
                text += QStringLiteral(" / ") + QStringLiteral("Quantile");
            m_methodBox.Items << text;
        }
    }
    // Every showing starts with the average.
    m_methodBox.Index = 0;
    MethodChange();
    m_inputBox.Enabled = !(FController && FController->IsChangeMode());
    SelectHeldInput();
    Changed();
}

void TReplStatPageController::MethodChange()
{
    m_selected = m_methodBox.HasSelection() ? &m_statistics[size_t(m_methodBox.Index)] : nullptr;
    // The percent goes into whichever statistic is selected. An entry outside 1 to 99 or not a
    // whole number counts as 50 here.
    if (m_selected)
        m_selected->PercentOfMedian = m_percent.IsValid() ? m_percent.IntValue() : 50;
    m_percentVisible = m_selected && m_selected->CalcTypeID == CALCID_MEDIAN && EnableQuantile;
    Changed();
    FormDataChanged();
}

void TReplStatPageController::MethodSelected(int index)
{
    if (index < 0 || index >= m_methodBox.Items.size())
        return;
    m_methodBox.Index = index;
    MethodChange();
}

void TReplStatPageController::PercentEntered(const QString& text)
{
    m_percent.Validate(text);
    MethodChange();
}

void TReplStatPageController::EditReplStat(TStatCalc statistic, int32_t quantilePercent)
{
    // Nothing happens before the first ShowPage, because the box has no entries to select yet.
    if (size_t(statistic) >= m_statistics.size() || m_methodBox.Items.isEmpty())
        return;
    m_methodBox.Index = int(statistic);
    if (statistic == CALCID_MEDIAN)
        m_percent.Validate(QString::number(quantilePercent));
    MethodChange();
}

bool TReplStatPageController::Apply()
{
    TEvaluationProcess* input = SelectedInput();
    // A missing statistic or input fires nothing and still returns true.
    if (!m_selected || !input)
        return true;
    FInput1 = input;
    if (Requests())
        Requests()->DlgConfirmedRepStat(Target(), *m_selected);
    return true;
}

} // namespace kivo
