#pragma once
// "Curves settings": the one modeless dialog that changes how the curves of the opening controller's chart are
// drawn, and its legend editor "Edit Legend Entries". The rules are charts/CurvesSettingsState.h; this form reads
// the series into it and writes its changes back. Neither the colour dialog nor the legend editor runs a nested
// event loop: both report when they are closed.

#include "charts/ChartContracts.h"
#include "charts/CurvesSettingsState.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kivo {

class TChartSeries;
class TZEPDialog;

class TCurvesSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TCurvesSettingsDialog(QWidget* owner);
    ~TCurvesSettingsDialog() override;

    void SetController(ICurveController* controller);
    ICurveController* Controller() const { return m_controller; }
    void ReloadCurves();
    void ShowCurveSettings();
    void SetSingleCurveMode(bool single);
    // Apply.
    void DataChanged();
    void BColorClick(QPushButton* sender);
    void CBColorDefaultClick();
    void BEditLegend();
    const TCurvesSettingsState& State() const { return m_state; }

    QGroupBox* RGCurves = nullptr;
    QRadioButton* RBAllCurves = nullptr;
    QRadioButton* RBSingleCurve = nullptr;
    QComboBox* CSingleCurve = nullptr;
    QGroupBox* GBSettings = nullptr;
    QGroupBox* GBLines = nullptr;
    QCheckBox* CBLinesVisible = nullptr;
    QComboBox* CLineStyle = nullptr;
    QGroupBox* GBPoints = nullptr;
    QCheckBox* CBPointsVisible = nullptr;
    QComboBox* CPointShape = nullptr;
    QPushButton* BColor = nullptr;
    QLabel* ImgColor = nullptr;
    QCheckBox* CBColorDefault = nullptr;
    QPushButton* BEndColor = nullptr;
    QLabel* ImgEndColor = nullptr;
    QPushButton* BApply = nullptr;
    QPushButton* BClose = nullptr;
    QPushButton* BHelp = nullptr;
    QPushButton* BELegend = nullptr;
    // Open while a colour is chosen.
    QPointer<QColorDialog> ColorDialog;
    // Open while the legend is edited.
    QPointer<TZEPDialog> LegendDialog;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The part of the constructor with the settings group.
    void BuildSettingsGroup();
    void ShowControls();
    void ReadControls();
    void ApplyToSeries(TChartSeries* series, const TCurveLookChange& change);
    void EditLegendEntries(const TAChartSeries& series);

    ICurveController* m_controller = nullptr;
    TAChartSeries m_series;
    TCurvesSettingsState m_state;
    bool m_loading = false;
};

} // namespace kivo
