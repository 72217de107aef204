/*
 * Builds the controls of four calculation pages and ties each page to its controller.
 * RegisterEndPointPageWidgets stores one maker per process type; a maker creates the controller
 * and, if the form is a real TCalculationsDialog, attaches the matching widget page. User signals
 * then call the controller, and its OnStateChanged runs Refresh, which copies the controller's
 * state into the controls. Refresh must not trigger new user calls, so the pages listen mostly to
 * signals that only user actions send and block the others while writing. A controller has to
 * outlive its page, because the page's destructor still writes to it.
 */
#include "calcdialogs/widgets/EndPointPageWidgets.h"

#include "calcdialogs/FormulaPictures.h"
#include "calcdialogs/pages/EndPointPages.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "calcdialogs/widgets/PageWidgetHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kivo {

namespace {

// Makes the input data box that all four pages have. The activated signal comes only from a choice
// by the user, so filling the box in Refresh does not call InputSelected.
QComboBox* InputBox(TBuiltPageController& page, QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->installEventFilter(new TInputSlotFilter(page, box));
    // The lambda refers to the controller itself, not to a copy. With parent as context the
    // connection ends when the page widget is destroyed.
    QObject::connect(box, &QComboBox::activated, parent, [&page](int index) { page.InputSelected(index); });
    return box;
}

} // namespace

// Only fills the maker slots; controllers and widgets come into being when a stored maker is
// called. Calling this again replaces the same four slots.
void RegisterEndPointPageWidgets()
{
    for (TProcessType type : {tpCorrections, tpReplicateStat, tpChannelCalc, tpSpecCalc}) {
        // The same index selects the maker slot and, later, the dialog sheet, so a page lands on
        // the sheet it was registered for.
        const int index = PageIndexOfType(type);
        // Type and index are captured by value, because the maker runs after this loop has ended.
        Gui().CalculationPages[size_t(index)]
            = [type, index](ICalculationsView* form, TCalculationController* controller) {
                  std::unique_ptr<TProcessPageController> page = MakeEndPointPage(type, form, controller);
                  // Null for any other view, such as one in a test; the controller is then
                  // returned alone and works without widgets.
                  auto* dialog = dynamic_cast<TCalculationsDialog*>(form);
                  if (!dialog || !page)
                      return page;
                  // The widget page is chosen by the controller's real class, not by the process
                  // type. A controller of none of these classes is returned without controls.
                  if (auto* p = dynamic_cast<TCorrectionPageController*>(page.get()))
                      AttachPage<TCorrectionPage>(*dialog, index, *p);
                  else if (auto* p = dynamic_cast<TReplStatPageController*>(page.get()))
                      AttachPage<TReplStatPage>(*dialog, index, *p);
                  else if (auto* p = dynamic_cast<TChannelCalcPageController*>(page.get()))
                      AttachPage<TChannelCalcPage>(*dialog, index, *p);
                  else if (auto* p = dynamic_cast<TSpecCalcPageController*>(page.get()))
                      AttachPage<TSpecCalcPage>(*dialog, index, *p);
                  // Moves only the pointer. The controller stays at its address, so the reference
                  // held by the attached page remains valid, and the caller becomes the owner.
                  return page;
              };
    }
}

// ---- corrections

