/*
 * Builds the two fit chart pages, one for standard curves and one for enzyme kinetics, on a shared
 * base page with a group selector, control rows, crosshair read-outs and a popup menu. A refill
 * goes from the page to its composer, and the fill result comes back to set the selector, the
 * enabled controls and the empty text. User input takes the other way: handlers ask a getter for
 * the current controller at each use and do nothing when it gives null. Derived constructors must
 * call BuildRows before they touch the shared controls, and SetTabChain after their own widgets
 * exist.
 */
#include "app/widgets/pages/FitChartPages.h"

#include "charts/pages/ChartPageControls.h"
#include "charts/pages/ChartSupport.h"
#include "charts/widgets/ChartControllers.h"
#include "charts/widgets/plot/Chart.h"
#include "charts/widgets/plot/ChartSeries.h"
#include "core/GlobalGui.h"
#include "core/StringUtils.h"
#include "core/widgets/GuiHelpers.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "engine/kinds/fits/StandardsCalcProcess.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cmath>

namespace kivo {

namespace {

// A read-out as typed, with either decimal separator; NaN when it is no number.
double typedNumber(const QLineEdit* edit)
{
    QString text = edit->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : kNaN;
}

void setBold(QLabel* label, bool bold)
{
    // The label's font is copied, changed and set again, since a widget takes a new font only
    // through setFont.
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

} // namespace

// ---- group selection

TFitGroupSelector::TFitGroupSelector(bool enzyme, const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_enzyme(enzyme)
{
    // Builds both forms of the selector, the scrolled check boxes and the check combo; Apply later
    // shows the one the selection asks for. The enzyme flag picks the object names here and is
    // passed on with each group change.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Caption = new QLabel(tr("Select displayed Groups :"), this);
    Caption->setObjectName(enzyme ? QStringLiteral("LSatGroups") : QStringLiteral("LSelGroups"));
    Boxes = new QScrollArea(this);
    Boxes->setObjectName(name);
    // With a resizable widget the inner area follows the viewport but never gets smaller than its
    // minimum size, so the minimum set in Apply decides when scrolling starts.
    Boxes->setWidgetResizable(true);
    Boxes->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(Boxes);
    inner->setObjectName(name + QStringLiteral("Inner"));
    Boxes->setWidget(inner);
    Boxes->setMinimumHeight(2 * 15 + 8);
    Boxes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ComboCaption = new QLabel(tr("Display fit curve of group:"), this);
    ComboCaption->setObjectName(enzyme ? QStringLiteral("LSatGrps") : QStringLiteral("LStdGroups"));
    Combo = new QComboBox(this);
    Combo->setObjectName(enzyme ? QStringLiteral("CBSatGroups") : QStringLiteral("CBStdGroups"));
    Combo->setMinimumContentsLength(14);
    m_items = new QStandardItemModel(Combo);
    Combo->setModel(m_items);
    // Mouse events of the open list arrive at the view's viewport and not at the combo, so the
    // filter is needed on both: the viewport for clicks on items, the combo for F2.
    Combo->view()->viewport()->installEventFilter(this);
    Combo->installEventFilter(this);
    ComboCaption->setBuddy(Combo);
    SelectAll = new QPushButton(tr("Select all Groups"), this);
    SelectAll->setObjectName(enzyme ? QStringLiteral("BSatSelectAll") : QStringLiteral("BStdSelectAll"));
    DeselectAll = new QPushButton(tr("Deselect all Groups"), this);
    DeselectAll->setObjectName(enzyme ? QStringLiteral("BSatDeselectAll") : QStringLiteral("BStdDeselectAll"));
    layout->addWidget(Caption);
    layout->addWidget(Boxes, 1);
    layout->addWidget(ComboCaption);
    layout->addWidget(Combo);
    layout->addWidget(SelectAll);
    layout->addWidget(DeselectAll);
    connect(SelectAll, &QPushButton::clicked, this, [this] { SetAll(true); });
    connect(DeselectAll, &QPushButton::clicked, this, [this] { SetAll(false); });
    // The model reports changes made by code as well as by the user. m_building keeps the former
    // out; without it, writing the checks back in ComboChanged would call ComboChanged again.
    connect(m_items, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!m_building)
            ComboChanged(item->row());
    });
    // Stays hidden until Apply gets a selection with something to choose from.
    setVisible(false);
}

// Deletes the boxes and empties the list together, so that CheckBoxes holds no pointer to a
// deleted box when Apply next reuses entries by position.
void TFitGroupSelector::FreeGroupCheckBoxes()
{
    for (QCheckBox* box : CheckBoxes) {
        box->setParent(nullptr);
        delete box;
    }
    CheckBoxes.clear();
}

int TFitGroupSelector::ScrollWidth() const
{
    // The viewport's width is what the boxes can really use, without the scroll bar or frame of
    // the scroll area.
    return Boxes->viewport()->width();
}

// Brings the widgets in line with a selection without reporting anything back: m_building is set
// for the whole run, so the check changes made here reach neither GroupChanged nor ComboChanged.
// Each way out must clear it again, or later clicks by the user would be ignored.
void TFitGroupSelector::Apply(const std::optional<TGroupSelection>& selection)
{
    m_building = true;
    // No selection, or box mode without a single box, hides the whole selector. A combo selection
    // is shown even if its item list is empty.
    if (!selection || (!selection->Combo && selection->Boxes.empty())) {
        FreeGroupCheckBoxes();
        setVisible(false);
        m_building = false;
        return;
    }
    const bool combo = selection->Combo;
    Boxes->setVisible(!combo);
    ComboCaption->setVisible(combo);
    Combo->setVisible(combo);
    SelectAll->setVisible(selection->SelectButtonsVisible());
    DeselectAll->setVisible(selection->SelectButtonsVisible());
    if (combo) {
        FreeGroupCheckBoxes();
        m_items->clear();
        for (int i = 0; i < selection->Items.size(); ++i) {
            auto* item = new QStandardItem(selection->Items[i]);
            // The flags leave out ItemIsSelectable: an item can be checked but not selected. The
            // toggling itself is done in eventFilter.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setData(selection->ShortTexts.value(i), Qt::UserRole);
            // A check list shorter than the item list is allowed; items beyond its end start
            // unchecked.
            item->setCheckState(
                size_t(i) < selection->Checked.size() && selection->Checked[size_t(i)] ? Qt::Checked : Qt::Unchecked);
            m_items->appendRow(item);
        }
        // Holds the group numbers without an entry for the leading "all" item, so combo item i
        // belongs to m_itemGroups[i - 1].
        m_itemGroups = selection->ItemGroups;
    } else {
        QWidget* inner = Boxes->widget();
        size_t next = 0;
        for (const TGroupCheckBox& item : selection->Boxes) {
            // Existing boxes are reused by position and new ones are made only when the list runs
            // out. With 3 boxes present and 5 wanted, the first 3 get new contents and 2 are
            // created.
            QCheckBox* box = next < CheckBoxes.size() ? CheckBoxes[next] : nullptr;
            if (!box) {
                box = new QCheckBox(inner);
                CheckBoxes.push_back(box);
                // Connected once per box, so the handler reads the group from the property at the
                // time of the click. A captured group number would be out of date as soon as a
                // later Apply gives the box to another group.
                connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
                    if (!m_building)
                        GroupChanged(box->property("kivoGroup").toInt(), on);
                });
            }
            ++next;
            box->setProperty("kivoGroup", item.GroupIndex);
            box->setObjectName(Boxes->objectName() + QString::number(item.GroupIndex));
            box->setText(item.Caption);
            box->setChecked(item.Checked);
            // The group letter's content colour.
            TBrushStyle brush {};
            const QColor colour = ToQColor(GetContentColor(LettersToNumber(item.Caption), brush));
            QPalette palette = box->palette();
            // darker(130) divides the colour's brightness by 1.3, so a brightness of 195 becomes
            // about 150.
            palette.setColor(QPalette::WindowText, colour.darker(130));
            box->setPalette(palette);
            // The boxes' places as laid out, a little wider where the caption needs it.
            const int width = std::max(40, box->sizeHint().width());
            // Position and size have lower limits: a Top of -5 gives -2 after the shift and is set
            // to 0, and a caption that needs 30 pixels still gets 40, while one that needs 52 gets
            // 52.
            box->setGeometry(item.Left, std::max(0, item.Top + 3), width, std::max(12, box->sizeHint().height()));
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            box->show();
        }
        // Boxes left over from a longer earlier list are removed from the end: with 5 present and
        // 3 used, the last two go.
        while (CheckBoxes.size() > next) {
            delete CheckBoxes.back();
            CheckBoxes.pop_back();
        }
        int right = 0;
        int bottom = 0;
        for (QCheckBox* box : CheckBoxes) {
            right = std::max(right, box->geometry().right());
            bottom = std::max(bottom, box->geometry().bottom());
        }
        inner->setMinimumSize(right + 4, bottom + 2);
        // The area grows with its boxes up to 48 pixels and scrolls beyond that: a lowest edge at
        // 20 gives a minimum height of 24, one at 90 gives 48.
        Boxes->setMinimumHeight(std::min(bottom + 4, 2 * 24));
    }
    setVisible(true);
    // Cleared only after the last widget change, so that no signal raised above is taken for a
    // click.
    m_building = false;
}

