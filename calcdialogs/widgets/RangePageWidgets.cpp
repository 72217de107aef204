/*
 * Provides the widgets of the pages that work on a range of the input data and installs the makers
 * that attach them to the dialog. A common base class lays out the input and range rows and
 * connects them; the derived pages add their own rows below and extend Refresh. User input goes to
 * the page controller through signals, and the controller's OnViewChanged leads back to Refresh,
 * which shows the new state. The smoothing page differs in holding typed text back until Enter or
 * loss of focus, and in owning a preview dialog.
 */
#include "calcdialogs/widgets/RangePageWidgets.h"

#include "calcdialogs/widgets/CalculationsDialog.h"
#include "calcdialogs/widgets/FloatingAvgDialog.h"
#include "calcdialogs/widgets/PageWidgetHelpers.h"
#include "core/boxes/UserMessages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace kivo {

namespace {

// The page's caption with an accelerator before the first occurrence of word.
QString WithAccelerator(QString caption, const QString& word)
{
    // "Select range:" with the word "range" becomes "Select &range:". The search is
    // case-sensitive, and a caption without the word stays as it is, without an accelerator.
    const qsizetype at = caption.indexOf(word);
    if (at >= 0)
        caption.insert(at, QLatin1Char('&'));
    return caption;
}

// Line breaks of the page's texts are carriage returns.
QString LabelText(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Writing the same text again would move the cursor to the end. Skipping it lets the user go on
// typing in the middle of a number while each keystroke causes a refresh.
void ShowText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(141);
    return edit;
}

} // namespace

// Wraps the plain makers, which create controllers without controls, in makers that also attach
// the matching widget. The plain ones are collected in a local array first, so the global table
// only receives the wrapped versions.
void RegisterRangePageWidgets()
{
    std::array<TPageMaker, CalculationPageCount> plain;
    AddRangePageMakers(plain);
    for (TProcessType type : {tpKineticCalculation, tpScalingCurve, tpDiffCurve, tpSmoothCurve}) {
        const int index = PageIndexOfType(type);
        // The plain maker is copied into the lambda because the array is gone once this function
        // returns.
        Gui().CalculationPages[size_t(index)]
            = [maker = plain[size_t(index)], index](ICalculationsView* form, TCalculationController* controller) {
                  std::unique_ptr<TProcessPageController> page = maker(form, controller);
                  auto* dialog = dynamic_cast<TCalculationsDialog*>(form);
                  // Another kind of form gets the bare controller.
                  if (!dialog)
                      return page;
                  // The concrete controller type decides on the widget. AttachPage calls Refresh
                  // after construction, when the virtual call reaches the derived page; a
                  // controller that matches none of the types is returned without a widget.
                  if (auto* p = dynamic_cast<TKineticPageController*>(page.get()))
                      AttachPage<TKineticPage>(*dialog, index, *p);
                  else if (auto* p = dynamic_cast<TCurveScalingPageController*>(page.get()))
                      AttachPage<TCurveScalingPage>(*dialog, index, *p);
                  else if (auto* p = dynamic_cast<TCurveDiffPageController*>(page.get()))
                      AttachPage<TCurveDiffPage>(*dialog, index, *p);
                  else if (auto* p = dynamic_cast<TCurveSmoothPageController*>(page.get()))
                      AttachPage<TCurveSmoothPage>(*dialog, index, *p);
                  return page;
              };
    }
}

// ---- the input and range rows

