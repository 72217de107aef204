#pragma once
// The kinetic curve fitting page: a fit method over the curves of a range, with Bottom and Top predefined for the
// 4-parameter fit, and the fit's parameters that become result processes of their own (each with an alias). Apply
// fires the fit settings with the chosen (name, alias) pairs.

#include "calcdialogs/pages/StdCalcPage.h"
#include "calcdialogs/ranges/RangePageController.h"
#include "model/FitObj.h"

#include <functional>
#include <vector>

namespace kivo {

class TKineticFitPageController : public TRangePageController {
public:
    // The parameter rows: a check box with the parameter's name and an alias field each, laid out in one column
    // inside their group box, which grows with them.
    class TNameAliasController {
    public:
        struct TRow {
            QString Name;
            QString Alias;
            bool Checked = false;
            bool Enabled = true;
            int Top = 0; // inside the group box
        };
        static constexpr int CheckLeft = 10;
        static constexpr int CheckWidth = 90;
        static constexpr int EditLeft = CheckLeft + CheckWidth + 10;
        static constexpr int EditWidth = 100;

        void AddRow(const QString& name, const QString& alias);
        void Clear() { m_rows.clear(); }
        int Count() const { return int(m_rows.size()); }
        QString GetName(int i) const { return m_rows.at(size_t(i)).Name; }
        bool IsChecked(int i) const { return m_rows.at(size_t(i)).Checked; }
        QString GetAlias(int i) const { return m_rows.at(size_t(i)).Alias; }
        void SetChecked(int i, bool checked) { m_rows.at(size_t(i)).Checked = checked; }
        void SetAlias(int i, const QString& text) { m_rows.at(size_t(i)).Alias = text; }
        void SetRowEnabled(int i, bool enabled) { m_rows.at(size_t(i)).Enabled = enabled; }
        const std::vector<TRow>& Rows() const { return m_rows; }
        // The group box's height after the last row added (kept when the rows are cleared).
        int GroupHeight() const { return m_groupHeight; }

    private:
        std::vector<TRow> m_rows;
        int m_groupHeight = 0;
    };

    TKineticFitPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpKineticCurveFit; }
    void ShowPage() override;
    void ReapplyDecimalSeparators() override;
    // A fit being changed, after ShowPage: its result parameters (name, alias) and whether another process uses
    // each; a used one locks its row and the method box.
    void LoadSettings(const TKinFitObj& settings, const T2SArray& parameters, const TBArray& inUse);

    // The method box measures its texts in its own font; without a widget a fixed pitch of 7 pixels.
    void SetTextWidth(std::function<int(const QString&)> width) { m_textWidth = std::move(width); }

    // ---- the user's changes
    void MethodSelected(int index);
    void PredefineClicked(bool checked);
    void BottomEntered(const QString& text);
    void TopEntered(const QString& text);
    void RowChecked(int row, bool checked);
    void AliasEdited(int row, const QString& text);

    const TComboState& MethodBox() const { return m_methodBox; }
    const TFitTypesArray& Methods() const { return m_methods; }
    // The fit whose formula is shown: its type and log flags.
    const TKinFitObj& Settings() const { return m_settings; }
    const TFixedBottomTop& FixedBottomTop() const { return m_fixed; }
    const TNameAliasController& ParameterRows() const { return m_rows; }
    bool ParameterGroupVisible() const { return m_rowsVisible; }

    static constexpr int MarkColumnWidth = 190;

private:
    void FillMethods();
    void MethodChanged();
    void RebuildParameterRows();
    void TakeSelectedMethod();
    void DataChanged();

    std::function<int(const QString&)> m_textWidth;
    TKinFitObj m_settings;
    TFitTypesArray m_methods;
    TComboState m_methodBox;
    TFixedBottomTop m_fixed;
    TNameAliasController m_rows;
    bool m_rowsVisible = false;
};

} // namespace kivo