// Stores the new state of one group through the process chain and refills only if that changed
// something. While the shared lock is raised the refill is left to whoever holds it, as in SetAll.
void TFitGroupSelector::GroupChanged(int group, bool displayed)
{
    const bool changed = SetGroupDisplayed(Chain ? Chain() : nullptr, m_enzyme, QString::number(group), displayed);
    if (changed && !(Lock && *Lock) && Refill)
        Refill(false);
}

void TFitGroupSelector::SetAll(bool displayed)
{
    // Without a shared lock a local flag stands in, which keeps the code below the same for both
    // cases.
    bool ownLock = false;
    bool& lock = Lock ? *Lock : ownLock;
    // The earlier value is kept and put back, because the lock may already be held by a caller and
    // must not be released here.
    const bool held = lock;
    lock = true;
    // Each box that really changes runs GroupChanged, which stores the group's state; with the
    // shared lock raised it does not refill. Boxes already in the wanted state emit nothing.
    for (QCheckBox* box : CheckBoxes)
        box->setChecked(displayed);
    lock = held;
    // One forced refill stands for the whole change. It runs even if no box changed.
    if (Refill)
        Refill(true);
}

// Reads all checks, lets ApplyExclusiveFirstItem settle the first item against the others in view
// of the item just changed, and writes the outcome back. The groups are updated only afterwards,
// from the settled checks.
void TFitGroupSelector::ComboChanged(int item)
{
    std::vector<bool> checks;
    for (int i = 0; i < m_items->rowCount(); ++i)
        checks.push_back(m_items->item(i)->checkState() == Qt::Checked);
    ApplyExclusiveFirstItem(checks, item);
    // Writing the checks back would raise itemChanged for each altered item, so the handler is
    // held off until all are set.
    m_building = true;
    for (int i = 0; i < m_items->rowCount(); ++i)
        m_items->item(i)->setCheckState(checks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    m_building = false;
    ApplyCombo();
}

void TFitGroupSelector::ApplyCombo()
{
    if (m_items->rowCount() == 0)
        return;
    // A check on item 0 counts as a check on every group, whatever the other items say.
    const bool all = m_items->item(0)->checkState() == Qt::Checked;
    TProcessChain* chain = Chain ? Chain() : nullptr;
    bool changed = false;
    // Starts at 1 because item 0 has no group of its own: item 3 takes m_itemGroups[2]. Items
    // without a matching group number end the loop.
    for (int i = 1; i < m_items->rowCount(); ++i) {
        const size_t at = size_t(i - 1);
        if (at >= m_itemGroups.size())
            break;
        const bool shown = all || m_items->item(i)->checkState() == Qt::Checked;
        // The call stands before the "or" on purpose. The other way round, the first change would
        // short-circuit the expression and the remaining groups would not be stored.
        changed = SetGroupDisplayed(chain, m_enzyme, QString::number(m_itemGroups[at]), shown) || changed;
    }
    if (changed && !(Lock && *Lock) && Refill)
        Refill(false);
}

bool TFitGroupSelector::eventFilter(QObject* watched, QEvent* event)
{
    // A click on an item of the check combo toggles its check and keeps the list open.
    if (watched == Combo->view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A position outside the items gives an invalid index and so a null item; the event then
        // passes on to the normal handling.
        const QModelIndex index = Combo->view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (QStandardItem* item = m_items->itemFromIndex(index)) {
            // The new check state raises itemChanged, so the click goes on through ComboChanged
            // and ApplyCombo. Returning true keeps the release from the combo's list, which would
            // otherwise take it as a choice and close.
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        }
    }
    // F2 clears every check and applies that.
    if (watched == Combo && event->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
        // The signals are held off so that the groups are applied once after the loop and not once
        // for every cleared item. With item 0 unchecked too, ApplyCombo sets every listed group to
        // not displayed.
        m_building = true;
        for (int i = 0; i < m_items->rowCount(); ++i)
            m_items->item(i)->setCheckState(Qt::Unchecked);
        m_building = false;
        ApplyCombo();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the shared page

TFitChartPage::TFitChartPage(bool enzyme, const QString& name, const QString& xCaption, const QString& yCaption,
    std::function<ICurvePlotController*()> controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_enzyme(enzyme)
{
    // Creates the widgets both pages share and connects their handlers, but lays nothing out;
    // BuildRows does that when the derived constructor calls it. The controller getter must not be
    // called in here, since the enzyme page's getter reads a member that is initialised only after
    // this constructor.
    setObjectName(name);
    Groups = new TFitGroupSelector(
        enzyme, enzyme ? QStringLiteral("SBSatGroups") : QStringLiteral("SBStandardsGroups"), this);
    ErrorBars = new QCheckBox(tr("Show Error &Bars"), this); // E is the ribbon's Help
    ErrorBars->setObjectName(enzyme ? QStringLiteral("CBSatErrorBars") : QStringLiteral("CBErrorBars"));
    ErrorBars->setChecked(true);
    Results = new QPushButton(enzyme ? tr("Show &Results...") : tr("Show fit &Results..."), this);
    Results->setObjectName(enzyme ? QStringLiteral("BSatResults") : QStringLiteral("BFitResults"));
    Results->setToolTip(tr("opens the dialog with the results of all displayed fits"));
    CrosshairGroup = new QGroupBox(this);
    CrosshairGroup->setObjectName(enzyme ? QStringLiteral("BGSatCrossHair") : QStringLiteral("GBStandardsCrossHair"));
    XCaption = new QLabel(xCaption, CrosshairGroup);
    XValue = new QLineEdit(CrosshairGroup);
    XValue->setObjectName(enzyme ? QStringLiteral("XSatValue") : QStringLiteral("XStandardsValue"));
    XUnit = new QLabel(CrosshairGroup);
    YCaption = new QLabel(yCaption, CrosshairGroup);
    YValue = new QLineEdit(CrosshairGroup);
    YValue->setObjectName(enzyme ? QStringLiteral("YSatValue") : QStringLiteral("YStandardsValue"));
    YUnit = new QLabel(CrosshairGroup);
    LockData = new QRadioButton(tr("lock to standard"), CrosshairGroup);
    LockData->setObjectName(enzyme ? QStringLiteral("RBSatStandard") : QStringLiteral("RBStandardsSample"));
    LockCurve = new QRadioButton(tr("lock to curve"), CrosshairGroup);
    LockCurve->setObjectName(enzyme ? QStringLiteral("RBSatCurve") : QStringLiteral("RBStandardsCurve"));
    // Set before the toggled handler is connected below, so it does not call the controller getter
    // during construction.
    LockData->setChecked(true);
    XCaption->setBuddy(XValue);
    YCaption->setBuddy(YValue);
    // Both read-outs are as wide as a signed number in exponent form with six decimals, plus 8
    // pixels, so the row does not change its width as the crosshair moves.
    const int readOutWidth = fontMetrics().horizontalAdvance(QStringLiteral("-0.000000E-00")) + 8;
    for (QLineEdit* edit : {XValue, YValue})
        edit->setFixedWidth(readOutWidth);
    EmptyLabel = new QLabel(
        enzyme ? tr("no enzyme kinetic calculation selected") : QString::fromLatin1(StandardsPageText::NoSelection),
        this);
    EmptyLabel->setObjectName(enzyme ? QStringLiteral("LSatSelected") : QStringLiteral("LStandardsSelected"));
    EmptyLabel->setAlignment(Qt::AlignCenter);

    Popup = new QMenu(this);
    DeselectAction = Popup->addAction(tr("&Don' t Use this Standard for Calculation"));
    CommentAction = Popup->addAction(tr("Insert &Comment on Mouse Position..."));
    Popup->addSeparator();
    QAction* zoomNormal = Popup->addAction(tr("Zoom to normal size"));
    QAction* zoomIn = Popup->addAction(tr("Zoom in"));
    QAction* zoomOut = Popup->addAction(tr("Zoom out"));
    QAction* legend = Popup->addAction(tr("Edit &Legend"));
    Popup->addSeparator();
    QAction* bitmap = Popup->addAction(tr("Create &Bitmap..."));
    QAction* highResolution = Popup->addAction(tr("Create &High Resolution Bitmap..."));
    // Acts on the point that PreparePopup recorded when the menu was opened, not on the mouse
    // position at the time of the choice.
    connect(DeselectAction, &QAction::triggered, this, [this] {
        if (IStandardsCurveController* c = StandardsChart())
            c->ToggleClickedPoint();
    });
    // The position kept by PreparePopup is in chart coordinates, so a chart is needed to turn it
    // into a screen position.
    connect(CommentAction, &QAction::triggered, this, [this] {
        if (ICurvePlotController* c = CurrentChart(); c && c->GetChart())
            c->InsertCommentAtMouse(c->GetChart()->mapToGlobal(m_popupAt));
    });
    connect(zoomNormal, &QAction::triggered, this, [this] { ResetChartZoom(CurrentChart(), {}); });
    connect(zoomIn, &QAction::triggered, this, [this] { ZoomChart(CurrentChart(), true, QPointF(m_popupAt)); });
    connect(zoomOut, &QAction::triggered, this, [this] { ZoomChart(CurrentChart(), false, QPointF(m_popupAt)); });
    connect(legend, &QAction::triggered, this, [this] {
        if (ICurvePlotController* c = CurrentChart())
            c->ShowCurvesSettingsDialog(true);
    });
    // Both bitmap actions share one handler and differ only in the tag, which is copied into each
    // lambda. The inner function collects the controller and the read-out texts when it is called,
    // not when the menu is built.
    for (auto [action, tag] : {std::pair {bitmap, 0}, std::pair {highResolution, 1}})
        connect(action, &QAction::triggered, this, [this, tag = tag] {
            CreateChartBitmap(tag, [this] {
                TBitmapSource source;
                source.Controller = CurrentChart();
                source.XText = XValue->text();
                source.YText = YValue->text();
                return source;
            });
        });

    connect(Results, &QPushButton::clicked, this, [this] {
        if (OnShowResults)
            OnShowResults();
    });
    // One connection serves both radio buttons: they exclude each other within the group box, so
    // choosing the curve lock arrives here as LockData going off.
    connect(LockData, &QRadioButton::toggled, this, [this](bool toData) {
        if (ICurvePlotController* c = CurrentChart())
            c->SetCrosshairLockToData(toData);
    });
    for (QLineEdit* edit : {XValue, YValue})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // editingFinished also comes when the field merely loses the focus. The modified flag
            // is set by typing and reset by setText, so a value written by CrosshairMoved is not
            // sent back as input with its rounded digits.
            if (edit->isModified())
                ValueEntered(edit);
        });
}

void TFitChartPage::BuildRows(QVBoxLayout& layout, QWidget* extra)
{
    layout.addWidget(Groups);
    // Copies the built pointers into the page's own TChartControlRow part. Everything below, and
    // the derived constructors after this call, relies on them being set.
    static_cast<TChartControlRow&>(*this) = BuildChartControlRow(*this, layout, m_controller);
    auto* cross = new QHBoxLayout(CrosshairGroup);
    cross->setContentsMargins(6, 2, 6, 2);
    for (QWidget* w :
        std::initializer_list<QWidget*> {LockData, LockCurve, XCaption, XValue, XUnit, YCaption, YValue, YUnit})
        cross->addWidget(w);
    if (extra)
        cross->addWidget(extra);
    AddFlowRow(*this, layout, {ErrorBars, Results, CrosshairGroup});
    layout.addWidget(EmptyLabel);
    connect(Crosshair, &QCheckBox::toggled, this, [this](bool on) { CrosshairSwitched(on); });
    // An unchecked box emits no toggled signal at the start, so the off state is applied by hand.
    CrosshairSwitched(false);
    SetChartControlsEnabled(false);
}

IStandardsCurveController* TFitChartPage::StandardsChart() const
{
    // Null when no chart is current and also when the current controller is of another kind;
    // callers test the result.
    return dynamic_cast<IStandardsCurveController*>(CurrentChart());
}

// Keeps the lock buttons and read-outs usable only while the crosshair is on. Switching it off
// empties the values, since they would otherwise show a position that is no longer marked.
void TFitChartPage::CrosshairSwitched(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*> {LockData, LockCurve, XValue, YValue})
        w->setEnabled(on);
    if (!on) {
        XValue->clear();
        YValue->clear();
    }
}

void TFitChartPage::SetChartControlsEnabled(bool enabled)
{
    AxisSettings->setEnabled(enabled);
    CurveSettings->setEnabled(enabled);
    ShowLegend->setEnabled(enabled);
    // The legend position needs both a chart with curves and a visible legend.
    LegendPos->setEnabled(enabled && ShowLegend->isChecked());
    Results->setEnabled(enabled);
}

// Links the widgets pairwise, each to the one before it, starting at the group combo and ending
// with the page's own widgets. It needs the control row, so BuildRows must have run.
void TFitChartPage::SetTabChain(std::initializer_list<QWidget*> own)
{
    QWidget* previous = Groups->Combo;
    const auto chain = [this, &previous](QWidget* next) {
        setTabOrder(previous, next);
        previous = next;
    };
    for (QWidget* next : std::initializer_list<QWidget*> {Groups->SelectAll, Groups->DeselectAll, AxisSettings,
             CurveSettings, ShowLegend, LegendPos, Crosshair, ZoomIn, ZoomOut, ZoomNormal, ErrorBars, Results, LockData,
             LockCurve, XValue, YValue})
        chain(next);
    for (QWidget* next : own)
        chain(next);
}

void TFitChartPage::Filled(const TFitFillResult& result)
{
    // If the layout has no group selection, the selector gets nullopt and hides, even if the
    // result carries a selection.
    Groups->Apply(result.Layout.GroupSelection ? result.Selection : std::nullopt);
    ICurvePlotController* c = CurrentChart();
    // A page without a current controller is treated like a chart without series: controls off and
    // empty text shown.
    const bool shown = c && c->HasSeries();
    SetChartControlsEnabled(shown);
    EmptyLabel->setVisible(!shown);
    if (c) {
        if (!shown)
            c->ShowChart(false);
        // The crosshair switch and its lock are handed to the controller again after each fill, so
        // the chart agrees with the boxes on the page, also when another controller has become the
        // current one.
        c->SetCrosshairActive(Crosshair->isChecked());
        c->SetCrosshairLockToData(LockData->isChecked());
    }
    // Runs last, so that a hook finds the shared controls already in the state that belongs to
    // this fill.
    if (AfterFill)
        AfterFill();
}

void TFitChartPage::CrosshairMoved(double x, double y)
{
    // The read-outs use the number formats of the chart's axes, the y format being asked for with
    // axis index 0. Without a controller the default axis state supplies the format.
    ICurvePlotController* c = CurrentChart();
    const TAxisScaleState xAxis = c ? c->GetXAxisInfo() : TAxisScaleState();
    XValue->setText(CrosshairText(x, xAxis.Format));
    int32_t index = 0;
    TAxisScaleState yAxis;
    if (c)
        c->GetAxisList(index, yAxis);
    YValue->setText(CrosshairText(y, yAxis.Format));
}

void TFitChartPage::ValueEntered(QLineEdit* edit)
{
    // Cleared before anything else: pressing Enter and then leaving the field ends the editing
    // twice, and the second time must not move the crosshair again.
    edit->setModified(false);
    ICurvePlotController* c = CurrentChart();
    const double value = typedNumber(edit);
    // A text that is no number is left in the field, and the crosshair stays where it is.
    if (!c || std::isnan(value))
        return;
    if (edit == XValue)
        c->MoveCrosshairToX(value);
    else
        c->MoveCrosshairToY(value);
    c->SetCrosshairActive(Crosshair->isChecked());
}

// Records the position for the menu's actions, looks for a point under the mouse and sets which
// actions are enabled. It tells the controller that the popup is open, so the caller has to report
// the closing, as RouteChartMouseAndPopup does.
void TFitChartPage::PreparePopup(QPoint chartPosition)
{
    m_popupAt = chartPosition;
    ICurvePlotController* c = CurrentChart();
    bool pointUnderMouse = false;
    if (c)
        c->SetPopupOpen(true);
    auto* standards = dynamic_cast<TStandardsCurveController*>(c);
    if (standards && standards->GetChart()) {
        // Reset first, because a point left from an earlier click would otherwise count as hit.
        // Only if HandleSeriesClick sets an index of 0 or more is there a point under the mouse.
        standards->ClickedPoint = -1;
        if (TChartSeries* series = standards->GetChart()->SeriesAt(chartPosition)) {
            standards->HandleSeriesClick(series, chartPosition.x(), chartPosition.y());
            pointUnderMouse = standards->ClickedPoint >= 0;
        }
    }
    DeselectAction->setEnabled(DeselectStandardEnabled(pointUnderMouse, IsRunSigned()));
    CommentAction->setEnabled(c && InsertCommentEnabled(c));
}

void TFitChartPage::RouteChartMouseAndPopup(TChart* plot, const std::function<ICurvePlotController*()>& controller)
{
    if (!plot)
        return;
    RouteChartMouse(plot, controller);
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, [this, plot](QPoint at) {
        PreparePopup(at);
        // exec returns only when the menu is closed, so the popup flag raised in PreparePopup
        // lasts exactly as long as the menu.
        Popup->exec(plot->mapToGlobal(at));
        if (ICurvePlotController* c = CurrentChart())
            c->SetPopupOpen(false);
    });
}

