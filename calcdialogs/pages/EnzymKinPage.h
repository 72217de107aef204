#pragma once
// The enzyme kinetics page: an equation over the reaction velocities of a range, with the velocity's time unit,
// the concentration unit, the wavelength of a multi-channel or multi-chromatic input, the enzyme dilution (one
// for all groups or one per group) and the extinction coefficient (entered, one for all or one per group, or
// calculated). Apply fires the page's settings; calibration slopes a process stored go back unchanged.

#include "calcdialogs/pages/CorrectionPage.h"
#include "calcdialogs/pages/PageControls.h"
#include "calcdialogs/ranges/RangePageController.h"
#include "core/formats/NumberEntryRule.h"
#include "model/CalcObjects.h"

#include <vector>

namespace kivo {

class TGroup;

class TEnzymKinPageController : public TRangePageController {
public:
    // Which per-group controls UpdateGroupControls looks at.
    enum class TGroupControls { All, Dilution, Coefficient };

    TEnzymKinPageController(ICalculationsView* form, TCalculationController* controller);

    bool Apply() override;
    TProcessType ProcessType() const override { return tpEnzymKinetic; }
    void ShowPage() override;
    void ReapplyDecimalSeparators() override;
    // A process being changed, after ShowPage: its channel and chromatic filters, range number and settings.
    void LoadSettings(const QString& channel, int32_t chromatic, int32_t rangeNumber, const TEnzymKinObj& settings);

    // ---- the user's changes
    void WavelengthSelected(int index);
    void MethodSelected(int index);
    void SlopeTypeSelected(int index);
    void UnitEdited(const QString& text);
    void DilutionEntered(const QString& text);
    void DilutionGroupSelected(int index);
    void DilutionForEachGroupClicked(bool checked);
    // true: "Enter Extinction Coefficient(s)", false: "Calculate Extinction Coefficient(s)".
    void CoeffModeSelected(bool entered);
    // A refused coefficient shows the error box and changes nothing.
    void CoefficientEntered(const QString& text);
    void CoefficientGroupSelected(int index);
    void CoefficientForEachGroupClicked(bool checked);

    // ---- what the widget shows
    const TComboState& WavelengthBox() const { return m_wavelengthBox; }
    const TComboState& MethodBox() const { return m_methodBox; }
    const TComboState& SlopeTypeBox() const { return m_slopeBox; }
    const QString& UnitText() const { return m_unit; }
    QString VelocityCaption() const { return QStringLiteral("Reaction velocity: ") + m_unit; }
    QString CoefficientCaption() const { return QStringLiteral("Extinction Coefficient: OD/") + m_unit; }
    const QString& DilutionText() const { return m_dilutionText; }
    // CBDilGrp with LForGrp (they share its state).
    const TComboState& DilutionGroupBox() const { return m_dilGroupBox; }
    const TCheckState& DilutionForEachGroup() const { return m_dilForEach; }
    bool CoefficientsEntered() const { return m_entered; }
    // NECoeffVal with LCoeffVal.
    bool CoefficientEnabled() const { return m_entered; }
    const QString& CoefficientText() const { return m_coeffText; }
    const TComboState& CoefficientGroupBox() const { return m_coeffGroupBox; }
    const TCheckState& CoefficientForEachGroup() const { return m_coeffForEach; }
    const TEnzymKinObj& Settings() const { return m_settings; }

protected:
    void InputChanged() override;
    // A range choice is a change of the page only.
    void RangeSelected() override;

private:
    void FillWavelengths();
    void WavelengthChanged();
    void SyncDilutions();
    void SyncCoefficientCount();
    void ShowDilution();
    void ShowCoefficient();
    void CoeffModeChanged();
    void UpdateGroupControls(TGroupControls which);
    bool SeveralGroups() const { return m_groups.size() > 1; }
    void ShowNumber(TNumberEntryRule& rule, QString& text, double value);
    bool CoefficientValid() const;
    void DataChanged();

    std::vector<TWavelengthEntry> m_entries;
    int m_selectedEntry = -1;
    TEnzymKinObj m_settings;
    std::vector<TGroup*> m_groups;
    TComboState m_wavelengthBox;
    TComboState m_methodBox;
    std::vector<TSlopeTypeObj> m_slopeTypes;
    TComboState m_slopeBox;
    QString m_unit;
    TNumberEntryRule m_dilution;
    QString m_dilutionText;
    TComboState m_dilGroupBox;
    TCheckState m_dilForEach;
    bool m_entered = true; // RBEnterCoeff is checked in the form's design
    TNumberEntryRule m_coeff;
    QString m_coeffText;
    TComboState m_coeffGroupBox;
    TCheckState m_coeffForEach;
    bool m_inputChanging = false;
};

} // namespace kivo
