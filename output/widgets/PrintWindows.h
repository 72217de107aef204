#pragma once
// The windows the print pages dialog opens beside the header and footer dialog: page setup (margins and the header
// and footer spaces), the print preview of rendered pages, and the print options. Each is thin over its controller
// in output/PrintWindowsLogic.h.

#include "core/GlobalGui.h"
#include "core/widgets/GuiHelpers.h"
#include "output/PrintWindowsLogic.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace kivo {

class TZEPNumberEntryField;
class TZEPPrintDialog;

class TPageSetupDialog : public QDialog {
    Q_OBJECT

public:
    explicit TPageSetupDialog(QWidget* owner);

    TZEPNumberEntryField* Field(int field) const { return m_fields[size_t(field)]; }
    // The fields' entries: a value for valid input, nothing for invalid or empty input.
    TPageSetupEntries Entries() const;
    // OK: closes with OK, or stays open after Fix with the corrected values shown.
    void OkClick();

private:
    void ShowValues();

    TPageSetupController m_controller;
    std::array<TZEPNumberEntryField*, pfCount> m_fields {};
};

// Shows the page setup modally; true when it closed with OK (the page layout must be recomputed).
bool ExecutePageSetup(QWidget* owner);

// The preview's last bounds for the program's run; all -1 until one was stored.
TFormBounds& PreviewBounds();

class TPagePreviewImage;

class TKivoPrintPrevDialog : public QDialog {
    Q_OBJECT

public:
    // Takes the pages; printDlg is the owner and may be nullptr. Without pages it closes as soon as it shows.
    TKivoPrintPrevDialog(TZepBmpArray pages, TZEPPrintDialog* printDlg);
    ~TKivoPrintPrevDialog() override;

    const TPageNavigator& Navigator() const { return m_navigator; }
    int PageCount() const { return int(m_pages.size()); }
    // The page shown (nullptr when the pages are freed).
    const TZEPBitmap* ShownPage() const;
    void PrevClick();
    void NextClick();
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowPage();

    TZepBmpArray m_pages;
    QPointer<TZEPPrintDialog> m_printDlg;
    TPageNavigator m_navigator;
    bool m_closed = false;
    TPagePreviewImage* m_image = nullptr;
    QLabel* m_pageNo = nullptr;
    QLabel* m_pageCount = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_print = nullptr;
};

// Shows the pages modally in a preview that frees itself.
void ShowPrintPreview(TZepBmpArray pages, TZEPPrintDialog* printDlg);

class TPrintSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TPrintSettingsDialog(QWidget* owner);

    TPrintOptionsController& Controller() { return m_controller; }
    QCheckBox* BlackWhite() const { return m_blackWhite; }
    QComboBox* Plates16To384() const { return m_plates384; }
    QComboBox* Plates1536() const { return m_plates1536; }
    void done(int result) override;

private:
    TPrintOptionsController m_controller;
    QCheckBox* m_blackWhite = nullptr;
    QComboBox* m_plates384 = nullptr;
    QComboBox* m_plates1536 = nullptr;
};

// Shows the print options modally; onChanged follows each stored change (either event).
void ExecutePrintSettings(QWidget* owner, const std::function<void()>& onChanged);

} // namespace kivo
