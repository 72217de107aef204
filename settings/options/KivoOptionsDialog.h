#pragma once
// The program options dialog's logic ("KIVO Settings", TKivoSettingsDialog): row and list options stored on a close
// that passes its checks, menu, colour scheme, bar style and caption options changed at once, the comment font
// through a chooser. The dialog keeps nothing between showings; the values are the program's options.

#include "settings/SettingsContracts.h"

#include "core/boxes/MessageBoxes.h"
#include "core/formats/NumberEntryRule.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kivo {

class TKivoSettingsController {
public:
    static constexpr int HelpContext = 30;
    static const QStringList& ColorSchemes(); // "Blue", "Silver", "Black"
    static const QStringList& MenuStyles(); // "Office 11", "Flat", "Windows Standard"

    // What the dialog shows.
    struct TView {
        bool AppendModeChecked = true; // checked: the option is off
        QString RowsText;
        QString ListEntriesText;
        bool Modern = true;
        int ColorSchemeIndex = 0;
        int MenuStyleIndex = 0;
        bool ShowCaptions = true;
        TFontRec Font;
        QString FontText; // the name and one blank
        bool ColorSchemeEnabled = true;
        bool ClassicEnabled = false; // the captions box and the menu style list
    };

    TOptionsDialogEvents Events;
    // The font chooser, started with the shown font; false when cancelled.
    std::function<bool(TFontRec& font)> ChooseFont;
    QObject* Owner = nullptr; // of the boxes

    const TView& View() const { return m_view; }
    // The rule of the rows and list-entries fields: whole numbers in the program's decimal separator, a wrong
    // entry kept for mending (the range is checked on close).
    static TNumberEntryRule NumberFieldRule();

    void FormShow();
    // The user's input.
    void SetAppendModeChecked(bool checked) { m_view.AppendModeChecked = checked; }
    void SetRowsText(const QString& text) { m_view.RowsText = text; }
    void SetListEntriesText(const QString& text) { m_view.ListEntriesText = text; }
    void RBMenuStyleChange(bool modern);
    void CBColorSchemeChange(int index);
    void CBMenuStyleChange(int index);
    void CBShowButtonCaptionsClick(bool checked);
    void BFontClick();
    // The close checks; true when the dialog may close (OnCloseDlg has fired).
    bool FormClose();

private:
    void ApplyEnabling();

    TView m_view;
};

} // namespace kivo