TRangePageWidget::TRangePageWidget(TRangePageController& page, QWidget* parent, const char* inputName,
    const char* rangeName, const char* rangesButtonName)
    : QWidget(parent)
    , m_page(page)
{
    m_input = NamedCombo(this, inputName);
    // The filter belongs to the box and is deleted with it.
    m_input->installEventFilter(new TInputSlotFilter(page, m_input));
    m_range = NamedCombo(this, rangeName);
    m_range->setMinimumWidth(280);
    m_ranges = new QPushButton(QStringLiteral("Rang&es"), this);
    m_ranges->setObjectName(QString::fromUtf8(rangesButtonName));
    auto* inputLabel = BuddyLabel(QStringLiteral("Select the &input data:"), m_input, this, "LInput");
    QFont bold = inputLabel->font();
    bold.setBold(true);
    inputLabel->setFont(bold);
    m_rangeLabel = BuddyLabel(QStringLiteral("Select &range:"), m_range, this, "LRange");

    // The base takes rows 0 to 3 of three columns. Derived pages start at row 4, so another row
    // here would mean shifting the row numbers in each of them.
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->addWidget(inputLabel, 0, 0, 1, 3);
    m_grid->addWidget(m_input, 1, 0, 1, 3);
    m_grid->addWidget(m_rangeLabel, 2, 0, 1, 3);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_range);
    rangeRow->addWidget(m_ranges);
    rangeRow->addStretch();
    m_grid->addLayout(rangeRow, 3, 0, 1, 3);
    m_grid->setColumnStretch(2, 1);
    // The tab order ends at the ranges button, from where the derived pages with controls of their
    // own continue it.
    setTabOrder(m_input, m_range);
    setTabOrder(m_range, m_ranges);

    // activated reports choices of the user, so setting the index in Refresh does not call the
    // controller.
    connect(m_input, &QComboBox::activated, this, [this](int index) { m_page.SelectInputIndex(index); });
    connect(m_range, &QComboBox::activated, this, [this](int index) { m_page.SelectRangeIndex(index); });
    connect(m_ranges, &QPushButton::clicked, this, [this] {
        if (m_page.Controller())
            m_page.Controller()->RangesClick();
    });
    // Refresh is virtual: a change in the controller updates the rows of the derived page too, not
    // just the ones built here.
    m_page.OnViewChanged = [this] { Refresh(); };
}

TRangePageWidget::~TRangePageWidget()
{
    // The callback captures this widget and must not outlive it. The controller is held by
    // reference, so it still has to exist here.
    m_page.OnViewChanged = nullptr;
}

void TRangePageWidget::SetRangeCaption(const QString& caption)
{
    m_rangeLabel->setText(WithAccelerator(caption, QStringLiteral("range")));
}

void TRangePageWidget::Refresh()
{
    QStringList inputs;
    // Without an input list the box is emptied, and ShowComboItems then selects nothing.
    if (m_page.InputList())
        for (const auto& entry : *m_page.InputList())
            inputs << entry.first;
    ShowComboItems(m_input, inputs, m_page.InputIndex());
    m_input->setEnabled(m_page.InputEnabled());
    QStringList ranges;
    for (const TRangeEntry& entry : m_page.RangeEntries())
        ranges << entry.Text;
    ShowComboItems(m_range, ranges, m_page.RangeIndex());
}

// ---- kinetic calculations

