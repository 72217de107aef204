#pragma once
// The calculation dialog "Define Calculations...": one tab sheet per calculation kind (tabs on the left), Apply,
// Help and Close. The controller decides; the form reports clicks, page changes and closing. A page whose widgets
// are not registered (a test of the dialog alone) shows a placeholder.

#include "calcdialogs/CalculationController.h"
#include "core/GlobalGui.h"

#include <QDialog>

#include <array>

class QGroupBox;
class QPushButton;
class QTabWidget;
class QTimer;

namespace kivo {

class TMyHintWindow;

class TCalculationsDialog : public QDialog, public ICalculationsView {
    Q_OBJECT

public:
    explicit TCalculationsDialog(TCalculationController& controller, QWidget* parent = nullptr);
    ~TCalculationsDialog() override;

    // ---- ICalculationsView
    bool IsShown() const override { return isVisible(); }
    void ShowForm() override;
    void CloseForm() override { FinishClose(); }
    void SetCaptions(
        const QString& form, const QString& apply, const QString& applyHint, const QString& cancel) override;
    void SetApplyEnabled(bool enabled) override;
    void SetTabsVisible(bool visible) override;
    void SetActivePage(int index) override;
    void SetHelpContext(int32_t helpContext) override { m_helpContext = helpContext; }
    void SetSheetEnabled(int index, bool enabled) override;
    bool IsSheetEnabled(int index) const override;
    void SetTabVisible(int index, bool visible) override;
    bool IsTabVisible(int index) const override;
    void SetSheetCaption(int index, const QString& caption, const QString& groupCaption) override;
    void HighlightTab(int index) override { m_highlighted = index; }
    void ReapplyDecimalSeparators() override { }

    QTabWidget* Pages() const { return m_pages; }
    QWidget* Sheet(int index) const { return m_sheets[size_t(index)]; }
    QGroupBox* Group(int index) const { return m_groups[size_t(index)]; }
    int32_t HelpContext() const { return m_helpContext; }
    // The tab hint: shown for a tab until twice the hint pause has passed or the mouse leaves the tabs.
    void ShowTabHint(int index);
    void HideTabHint();
    int ShownHintIndex() const { return m_hintIndex; }
    TMyHintWindow* HintWindow() const { return m_hint; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { FinishClose(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FinishClose();

    TCalculationController& m_controller;
    QTabWidget* m_pages;
    QPushButton* m_apply;
    QPushButton* m_help;
    QPushButton* m_cancel;
    std::array<QWidget*, CalculationPageCount> m_sheets {};
    std::array<QGroupBox*, CalculationPageCount> m_groups {};
    TMyHintWindow* m_hint;
    QTimer* m_hintTimer = nullptr;
    int m_hintIndex = -1;
    int m_highlighted = -1;
    int32_t m_helpContext = CalculationsHelpContext;
    bool m_settingPage = false;
};

} // namespace kivo
