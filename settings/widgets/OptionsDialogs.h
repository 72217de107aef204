#pragma once
// The option dialogs as thin forms over their controllers: "KIVO Settings", "Spectrum Display Settings", "File
// Export Settings" and "Excel Export Settings". Every showing reads the options again; a close runs through the
// controller's checks (the close button, Escape and the window's close box alike).

#include "settings/options/ExportOptionsDialogs.h"
#include "settings/options/KivoOptionsDialog.h"

#include "output/OutputContracts.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace kivo {

class TZEPNumberEntryField;

class TKivoSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TKivoSettingsDialog(TKivoSettingsController& controller, QWidget* parent = nullptr);
    TKivoSettingsController& Controller() { return m_controller; }
    void showEvent(QShowEvent* event) override;
    void reject() override;

    QCheckBox* CBAppendMode = nullptr;
    TZEPNumberEntryField* MENumRows = nullptr;
    TZEPNumberEntryField* MENumListEntries = nullptr;
    QRadioButton* RBModern = nullptr;
    QLabel* LColorScheme = nullptr;
    QComboBox* CBColorScheme = nullptr;
    QRadioButton* RBClassic = nullptr;
    QCheckBox* CBShowButtonCaptions = nullptr;
    QLabel* LMenuStyle = nullptr;
    QComboBox* CBMenuStyle = nullptr;
    QLabel* LFont = nullptr;
    QPushButton* BFont = nullptr;
    QPushButton* BClose = nullptr;
    QPushButton* BHelp = nullptr;

private:
    void ShowView();
    TKivoSettingsController& m_controller;
};

class TSpectrumSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TSpectrumSettingsDialog(TSpectrumSettingsController& controller, QWidget* parent = nullptr);
    TSpectrumSettingsController& Controller() { return m_controller; }
    void showEvent(QShowEvent* event) override;
    void reject() override;

    QCheckBox* CBSHowSpectrumBar = nullptr;
    QCheckBox* CBWLinColor = nullptr;
    QCheckBox* CBShowSpectrumBackground = nullptr;
    QLabel* LIntensity = nullptr;
    QSlider* TBIntensity = nullptr;
    QPushButton* BClose = nullptr;
    QPushButton* BHelp = nullptr;

private:
    void ShowView();
    TSpectrumSettingsController& m_controller;
};

class TCSVSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TCSVSettingsDialog(TCSVSettingsController& controller, QWidget* parent = nullptr);
    TCSVSettingsController& Controller() { return m_controller; }
    void showEvent(QShowEvent* event) override;
    void reject() override;

    QLineEdit* TECSVPath = nullptr;
    QPushButton* BSelectPath = nullptr;
    QComboBox* CBFileName = nullptr;
    QPushButton* BResetList = nullptr;
    QComboBox* CBExt = nullptr;
    QComboBox* CBSep = nullptr;
    QCheckBox* CBCSVHeader = nullptr;
    QCheckBox* CBoverwrite = nullptr;
    QPushButton* BClose = nullptr;
    QPushButton* BHelp = nullptr;

private:
    void ShowView();
    void ShowNames();
    TCSVSettingsController& m_controller;
};

class TExcelSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TExcelSettingsDialog(TExcelSettingsController& controller, QWidget* parent = nullptr);
    TExcelSettingsController& Controller() { return m_controller; }
    void showEvent(QShowEvent* event) override;
    void reject() override;

    QCheckBox* CBAddHeader = nullptr;
    QLabel* LHeaderPos = nullptr;
    QComboBox* CBHeaderPos = nullptr;
    QRadioButton* RBCycleInSheets = nullptr;
    QRadioButton* RBAllCyclesInOne = nullptr;
    QPushButton* BClose = nullptr;
    QPushButton* BHelp = nullptr;

private:
    void ShowView();
    TExcelSettingsController& m_controller;
};

// The run's one controller of each dialog.
TKivoSettingsController& KivoSettingsController();
TSpectrumSettingsController& SpectrumSettingsController();
TCSVSettingsController& CSVSettingsController();
TExcelSettingsController& ExcelSettingsController();

// The main window's option dialogs over the forms (settings factory and output contract).
std::unique_ptr<IOptionsForm> CreateProgramOptionsForm();
std::unique_ptr<IOptionsForm> CreateSpectrumOptionsForm();
std::unique_ptr<IOptionsForm> CreateCSVOptionsForm();
std::unique_ptr<IOptionsDialog> CreateExcelOptionsForm();

} // namespace kivo
