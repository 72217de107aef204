/*
 * Builds and runs the modeless dialog that edits one chart axis at a time. ShowFor takes the
 * chart's controller and a load callback, picks the page and calls FormShow, which asks for the
 * axis by id; the axis comes back through LoadAxis, which fills m_state and then the widgets.
 * Edits go the other way: ReadControls copies the widgets into m_state.Controls, and DataChanged
 * has m_state apply them to the axis. m_axis is a borrowed pointer, so it has to be dropped with
 * ForgetAxis whenever the controller makes its axes again.
 */
#include "charts/widgets/AxisSettingsDialog.h"

#include "charts/AxisDialogChart.h"
#include "charts/ChartDialogHook.h"
#include "charts/curves/ChartCurveLogic.h"
#include "charts/widgets/ChartDialogKit.h"
#include "charts/widgets/FormatSettingsDialogs.h"
#include "charts/widgets/plot/Chart.h"
#include "core/ProgramServices.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/ZEPGuiComponents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace kivo {

namespace {

constexpr int AxisSettingsHelp = 310;

// Creates an entry field held to the given limits and starts it at 0, so that it holds a number
// before the first axis is loaded.
TZEPNumberEntryField* numberEntry(QWidget* parent, const char* name, const TEntryLimits& limits)
{
    auto* entry = LimitedEntry(parent, name, limits);
    entry->SetValue(0.0);
    return entry;
}

// The chart title, the axis' visibility and title on the chart's widgets.
class TDialogChart : public IAxisDialogChart {
public:
    // The chart is fetched once, here, so an adapter is made for each load or apply and not kept.
    // Without a controller or chart the title reads as empty and setting it does nothing.
    explicit TDialogChart(IChartCurveController* controller)
        : m_chart(controller ? controller->GetChart() : nullptr)
    { }
    QStringList ChartTitle() const override { return m_chart ? m_chart->TitleLines() : QStringList(); }
    void SetChartTitle(const QStringList& lines) override
    {
        if (m_chart)
            m_chart->SetTitleLines(lines);
    }
    // The axis methods use axis.Axis unchecked; LoadAxis and DataChanged rule out a null Axis
    // before they build an adapter.
    bool AxisVisible(const TAxisReference& axis) const override { return axis.Axis->Visible(); }
    void SetAxisVisible(TAxisReference& axis, bool visible) override { axis.Axis->SetVisible(visible); }
    void SetAxisTitle(TAxisReference& axis, const QString& title) override { axis.Axis->SetTitle(title); }

private:
    TChart* m_chart;
};

} // namespace

