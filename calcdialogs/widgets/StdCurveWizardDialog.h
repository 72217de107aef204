#pragma once
// The "Standard curve calculation wizard" window: up to five step group boxes one below the other, each with its
// number and an arrow down to the next, "&OK", "&Cancel" (also Escape) and "&Help". It mirrors the wizard and its
// steps and hands every edit to them; closing only hides it.

#include "calcdialogs/wizard/StdCalcWizard.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kivo {

class TWizardArrow;

class TStdCurveWizardDialog : public QDialog, public IStdCalcWizardView {
    Q_OBJECT

public:
    explicit TStdCurveWizardDialog(TStdCalcWizard& wizard, QWidget* parent = nullptr);
    ~TStdCurveWizardDialog() override;

    // ---- IStdCalcWizardView
    void Refresh() override;
    void ShowForm() override;
    void HideForm() override { hide(); }
    bool IsShown() const override { return isVisible(); }

    QGroupBox* GroupBox(TWizardStepKind kind) const { return m_steps[size_t(kind)].Group; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void reject() override;

private:
    // The widgets of one step kind.
    struct TStepWidgets {
        QGroupBox* Group = nullptr;
        QCheckBox* Check = nullptr;
        QLabel* Number = nullptr;
        TWizardArrow* Arrow = nullptr;
    };
    void BuildHeader();
    void BuildBlankStep();
    void BuildPairStep(TWizardStepKind kind, const QString& title, const QString& boxCaption,
        const QString& factorCaption, const QString& prefix);
    void BuildKineticStep();
    void BuildStdStep();
    TStepWidgets& Frame(TWizardStepKind kind, const QString& title, bool withCheck);
    void RefreshFrame(TWizardStepKind kind, const TGroupController* step);
    void RefreshPair(TWizardStepKind kind, TPairCalcController* step);
    void RefreshKinetic(TKinCalcController* step);
    void RefreshStd(TStdCalcController* step);
    template <class T> T* Step(TWizardStepKind kind) const { return m_wizard.Step<T>(kind); }

    TStdCalcWizard& m_wizard;
    bool m_refreshing = false;
    std::array<TStepWidgets, 5> m_steps;
    QLabel* m_method = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_basedOn = nullptr;
    // Blank correction.
    QCheckBox* m_useBlank = nullptr;
    // Wavelength and range steps: operation, the two boxes, the factor with its label.
    struct TPairWidgets {
        QComboBox* Operation = nullptr;
        QComboBox* First = nullptr;
        QComboBox* Second = nullptr;
        QLabel* FirstLabel = nullptr;
        QLabel* SecondLabel = nullptr;
        QLabel* FactorLabel = nullptr;
        QLineEdit* Factor = nullptr;
    };
    TPairWidgets m_chrom;
    TPairWidgets m_range;
    // Kinetic step.
    struct TRangeRow {
        QLabel* Caption = nullptr;
        QLabel* StartLabel = nullptr;
        QSpinBox* Start = nullptr;
        QLabel* StartTime = nullptr;
        QLabel* StopLabel = nullptr;
        QSpinBox* Stop = nullptr;
        QLabel* StopTime = nullptr;
    };
    std::array<TRangeRow, 2> m_rows;
    QLabel* m_injection = nullptr;
    QLabel* m_injectionCycle = nullptr;
    QLabel* m_methodLabel = nullptr;
    QComboBox* m_kinMethod = nullptr;
    QLabel* m_thresholdLabel = nullptr;
    QLineEdit* m_threshold = nullptr;
    QLabel* m_slopeLabel = nullptr;
    QComboBox* m_slopeType = nullptr;
    // Standard curve.
    QComboBox* m_fitMethod = nullptr;
    QCheckBox* m_useDilution = nullptr;
    QGroupBox* m_xLog = nullptr;
    QGroupBox* m_yLog = nullptr;
    std::array<QRadioButton*, 4> m_logButtons {};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};

} // namespace kivo
