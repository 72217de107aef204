#pragma once
// The standard curve page: the fit method of a standards calculation with its axes, force through zero, the
// dilution, the group whose curve serves every group, the toggle and, for the 4-parameter fit, predefined Bottom
// and Top and the EC/IC naming. Apply fills the page's settings and fires them; the receiver may write the log
// flags the chart could apply back into them.

#include "calcdialogs/pages/CorrectionPage.h"
#include "calcdialogs/pages/PageControls.h"
#include "core/formats/NumberEntryRule.h"
#include "model/FitObj.h"

namespace kivo {

// The predefined Bottom and Top of a 4-parameter fit: the switch, the two fields and what Apply takes from them.
class TFixedBottomTop {
public:
    TFixedBottomTop();
    // Bottom and Top as the fields give them: NaN for an invalid entry, both NaN unless Bottom lies below Top.
    void Read(double& bottom, double& top) const;
    void Show(double bottom, double top);
    void ReapplyDecimalSeparator(QChar separator);
    void BottomEntered(const QString& text);
    void TopEntered(const QString& text);
    QString BottomText() const { return m_bottomText; }
    QString TopText() const { return m_topText; }

    // CBFitParam: visible for the 4-parameter fit only; the fields enabled while it is checked.
    TCheckState Switch;

private:
    TNumberEntryRule m_bottom;
    TNumberEntryRule m_top;
    QString m_bottomText;
    QString m_topText;
};

class TStdCalcPageController : public TBuiltPageController {
public:
    TStdCalcPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpStandardsCalculation; }
    void ShowPage() override;
    void ReapplyDecimalSeparators() override;

    // A process's settings, after ShowPage.
    void LoadSettings(const TStdCalcObj& settings);
    void SetLogScales(bool logX, bool logY);

    // ---- the user's changes
    void FitMethodSelected(int index);
    // 0 linear, 1 logarithmic.
    void XLogSelected(int index);
    void YLogSelected(int index);
    void ForceThroughZeroClicked(bool checked);
    void UseDilutionClicked(bool checked);
    void ToggleClicked(bool checked);
    void GroupSelected(int index);
    void FitParamClicked(bool checked);
    void BottomEntered(const QString& text);
    void TopEntered(const QString& text);
    // 0 EC, 1 IC.
    void EcIcSelected(int index);

    const TComboState& FitMethodBox() const { return m_methodBox; }
    int XLogIndex() const { return m_xLog; }
    int YLogIndex() const { return m_yLog; }
    const TCheckState& ForceThroughZero() const { return m_forceZero; }
    const TCheckState& UseDilution() const { return m_dilution; }
    bool Toggle() const { return m_toggle; }
    // CGroup with its two labels (they share its visibility).
    const TComboState& GroupBox() const { return m_groupBox; }
    const TFixedBottomTop& FixedBottomTop() const { return m_fixed; }
    int EcIcIndex() const { return m_ecIc; }
    const TStdCalcObj& Settings() const { return m_settings; }

private:
    void SyncLogRadios();
    void LogScaleChanged();
    void FitMethodChanged();
    void SetFitParamsVisible(bool visible);
    void FitParamClick();
    void FillGroupsFromPlate();
    bool PlateHasDilutedContent() const;
    void DataChanged()
    {
        Changed();
        FormDataChanged();
    }

    TStdCalcObj m_settings;
    TFitTypesArray m_fitTypes;
    TComboState m_methodBox;
    int m_xLog = 0;
    int m_yLog = 0;
    TCheckState m_forceZero {false, true, false};
    TCheckState m_dilution;
    bool m_toggle = false;
    TComboState m_groupBox;
    TFixedBottomTop m_fixed;
    int m_ecIc = 0;
    // Before the first ShowPage the radio groups and the switch are not yet followed.
    bool m_shown = false;
};

} // namespace kivo