// The dialog has no parent, so Qt's parent ownership does not delete it. The widgets are made
// first, then the handlers that use them are connected, and the controller is set last because
// SetController already needs the tab bar.
TAxisSettingsDialog::TAxisSettingsDialog(IChartCurveController* controller)
    : QDialog(nullptr)
{
    setObjectName(QStringLiteral("AxisSettings"));
    setWindowTitle(QStringLiteral("Axis settings"));

    auto* titleLabel = new QLabel(QStringLiteral("Chart Title:"), this);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    EChartTitle = Named(new QLineEdit(this), "EChartTitle");
    titleLabel->setBuddy(EChartTitle);

    // A bare tab bar without pages behind it: one set of controls serves all the axes, and a tab
    // change loads another axis into the same widgets.
    AxisSettingsPageControl = Named(new QTabBar(this), "AxisSettingsPageControl");
    AxisSettingsPageControl->addTab(QStringLiteral("Vertical Axis (Y)"));
    AxisSettingsPageControl->addTab(QStringLiteral("Horizontal Axis (X)"));
    AxisSettingsPageControl->addTab(QStringLiteral("Depth Axis (Z)"));
    AxisSettingsPageControl->setTabVisible(DepthPage, false);
    AxisSettingsPageControl->setExpanding(false);

    QWidget* page = BuildAxisPage();

    BApply = Named(new QPushButton(QStringLiteral("&Apply"), this), "BApply");
    BClose = Named(new QPushButton(QStringLiteral("&Close"), this), "BClose");
    BHelp = Named(new QPushButton(QStringLiteral("&Help"), this), "BHelp");
    BApply->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BApply);
    buttons->addWidget(BClose);
    buttons->addWidget(BHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(EChartTitle);
    layout->addWidget(AxisSettingsPageControl);
    layout->addWidget(page);
    layout->addStretch();
    layout->addLayout(buttons);

    // Max and Min show their numbers in the state's format for the loaded axis. Without an axis
    // the text stays as the field made it. The increment field gets no such handler.
    MaxEdit->OnGetFormatedValue = [this](QObject*, const QVariant& value, QString& text) {
        if (m_state.HasAxis())
            text = FormatEntryValue(value.toDouble());
    };
    MinEdit->OnGetFormatedValue = MaxEdit->OnGetFormatedValue;

    // currentChanged also fires when code switches the tab, so ShowFor and PageChanged block the
    // bar's signals around their own switches.
    connect(AxisSettingsPageControl, &QTabBar::currentChanged, this, &TAxisSettingsDialog::PageChanged);
    // activated fires only for a choice by the user, so filling the list or setting its index in
    // code loads nothing by itself. Ids are 1-based: the third entry has index 2 and loads id 3.
    connect(CVertAxisSelection, &QComboBox::activated, this, [this](int index) {
        if (OnLoadAxisData && index >= 0)
            OnLoadAxisData(index + 1);
    });
    // clicked, unlike toggled, is not sent by setChecked, so ShowControls can set the boxes and
    // radio buttons without running these handlers.
    connect(CAutoScale, &QCheckBox::clicked, this, &TAxisSettingsDialog::AutoScaleChanged);
    connect(RBLogarithmic, &QRadioButton::clicked, this, &TAxisSettingsDialog::LogChanged);
    connect(RBLinear, &QRadioButton::clicked, this, &TAxisSettingsDialog::LogChanged);
    connect(BChangeSettings, &QPushButton::clicked, this, &TAxisSettingsDialog::BChangeSettingsClick);
    connect(BApply, &QPushButton::clicked, this, &TAxisSettingsDialog::DataChanged);
    connect(BClose, &QPushButton::clicked, this, &QDialog::close);
    connect(BHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(AxisSettingsHelp); });

    const std::vector<QWidget*> order {EChartTitle, AxisSettingsPageControl, CVertAxisSelection, DescriptionEdit,
        CVisible, CAutoScale, CBZeroBased, MaxEdit, MinEdit, IncrementEdit, RBLinear, RBLogarithmic, BChangeSettings,
        BApply, BClose, BHelp};
    ChainTabOrder(order);

    // Also decides whether the depth tab, hidden above, can be seen for this chart.
    SetController(controller);
    RestoreBounds(this, QStringLiteral("AxisSettings"));
}

// The page of the chosen axis: its selection, description, visibility, scale and label format.
QWidget* TAxisSettingsDialog::BuildAxisPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("AxisPage"));
    // Label and list share a container, so that one setVisible call hides both on the pages that
    // have no list of axes.
    VerticalSelection = new QWidget(page);
    CVertAxisSelection = Named(new QComboBox(VerticalSelection), "CVertAxisSelection");
    auto* selectionLabel = new QLabel(QStringLiteral("Select vertical axis:"), VerticalSelection);
    selectionLabel->setBuddy(CVertAxisSelection);
    auto* selectionLayout = new QHBoxLayout(VerticalSelection);
    selectionLayout->setContentsMargins(0, 0, 0, 0);
    selectionLayout->addWidget(selectionLabel);
    selectionLayout->addWidget(CVertAxisSelection, 1);

    DescriptionEdit = Named(new QLineEdit(page), "DescriptionEdit");
    auto* descriptionLabel = new QLabel(QStringLiteral("Description:"), page);
    descriptionLabel->setBuddy(DescriptionEdit);
    CVisible = Named(new QCheckBox(QStringLiteral("Axis visible"), page), "CVisible");
    CVisible->setChecked(true);

    BuildScaleGroup(page);

    GBFormat = Named(new QGroupBox(QStringLiteral(" Axis Label Format Settings "), page), "GBFormat");
    LFormat = Named(new QLabel(QStringLiteral("Floating Point Representation"), GBFormat), "LFormat");
    LUnit = Named(new QLabel(QStringLiteral("Digits: X"), GBFormat), "LUnit");
    BChangeSettings = Named(new QPushButton(QStringLiteral("Change Settings"), GBFormat), "BChangeSettings");
    auto* formatLayout = new QGridLayout(GBFormat);
    formatLayout->addWidget(LFormat, 0, 0);
    formatLayout->addWidget(LUnit, 1, 0);
    formatLayout->addWidget(BChangeSettings, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);

    auto* pageLayout = new QGridLayout(page);
    pageLayout->addWidget(VerticalSelection, 0, 0, 1, 2);
    pageLayout->addWidget(descriptionLabel, 1, 0);
    pageLayout->addWidget(DescriptionEdit, 1, 1);
    pageLayout->addWidget(CVisible, 2, 0, 1, 2);
    pageLayout->addWidget(GroupBox1, 3, 0, 1, 2);
    pageLayout->addWidget(GBFormat, 4, 0, 1, 2);
    return page;
}