TCorrectionPage::TCorrectionPage(TCorrectionPageController& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("CorrectionPage"));
    m_baselineGroup = new QGroupBox(this);
    m_baselineGroup->setObjectName(QStringLiteral("GBBaseline"));
    // Laid over the group's caption, which leaves room for it.
    m_baseline = new QCheckBox(m_baselineGroup);
    m_baseline->setObjectName(QStringLiteral("CBBaseline"));
    // The box is not in the layout, so it has to be placed by hand here and resized by hand in
    // Refresh.
    m_baseline->move(8, 0);
    m_input = InputBox(page, this, "CBaselineBase");
    m_start = new QSpinBox(this);
    m_start->setObjectName(QStringLiteral("EStartCycle"));
    m_stop = new QSpinBox(this);
    m_stop->setObjectName(QStringLiteral("EStopCycle"));
    // Created without text: Refresh fills these captions and times from the controller. Those with
    // a null buddy are plain text.
    m_startCaption = BuddyLabel({}, m_start, this, "LStartCycle");
    m_stopCaption = BuddyLabel({}, m_stop, this, "LStopCycle");
    m_startTime = BuddyLabel({}, nullptr, this, "LStartTime");
    m_stopTime = BuddyLabel({}, nullptr, this, "LStopTime");
    m_modeGroup = new QGroupBox(QStringLiteral("Correction Mode"), this);
    m_modeGroup->setObjectName(QStringLiteral("RBBaselineCorrModeSelect"));
    m_mode = new QButtonGroup(this);
    auto* modeLayout = new QHBoxLayout(m_modeGroup);
    // The button ids are the controller's mode index: a click on division sends 1 to SetModeIndex,
    // and Refresh checks the button that ModeIndex() names.
    modeLayout->addWidget(Radio(QStringLiteral("&subtraction"), m_mode, 0, m_modeGroup));
    modeLayout->addWidget(Radio(QStringLiteral("&division"), m_mode, 1, m_modeGroup));

    auto* baselineLayout = new QGridLayout(m_baselineGroup);
    // The top margin keeps the first row below the overlaid check box. With a size hint 20 high it
    // becomes 24.
    baselineLayout->setContentsMargins(9, m_baseline->sizeHint().height() + 4, 9, 9);
    baselineLayout->addWidget(BuddyLabel(QStringLiteral("Select the &input data:"), m_input, this, "Label4"), 0, 0);
    // Adding the controls to this layout makes them children of the baseline group, although they
    // were created with the page as parent.
    baselineLayout->addWidget(m_input, 0, 1, 1, 2);
    baselineLayout->addWidget(
        BuddyLabel(QStringLiteral("Define Baseline Range:"), nullptr, this, "Label3"), 1, 0, 1, 3);
    baselineLayout->addWidget(m_startCaption, 2, 0);
    baselineLayout->addWidget(m_start, 2, 1);
    baselineLayout->addWidget(m_startTime, 2, 2);
    baselineLayout->addWidget(m_stopCaption, 3, 0);
    baselineLayout->addWidget(m_stop, 3, 1);
    baselineLayout->addWidget(m_stopTime, 3, 2);
    baselineLayout->addWidget(m_modeGroup, 4, 0, 1, 3);

    m_contentGroup = new QGroupBox(QStringLiteral(" Content Based Corrections "), this);
    m_contentGroup->setObjectName(QStringLiteral("GBBlankCorr"));
    // Makes one content correction box. They share the tool tip and naming steps but keep separate
    // members, since each has its own setter in the controller.
    auto check = [this](const QString& text, const QString& hint, const char* name) {
        auto* box = new QCheckBox(text, m_contentGroup);
        box->setObjectName(QString::fromUtf8(name));
        box->setToolTip(hint);
        return box;
    };
    m_blank = check(QStringLiteral("&blank correction"),
        QStringLiteral("subtract the average of all blanks for one group "), "CBBlankCorr");
    m_allBlanks = check(QStringLiteral("blank correction (ign&ore groups)"),
        QStringLiteral("subtract the average of all blanks  (disregarding groups)"), "CBAllBlankCorr");
    m_negControl = check(QStringLiteral("&negative control correction"),
        QStringLiteral("subtract the average of all negative controls for one group "), "CBNegCorr");
    m_allNegControls = check(QStringLiteral("negative control correction (i&gnore groups)"),
        QStringLiteral("subtract the average of all negative controls  (disregarding groups)"), "CBAllNegCorr");
    m_medianGroup = new QGroupBox(m_contentGroup);
    m_medianGroup->setObjectName(QStringLiteral("RGAvgOrMedian"));
    m_median = new QButtonGroup(this);
    auto* medianLayout = new QVBoxLayout(m_medianGroup);
    // Id 0 is the average and id 1 the median, matching SetMedianIndex and MedianIndex.
    medianLayout->addWidget(Radio(QStringLiteral("use a&verage of blanks / neg. ctrls."), m_median, 0, m_medianGroup));
    medianLayout->addWidget(Radio(QStringLiteral("use &median of blanks / neg. ctrls."), m_median, 1, m_medianGroup));
    auto* contentLayout = new QVBoxLayout(m_contentGroup);
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget* w :
        {static_cast<QWidget*>(m_blank), static_cast<QWidget*>(m_allBlanks), static_cast<QWidget*>(m_negControl),
            static_cast<QWidget*>(m_allNegControls), static_cast<QWidget*>(m_medianGroup)})
        contentLayout->addWidget(w);
    // Takes up the spare height, so the boxes stay together at the top.
    contentLayout->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Equal stretch shares the width between the halves. When Refresh hides the content group, the
    // baseline group gets all of it.
    layout->addWidget(m_baselineGroup, 1);
    layout->addWidget(m_contentGroup, 1);
    setTabOrder(m_baseline, m_input);
    setTabOrder(m_input, m_start);
    setTabOrder(m_start, m_stop);

    // Uses clicked and not toggled, because setChecked in Refresh would also send toggled.
    connect(m_baseline, &QCheckBox::clicked, this, [this](bool checked) { m_page.CBBaselineClick(checked); });
    // Unlike clicked, valueChanged also fires when code changes the value or when a new range
    // clamps it. Refresh therefore has to block these two boxes.
    connect(m_start, &QSpinBox::valueChanged, this, [this](int value) { m_page.StartCycleChange(value); });
    connect(m_stop, &QSpinBox::valueChanged, this, [this](int value) { m_page.StopCycleChange(value); });
    connect(m_mode, &QButtonGroup::idClicked, this, [this](int id) { m_page.SetModeIndex(id); });
    connect(m_median, &QButtonGroup::idClicked, this, [this](int id) { m_page.SetMedianIndex(id); });
    connect(m_blank, &QCheckBox::clicked, this, [this](bool on) { m_page.SetBlank(on); });
    connect(m_allBlanks, &QCheckBox::clicked, this, [this](bool on) { m_page.SetAllBlanks(on); });
    connect(m_negControl, &QCheckBox::clicked, this, [this](bool on) { m_page.SetNegControl(on); });
    connect(m_allNegControls, &QCheckBox::clicked, this, [this](bool on) { m_page.SetAllNegControls(on); });
    // Set last, because Refresh touches all the controls created above.
    m_page.OnStateChanged = [this] { Refresh(); };
}