// ---- standard curve

TStandardCurvePage::TStandardCurvePage(IStandardsCurveController& controller, QWidget* parent)
    : TFitChartPage(
        false, QStringLiteral("StandardsCurveView"), tr("Concentration:"), tr("Signal:"),
        [c = &controller]() -> ICurvePlotController* { return c; }, parent)
    , m_standards(controller)
{
    // The EC/IC widgets are made before BuildRows because they go into the crosshair group as its
    // extra widget, while the chart follows below the rows.
    auto* layout = new QVBoxLayout(this);
    auto* ecIc = new QWidget(this);
    auto* ecIcLayout = new QHBoxLayout(ecIc);
    ecIcLayout->setContentsMargins(0, 0, 0, 0);
    EcIcCaption = new QLabel(tr("EC/IC:"), ecIc);
    EcIcCaption->setObjectName(QStringLiteral("LECVal"));
    EcIcValue = new QLineEdit(QStringLiteral("100"), ecIc);
    EcIcValue->setObjectName(QStringLiteral("EECVal"));
    EcIcValue->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("100.00")) + 12);
    EcIcCaption->setBuddy(EcIcValue);
    ecIcLayout->addWidget(EcIcCaption);
    ecIcLayout->addWidget(EcIcValue);
    BuildRows(*layout, ecIc);
    XValue->setToolTip(tr("Concentration"));
    YValue->setToolTip(tr("Signal"));
    // If the controller has no chart, an empty widget takes its place, so the layout and the tab
    // chain always have one to work with. The mouse routing below gets the controller's own
    // pointer and returns at once on null.
    Chart = controller.GetChart();
    if (!Chart)
        Chart = new QWidget(this);
    layout->addWidget(Chart, 1);
    RouteChartMouseAndPopup(controller.GetChart(), m_controller);
    // ErrorBars was checked before its handler is connected, so the starting state is passed to
    // the controller directly.
    controller.SetErrorBarsVisible(ErrorBars->isChecked());
    connect(ErrorBars, &QCheckBox::toggled, this, [this](bool on) { m_standards.SetErrorBarsVisible(on); });
    connect(EcIcValue, &QLineEdit::editingFinished, this, [this] {
        if (EcIcValue->isModified())
            EcIcEntered();
    });
    connect(Crosshair, &QCheckBox::toggled, this, [this](bool on) { EcIcValue->setEnabled(on && EcIcCurve()); });

    // The fit types follow the other items; one of them is checked.
    Popup->addSeparator();
    // An action group is exclusive by default, which keeps at most one fit type checked.
    auto* fitTypes = new QActionGroup(Popup);
    const TFitTypesArray available = TStandardsCalcProcess::GetAvailableFitTypes();
    for (const TFitTypeItem& item : FitTypeItems(available, QString())) {
        QAction* action = Popup->addAction(item.Caption);
        action->setCheckable(true);
        action->setData(item.Tag);
        fitTypes->addAction(action);
        FitTypeActions.push_back(action);
        connect(action, &QAction::triggered, this, [this, tag = item.Tag] {
            if (OnFitType)
                OnFitType(tag);
        });
    }

    SetTabChain({EcIcValue, Chart});
    // Hidden until a fill reports that EC/IC applies; see Bind.
    EcIcCaption->setVisible(false);
    EcIcValue->setVisible(false);
}