// Creates the scale widgets as members; BuildAxisPage then places GroupBox1, and the constructor
// connects the fields, so this has to run before either.
void TAxisSettingsDialog::BuildScaleGroup(QWidget* page)
{
    GroupBox1 = Named(new QGroupBox(QStringLiteral(" Scale Settings "), page), "GroupBox1");
    CAutoScale = Named(new QCheckBox(QStringLiteral("Auto scale"), GroupBox1), "CAutoScale");
    CBZeroBased = Named(new QCheckBox(QStringLiteral("Start with 0"), GroupBox1), "CBZeroBased");
    MaxEdit = numberEntry(GroupBox1, "MaxEdit", AxisEndEntry);
    MinEdit = numberEntry(GroupBox1, "MinEdit", AxisEndEntry);
    IncrementEdit = numberEntry(GroupBox1, "IncrementEdit", AxisIncrementEntry);
    // The two radio buttons get a parent of their own, which makes them exclusive to each other.
    RGLog = Named(new QGroupBox(GroupBox1), "RGLog");
    RBLinear = Named(new QRadioButton(QStringLiteral("linear"), RGLog), "RBLinear");
    RBLogarithmic = Named(new QRadioButton(QStringLiteral("logarithmic"), RGLog), "RBLogarithmic");
    RBLinear->setChecked(true);
    auto* logLayout = new QHBoxLayout(RGLog);
    logLayout->addWidget(RBLinear);
    logLayout->addWidget(RBLogarithmic);
    LTimeValUnit = Named(new QLabel(QStringLiteral("Time values in seconds:"), GroupBox1), "LTimeValUnit");
    LTimeValUnit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* scaleLayout = new QGridLayout(GroupBox1);
    scaleLayout->addWidget(CAutoScale, 0, 0);
    scaleLayout->addWidget(CBZeroBased, 0, 1);
    scaleLayout->addWidget(LTimeValUnit, 1, 0, 1, 2);
    // The init capture copies the member pointer, so the lambda does not need to capture this.
    const auto entryRow = [GroupBox1 = GroupBox1, scaleLayout](int row, const QString& text, QWidget* entry) {
        auto* label = new QLabel(text, GroupBox1);
        label->setBuddy(entry);
        scaleLayout->addWidget(label, row, 0);
        scaleLayout->addWidget(entry, row, 1);
    };
    entryRow(2, QStringLiteral("Maximum axis value:"), MaxEdit);
    entryRow(3, QStringLiteral("Minimum axis value:"), MinEdit);
    entryRow(4, QStringLiteral("Desired increment (0 = auto):"), IncrementEdit);
    scaleLayout->addWidget(RGLog, 5, 0, 1, 2);
}

TAxisSettingsDialog::~TAxisSettingsDialog()
{
    // The format dialog's callback captures this dialog. It is cleared and the format dialog
    // deleted here, while the members still exist; left to Qt's child cleanup, it would go only
    // after they are destroyed.
    if (m_numberDialog) {
        m_numberDialog->OnApply = nullptr;
        delete m_numberDialog.data();
    }
}

void TAxisSettingsDialog::SetController(IChartCurveController* controller)
{
    m_controller = controller;
    TChart* chart = controller ? controller->GetChart() : nullptr;
    // The depth tab is offered only for a chart in 3D view; without a controller or chart it is
    // hidden.
    AxisSettingsPageControl->setTabVisible(DepthPage, chart && chart->View3D());
}

