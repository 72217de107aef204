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

// An option dialog over its controller: every showing reads the options again, and it closes only when the
// controller's checks let it.
template <class TController> class TOptionsDialog : public QDialog {
public:
    TOptionsDialog(TController& controller, QWidget* parent)
        : QDialog(parent)
        , m_controller(controller)
    { }
    TController& Controller() { return m_controller; }
    void showEvent(QShowEvent* event) override
    {
        m_controller.FormShow();
        ShowView();
        QDialog::showEvent(event);
        raise();
    }
    void reject() override
    {
        if (m_controller.FormClose())
            QDialog::reject();
    }

protected:
    // The controls show the controller's view.
    virtual void ShowView() = 0;

    TController& m_controller;
};

class TKivoSettingsDialog : public TOptionsDialog<TKivoSettingsController> {
    Q_OBJECT
public:
    TKivoSettingsDialog(TKivoSettingsController& controller, QWidget* parent = nullptr);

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
    void ShowView() override;
};

class TSpectrumSettingsDialog : public TOptionsDialog<TSpectrumSettingsController> {
    Q_OBJECT
public:
    TSpectrumSettingsDialog(TSpectrumSettingsController& controller, QWidget* parent = nullptr);

    QCheckBox* CBSHowSpectrumBar = nullptr;
    QCheckBox* CBWLinColor = nullptr;
    QCheckBox* CBShowSpectrumBackground = nullptr;
    QLabel* LIntensity = nullptr;
    QSlider* TBIntensity = nullptr;
    QPushButton* BClose = nullptr;
    QPushButton* BHelp = nullptr;

private:
    void ShowView() override;
};

class TCSVSettingsDialog : public TOptionsDialog<TCSVSettingsController> {
    Q_OBJECT
public:
    TCSVSettingsDialog(TCSVSettingsController& controller, QWidget* parent = nullptr);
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
    void ShowView() override;
    void ShowNames();
};

class TExcelSettingsDialog : public TOptionsDialog<TExcelSettingsController> {
    Q_OBJECT
public:
    TExcelSettingsDialog(TExcelSettingsController& controller, QWidget* parent = nullptr);

    QCheckBox* CBAddHeader = nullptr;
    QLabel* LHeaderPos = nullptr;
    QComboBox* CBHeaderPos = nullptr;
    QRadioButton* RBCycleInSheets = nullptr;
    QRadioButton* RBAllCyclesInOne = nullptr;
    QPushButton* BClose = nullptr;
    QPushButton* BHelp = nullptr;

private:
    void ShowView() override;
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
