#pragma once
// The "Standard Curve" and "Enzyme Kinetic Fit(s)" pages: the charts of the standards and enzyme-kinetic
// composers with their group selection (check boxes up to five groups, a check combo from six), error bars, the
// fit results window, the crosshair read-outs (and the EC/IC read-out and entry of dose-response fits), the
// popups, and on the enzyme page the five stacked plots with Previous and Next. The rules stay in the composers.

#include "app/widgets/pages/ChartPageWidgets.h"
#include "charts/pages/EnzymeCurveComposer.h"
#include "charts/pages/StandardCurveComposer.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStandardItemModel;

namespace kivo {

class TProcessChain;

// The group selection of a fit page: the check boxes in their scroll box, or the check combo from six groups, and
// the select buttons; a change sets the groups' display flags in the chain's processes and refills the page.
class TFitGroupSelector : public QWidget {
    Q_OBJECT

public:
    // enzyme: the flags of the enzyme-kinetics processes (else the standards calculations); name: the scroll
    // box's name, which the check boxes' names continue with their group index.
    TFitGroupSelector(bool enzyme, const QString& name, QWidget* parent = nullptr);

    // The selection of a refill; none hides the selector and frees the check boxes.
    void Apply(const std::optional<TGroupSelection>& selection);
    void FreeGroupCheckBoxes();
    int ScrollWidth() const;
    // Every check box (un)checked under the lock, then one forced refill.
    void SetAll(bool displayed);

    // The refill lock the page's composer honours; set while the selector changes many flags at once.
    bool* Lock = nullptr;
    std::function<TProcessChain*()> Chain;
    std::function<void(bool force)> Refill;

    QLabel* Caption = nullptr;
    QScrollArea* Boxes = nullptr;
    QLabel* ComboCaption = nullptr;
    QComboBox* Combo = nullptr;
    QPushButton* SelectAll = nullptr;
    QPushButton* DeselectAll = nullptr;
    std::vector<QCheckBox*> CheckBoxes;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GroupChanged(int group, bool displayed);
    void ComboChanged(int item);
    void ApplyCombo();

    bool m_enzyme;
    QStandardItemModel* m_items = nullptr;
    std::vector<int32_t> m_itemGroups;
    bool m_building = false;
};

// What a fit page shares: the chart control row, error bars, the results button, the crosshair read-outs and the
// group selection.
class TFitChartPage : public QWidget, public TChartControlRow {
    Q_OBJECT

public:
    // "Show Error Bars": the window's option controls reach it here.
    QCheckBox* ErrorBars = nullptr;
    QPushButton* Results = nullptr;
    QGroupBox* CrosshairGroup = nullptr;
    QLabel* XCaption = nullptr;
    QLineEdit* XValue = nullptr;
    QLabel* XUnit = nullptr;
    QLabel* YCaption = nullptr;
    QLineEdit* YValue = nullptr;
    QLabel* YUnit = nullptr;
    QRadioButton* LockData = nullptr;
    QRadioButton* LockCurve = nullptr;
    QLabel* EmptyLabel = nullptr;
    TFitGroupSelector* Groups = nullptr;
    QMenu* Popup = nullptr;
    QAction* DeselectAction = nullptr;
    QAction* CommentAction = nullptr;

    // The run's signature keeps "Don' t Use this Standard for Calculation" off.
    std::function<bool()> SignedRun;
    // After the controls followed a refill.
    std::function<void()> AfterFill;
    // The crosshair moved on the page's chart (NaN: off).
    virtual void CrosshairMoved(double x, double y);
    // The popup's state at a chart position; the point under it becomes the clicked one.
    virtual void PreparePopup(QPoint chartPosition);