void TAxisSettingsDialog::ShowFor(IChartCurveController* controller, const TAxisDialogRequest& request,
    std::function<void(int32_t id)> onLoadAxisData)
{
    // The held axis belongs to the former controller and must not be applied through the new one.
    // With the same controller it is kept, unless ClearVerticalAxes drops it below.
    if (controller != m_controller) {
        m_axis = nullptr;
        m_state.Forget();
    }
    SetController(controller);
    OnLoadAxisData = std::move(onLoadAxisData);
    ClearVerticalAxes();
    // While this is set, AddVerticalAxis does not reload. Otherwise a dialog already open on the
    // vertical page would load an axis for each entry added.
    m_showing = true;
    for (const QString& entry : request.AxisEntries)
        AddVerticalAxis(entry);
    const TAxisPageChoice choice
        = TAxisSettingsState::OpeningPage(request.HorizontalPage, request.AxisIndex, CVertAxisSelection->count());
    // A negative index means the request names no entry of the list, and the list keeps its
    // current one.
    if (choice.VerticalIndex >= 0)
        CVertAxisSelection->setCurrentIndex(choice.VerticalIndex);
    // With signals on, the switch would run PageChanged, which applies the controls and loads an
    // axis too early. As the signal is blocked, m_page has to be set by hand.
    AxisSettingsPageControl->blockSignals(true);
    AxisSettingsPageControl->setCurrentIndex(choice.Page);
    AxisSettingsPageControl->blockSignals(false);
    m_page = choice.Page;
    m_showing = false;
    show();
    raise();
    activateWindow();
    // show() does not call FormShow, so it is called here, also when the dialog was open already;
    // it loads the axis of the page chosen above.
    FormShow();
}

void TAxisSettingsDialog::ClearVerticalAxes()
{
    CVertAxisSelection->clear();
    // The list's axes go away, so a loaded axis at Position 0 is forgotten with them. An axis at
    // another Position stays loaded and can still be applied.
    if (m_axis && m_axis->Position == 0) {
        m_axis = nullptr;
        m_state.Forget();
    }
}

void TAxisSettingsDialog::AddVerticalAxis(const QString& name)
{
    CVertAxisSelection->addItem(name);
    // An axis added later, while the vertical page is open, triggers a fresh load of the selected
    // axis; a hidden dialog waits for ShowFor.
    if (!m_showing && isVisible() && m_page == VerticalPage)
        FormShow();
}

// Until the next LoadAxis there is nothing to apply, and DataChanged returns at once.
void TAxisSettingsDialog::ForgetAxis()
{
    m_axis = nullptr;
    m_state.Forget();
}

void TAxisSettingsDialog::FormShow()
{
    VerticalSelection->setVisible(m_page == VerticalPage);
    DoLoadAxisData(m_page);
}

void TAxisSettingsDialog::DoLoadAxisData(int page)
{
    if (!OnLoadAxisData)
        return;
    int index = CVertAxisSelection->currentIndex();
    // AxisToLoad gives the id for the page, or none when there is nothing to load, and may correct
    // the index. The list follows a corrected index before the load; setting it in code sends no
    // activated signal, so the axis is loaded once.
    const std::optional<int32_t> id = TAxisSettingsState::AxisToLoad(page, CVertAxisSelection->count(), index);
    if (!id)
        return;
    if (index != CVertAxisSelection->currentIndex())
        CVertAxisSelection->setCurrentIndex(index);
    OnLoadAxisData(*id);
}

void TAxisSettingsDialog::PageChanged(int page)
{
    // A page change finishes the pending entry and applies; it is refused while an entry is wrong.
    if (isVisible()) {
        // Moving the focus to Apply takes it out of the field being edited. m_page is still the
        // old page here, and DataChanged works on the old axis.
        BApply->setFocus();
        DataChanged();
    }
    // Read again, because DataChanged is skipped for a hidden dialog and returns before reading
    // when no axis is loaded.
    ReadControls();
    if (!m_state.EntriesValid()) {
        // Puts the tab back on the old page. Signals are blocked so that this does not enter
        // PageChanged a second time.
        AxisSettingsPageControl->blockSignals(true);
        AxisSettingsPageControl->setCurrentIndex(m_page);
        AxisSettingsPageControl->blockSignals(false);
        return;
    }
    m_page = page;
    VerticalSelection->setVisible(m_page == VerticalPage);
    DoLoadAxisData(page);
}

