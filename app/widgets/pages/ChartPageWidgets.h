#pragma once
// The chart pages' widget side: the group points and curves of the standards and enzyme-kinetic composers drawn
// on the real controllers, and the signal page's controls around its chart, wired to the signal composer and the
// shared chart rules. The logic stays in app/mainwindow.

#include "app/mainwindow/MainFormHost.h"
#include "charts/pages/SignalCurveComposer.h"
#include "charts/pages/SpectrumCurveComposer.h"
#include "charts/pages/StandardCurveComposer.h"

#include <QWidget>

#include <functional>

class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QStandardItemModel;
class QVBoxLayout;

namespace kivo {

class TChart;

// Draws through TStandardsCurveController (BuildAxes, AddGroupCurve); any other controller draws nothing.
class TFitChartSink : public IFitChartSink {
public:
    quint32 AddGroupPoints(IStandardsCurveController* chart, const TGroupPointsRequest& request) override;
    TChartSeries* AddGroupCurve(IStandardsCurveController* chart, TGroupCurveRequest request) override;
};

// The row of controls the chart pages share (axis and curve settings, legend, crosshair, zoom), laid out and
// wired to the page's controller.
struct TChartControlRow {
    QPushButton* AxisSettings = nullptr;
    QPushButton* CurveSettings = nullptr;
    QCheckBox* ShowLegend = nullptr;
    QCheckBox* LegendPos = nullptr;
    QCheckBox* Crosshair = nullptr;
    QPushButton* ZoomIn = nullptr;
    QPushButton* ZoomOut = nullptr;
    QPushButton* ZoomNormal = nullptr;
};
// The chart's mouse to the controller the getter gives at each use (nil: nothing); the middle button acts as Shift.
void RouteChartMouse(TChart* chart, const std::function<ICurvePlotController*()>& controller);
// The widgets in a row of their own added to the layout; where the page is narrow the row flows onto more lines.
QWidget* AddFlowRow(QWidget& page, QBoxLayout& layout, const QList<QWidget*>& widgets);
// The line under an empty curve chart that says how to choose its curves.
QLabel* EmptyChartHint(QWidget& page);
// The row added to the page's layout, acting on the controller the getter gives at each use (nil: nothing).
TChartControlRow BuildChartControlRow(
    QWidget& page, QVBoxLayout& layout, std::function<ICurvePlotController*()> controller);

// The "Signal Curve" page: the chart with its mouse routed to the controller and its popup, the range buttons, the
// range or zoom switch, "3D Chart", the injection markers, the shared chart controls and the crosshair group with
// its read-outs and the typed time. The control rows flow onto more lines in a narrow window.
class TSignalCurvePage : public QWidget, public TChartControlRow {
    Q_OBJECT

public:
    // composer may come later (Bind).
    explicit TSignalCurvePage(
        ISignalCurveController& controller, TSignalCurveComposer* composer = nullptr, QWidget* parent = nullptr);

    // The composer the page refills through; its refills report to the page.
    void Bind(TSignalCurveComposer* composer);
    // The run's signature blocks every range command.
    void SetSignedRun(bool signedRun);
    // Refill (not forced) and the controls' states after it.
    void Refill();
    // A refill ran: the empty text and the controls follow.
    void Filled(const TSignalFillResult& result);
    void ShowEmptyText(bool show);
    // The range commands' states from the page's switches.
    void UpdateRangeCommands();
    // The crosshair's position in the read-outs (NaN empties them; so does an unchecked or disabled crosshair).
    void CrosshairMoved(double x, double y);
    // The chart's captions changed: the y caption from the axis of the selected curve; the x unit is emptied until
    // the crosshair's next position brings it.
    void CaptionsChanged();
    // "Insert Comment" follows the chart's comment count.
    void UpdateCommentCommand();
    // The popup's state at a chart position (also what its items then do).
    void PreparePopup(QPoint chartPosition);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // A range command asks the window (new range, change range, delete the active one, zoom into it).
    std::function<void()> OnAddRange;
    std::function<void()> OnChangeRange;
    std::function<void()> OnDeleteRange;
    std::function<void()> OnZoomRange;

    QPushButton* AddRange = nullptr;
    QPushButton* ChangeRange = nullptr;
    QRadioButton* ShowRanges = nullptr;
    QRadioButton* MouseZoom = nullptr;
    QCheckBox* ThreeD = nullptr;
    QCheckBox* ShowInjections = nullptr;
    QGroupBox* CrosshairGroup = nullptr;
    QRadioButton* LockToData = nullptr;
    QRadioButton* LockToCurve = nullptr;
    QLabel* XCaption = nullptr;
    QLineEdit* XValue = nullptr;
    QLabel* XUnit = nullptr;
    QLabel* YCaption = nullptr;
    QLabel* YValue = nullptr;
    QLabel* EmptyLabel = nullptr;
    QLabel* EmptyHint = nullptr; // how to choose curves, under EmptyLabel
    QWidget* Controls = nullptr; // the control rows
    QWidget* Chart = nullptr;
    QMenu* Popup = nullptr;
    QAction* AddRangeAction = nullptr;
    QAction* DeleteRangeAction = nullptr;
    QAction* CommentAction = nullptr;
    QAction* ZoomNormalAction = nullptr;
    QAction* ZoomInAction = nullptr;
    QAction* ZoomOutAction = nullptr;
    QAction* ZoomRangeAction = nullptr;
    QAction* EditLegendAction = nullptr;
    QAction* BitmapAction = nullptr;
    QAction* HighResBitmapAction = nullptr;

private:
    void SetChartControlsEnabled(bool enabled);
    // The groups of controls, built once by the constructor.
    QWidget* BuildControlRow();
    void BuildCrosshairGroup();
    void BuildChartArea(QVBoxLayout& layout);
    void BuildPopup();
    void ConnectControls();
    void CrosshairSwitched();
    void UpdateYCaption();
    // The typed time moves the crosshair; a text that is no number puts the kept one back.
    void TimeTyped();