// The callback holds this page's address. Clearing it keeps a controller that lives longer from
// calling Refresh on a destroyed page; the other three pages do the same.
TCorrectionPage::~TCorrectionPage()
{
    m_page.OnStateChanged = nullptr;
}

// Copies the whole controller state into the controls, so it can run after any change without
// knowing what changed.
void TCorrectionPage::Refresh()
{
    const TCorrectionPageController& p = m_page;
    ShowCombo(m_input, p.InputBox());
    m_baselineGroup->setTitle(p.BaselineGroupCaption());
    {
        const QSignalBlocker block(m_baseline);
        m_baseline->setText(p.BaselineCheckCaption());
        m_baseline->setChecked(p.Baseline().Checked);
        m_baseline->setEnabled(p.Baseline().Enabled);
        m_baseline->setVisible(p.Baseline().Visible);
        // No layout manages this box, so a longer caption would be cut off without a new size.
        m_baseline->adjustSize();
        // The other controls of the group joined it later and would otherwise lie above the box.
        m_baseline->raise();
    }
    // The range must be set before the value, since a spin box clamps to its current range: going
    // from 1..50 to 1..100 with value 80, the reverse order would leave 50. The blocker keeps both
    // steps from reaching StartCycleChange or StopCycleChange and so from starting another
    // Refresh.
    for (auto [box, spin] : {std::pair {m_start, p.StartCycle()}, std::pair {m_stop, p.StopCycle()}}) {
        const QSignalBlocker block(box);
        box->setRange(spin.Minimum, spin.Maximum);
        box->setValue(spin.Value);
        box->setEnabled(p.BaselineControlsEnabled());
    }
    m_startCaption->setText(p.StartCycleCaption());
    m_stopCaption->setText(p.StopCycleCaption());
    m_startTime->setText(p.StartTimeText());
    m_stopTime->setText(p.StopTimeText());
    for (QLabel* label : {m_startCaption, m_stopCaption, m_startTime, m_stopTime})
        label->setEnabled(p.BaselineControlsEnabled());
    // Only the inner controls are disabled, not the whole baseline group: the check box is a child
    // of that group and would be greyed out with it.
    m_modeGroup->setEnabled(p.BaselineControlsEnabled());
    CheckButton(m_mode, p.ModeIndex());
    m_contentGroup->setVisible(p.ContentGroupVisible());
    // Checked and enabled come from the controller for each box, so rules between the four
    // corrections belong there and not here.
    for (auto [box, state] : {std::pair {m_blank, p.Blank()}, std::pair {m_allBlanks, p.AllBlanks()},
             std::pair {m_negControl, p.NegControl()}, std::pair {m_allNegControls, p.AllNegControls()}}) {
        const QSignalBlocker block(box);
        box->setChecked(state.Checked);
        box->setEnabled(state.Enabled);
    }
    // Disabling the group box disables both of its radio buttons, while the selected index below
    // is still shown.
    m_medianGroup->setEnabled(p.MedianEnabled());
    CheckButton(m_median, p.MedianIndex());
}