void TStandardCurvePage::Bind(TStandardCurveComposer* composer)
{
    // After a fill the EC/IC box shows only if the result allows it and the chart has series. It
    // can be typed into only with the crosshair on and a suitable curve selected, because the
    // value moves the crosshair.
    BindComposer(m_composer, composer, [this](const TFitFillResult& result) {
        EcIcCaption->setVisible(result.EcIcVisible && m_standards.HasSeries());
        EcIcValue->setVisible(result.EcIcVisible && m_standards.HasSeries());
        EcIcValue->setEnabled(Crosshair->isChecked() && EcIcCurve());
    });
}

void TStandardCurvePage::Refill(bool force)
{
    if (m_composer) {
        // The composer gets the page's present size before it draws, so a refill after a resize
        // uses the new measures.
        m_composer->PageWidth = width();
        m_composer->PageHeight = height();
        m_composer->ShowStandardCurves(force);
    }
}

bool TStandardCurvePage::YLog() const
{
    bool x = false;
    bool y = false;
    m_standards.GetLogScales(x, y);
    return y;
}

const TStdCurveData* TStandardCurvePage::EcIcCurve() const
{
    // Narrows the selection step by step: a curve, of the standards kind, with a standards
    // process, whose fit type offers EC/IC. A dynamic_cast of null gives null, so a miss at any
    // step ends in a null result.
    const TSelectedCurveData selected = m_standards.GetSelectedCurveData();
    const auto* curve = std::get_if<const TCurveData*>(&selected);
    const auto* data = curve ? dynamic_cast<const TStdCurveData*>(*curve) : nullptr;
    const auto* process = data ? dynamic_cast<const TStandardsCalcProcess*>(data->Process) : nullptr;
    return process && EcIcAvailable(data, process->GetFitType()) ? data : nullptr;
}