void TAxisSettingsDialog::LoadAxis(TAxisReference* axisRef)
{
    // A null reference or one without an axis is ignored, and the axis loaded before stays in
    // place.
    if (!axisRef || !axisRef->Axis)
        return;
    m_axis = axisRef;
    m_state.Load(ReadDialogAxis(*axisRef, TDialogChart(m_controller)));
    const QChar separator = CurrentDecimalSeparator();
    // The separator is read at each load and set before ShowControls writes the numbers.
    for (TZEPNumberEntryField* entry : {MaxEdit, MinEdit, IncrementEdit})
        entry->SetDecimalSeparator(separator);
    ShowControls();
    ShowLabelFormat();
}

void TAxisSettingsDialog::ShowControls()
{
    const TAxisDialogControls& c = m_state.Controls;
    EChartTitle->setText(c.ChartTitle);
    LTimeValUnit->setVisible(c.TimeLabelVisible);
    LTimeValUnit->setText(c.TimeLabel);
    CAutoScale->setChecked(c.AutoScale);
    CBZeroBased->setChecked(c.ZeroBased);
    CBZeroBased->setEnabled(c.ZeroBasedEnabled);
    CBZeroBased->setVisible(c.ZeroBasedVisible);
    // Whether decimals are allowed is set before the values, so that they are written under this
    // axis's setting and not the previous one's.
    for (TZEPNumberEntryField* entry : {MaxEdit, MinEdit, IncrementEdit})
        entry->SetAllowFloat(c.AllowFloat);
    MinEdit->SetValue(c.Minimum);
    MaxEdit->SetValue(c.Maximum);
    MinEdit->setEnabled(c.MinMaxEnabled);
    MaxEdit->setEnabled(c.MinMaxEnabled);
    // The increment may be smaller than the labels' decimals.
    IncrementEdit->SetAllowFloat(true);
    IncrementEdit->SetValue(c.Increment);
    IncrementEdit->setEnabled(c.IncrementEnabled);
    CVisible->setChecked(c.Visible);
    // Both buttons are set because Qt refuses to uncheck the checked button of an exclusive pair;
    // the one set to true makes the change.
    RBLogarithmic->setChecked(c.Log);
    RBLinear->setChecked(!c.Log);
    DescriptionEdit->setText(c.Description);
}

void TAxisSettingsDialog::ReadControls()
{
    TAxisDialogControls& c = m_state.Controls;
    c.ChartTitle = EChartTitle->text();
    c.Description = DescriptionEdit->text();
    c.Visible = CVisible->isChecked();
    c.AutoScale = CAutoScale->isChecked();
    // A tick counts only while the box can be seen. isVisible is also false while the whole dialog
    // is hidden, so a read then gives false.
    c.ZeroBased = CBZeroBased->isChecked() && CBZeroBased->isVisible();
    c.Log = RBLogarithmic->isChecked();
    const auto read = [](TZEPNumberEntryField* entry, double& value, bool& valid) {
        // Only an enabled field has its pending entry finished, and this comes before validity and
        // value are taken. Disabled fields are still read, so the state always gets all three
        // numbers.
        if (entry->isEnabled())
            entry->FinishPendingEntry();
        valid = entry->IsValid();
        value = entry->FloatValue();
    };
    read(MinEdit, c.Minimum, c.MinimumValid);
    read(MaxEdit, c.Maximum, c.MaximumValid);
    read(IncrementEdit, c.Increment, c.IncrementValid);
}

void TAxisSettingsDialog::ShowLabelFormat()
{
    const TNumberFormatRec shown = m_state.ShownLabelFormat();
    LFormat->setText(TAxisSettingsState::FormatText(shown));
    LUnit->setText(TAxisSettingsState::DigitsText(shown));
    LUnit->setVisible(TAxisSettingsState::DigitsVisible(shown));
}

// TAxisEntry::None matches no field and leaves the focus where it is, so callers can pass a result
// on unchecked.
void TAxisSettingsDialog::FocusEntry(TAxisEntry entry)
{
    TZEPNumberEntryField* field = entry == TAxisEntry::Minimum ? MinEdit
        : entry == TAxisEntry::Maximum                         ? MaxEdit
        : entry == TAxisEntry::Increment                       ? IncrementEdit
                                                               : nullptr;
    if (field)
        field->setFocus();
}