// ---- replicate statistics

TReplStatPage::TReplStatPage(TReplStatPageController& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("ReplStatPage"));
    m_method = NamedCombo(this, "RepStatMethod");
    m_input = InputBox(page, this, "CReplStadBase");
    m_percent = new QLineEdit(this);
    m_percent->setObjectName(QStringLiteral("EPercentOfMedian"));
    m_percent->setToolTip(QStringLiteral("Enter the percent value for the quantile (median = quantile 50%)"));
    m_percentLabel = BuddyLabel(QStringLiteral("&Quantile Percent:"), m_percent, this, "LPercentForMedian");
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuddyLabel(QStringLiteral("Select the calculation &method:"), m_method, this, "Label24"), 0, 0);
    layout->addWidget(m_method, 0, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("Select the &input data:"), m_input, this, "Label25"), 1, 0);
    layout->addWidget(m_input, 1, 1);
    layout->addWidget(m_percentLabel, 2, 0);
    layout->addWidget(m_percent, 2, 1);
    layout->setColumnStretch(1, 1);
    setTabOrder(m_method, m_input);
    setTabOrder(m_input, m_percent);
    connect(m_method, &QComboBox::activated, this, [this](int index) { m_page.MethodSelected(index); });
    // Sent on Enter or when the field loses focus, so the controller does not see half-typed
    // numbers.
    connect(m_percent, &QLineEdit::editingFinished, this, [this] { m_page.PercentEntered(m_percent->text()); });
    m_page.OnStateChanged = [this] { Refresh(); };
}

TReplStatPage::~TReplStatPage()
{
    m_page.OnStateChanged = nullptr;
}

// Shows the method, input and quantile states. The label is hidden together with its field, so no
// caption is left standing alone.
void TReplStatPage::Refresh()
{
    ShowCombo(m_method, m_page.MethodBox());
    ShowCombo(m_input, m_page.InputBox());
    m_percent->setVisible(m_page.PercentVisible());
    m_percentLabel->setVisible(m_page.PercentVisible());
    // Text is replaced only when the user is not in the field and the controller holds a valid
    // percent. A rejected entry therefore stays visible for correction.
    if (!m_percent->hasFocus() && m_page.PercentValid())
        m_percent->setText(m_page.PercentText());
}

// ---- channel calculations