    ISignalCurveController& m_controller;
    TSignalCurveComposer* m_composer = nullptr;
    QPoint m_popupAt;
    QString m_keptTime;
    bool m_typing = false;
    bool m_signed = false;
};

// The "Spectrum" page: the chart with its mouse routed to the controller and its popup, "Add Wavelength", the
// interval box, "3D Chart" with the elevation, rotation and zoom sliders, and the shared chart controls.
class TSpectrumCurvePage : public QWidget, public TChartControlRow {
    Q_OBJECT

public:
    TSpectrumCurvePage(ISpectrumCurveController& controller, QWidget* parent = nullptr);

    // The composer the page's switches steer (interval box, 3-D); nil lets go of it.
    void Bind(TSpectrumCurveComposer* composer);
    // The interval items ("All Cycles" then the cycles) and their checks; no items hide the box. The same items
    // keep the checks the user made.
    void SetIntervals(const QStringList& items, const std::vector<bool>& checks);
    bool IntervalBoxVisible() const;
    std::vector<bool> IntervalChecks() const;
    // Checks the items as given (beyond the list: unchecked), then refills as a click does.
    void SetIntervalChecks(const std::vector<bool>& checks);
    // A refill ran: the empty text and the controls follow.
    void Filled(const TSpectrumFillResult& result);
    // The run's signature blocks adding and removing wavelengths.
    void SetSignedRun(bool signedRun);
    // The popup's state at a chart position (also what its items then do).
    void PreparePopup(QPoint chartPosition);
    // F2 on the interval box: every check cleared, the box closed, the chart refilled.
    void ClearIntervals();
    // The typed wavelength moves the crosshair (true); a text that is no number beeps. The crosshair then follows
    // its switch unless in 3-D.
    bool CrosshairValueEntered();
    // The read-outs (empty for NaN or while the crosshair is off).
    void ShowCrosshairPosition(double x, double y);
    // The crosshair switch names the active curve.
    void ShowActiveCurve(const QString& title);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The window's side: refill (mode 0), the add and remove commands.
    std::function<void()> OnRefill;
    // Asked before each refill reads the interval box: the window's interval selection into it.
    std::function<void()> OnSyncIntervals;
    std::function<void()> OnAddWavelength;
    std::function<void(double wavelength)> OnRemoveWavelength;

    QPushButton* AddWavelength = nullptr;
    QLabel* IntervalLabel = nullptr;
    QComboBox* Intervals = nullptr;
    QCheckBox* ThreeD = nullptr;
    QSlider* Elevation = nullptr;
    QSlider* Rotation = nullptr;
    QSlider* Zoom3D = nullptr;
    QLabel* ElevationValue = nullptr;
    QLabel* RotationValue = nullptr;
    QLabel* ZoomValue = nullptr;
    QLabel* EmptyLabel = nullptr;
    QLabel* EmptyHint = nullptr; // how to choose curves, under EmptyLabel
    // The crosshair group: the row's Crosshair switch, the lock buttons and the read-outs.
    QGroupBox* CrosshairGroup = nullptr;
    QRadioButton* LockToData = nullptr;
    QRadioButton* LockToCurve = nullptr;
    QLineEdit* XValue = nullptr;
    QLabel* XUnit = nullptr;
    QLabel* YCaption = nullptr;
    QLineEdit* YValue = nullptr;
    QWidget* Chart = nullptr;
    QMenu* Popup = nullptr;
    QAction* AddAction = nullptr;
    QAction* RemoveAction = nullptr;
    QAction* CommentAction = nullptr;
    QAction* ZoomInAction = nullptr;
    QAction* ZoomOutAction = nullptr;
    QAction* ZoomNormalAction = nullptr;
    QAction* LegendAction = nullptr;

private:
    QHBoxLayout* BuildTopRow();
    void BuildCrosshairGroup(QVBoxLayout& layout);
    void BuildPopup();
    void ConnectControls();
    void CrosshairSwitched(bool on);
    void Switch3D(bool on);
    void Apply3DView();
    void UpdateAddEnabled();
    void SetChartControlsEnabled(bool enabled);
    // The first item and the others exclude each other.
    void IntervalChecked(int item);

    ISpectrumCurveController& m_controller;
    TSpectrumCurveComposer* m_composer = nullptr;
    QStandardItemModel* m_intervalItems = nullptr;
    QList<QWidget*> m_3DControls;
    QPoint m_popupAt;
    double m_popupWavelength = kNaN;
    bool m_signed = false;
    bool m_filling = false;
};

// The chart pages whose controls the test-run settings keep: the signal page's range or zoom switch, "3D Chart"
// and injection markers, the spectrum page's 3-D box and sliders, and the standard curve page's error bars
// through their own pair of calls (nil: the stored value stays).
struct TChartOptionPages {
    TSignalCurvePage* Signal = nullptr;
    TSpectrumCurvePage* Spectrum = nullptr;
    std::function<bool()> GetShowErrorBars;
    std::function<void(bool show)> SetShowErrorBars;
};
// Reads and sets the controls; setting runs their handlers as a click would.
TChartOptionHooks ChartOptionHooks(TChartOptionPages pages);

} // namespace kivo
