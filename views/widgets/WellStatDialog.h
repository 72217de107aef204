#pragma once
// "Select statistic method" (TWellStatDialog): the method and the input process of a well statistic, shown
// non-modally; OK hands the choice to OnConfirm and stays disabled until the dialog is shown again.

#include "views/ViewContracts.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace kivo {

class TWellStatDialog : public QDialog, public IWellStatDialog {
    Q_OBJECT

public:
    static constexpr int32_t HelpContext = 3440;

    explicit TWellStatDialog(QWidget* owner = nullptr);
    ~TWellStatDialog() override;

    void SetOnConfirm(std::function<void(IWellStatDialog& dialog)> handler) override
    {
        m_onConfirm = std::move(handler);
    }
    void SetChangedProcess(TEvaluationProcess* process) override { m_changed = process; }
    TEvaluationProcess* GetChangedProcess() const override { return m_changed; }
    void SetProcessList(const TProcessCaptionList& processes) override;
    void SelectMethod(int32_t index) override;
    TEvaluationProcess* GetSelectedProcess() const override { return m_selected; }
    TStatCalc GetMethod() const override { return TStatCalc(m_methodIndex); }
    void Show() override { show(); }
    bool IsVisible() const override { return isVisible(); }
    void Close() override { close(); }

    QComboBox* Methods() const { return m_methods; }
    QComboBox* Inputs() const { return m_inputs; }
    QPushButton* OkButton() const { return m_ok; }
    void OkClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void(IWellStatDialog&)> m_onConfirm;
    TEvaluationProcess* m_changed = nullptr;
    TEvaluationProcess* m_selected = nullptr;
    int32_t m_methodIndex = 0;
    QComboBox* m_methods;
    QComboBox* m_inputs;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace kivo
