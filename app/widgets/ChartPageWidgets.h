#pragma once
// The chart pages' widget side: the group points and curves of the standards and enzyme-kinetic composers drawn
// on the real controllers, and the signal page's controls around its chart, wired to the signal composer and the
// shared chart rules. The logic stays in app/mainwindow.

#include "app/mainwindow/SignalCurveComposer.h"
#include "app/mainwindow/StandardCurveComposer.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace kivo {

// Draws through TStandardsCurveController (BuildAxes, AddGroupCurve); any other controller draws nothing.
class TFitChartSink : public IFitChartSink {
public:
    quint32 AddGroupPoints(IStandardsCurveController* chart, const TGroupPointsRequest& request) override;
    TChartSeries* AddGroupCurve(IStandardsCurveController* chart, TGroupCurveRequest request) override;
};

// The "Signal Curve" page: the chart and its buttons, radio buttons and check boxes.
class TSignalCurvePage : public QWidget {
    Q_OBJECT

public:
    TSignalCurvePage(ISignalCurveController& controller, TSignalCurveComposer& composer, QWidget* parent = nullptr);

    // The run's signature blocks every range command.
    void SetSignedRun(bool signedRun);
    // Refill (not forced) and the controls' states after it.
    void Refill();
    // The range commands' states from the page's switches.
    void UpdateRangeCommands();

    // A range command asks the window (new range, change range).
    std::function<void()> OnAddRange;
    std::function<void()> OnChangeRange;

    QPushButton* AddRange = nullptr;
    QPushButton* ChangeRange = nullptr;
    QRadioButton* ShowRanges = nullptr;
    QRadioButton* MouseZoom = nullptr;
    QCheckBox* ThreeD = nullptr;
    QPushButton* AxisSettings = nullptr;
    QPushButton* CurveSettings = nullptr;
    QCheckBox* ShowLegend = nullptr;
    QCheckBox* LegendPos = nullptr;
    QCheckBox* Crosshair = nullptr;
    QPushButton* ZoomIn = nullptr;
    QPushButton* ZoomOut = nullptr;
    QPushButton* ZoomNormal = nullptr;
    QCheckBox* ShowInjections = nullptr;
    QWidget* Chart = nullptr;

private:
    void setChartControlsEnabled(bool enabled);

    ISignalCurveController& m_controller;
    TSignalCurveComposer& m_composer;
    bool m_signed = false;
};

} // namespace kivo
