#pragma once
// "Axis settings": the one modeless dialog in which the user edits an axis of the chart whose controller opened it.
// It asks its controller to load an axis by id (OnLoadAxisData: vertical axes by their 1-based place, 0 the
// horizontal, -1 the depth axis) and applies through charts/AxisSettingsState.h.

#include "charts/AxisSettingsState.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QWidget;

namespace kivo {

class IChartCurveController;
class TAxisReference;
class TNumberSettingsDialog;
class TZEPNumberEntryField;
struct TAxisDialogRequest;

class TAxisSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TAxisSettingsDialog(IChartCurveController* controller);
    ~TAxisSettingsDialog() override;

    // Re-targets the dialog, lists the vertical axes and shows the page of the clicked axis.
    void ShowFor(IChartCurveController* controller, const TAxisDialogRequest& request,
        std::function<void(int32_t id)> onLoadAxisData);
    void SetController(IChartCurveController* controller);
    IChartCurveController* Controller() const { return m_controller; }
    void ClearVerticalAxes();
    void AddVerticalAxis(const QString& name);
    void LoadAxis(TAxisReference* axisRef);
    TAxisReference* CurrentAxis() const { return m_axis; }
    // The controller's axes were made again.
    void ForgetAxis();
    void FormShow();
    void DataChanged();
    void BChangeSettingsClick();
    void NumberFormatConfirmed(bool accepted, const TNumberFormatRec& format);
    void NumberStandardsChanged();
    QString FormatEntryValue(double value) const { return m_state.FormatEntryValue(value); }
    const TAxisSettingsState& State() const { return m_state; }
    TNumberSettingsDialog* NumberDialog() const { return m_numberDialog; }

    std::function<void(int32_t id)> OnLoadAxisData;

    QLineEdit* EChartTitle = nullptr;
    QTabBar* AxisSettingsPageControl = nullptr;
    QWidget* VerticalSelection = nullptr;
    QComboBox* CVertAxisSelection = nullptr;
    QLineEdit* DescriptionEdit = nullptr;
    QCheckBox* CVisible = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CAutoScale = nullptr;
    QCheckBox* CBZeroBased = nullptr;
    TZEPNumberEntryField* MaxEdit = nullptr;
    TZEPNumberEntryField* MinEdit = nullptr;
    TZEPNumberEntryField* IncrementEdit = nullptr;
    QGroupBox* RGLog = nullptr;
    QRadioButton* RBLinear = nullptr;
    QRadioButton* RBLogarithmic = nullptr;
    QLabel* LTimeValUnit = nullptr;
    QGroupBox* GBFormat = nullptr;
    QLabel* LFormat = nullptr;
    QLabel* LUnit = nullptr;
    QPushButton* BChangeSettings = nullptr;
    QPushButton* BApply = nullptr;
    QPushButton* BClose = nullptr;
    QPushButton* BHelp = nullptr;

    enum { VerticalPage = apVertical, HorizontalPage = apHorizontal, DepthPage = apDepth };

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The parts of the constructor.
    QWidget* BuildAxisPage();
    void BuildScaleGroup(QWidget* page);
    void DoLoadAxisData(int page);
    void PageChanged(int page);
    void ShowControls();
    void ReadControls();
    void ShowLabelFormat();
    void FocusEntry(TAxisEntry entry);
    void AutoScaleChanged();
    void LogChanged();

    TAxisSettingsState m_state;
    IChartCurveController* m_controller = nullptr;
    TAxisReference* m_axis = nullptr;
    QPointer<TNumberSettingsDialog> m_numberDialog;
    int m_page = VerticalPage;
    bool m_showing = false;
};

} // namespace kivo
