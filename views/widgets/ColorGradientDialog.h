#pragma once
// "Color Settings" (TColorGradientDialog): the thin, modeless window over TColorSettingsRule. Its controls copy the
// user's edits into the rule's controls record and show what the rule leaves there; the 300 ms confirm delay is a
// single-shot timer restarted by every change.

#include "views/plate/ColorSettingsRule.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kivo {

class TColorGradientDialog : public QDialog, public IColorSettingsDialog {
    Q_OBJECT

public:
    // helpContexts: the dialog's own, then two colours, three colours and gradient.
    TColorGradientDialog(const std::vector<int32_t>& helpContexts, QWidget* owner = nullptr);
    ~TColorGradientDialog() override;

    void SetOnConfirm(std::function<void()> handler) override { m_rule.OnConfirm = std::move(handler); }
    void SetSettings(const TPlateColorSettings& settings) override;
    void ShowSettings(const TPlateColorSettings& settings) override;
    TPlateColorSettings GetSettings() const override { return m_rule.GetSettings(); }

    TColorSettingsRule& Rule() { return m_rule; }
    QTimer& ConfirmDelay() { return m_delay; }

private:
    // The groups of the colour modes, built once by the constructor.
    void BuildTwoColorGroup();
    void BuildThreeColorGroup();
    void BuildGradientGroup();
    QComboBox* ColorBox(const QString& name);
    QLineEdit* NumberField(const QString& name);
    // Control values into the rule's record, and back.
    void ReadControls();
    void ShowControls();
    void DrawColorLine();
    // A control changed: the rule's handler runs on what the controls show.
    void Edited(void (TColorSettingsRule::*handler)());

    TColorSettingsRule m_rule;
    QTimer m_delay;
    bool m_showing = false;
    QComboBox* m_mode = nullptr;
    QGroupBox* m_groups[3] = {};
    QComboBox* m_high2 = nullptr;
    QComboBox* m_low2 = nullptr;
    QLineEdit* m_threshold = nullptr;
    QComboBox* m_high3 = nullptr;
    QComboBox* m_mid3 = nullptr;
    QComboBox* m_low3 = nullptr;
    QLineEdit* m_lowValue3 = nullptr;
    QLineEdit* m_highValue3 = nullptr;
    QLabel* m_colorLine = nullptr;
    QComboBox* m_startColor = nullptr;
    QComboBox* m_endColor = nullptr;
    QCheckBox* m_rainbow = nullptr;
    QLineEdit* m_startValue = nullptr;
    QLineEdit* m_endValue = nullptr;
    QCheckBox* m_autoScale = nullptr;
};

} // namespace kivo