// Besides the two read-outs, turns the crosshair's y into a percentage between the selected
// curve's Bottom and Top. The bold caption marks that such a curve is selected; without one the
// field is emptied and disabled.
void TStandardCurvePage::CrosshairMoved(double x, double y)
{
    TFitChartPage::CrosshairMoved(x, y);
    const TStdCurveData* curve = EcIcCurve();
    setBold(EcIcCaption, curve != nullptr);
    EcIcValue->setEnabled(curve && Crosshair->isChecked());
    if (!curve) {
        EcIcValue->clear();
        return;
    }
    const std::optional<double> percent = EcIcPercent(curve->Top, curve->Bottom, y, YLog());
    // One decimal is shown, so 49.96 reads "50.0". An empty optional leaves the field empty.
    EcIcValue->setText(percent ? QString::number(*percent, 'f', 1) : QString());
}

// The way back from CrosshairMoved: the typed percentage becomes a y level on the selected curve
// and the crosshair moves there. A missing curve, an unreadable text or a NaN level leaves it in
// place.
void TStandardCurvePage::EcIcEntered()
{
    EcIcValue->setModified(false);
    const TStdCurveData* curve = EcIcCurve();
    const double percent = typedNumber(EcIcValue);
    if (curve && !std::isnan(percent)) {
        const double y = EcIcLevel(percent, curve->Top, curve->Bottom, YLog());
        if (!std::isnan(y))
            m_standards.MoveCrosshairToY(y);
    }
    m_standards.SetCrosshairActive(Crosshair->isChecked());
}