// The state works out what the new setting means for the other controls, and just those are
// written back; limits and increment keep what the user typed.
void TAxisSettingsDialog::AutoScaleChanged()
{
    ReadControls();
    FocusEntry(m_state.AutoScaleChanged(isVisible()));
    const TAxisDialogControls& c = m_state.Controls;
    CAutoScale->setChecked(c.AutoScale);
    MinEdit->setEnabled(c.MinMaxEnabled);
    MaxEdit->setEnabled(c.MinMaxEnabled);
    CBZeroBased->setEnabled(c.ZeroBasedEnabled);
    CBZeroBased->setChecked(c.ZeroBased);
}

// Runs for a click on either radio button and from DataChanged after a message. Only the
// increment's enabling and the zero-based box are updated here.
void TAxisSettingsDialog::LogChanged()
{
    ReadControls();
    m_state.LogChanged();
    const TAxisDialogControls& c = m_state.Controls;
    IncrementEdit->setEnabled(c.IncrementEnabled);
    CBZeroBased->setEnabled(c.ZeroBasedEnabled);
    CBZeroBased->setChecked(c.ZeroBased);
}

void TAxisSettingsDialog::DataChanged()
{
    if (!m_controller || !m_axis || !m_axis->Axis || !m_state.HasAxis())
        return;
    ReadControls();
    TDialogChart chart(m_controller);
    // The callback passes a reloaded axis to LoadAxis, which replaces m_state's content and the
    // controls, so values read before Apply may no longer hold after it.
    TAxisReferenceTarget target(chart, *m_controller, m_axis, [this](TAxisReference* axis) { LoadAxis(axis); });
    const TAxisApplyResult result = m_state.Apply(target);
    // An entry to correct gets the focus and no message is shown.
    if (result.Focus != TAxisEntry::None) {
        FocusEntry(result.Focus);
        return;
    }
    if (!result.Message.isEmpty()) {
        // The buttons are set from the state first, because LogChanged begins with ReadControls
        // and would otherwise copy the old choice back into m_state. The message comes last, when
        // the controls are already consistent.
        RBLogarithmic->setChecked(m_state.Controls.Log);
        RBLinear->setChecked(!m_state.Controls.Log);
        LogChanged();
        Inform(result.Message, QStringLiteral("Apply axis settings!"), this);
    }
}

void TAxisSettingsDialog::BChangeSettingsClick()
{
    // One format dialog is reused while it is open; a further click gives it the current formats
    // again and brings it to the front.
    if (!m_numberDialog) {
        m_numberDialog = new TNumberSettingsDialog(this);
        m_numberDialog->OnApply
            = [this](bool accepted, const TNumberFormatRec& format) { NumberFormatConfirmed(accepted, format); };
        m_numberDialog->OnStandardsChanged = [this] { NumberStandardsChanged(); };
    }
    m_numberDialog->SetFormat(
        m_state.EditedLabelFormat(), m_state.StandardLabelFormat(), QStringLiteral("Axis Label Format Settings"));
    m_numberDialog->show();
    m_numberDialog->raise();
}

void TAxisSettingsDialog::NumberFormatConfirmed(bool accepted, const TNumberFormatRec& format)
{
    // An accepted format is stored, shown and applied at once, together with the other entries of
    // this dialog. The pointer is kept, so the format dialog can report again.
    if (accepted) {
        m_state.SetEditedFormat(format.Def());
        ShowLabelFormat();
        DataChanged();
        return;
    }
    // Not accepted means that the format dialog is finished: the pointer is dropped, the next
    // click makes a new one, and this dialog comes to the front.
    m_numberDialog = nullptr;
    raise();
}

void TAxisSettingsDialog::NumberStandardsChanged()
{
    if (!m_state.HasAxis() || !m_numberDialog)
        return;
    // The default is recomputed first, since the open format dialog is then given the standard
    // format taken from the state.
    m_state.RecomputeDefaultFormat();
    m_numberDialog->SetStandardFormat(m_state.StandardLabelFormat());
}

void TAxisSettingsDialog::closeEvent(QCloseEvent* event)
{
    if (m_numberDialog) {
        // Cleared before close(), so that closing is not reported back to NumberFormatConfirmed,
        // which would raise the dialog that is just being closed.
        m_numberDialog->OnApply = nullptr;
        m_numberDialog->close();
        m_numberDialog = nullptr;
    }
    QDialog::closeEvent(event);
}

} // namespace kivo
