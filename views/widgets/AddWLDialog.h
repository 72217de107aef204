#pragma once
// "Add Wavelength" (TAddWLDialog): the thin modal window over TAddWavelengthRule. The main window makes it for each
// use and reads Selection after OK.

#include "views/ViewContracts.h"
#include "views/wells/AddWavelengthRule.h"

#include <QDialog>

class QButtonGroup;
class QLabel;

namespace kivo {

class TZEPNumberEntryField;

class TAddWLDialog : public QDialog, public IAddWavelengthDialog {
    Q_OBJECT

public:
    explicit TAddWLDialog(QWidget* owner = nullptr);

    void SetRange(double lowest, double highest) override;
    void SelectMin() override { Select(TAddWavelengthRule::awNextMin); }
    void SelectMax() override { Select(TAddWavelengthRule::awNextMax); }
    void SelectWLEdit(double wavelength) override;
    void SetCrosshairLabelVisible(bool visible) override;
    bool Execute() override { return exec() == QDialog::Accepted; }
    QString Selection() const override { return m_selection; }

    const TAddWavelengthRule& Rule() const { return m_rule; }
    TZEPNumberEntryField* Entry() const { return m_entry; }
    // OK: false when the entered wavelength was refused (the dialog stays open).
    bool OkClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Select(int32_t choice);
    void ChoiceChanged();

    TAddWavelengthRule m_rule;
    QString m_selection;
    QButtonGroup* m_choices;
    TZEPNumberEntryField* m_entry;
    QLabel* m_crosshair;
};

} // namespace kivo