void TStandardCurvePage::PreparePopup(QPoint chartPosition)
{
    TFitChartPage::PreparePopup(chartPosition);
    // The fit types of the selected curve's process.
    const TSelectedCurveData selected = m_standards.GetSelectedCurveData();
    // The same narrowing as in EcIcCurve but without its fit type test, since the menu offers the
    // types for every standards process.
    const auto* curve = std::get_if<const TCurveData*>(&selected);
    const auto* data = curve ? dynamic_cast<const TStdCurveData*>(*curve) : nullptr;
    const auto* process = data ? dynamic_cast<const TStandardsCalcProcess*>(data->Process) : nullptr;
    const std::vector<TFitTypeItem> items = FitTypeItems(
        TStandardsCalcProcess::GetAvailableFitTypes(), process ? process->Settings().GetFitMethodName() : QString());
    // Actions and items match by position because both come from FitTypeItems over the same
    // available types. The loop stops at the shorter list.
    for (size_t i = 0; i < FitTypeActions.size() && i < items.size(); ++i) {
        // Without a process the types vanish from the menu; for a signed run they stay visible,
        // with the used one checked, but cannot be chosen.
        FitTypeActions[i]->setVisible(process != nullptr);
        FitTypeActions[i]->setEnabled(!IsRunSigned());
        // setChecked emits toggled but not triggered, so showing the present fit type does not
        // call OnFitType.
        FitTypeActions[i]->setChecked(items[i].Checked);
    }
}