TKineticPage::TKineticPage(TKineticPageController& page, QWidget* parent)
    : TRangePageWidget(page, parent, "CKineticBase", "CBRange", "BRangesKin")
    , m_page(page)
{
    setObjectName(QStringLiteral("KineticPage"));
    m_method = NamedCombo(this, "CKineticMethod");
    m_threshold = Edit(this, "EThreshold");
    m_thresholdLabel = BuddyLabel(QStringLiteral("&Threshold:"), m_threshold, this, "LThreshold");
    m_slopeType = NamedCombo(this, "CBSlopeType");
    m_slopeTypeLabel = BuddyLabel(QStringLiteral("S&lope"), m_slopeType, this, "LSlopeType");
    m_slopeWidth = new QSpinBox(this);
    m_slopeWidth->setObjectName(QStringLiteral("ESlopeWidth"));
    m_slopeWidthLabel = BuddyLabel(QStringLiteral("&Width for slope calculation:"), m_slopeWidth, this, "LSlopeWidth");
    m_directionGroup = new QGroupBox(QStringLiteral(" Slope Direction "), this);
    m_directionGroup->setObjectName(QStringLiteral("RGIncreaseDecaySelect"));
    // The button ids carry the meaning: 0 is rising, 1 is falling. The click handler below and
    // Refresh both rely on it.
    m_direction = new QButtonGroup(this);
    auto* directionLayout = new QHBoxLayout(m_directionGroup);
    directionLayout->addWidget(Radio(QStringLiteral("Risin&g"), m_direction, 0, m_directionGroup));
    directionLayout->addWidget(Radio(QStringLiteral("&Falling"), m_direction, 1, m_directionGroup));
    m_percent = Edit(this, "EPercentForMedian");
    m_percentLabel = BuddyLabel(QStringLiteral("&Quantile Percent:"), m_percent, this, "LPercentOfMedian");

    QGridLayout* grid = Grid();
    grid->addWidget(
        BuddyLabel(QStringLiteral("Select the calculation &method:"), m_method, this, "LMethod"), 4, 0, 1, 3);
    grid->addWidget(m_method, 5, 0, 1, 2);
    grid->addWidget(m_thresholdLabel, 6, 0);
    grid->addWidget(m_threshold, 6, 1);
    grid->addWidget(m_slopeTypeLabel, 7, 0);
    grid->addWidget(m_slopeType, 7, 1);
    grid->addWidget(m_slopeWidthLabel, 8, 0);
    grid->addWidget(m_slopeWidth, 8, 1);
    grid->addWidget(m_directionGroup, 9, 0, 1, 2);
    grid->addWidget(m_percentLabel, 10, 0);
    grid->addWidget(m_percent, 10, 1);
    // The empty row after the last control takes the spare height, which keeps the rows above
    // together at the top.
    grid->setRowStretch(11, 1);
    setTabOrder(RangesButton(), m_method);
    setTabOrder(m_method, m_threshold);
    setTabOrder(m_threshold, m_slopeType);
    setTabOrder(m_slopeType, m_slopeWidth);
    // Works because the two radio buttons are already in the group; button() returns null for an
    // unknown id.
    setTabOrder(m_slopeWidth, m_direction->button(0));
    setTabOrder(m_direction->button(0), m_direction->button(1));
    setTabOrder(m_direction->button(1), m_percent);

    connect(m_method, &QComboBox::activated, this, [this](int index) { m_page.SelectCalcIndex(index); });
    connect(m_slopeType, &QComboBox::activated, this, [this](int index) { m_page.SelectSlopeIndex(index); });
    connect(m_threshold, &QLineEdit::textEdited, this, [this](const QString& text) { m_page.SetThresholdText(text); });
    connect(m_percent, &QLineEdit::textEdited, this, [this](const QString& text) { m_page.SetPercentText(text); });
    // Unlike the other signals connected here, valueChanged also fires when code changes the
    // value, which is why Refresh blocks the spin box.
    connect(m_slopeWidth, &QSpinBox::valueChanged, this, [this](int width) { m_page.SetSlopeWidth(width); });
    connect(m_direction, &QButtonGroup::idClicked, this, [this](int id) { m_page.SetRising(id == 0); });
}

void TKineticPage::Refresh()
{
    // Input and range rows first, then the rows of this page from the same controller.
    TRangePageWidget::Refresh();
    const TKineticPageController& p = m_page;
    QStringList calcs;
    for (const TKinCalcObj& calc : p.Calculations())
        calcs << calc.Caption;
    ShowComboItems(m_method, calcs, p.CalcIndex());
    QStringList units;
    for (const TSlopeTypeObj& unit : p.SlopeTypes())
        units << unit.Name;
    ShowComboItems(m_slopeType, units, p.SlopeIndex());
    ShowText(m_threshold, p.ThresholdText());
    ShowText(m_percent, p.PercentText());
    {
        const QSignalBlocker block(m_slopeWidth);
        // The range has to be set before the value, because the spin box clamps a value to its
        // current range. If the maximum goes from 5 to 10 and the width is 8, setting the value
        // first would leave 5. The minimum is 2.
        m_slopeWidth->setRange(2, p.SlopeWidthMaximum());
        m_slopeWidth->setValue(p.SlopeWidth());
    }
    CheckButton(m_direction, p.Rising() ? 0 : 1);
    // Each control is hidden together with its label, or the label would remain alone in its row.
    m_threshold->setVisible(p.ThresholdVisible());
    m_thresholdLabel->setVisible(p.ThresholdVisible());
    m_slopeType->setVisible(p.SlopeTypeVisible());
    m_slopeTypeLabel->setVisible(p.SlopeTypeVisible());
    m_slopeWidth->setVisible(p.SlopeWidthVisible());
    m_slopeWidthLabel->setVisible(p.SlopeWidthVisible());
    // The slope direction follows the visibility of the slope width; the two appear and disappear
    // together.
    m_directionGroup->setVisible(p.SlopeWidthVisible());
    m_percent->setVisible(p.PercentVisible());
    m_percentLabel->setVisible(p.PercentVisible());
}

