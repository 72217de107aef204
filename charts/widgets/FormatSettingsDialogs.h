#pragma once
// The three number format dialogs over the rules of charts/FormatSettingsModel.h: "Number Format Settings" (one
// instance for the program), "Change Format Settings" for one format (frees itself when closed) and "Advanced
// Kinetic Display Format Settings". None runs a nested event loop: the modal ones are opened window-modal and
// report through their callbacks.

#include "charts/ChartContracts.h"
#include "charts/FormatSettingsModel.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace kivo {

class TZEPNumberEntryField;

// One row of the data-type table.
class TDataRow : public QWidget {
    Q_OBJECT

public:
    TDataRow(QWidget* parent, int index, const TFormatRow& row);
    void Load(const TFormatRowControls& controls);
    TFormatRowControls Read() const;

    QLabel* Name = nullptr;
    QComboBox* Representation = nullptr;
    TZEPNumberEntryField* Digits = nullptr;
    QCheckBox* Fixed = nullptr;
    QCheckBox* Switch = nullptr;
    QPushButton* BDefault = nullptr;

Q_SIGNALS:
    void Changed();
    void DefaultClicked();

private:
    void UpdateEnabled();
    bool m_loading = false;
};

class TFormatSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TFormatSettingsDialog(QWidget* parent = nullptr);

    // FormShow, then opened window-modal.
    void ShowDialog();
    // Called after OK when something changed, and when the dialog closes.
    std::function<void()> OnFormatOptionsChanged;
    std::function<void()> OnCloseDlg;
    // The operating system's decimal separator (tests set another).
    QChar SystemSeparator;

    TFormatSettingsModel& Model() { return m_model; }
    void UpdateHints();
    void BOKClick();

    QComboBox* CBNumberFormat = nullptr;
    QLabel* LDecSep = nullptr;
    TZEPNumberEntryField* MENumPreDigits = nullptr;
    TZEPNumberEntryField* MENumAfterDigits = nullptr;
    QLabel* LMax = nullptr;
    QLabel* LMin = nullptr;
    QLabel* LHintFixed = nullptr;
    QLabel* LHintSwitch = nullptr;
    QScrollArea* SBData = nullptr;
    std::vector<TDataRow*> Rows;
    QPushButton* BResetAll = nullptr;
    QRadioButton* RBCompact = nullptr;
    QRadioButton* RBSeconds = nullptr;
    QRadioButton* RBFormat = nullptr;
    QComboBox* CBKinFormat = nullptr;
    QLineEdit* TETimeSep = nullptr;
    QPushButton* BKinCompactSettings = nullptr;
    QPushButton* BClose = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BHelp = nullptr;

private:
    void FormShow();
    // The parts of the constructor.
    QGroupBox* BuildSeparatorBox();
    QGroupBox* BuildExponentBox();
    QWidget* BuildRowHeader();
    QGroupBox* BuildTimeBox();
    void ConnectControls();
    void ShowGlobal();
    void CreateRows();
    void ReadControls();
    void SetTabOrder();

    TFormatSettingsModel m_model;
    QWidget* m_rowHost = nullptr;
};

// The program's one settings dialog, made on first use.
TFormatSettingsDialog* FormatSettingsForm();

class TNumberSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TNumberSettingsDialog(QWidget* owner);
    ~TNumberSettingsDialog() override;

    void SetFormat(const TNumberFormatRec& current, const TNumberFormatRec& standard, const QString& caption);
    void SetStandardFormat(const TNumberFormatRec& standard);
    void DataChanged();

    // applied: Apply (true) or the dialog closed (false), with the current format.
    std::function<void(bool applied, const TNumberFormatRec& format)> OnApply;
    // The standard formats changed: the caller hands over a new standard with SetStandardFormat.
    std::function<void()> OnStandardsChanged;
    const TNumberSettingsState& State() const { return m_state; }
    bool Applied() const { return m_applied; }

    QGroupBox* GBFormat = nullptr;
    QRadioButton* RBFloatingPoint = nullptr;
    QRadioButton* RBScientific = nullptr;
    QCheckBox* CBScientific = nullptr;
    TZEPNumberEntryField* EDigits = nullptr;
    QCheckBox* CBFixDigit = nullptr;
    QPushButton* BDefault = nullptr;
    QLabel* LDefaulted = nullptr;
    QPushButton* BStandards = nullptr;
    QLabel* LExample = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadControls();
    void UpdateTexts();
    void RbFormatChanged();

    TNumberSettingsState m_state;
    bool m_loading = false;
    bool m_applied = false;
    bool m_closed = false;
};

class TFAdvancedKinSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TFAdvancedKinSettingsDialog(QWidget* owner);
    ~TFAdvancedKinSettingsDialog() override;
    void UpdateLabels();
    void BOkClicked();

    TZEPNumberEntryField* NESecondBorder = nullptr;
    TZEPNumberEntryField* NEMinuteBorder = nullptr;
    TZEPNumberEntryField* NEHourBorder = nullptr;
    QLabel* LSecondLimit = nullptr;
    QLabel* LMinuteLimit = nullptr;
    QLabel* LHourLimit = nullptr;
    QLabel* LHourTail = nullptr;
    QPushButton* BClose = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BHelp = nullptr;
};

// Made over the owner (the settings dialog, or none) with its help context, shown modal (window-modal, no nested
// loop) or not; it frees itself when closed.
TFAdvancedKinSettingsDialog* ShowAdvancedKinSettings(QWidget* owner, bool modal);

// The contract's faces of the two format dialogs, for the charts factory.
IFormatSettingsDialog* FormatSettingsDialogContract();
std::unique_ptr<INumberSettingsDialog> CreateNumberSettingsDialogContract();

} // namespace kivo