    // "Show fit Results...".
    std::function<void()> OnShowResults;
    // Refill through the page's composer (when the page is active or forced).
    virtual void Refill(bool force) = 0;

protected:
    TFitChartPage(bool enzyme, const QString& name, const QString& xCaption, const QString& yCaption,
        std::function<ICurvePlotController*()> controller, QWidget* parent);
    // Lays out the rows; the charts' area goes below them.
    void BuildRows(QVBoxLayout& layout, QWidget* extra);
    // Tab order: the group selection, the shared controls and read-outs, then the page's own.
    void SetTabChain(std::initializer_list<QWidget*> own);
    // A refill ended: the controls, the empty text and the group selection follow.
    void Filled(const TFitFillResult& result);
    void SetChartControlsEnabled(bool enabled);
    // The chart of the moment; nil when none.
    ICurvePlotController* CurrentChart() const { return m_controller(); }
    IStandardsCurveController* StandardsChart() const;
    void CrosshairSwitched(bool on);
    // A typed read-out moves the crosshair there.
    virtual void ValueEntered(QLineEdit* edit);
    void RouteChartMouseAndPopup(TChart* chart, const std::function<ICurvePlotController*()>& controller);
    // The page fills through the composer from now on (nil lets go of the bound one): the group selection follows
    // it, and after each refill the page's own controls follow as `pageFilled` says.
    template <class TComposer>
    void BindComposer(TComposer*& bound, TComposer* composer, std::function<void(const TFitFillResult&)> pageFilled)
    {
        if (bound)
            bound->Filled = nullptr;
        bound = composer;
        if (!bound)
            return;
        Groups->Lock = bound->TreeEventsLocked;
        Groups->Refill = [this](bool force) { Refill(force); };
        bound->Filled = [this, &bound, pageFilled = std::move(pageFilled)](const TFitFillResult& result) {
            Filled(result);
            pageFilled(result);
            bound->ScrollWidth = Groups->ScrollWidth();
        };
        bound->ScrollWidth = Groups->ScrollWidth();
    }

    std::function<ICurvePlotController*()> m_controller;
    bool IsRunSigned() const { return SignedRun && SignedRun(); }

    QPoint m_popupAt;
    bool m_enzyme;
};

// The "Standard Curve" page.
class TStandardCurvePage : public TFitChartPage {
    Q_OBJECT

public:
    TStandardCurvePage(IStandardsCurveController& controller, QWidget* parent = nullptr);

    // The composer the page fills through; nil lets go of it.
    void Bind(TStandardCurveComposer* composer);
    void Refill(bool force) override;

    void CrosshairMoved(double x, double y) override;
    void PreparePopup(QPoint chartPosition) override;
    // The typed EC/IC percentage moves the crosshair to its signal.
    void EcIcEntered();

    // A fit-type item of the popup (tag 2 and above).
    std::function<void(int tag)> OnFitType;

    QLabel* EcIcCaption = nullptr;
    QLineEdit* EcIcValue = nullptr;
    QWidget* Chart = nullptr;
    std::vector<QAction*> FitTypeActions;

private:
    // The selected curve's dose-response data with Top and Bottom; nil otherwise.
    const TStdCurveData* EcIcCurve() const;
    bool YLog() const;

    IStandardsCurveController& m_standards;
    TStandardCurveComposer* m_composer = nullptr;
};

// The "Enzyme Kinetic Fit(s)" page: five charts in one place, the active one shown.
class TEnzymeCurvePage : public TFitChartPage {
    Q_OBJECT

public:
    TEnzymeCurvePage(const std::vector<ISaturationCurveController*>& controllers, QWidget* parent = nullptr);

    void Bind(TEnzymeCurveComposer* composer);
    void Refill(bool force) override;
    // The page was made current: without an active plot the first one the chain uses becomes active.
    void Shown();
    // "Show Km and Vmax" (the ribbon's command).
    void SetShowKmAndVmax(bool show);
    // Previous and Next follow the plots the chain uses.
    void UpdateNavigation();

    QPushButton* Previous = nullptr;
    QPushButton* Next = nullptr;
    std::array<QWidget*, EnzymePlotCount> Charts {};

private:
    std::vector<ISaturationCurveController*> m_charts;
    TEnzymeCurveComposer* m_composer = nullptr;
};

} // namespace kivo
