#pragma once
// The logic of the spectrum display, file export and Excel export option dialogs (TSpectrumSettingsDialog,
// TCSVSettingsDialog, TExcelSettingsDialog). Each edits program options: the spectrum and file export ones at once, the
// file name pattern and list and the Excel ones on a close. One of each lives for the whole run.

#include "settings/SettingsContracts.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kivo {

class TSpectrumSettingsController {
public:
    static constexpr int HelpContext = 35;
    // 100 - round(100 / factor), halves to even, for a factor of at least 1; else 100.
    static int PositionOfFactor(double factor);
    // 0 at 100, else 100 / (100 - position).
    static double FactorOfPosition(int position);

    struct TView {
        bool ShowSpectrumBar = true;
        bool ColoredLines = true;
        bool Background = false;
        int Position = 25;
        bool IntensityVisible = false;
    };

    TOptionsDialogEvents Events;
    const TView& View() const { return m_view; }

    void FormShow();
    void CBShowSpectrumBackgroundClick(bool checked);
    void TBIntensityChange(int position);
    void CBSHowSpectrumBarClick(bool checked);
    void CBWLinColorClick(bool checked);
    // Always closes.
    bool FormClose();

private:
    TView m_view;
};

class TCSVSettingsController {
public:
    static constexpr int HelpContext = 6300;
    static const QStringList& SeparatorItems(); // ";" "," "#" "*" "-" "/" "|"
    static const QStringList& ExtensionItems(); // " CSV" " TXT"
    static QString InvalidNameText();

    struct TView {
        QString Path;
        QStringList Names;
        int NameIndex = -1;
        QString NameText;
        QString ExtText;
        QString SepText;
        int SepIndex = -1; // -1: no item selected
        bool Header = true;
        bool Overwrite = false;
    };

    TOptionsDialogEvents Events;
    // The directory chooser, started at the folder; false when cancelled.
    std::function<bool(QString& folder)> ChooseDirectory;
    QObject* Owner = nullptr;

    const TView& View() const { return m_view; }
    bool ResetFlag() const { return m_reset; }

    void FormShow();
    void TECSVPathChange(const QString& text);
    void BSelectPathClick();
    void CBExtChange(const QString& text);
    void CBCSVHeaderClick(bool checked);
    void CBOverwriteClick(bool checked);
    // A separator picked or typed: checked against the decimal separator and against what an export can write.
    void CBSepChange(const QString& text);
    void BResetListClick();
    // The file name box: an item picked, or a text typed.
    void SelectName(int index);
    void SetNameText(const QString& text);
    // The close checks; true when the dialog may close (OnCloseDlg has fired).
    bool FormClose();

private:
    void FillNames(const QStringList& names);

    TView m_view;
    bool m_reset = false;
};

class TExcelSettingsController {
public:
    static constexpr int HelpContext = 55;
    static const QStringList& PositionItems(); // "above data", "below data"

    struct TView {
        bool AddHeader = true;
        int PositionIndex = 0;
        bool PositionEnabled = true;
        bool AllInOne = true;
    };

    std::function<void()> OnCloseDlg;
    const TView& View() const { return m_view; }

    void FormShow();
    void CBAddHeaderClick(bool checked);
    void SetPositionIndex(int index) { m_view.PositionIndex = index; }
    void SetAllInOne(bool allInOne) { m_view.AllInOne = allInOne; }
    // Always closes, storing both options.
    bool FormClose();

private:
    TView m_view;
};

} // namespace kivo