TChannelCalcPage::TChannelCalcPage(TChannelCalcPageController& page, QWidget* parent)
    : TRefreshWhenShownPage(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("ChannelCalcPage"));
    m_input = InputBox(page, this, "CChannelBase");
    m_method = NamedCombo(this, "CalcMethod");
    m_wavelength = NamedCombo(this, "CBChrom1");
    m_wavelengthLabel = BuddyLabel(QStringLiteral("&Wavelength"), m_wavelength, this, "LWavelength");
    m_ratio = new QLineEdit(this);
    m_ratio->setObjectName(QStringLiteral("ERFactor"));
    m_ratioLabel = BuddyLabel(QStringLiteral("&Ratio multiplier:"), m_ratio, this, "LRFactor");
    m_neg = NamedCombo(this, "CBNegCtrl");
    m_negLabel = BuddyLabel(QStringLiteral("&negative control: "), m_neg, this, "LNegative");
    m_groupHandling = new QGroupBox(QStringLiteral(" Group Handling "), this);
    m_groupHandling->setObjectName(QStringLiteral("RGTRFGroupHandling"));
    m_handling = new QButtonGroup(this);
    auto* handlingLayout = new QVBoxLayout(m_groupHandling);
    // Ids 0, 1 and 2 are the group handling values exchanged with the controller; a new order of
    // the buttons must keep the ids.
    handlingLayout->addWidget(
        Radio(QStringLiteral("&Use selected content for all groups"), m_handling, 0, m_groupHandling));
    handlingLayout->addWidget(Radio(QStringLiteral("Calculate for &each group"), m_handling, 1, m_groupHandling));
    handlingLayout->addWidget(Radio(QStringLiteral("I&gnore groups"), m_handling, 2, m_groupHandling));
    m_formula = BuddyLabel({}, nullptr, this, "IformulaDeltaF");
    m_formulaDesc = BuddyLabel({}, nullptr, this, "IFDescDeltaF");
    // The pictures are loaded once, here; Refresh only shows or hides them. An image left empty
    // gives an empty label.
    QImage formula;
    QImage desc;
    FormulaBmpProvider().GetFormulaBitmap(DeltaFFormulaPicture, formula);
    FormulaBmpProvider().GetFormulaDescBitmap(DeltaFFormulaPicture, desc);
    m_formula->setPixmap(QPixmap::fromImage(formula));
    m_formulaDesc->setPixmap(QPixmap::fromImage(desc));

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuddyLabel(QStringLiteral("Select the &input data:"), m_input, this, "Label1"), 0, 0);
    layout->addWidget(m_input, 0, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("Ca&lculation:"), m_method, this, "Label2"), 1, 0);
    layout->addWidget(m_method, 1, 1);
    layout->addWidget(m_wavelengthLabel, 2, 0);
    layout->addWidget(m_wavelength, 2, 1);
    layout->addWidget(m_ratioLabel, 3, 0);
    layout->addWidget(m_ratio, 3, 1);
    layout->addWidget(m_negLabel, 4, 0);
    layout->addWidget(m_neg, 4, 1);
    // Spans rows 0 to 4 beside the five input rows; the pictures below take rows 5 and 6 across
    // all three columns.
    layout->addWidget(m_groupHandling, 0, 2, 5, 1);
    layout->addWidget(m_formula, 5, 0, 1, 3);
    layout->addWidget(m_formulaDesc, 6, 0, 1, 3);
    // Gives extra width to the input column, not to the captions.
    layout->setColumnStretch(1, 1);
    setTabOrder(m_input, m_method);
    setTabOrder(m_method, m_wavelength);
    setTabOrder(m_wavelength, m_ratio);
    setTabOrder(m_ratio, m_neg);

    // The combo signals pass the position in the list. What an entry at that position means is
    // known to the controller that supplied the list.
    connect(m_method, &QComboBox::activated, this, [this](int index) { m_page.MethodSelected(index); });
    connect(m_wavelength, &QComboBox::activated, this, [this](int index) { m_page.ChromaticSelected(index); });
    connect(m_neg, &QComboBox::activated, this, [this](int index) { m_page.NegControlSelected(index); });
    connect(m_handling, &QButtonGroup::idClicked, this, [this](int id) { m_page.GroupHandlingSelected(id); });
    // The raw text is handed over; reading it as a number is left to the controller.
    connect(m_ratio, &QLineEdit::editingFinished, this, [this] { m_page.RatioFactorEntered(m_ratio->text()); });
    m_page.OnStateChanged = [this] { Refresh(); };
}

TChannelCalcPage::~TChannelCalcPage()
{
    m_page.OnStateChanged = nullptr;
}