// ---- curve scaling

TCurveScalingPage::TCurveScalingPage(TCurveScalingPageController& page, QWidget* parent)
    : TRangePageWidget(page, parent, "CBCurveScalingBase", "CBCurveScalingRange", "BRangesScaling")
{
    setObjectName(QStringLiteral("CurveScalingPage"));
    // This page adds no controls, so the stretch comes directly after the base rows and the base
    // Refresh is enough.
    Grid()->setRowStretch(4, 1);
}

// ---- differentiation

TCurveDiffPage::TCurveDiffPage(TCurveDiffPageController& page, QWidget* parent)
    : TRangePageWidget(page, parent, "CBCurveDiffBase", "CBCurveDiffRange", "BRangesCurveDiff")
    , m_page(page)
{
    setObjectName(QStringLiteral("CurveDiffPage"));
    m_order = Edit(this, "EDiffGrad");
    auto* row = new QHBoxLayout;
    row->addWidget(BuddyLabel(QStringLiteral("&Order of differentiation:"), m_order, this, "LDiffGrad"));
    row->addWidget(m_order);
    row->addStretch();
    Grid()->addLayout(row, 4, 0, 1, 3);
    Grid()->setRowStretch(5, 1);
    setTabOrder(RangesButton(), m_order);
    connect(m_order, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The text is stored before DataChanged is called, so whatever that call sets off finds
        // the new order.
        m_page.SetOrderText(text);
        if (m_page.Controller())
            m_page.Controller()->DataChanged();
    });
}

void TCurveDiffPage::Refresh()
{
    TRangePageWidget::Refresh();
    SetRangeCaption(m_page.RangeCaption());
    // Typing passes through here as well if the controller asks for a refresh; ShowText then
    // leaves the field alone as long as the controller holds the same text.
    ShowText(m_order, m_page.OrderText());
}

// ---- curve smoothing

TCurveSmoothPage::TCurveSmoothPage(TCurveSmoothPageController& page, QWidget* parent)
    : TRangePageWidget(page, parent, "CBCurveSmoothBase", "CBCurveSmoothRange", "BRangesFAvg")
    , m_page(page)
{
    setObjectName(QStringLiteral("CurveSmoothPage"));
    m_width = Edit(this, "EMovingWidth");
    // Enter and loss of focus in this field commit the width, see eventFilter.
    m_width->installEventFilter(this);
    // The width label and the bounds start empty; Refresh takes their texts from the controller.
    m_widthLabel = BuddyLabel({}, m_width, this, "LMovingWidth");
    m_bounds = BuddyLabel({}, nullptr, this, "LWidthBounds");
    m_bounds->setWordWrap(true);
    m_previewButton = new QPushButton(QStringLiteral("&Preview"), this);
    m_previewButton->setObjectName(QStringLiteral("BPreview"));

    QGridLayout* grid = Grid();
    grid->addWidget(m_widthLabel, 4, 0);
    grid->addWidget(m_width, 4, 1);
    grid->addWidget(m_previewButton, 4, 2, Qt::AlignRight);
    grid->addWidget(m_bounds, 5, 1, 1, 2);
    grid->setRowStretch(6, 1);
    setTabOrder(RangesButton(), m_width);
    setTabOrder(m_width, m_previewButton);

    // Typing only marks the text as pending. A half-typed number, such as the 1 of 15, is
    // therefore not checked against the bounds.
    connect(m_width, &QLineEdit::textEdited, this, [this] { m_widthTyped = true; });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { ShowPreview(); });
}