// ---- enzyme kinetics

TEnzymeCurvePage::TEnzymeCurvePage(const std::vector<ISaturationCurveController*>& controllers, QWidget* parent)
    : TFitChartPage(
        true, QStringLiteral("SaturationCurveView"), tr("X Value:"), tr("Y Value:"),
        [this]() -> ICurvePlotController* {
            // The current chart is looked up at each call: the first controller that reports
            // itself active, or null if none does. m_charts is initialised after the base class,
            // so this may run only once the base constructor is done.
            for (ISaturationCurveController* c : m_charts)
                if (c && c->IsActiveChart())
                    return c;
            return nullptr;
        },
        parent)
    , m_charts(controllers)
{
    auto* layout = new QVBoxLayout(this);
    BuildRows(*layout, nullptr);
    auto* area = new QHBoxLayout;
    auto* stack = new QGridLayout;
    for (size_t i = 0; i < Charts.size(); ++i) {
        // There may be fewer controllers than plot places, and entries may be null; such a place
        // gets an empty widget and no mouse routing.
        ISaturationCurveController* controller = i < m_charts.size() ? m_charts[i] : nullptr;
        TChart* plot = controller ? controller->GetChart() : nullptr;
        Charts[i] = plot ? static_cast<QWidget*>(plot) : new QWidget(this);
        Charts[i]->setVisible(false);
        // All plots share the one grid cell and start hidden, so they lie on top of each other
        // rather than side by side.
        stack->addWidget(Charts[i], 0, 0);
        // The mouse of each plot goes to that plot's own controller, while the popup's actions
        // work on the active one through CurrentChart.
        RouteChartMouseAndPopup(plot, [controller]() -> ICurvePlotController* { return controller; });
        if (controller)
            controller->SetErrorBarsVisible(ErrorBars->isChecked());
    }
    area->addLayout(stack, 1);
    if (!m_charts.empty() && m_charts.front()) {
        // The box takes over the first chart's legend state. Its signals are blocked so that
        // reading the state does not run the handlers that set it.
        const QSignalBlocker held(ShowLegend);
        ShowLegend->setChecked(m_charts.front()->IsLegendVisible());
    }
    auto* navigation = new QVBoxLayout;
    Previous = new QPushButton(QStringLiteral("<"), this);
    Previous->setObjectName(QStringLiteral("BSatPrev"));
    Previous->setToolTip(tr("Previous Enzyme Kinetic Fit Chart"));
    Previous->setAccessibleName(Previous->toolTip());
    Next = new QPushButton(QStringLiteral(">"), this);
    Next->setObjectName(QStringLiteral("BSatNext"));
    Next->setToolTip(tr("Next Enzyme Kinetic Fit Chart"));
    Next->setAccessibleName(Next->toolTip());
    for (QPushButton* button : {Previous, Next}) {
        button->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("<<")) + 24);
        navigation->addWidget(button);
    }
    navigation->addStretch();
    area->addLayout(navigation);
    layout->addLayout(area, 1);

    connect(Previous, &QPushButton::clicked, this, [this] {
        if (m_composer)
            m_composer->StepPlot(false);
    });
    connect(Next, &QPushButton::clicked, this, [this] {
        if (m_composer)
            m_composer->StepPlot(true);
    });
    connect(ErrorBars, &QCheckBox::toggled, this, [this](bool on) {
        for (ISaturationCurveController* c : m_charts)
            if (c)
                c->SetErrorBarsVisible(on);
    });
    // Legend, crosshair and its lock apply to all five charts.
    connect(ShowLegend, &QCheckBox::toggled, this, [this](bool on) {
        for (ISaturationCurveController* c : m_charts)
            if (c)
                c->SetLegendVisible(on);
    });
    connect(Crosshair, &QCheckBox::toggled, this, [this](bool on) {
        for (ISaturationCurveController* c : m_charts)
            if (c)
                c->SetCrosshairActive(on);
    });
    connect(LockData, &QRadioButton::toggled, this, [this](bool toData) {
        for (ISaturationCurveController* c : m_charts)
            if (c)
                c->SetCrosshairLockToData(toData);
    });

    SetTabChain({Previous, Next});
    // Hidden until UpdateNavigation finds more than one plot in use.
    Previous->setVisible(false);
    Next->setVisible(false);
}