// While RefreshLater() returns true nothing is touched, and the controls keep their old contents
// until a later call. New updates belong after that check.
void TChannelCalcPage::Refresh()
{
    if (RefreshLater())
        return;
    const TChannelCalcPageController& p = m_page;
    ShowCombo(m_input, p.InputBox());
    ShowCombo(m_method, p.MethodBox());
    ShowCombo(m_wavelength, p.ChromaticBox());
    // Labels are separate widgets, so each must follow the visibility of its box.
    m_wavelengthLabel->setVisible(p.ChromaticBox().Visible);
    ShowCombo(m_neg, p.NegControlBox());
    m_negLabel->setVisible(p.NegControlBox().Visible);
    m_ratio->setVisible(p.RatioFactorVisible());
    m_ratioLabel->setVisible(p.RatioFactorVisible());
    // Leaves the text alone while the user is typing. Unlike the quantile field there is no
    // validity test, so outside of editing the controller's text always replaces the entry.
    if (!m_ratio->hasFocus())
        m_ratio->setText(p.RatioFactorText());
    m_groupHandling->setVisible(p.GroupHandlingVisible());
    CheckButton(m_handling, p.GroupHandling());
    m_formula->setVisible(p.PicturesVisible());
    m_formulaDesc->setVisible(p.PicturesVisible());
}

// ---- spectrum calculations

TSpecCalcPage::TSpecCalcPage(TSpecCalcPageController& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("SpecCalcPage"));
    m_method = NamedCombo(this, "CBKinSpecMethod");
    m_input = InputBox(page, this, "CBKinSpecBase");
    m_cycle1 = NamedCombo(this, "CBCycle1");
    m_cycle2 = NamedCombo(this, "CBCycle2");
    // Stands in row 3, between the first and the second interval, so that the three read from top
    // to bottom as one expression.
    m_operator = BuddyLabel({}, nullptr, this, "LCalcString");
    m_percentage = new QCheckBox(QStringLiteral("values as &percentage"), this);
    m_percentage->setObjectName(QStringLiteral("CBPercentage"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuddyLabel(QStringLiteral("Select the calculation &method:"), m_method, this, "cxLabel16"), 0, 0);
    layout->addWidget(m_method, 0, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("Select the &input data:"), m_input, this, "cxLabel17"), 1, 0);
    layout->addWidget(m_input, 1, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&First Interval:"), m_cycle1, this, "LCycle1"), 2, 0);
    layout->addWidget(m_cycle1, 2, 1);
    layout->addWidget(m_operator, 3, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Second Interval:"), m_cycle2, this, "LCycle2"), 4, 0);
    layout->addWidget(m_cycle2, 4, 1);
    layout->addWidget(m_percentage, 5, 1);
    layout->setColumnStretch(1, 1);
    setTabOrder(m_method, m_input);
    setTabOrder(m_input, m_cycle1);
    setTabOrder(m_cycle1, m_cycle2);
    setTabOrder(m_cycle2, m_percentage);
    connect(m_method, &QComboBox::activated, this, [this](int index) { m_page.MethodSelected(index); });
    // The first argument names the interval box, 1 or 2, and Refresh asks CycleBox with the same
    // numbers. The second is the chosen list position.
    connect(m_cycle1, &QComboBox::activated, this, [this](int index) { m_page.CycleSelected(1, index); });
    connect(m_cycle2, &QComboBox::activated, this, [this](int index) { m_page.CycleSelected(2, index); });
    connect(m_percentage, &QCheckBox::clicked, this, [this](bool on) { m_page.PercentageChange(on); });
    m_page.OnStateChanged = [this] { Refresh(); };
}

TSpecCalcPage::~TSpecCalcPage()
{
    m_page.OnStateChanged = nullptr;
}

// Both interval lists are filled again each time, together with the operator text between them, so
// they always show one state of the controller.
void TSpecCalcPage::Refresh()
{
    ShowCombo(m_method, m_page.MethodBox());
    ShowCombo(m_input, m_page.InputBox());
    ShowCombo(m_cycle1, m_page.CycleBox(1));
    ShowCombo(m_cycle2, m_page.CycleBox(2));
    m_operator->setText(m_page.OperatorText());
    // Stays in force to the end of the function and so covers the change of the check mark below.
    const QSignalBlocker block(m_percentage);
    m_percentage->setChecked(m_page.PercentageChecked());
    m_percentage->setVisible(m_page.PercentageVisible());
}

} // namespace kivo