TCurveSmoothPage::~TCurveSmoothPage()
{
    // The dialog's owner is the window, not this page, so it would otherwise outlive the page, and
    // its OnApply captures this page.
    delete m_preview;
}

// Hands a typed width to the controller and returns whether it is acceptable. Without pending text
// there is nothing to enter, and the answer is whether the width the controller already holds is
// valid, so a wrong one is reported as invalid again without a second message.
bool TCurveSmoothPage::CommitWidth()
{
    if (!m_widthTyped)
        return m_page.WidthValid();
    // Cleared before the width is entered: a Refresh set off by EnterWidth may then write the
    // controller's text into the field, which it does not do while typed text is pending.
    m_widthTyped = false;
    // Stays set while the error message is up. If the message takes the focus from the field,
    // eventFilter passes that FocusOut on instead of committing a second time.
    m_committing = true;
    QString error;
    const bool accepted = m_page.EnterWidth(m_width->text(), error);
    if (!error.isEmpty())
        Stop(error, QStringLiteral("Wrong Input Value!"));
    m_committing = false;
    return accepted;
}

bool TCurveSmoothPage::eventFilter(QObject* watched, QEvent* event)
{
    // Other objects go to the base class, and so do events of the width field while a commit is
    // running.
    if (watched != m_width || m_committing)
        return TRangePageWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Taken here: no beep and no default button.
            CommitWidth();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // A wrong width holds the focus; queued, since the focus cannot be taken back while it is handed over.
        if (!CommitWidth() && m_width->isEnabled())
            QTimer::singleShot(0, m_width, [this] {
                // Checked again because the state may have changed before the timer fires: the
                // width may have become valid, or the field may have the focus back. The field is
                // the timer's context object, so nothing runs if it has been deleted meanwhile.
                if (!m_page.WidthValid() && !m_width->hasFocus())
                    m_width->setFocus(Qt::OtherFocusReason);
            });
    }
    return TRangePageWidget::eventFilter(watched, event);
}

// Creates the dialog on first use and shows the same one afterwards for as long as the preview
// data stays the same.
void TCurveSmoothPage::ShowPreview()
{
    if (!m_page.PreviewData())
        return;
    if (!m_preview) {
        m_preview = new TFloatingAvgDialog(m_page.PreviewData(), window());
        // The width chosen in the dialog goes to the controller, not directly into the field.
        m_preview->OnApply = [this](int32_t width) { m_page.PreviewApplied(width); };
    }
    // Set at each opening, so the dialog starts from the controller's current width and not from
    // where its slider was left.
    m_preview->SetWidth(m_page.WidthValue());
    m_preview->show();
    m_preview->raise();
}

void TCurveSmoothPage::Refresh()
{
    TRangePageWidget::Refresh();
    SetRangeCaption(m_page.RangeCaption());
    m_widthLabel->setText(WithAccelerator(m_page.WidthCaption(), QStringLiteral("Number")));
    m_bounds->setText(LabelText(m_page.WidthBoundsText()));
    m_width->setEnabled(m_page.WidthEnabled());
    // Typed text that is not committed yet survives a refresh; the controller's text would
    // overwrite it in the middle of typing.
    if (!m_widthTyped)
        ShowText(m_width, m_page.WidthText());
    // A new input or range: the old preview goes at once, its curves are no longer the page's.
    if (m_previewData != m_page.PreviewData()) {
        delete m_preview;
        // Remembers which data the preview belongs to. Later refreshes compare against it and
        // leave the open dialog alone while the data is the same.
        m_previewData = m_page.PreviewData();
    }
    // Hidden without preview data, the same condition under which ShowPreview does nothing.
    m_previewButton->setVisible(m_page.PreviewData() != nullptr);
}

} // namespace kivo