void TEnzymeCurvePage::Bind(TEnzymeCurveComposer* composer)
{
    // Each fill can change how many plots are in use, so the step buttons are checked again after
    // it.
    BindComposer(m_composer, composer, [this](const TFitFillResult&) { UpdateNavigation(); });
}

void TEnzymeCurvePage::Refill(bool force)
{
    if (!m_composer)
        return;
    m_composer->PageWidth = width();
    m_composer->PageHeight = height();
    // Only with an active plot does the composer draw. Otherwise the page sets its empty state
    // itself, since no fill result will come to do it.
    if (m_composer->GetActiveEnzymeChart()) {
        m_composer->ShowEnzymeKineticFits(force);
        return;
    }
    // No plot active: nothing to show, and no control acts on a chart.
    SetChartControlsEnabled(false);
    EmptyLabel->setVisible(true);
    UpdateNavigation();
}

void TEnzymeCurvePage::Shown()
{
    if (!m_composer)
        return;
    // With no plot active, the first one in use is selected: if only plots 2 and 4 are used, plot
    // 2 is taken and the method ends without its own Refill. If none is used, it goes on to
    // Refill, which shows the empty text.
    if (!m_composer->GetActiveEnzymeChart()) {
        const std::array<bool, EnzymePlotCount> used = m_composer->UsedPlots();
        for (int32_t plot = 0; plot < EnzymePlotCount; ++plot)
            if (used[size_t(plot)]) {
                m_composer->SelectEnzymeChart(plot, true, false);
                return;
            }
    }
    if (ICurvePlotController* c = CurrentChart()) {
        // Blocked because the toggled handler would set the legend of every chart to the state
        // just read from one of them.
        const QSignalBlocker held(ShowLegend);
        ShowLegend->setChecked(c->IsLegendVisible());
    }
    Refill(false);
}

void TEnzymeCurvePage::SetShowKmAndVmax(bool show)
{
    if (!m_composer)
        return;
    // The switch is kept in the composer and takes effect with the refill; before a composer is
    // bound the call does nothing.
    m_composer->ShowKmAndVmax = show;
    Refill(false);
}

void TEnzymeCurvePage::UpdateNavigation()
{
    // Stepping needs at least two plots in use, so with none or one both buttons are hidden.
    // Without a composer the count stays 0.
    int used = 0;
    if (m_composer)
        for (const bool inUse : m_composer->UsedPlots())
            used += inUse ? 1 : 0;
    Previous->setVisible(used > 1);
    Next->setVisible(used > 1);
}

} // namespace kivo
