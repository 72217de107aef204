/*
 * Puts Qt controls on three pages of the calculation dialog (assay quality, passed/failed
 * validations, data calculations) and keeps them in step with their page controllers.
 * RegisterReferencePageWidgets wraps the plain page makers, so a real dialog gets a widget next to
 * the controller. A user's action goes from the control's signal to the controller; OnStateChanged
 * then runs Refresh, which reads the state back into the controls. Each widget holds its
 * controller by reference and clears OnStateChanged when it is destroyed, so the controller has to
 * outlive the widget. Refresh leaves a field alone while the user is typing in it.
 */
#include "calcdialogs/widgets/ReferencePageWidgets.h"

#include "calcdialogs/FormulaPictures.h"
#include "calcdialogs/pages/ReferencePages.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "calcdialogs/widgets/PageWidgetHelpers.h"

#include <QButtonGroup>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kivo {

namespace {

// With boxes 22 high in rows of 26, 4 pixels stay free between rows. The quality page's
// constructor and its Refresh both compute row tops from these values, so labels and boxes only
// line up while both use them.
constexpr int ReferenceRowHeight = 26;
constexpr int ReferenceBoxHeight = 22;

// An input box's focus, by mouse or keyboard, makes it the dialog's input slot of that number.
class TTableCalcSlotFilter : public QObject {
public:
    TTableCalcSlotFilter(TProcessPageController& page, int32_t slot, QObject* parent)
        : QObject(parent)
        , m_page(page)
        , m_slot(slot)
    { }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The dialog controller can be absent, hence the check. The event is only observed: it
        // goes on to the base class, so the box still gets its focus as usual.
        if (event->type() == QEvent::FocusIn && m_page.Controller())
            m_page.Controller()->ProcessCtrlSelected(m_slot);
        return QObject::eventFilter(watched, event);
    }

private:
    TProcessPageController& m_page;
    int32_t m_slot;
};

// The box is the parent of its filter, so the filter is deleted with the box and needs no owner
// here.
QComboBox* SlotInputBox(TBuiltPageController& page, int32_t slot, QWidget* parent, const char* name)
{
    QComboBox* box = NamedCombo(parent, name);
    box->installEventFilter(new TTableCalcSlotFilter(page, slot, box));
    return box;
}

// A box that takes a content or a typed number: editable as the state says; the typed text is shown while the box
// has no selection and the user is not typing in it.
void ShowReferenceBox(QComboBox* box, const TReferenceBox& state, const std::function<void(const QString&)>& typed)
{
    // The handler is connected only when the box turns editable, because setEditable(true) creates
    // a new line edit and setEditable(false) deletes it together with its connections. Connecting
    // on each call would report one keystroke several times. The handler passed at the switch
    // therefore stays in use, and those of later calls are ignored.
    if (box->isEditable() != state.Editable) {
        box->setEditable(state.Editable);
        if (state.Editable) {
            box->setInsertPolicy(QComboBox::NoInsert);
            QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, typed);
        }
    }
    // Refilling the list or text now would overwrite what the user is typing and move the cursor,
    // since each keystroke can itself lead to a refresh. The box catches up on the first refresh
    // after it has lost the focus.
    if (box->hasFocus() && box->isEditable())
        return;
    ShowCombo(box, state.Box);
    if (box->isEditable()) {
        // Keeps the box's own text-change signals quiet while the state is written back, so a
        // refresh does not look like an edit.
        const QSignalBlocker block(box);
        box->setEditText(state.Text());
    }
}

QLineEdit* NamedEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// A refresh can arrive while the user is still in the field, so the text is replaced only without
// focus. Setting it from code does not emit editingFinished, so nothing goes back to the
// controller.
void ShowEditText(QLineEdit* edit, const QString& text)
{
    if (!edit->hasFocus())
        edit->setText(text);
}

// The caption with its accelerator: the page gives it without one.
QString QualityCaption(const QString& caption)
{
    // The lookup needs the exact caption, including case and colon: "and" becomes "a&nd", while a
    // caption that is not in the table is shown unchanged and has no accelerator. A reworded
    // caption in the controller needs its entry here changed too.
    static const QHash<QString, QString> accelerated = {
        {QStringLiteral("based on"), QStringLiteral("&based on")},
        {QStringLiteral("and"), QStringLiteral("a&nd")},
        {QStringLiteral("select blank:"), QStringLiteral("select &blank:")},
        {QStringLiteral("select noise:"), QStringLiteral("select &noise:")},
        {QStringLiteral("100% reference:"), QStringLiteral("&100% reference:")},
        {QStringLiteral("0% reference:"), QStringLiteral("&0% reference:")},
    };
    return accelerated.value(caption, caption);
}

// Makes the small icon for an entry of the colour lists. Red sits in the lowest byte, the reverse
// of Qt's usual order: $000000FF gives QColor(255, 0, 0), red, and $00FF8000 gives QColor(0, 128,
// 255), a light blue.
QPixmap ColorSwatch(quint32 value)
{
    QPixmap swatch(12, 12);
    // Colour values are $00BBGGRR.
    swatch.fill(QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF)));
    return swatch;
}

// A template because each widget's constructor takes its own controller type, which the caller has
// already found by dynamic_cast.
template <class Widget, class Page>
void AttachReferencePage(TCalculationsDialog& dialog, int index, Page& page, const char* title)
{
    dialog.Group(index)->setTitle(QString::fromUtf8(title));
    AttachPage<Widget>(dialog, index, page);
}

} // namespace

// Replaces the dialog's makers for the three page types. The plain makers are collected in a local
// array and not taken from the Gui() table, so the wrappers are built around the plain ones and
// not around earlier wrappers. It has to run before a dialog asks for its pages.
void RegisterReferencePageWidgets()
{
    std::array<TPageMaker, CalculationPageCount> plain;
    AddReferencePageMakers(plain);
    for (TProcessType type : {tpQuality, tpGoodBad, tpTableCalculation}) {
        const int index = PageIndexOfType(type);
        Gui().CalculationPages[size_t(index)]
            = [maker = plain[size_t(index)], index](ICalculationsView* form, TCalculationController* controller) {
                  std::unique_ptr<TProcessPageController> page = maker(form, controller);
                  auto* dialog = dynamic_cast<TCalculationsDialog*>(form);
                  // A view that is not a real dialog has no group boxes to fill, so it gets the
                  // working controller without controls.
                  if (!dialog)
                      return page;
                  // The widget gets only a reference; ownership of the controller goes to the
                  // caller with the returned pointer.
                  if (auto* p = dynamic_cast<TQualityPageController*>(page.get()))
                      AttachReferencePage<TQualityPage>(*dialog, index, *p, " Assay Quality Calculations ");
                  else if (auto* p = dynamic_cast<TGoodBadCalcPageController*>(page.get()))
                      AttachReferencePage<TGoodBadCalcPage>(
                          *dialog, index, *p, " Passed / Failed Validations - HIT Criteria ");
                  else if (auto* p = dynamic_cast<TTableCalcPageController*>(page.get()))
                      AttachReferencePage<TTableCalcPage>(*dialog, index, *p, " Data Calculations ");
                  return page;
              };
    }
}

// ---- assay quality

TQualityPage::TQualityPage(TQualityPageController& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("QualityPage"));
    m_method = NamedCombo(this, "CBQualityMethod");
    m_input = NamedCombo(this, "CBQualityBase");
    m_input->installEventFilter(new TInputSlotFilter(page, m_input));

    // The references stand where the page puts them: beside the percent fields or in their place.
    m_references = new QWidget(this);
    m_references->setObjectName(QStringLiteral("References"));
    // The children are placed by hand and not by a layout, so this widget cannot work out its own
    // size and would collapse in the page's grid. The height is 18 for the heading, two rows of 26
    // and 18 for the hint, 88 in all.
    m_references->setMinimumSize(QualityPercentLeft + 30 + QualityBaseWidthBeside, 18 + 2 * ReferenceRowHeight + 18);
    m_percentOf = BuddyLabel(QStringLiteral("% of"), nullptr, m_references, "LPercentOf");
    m_percentOf->move(QualityPercentLeft, 0);
    m_percent100 = NamedEdit(m_references, QStringLiteral("Percent100"));
    m_percent0 = NamedEdit(m_references, QStringLiteral("Percent0"));
    m_base1 = NamedCombo(m_references, "CBBase1");
    m_base2 = NamedCombo(m_references, "CBBase2");
    m_base1Label = BuddyLabel({}, m_base1, m_references, "LQBase1");
    m_base2Label = BuddyLabel({}, m_base2, m_references, "LQBase2");
    m_zeroHint = BuddyLabel(QStringLiteral("(select a content / enter value)"), nullptr, m_references, "LZeroHint");
    m_zeroHint->setWordWrap(true);
    for (int row = 0; row < 2; ++row) {
        // The rows start at 18 and 44, below the "% of" heading. Only labels and percent fields
        // are placed here; the reference boxes get their place in Refresh, because their left edge
        // and width depend on the controller's state.
        const int top = 18 + row * ReferenceRowHeight;
        (row == 0 ? m_base1Label : m_base2Label)->setGeometry(0, top + 3, QualityPercentLeft - 4, 16);
        (row == 0 ? m_percent100 : m_percent0)->setGeometry(QualityPercentLeft, top, 28, ReferenceBoxHeight);
    }

    m_groupHandling = new QGroupBox(QStringLiteral(" Group Handling "), this);
    m_groupHandling->setObjectName(QStringLiteral("RGQGroupHandling"));
    // The button numbers are the controller's values for the choice: a click hands the id to
    // GroupHandlingSelected, and Refresh checks the button that matches GroupHandling().
    // Reordering the buttons must not change their numbers.
    m_handling = new QButtonGroup(this);
    auto* handlingLayout = new QVBoxLayout(m_groupHandling);
    handlingLayout->addWidget(
        Radio(QStringLiteral("&Use selected content for all groups"), m_handling, 0, m_groupHandling));
    handlingLayout->addWidget(Radio(QStringLiteral("Calculate for &each group"), m_handling, 1, m_groupHandling));
    handlingLayout->addWidget(Radio(QStringLiteral("I&gnore groups"), m_handling, 2, m_groupHandling));
    m_formula = BuddyLabel({}, nullptr, this, "IFormula");
    m_formulaDesc = BuddyLabel({}, nullptr, this, "IFDesc");

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuddyLabel(QStringLiteral("Select the calculation &method:"), m_method, this, "LQMethod"), 0, 0);
    layout->addWidget(m_method, 0, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("Select the &input data:"), m_input, this, "LQBase"), 1, 0);
    layout->addWidget(m_input, 1, 1);
    layout->addWidget(m_references, 2, 0, 1, 2);
    layout->addWidget(m_groupHandling, 0, 2, 3, 1, Qt::AlignTop);
    layout->addWidget(m_formula, 3, 0, 1, 3);
    layout->addWidget(m_formulaDesc, 4, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    // Without this the Tab key would follow the order of creation and visit both percent fields
    // before the first reference box. The chain walks each row from left to right instead.
    setTabOrder(m_method, m_input);
    setTabOrder(m_input, m_percent100);
    setTabOrder(m_percent100, m_base1);
    setTabOrder(m_base1, m_percent0);
    setTabOrder(m_percent0, m_base2);

    // The activated signal comes only from a user's choice, not from setCurrentIndex, so filling
    // the boxes in Refresh does not call the controller again. The controller counts the
    // references from 1.
    connect(m_method, &QComboBox::activated, this, [this](int index) { m_page.MethodSelected(index); });
    connect(m_input, &QComboBox::activated, this, [this](int index) { m_page.InputSelected(index); });
    connect(m_base1, &QComboBox::activated, this, [this](int index) { m_page.BaseSelected(1, index); });
    connect(m_base2, &QComboBox::activated, this, [this](int index) { m_page.BaseSelected(2, index); });
    // Percent values are handed over when editing ends, by Enter or by leaving the field, whereas
    // text typed in the reference boxes is passed on with each keystroke.
    connect(
        m_percent100, &QLineEdit::editingFinished, this, [this] { m_page.PercentEntered(1, m_percent100->text()); });
    connect(m_percent0, &QLineEdit::editingFinished, this, [this] { m_page.PercentEntered(2, m_percent0->text()); });
    connect(m_handling, &QButtonGroup::idClicked, this, [this](int id) { m_page.GroupHandlingSelected(id); });
    // The callback captures this widget, which is why the destructor has to take it back. The
    // constructor fills in no state, so the controls stay without content until the first Refresh.
    m_page.OnStateChanged = [this] { Refresh(); };
}

TQualityPage::~TQualityPage()
{
    // A state change after this point would otherwise call Refresh on a destroyed widget. The
    // controller must still be alive here.
    m_page.OnStateChanged = nullptr;
}

void TQualityPage::Refresh()
{
    const TQualityPageController& p = m_page;
    ShowCombo(m_input, p.InputBox());
    ShowCombo(m_method, p.MethodBox());
    // The reference boxes are filled before anything is measured, since the width computed below
    // depends on their entries.
    ShowReferenceBox(m_base1, p.Base1(), [this](const QString& text) { m_page.BaseTyped(1, text); });
    ShowReferenceBox(m_base2, p.Base2(), [this](const QString& text) { m_page.BaseTyped(2, text); });
    m_base1Label->setText(QualityCaption(p.Base1Caption()));
    m_base2Label->setText(QualityCaption(p.Base2Caption()));
    m_base2Label->setVisible(p.Base2().Box.Visible);
    // The page's width, widened where the font needs more for the longest entry.
    int width = p.BaseWidth();
    // Both boxes share the larger result, so they stay equally wide. With a page width of 150 and
    // a longest entry of 130 pixels, the 40 added to the text gives 170, and both boxes become 170
    // wide.
    for (QComboBox* box : {m_base1, m_base2})
        for (int i = 0; i < box->count(); ++i)
            width = std::max(width, box->fontMetrics().horizontalAdvance(box->itemText(i)) + 40);
    m_references->setMinimumWidth(QualityPercentLeft + 30 + width);
    for (int row = 0; row < 2; ++row) {
        const int top = 18 + row * ReferenceRowHeight;
        (row == 0 ? m_base1 : m_base2)->setGeometry(p.BaseLeft(), top, width, ReferenceBoxHeight);
    }
    const bool percent = p.PercentFieldsVisible();
    // The casts give the list one common element type, which the compiler cannot deduce from line
    // edits and labels mixed together.
    for (QWidget* w : {static_cast<QWidget*>(m_percent100), static_cast<QWidget*>(m_percent0),
             static_cast<QWidget*>(m_percentOf), static_cast<QWidget*>(m_zeroHint)})
        w->setVisible(percent);
    // The hint stands right under the second row, at 18 + 2 * 26 = 70.
    m_zeroHint->setGeometry(p.BaseLeft(), 18 + 2 * ReferenceRowHeight, width, 18);
    ShowEditText(m_percent100, p.PercentText(1));
    ShowEditText(m_percent0, p.PercentText(2));
    m_groupHandling->setVisible(p.GroupHandlingVisible());
    CheckButton(m_handling, p.GroupHandling());
    // Refresh runs on each state change, so the bitmaps are fetched only when the index differs
    // from the one on show. A negative index means no picture: both images stay null, and setting
    // them clears the two labels.
    if (p.PictureIndex() != m_shownPicture) {
        m_shownPicture = p.PictureIndex();
        QImage formula;
        QImage desc;
        if (m_shownPicture >= 0) {
            FormulaBmpProvider().GetFormulaBitmap(m_shownPicture, formula);
            FormulaBmpProvider().GetFormulaDescBitmap(m_shownPicture, desc);
        }
        m_formula->setPixmap(QPixmap::fromImage(formula));
        m_formulaDesc->setPixmap(QPixmap::fromImage(desc));
    }
}

// ---- validations

TGoodBadCalcPage::TGoodBadCalcPage(TGoodBadCalcPageController& page, QWidget* parent)
    : TRefreshWhenShownPage(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("GoodBadCalcPage"));
    m_input = NamedCombo(this, "CValidationBase");
    m_input->installEventFilter(new TInputSlotFilter(page, m_input));
    m_mode = NamedCombo(this, "CBMode");

    // The column headings over the rows, at the rows' lefts.
    m_headers = new QWidget(this);
    // The headings are placed by hand with the same column constants as the rows in BuildRows, so
    // a moved column shifts both. The fixed height is needed because no layout sets it.
    m_headers->setFixedHeight(18);
    BuddyLabel(QStringLiteral("Wavelength:"), nullptr, m_headers, "LWavelengths")
        ->move(TGoodBadThresholdGuis::LabelLeft, 2);
    BuddyLabel(QStringLiteral("% of"), nullptr, m_headers, "LPercent1")->move(TGoodBadThresholdGuis::PercentLeft[0], 2);
    m_percent2Label = BuddyLabel(QStringLiteral("% of"), nullptr, m_headers, "LPercent2");
    m_percent2Label->move(TGoodBadThresholdGuis::PercentLeft[1], 2);
    m_threshold1Label = BuddyLabel({}, nullptr, m_headers, "LThreshold1");
    m_threshold1Label->setGeometry(TGoodBadThresholdGuis::ThresholdLeft[0], 2, 160, 16);
    m_threshold2Label = BuddyLabel(QStringLiteral("Upper Threshold: *"), nullptr, m_headers, "LThreshold2");
    m_threshold2Label->setGeometry(TGoodBadThresholdGuis::ThresholdLeft[1], 2, 160, 16);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("SBThresholds"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is always shown, so the width left for the rows does not change with their number.
    // Refresh makes the rows' widget 20 narrower than the scroll box to leave room for it.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setFixedHeight(ThresholdsBoxHeight);
    // Created without a parent because setWidget makes the scroll area its owner.
    m_rowsHost = new QWidget;
    m_rowsHost->setObjectName(QStringLiteral("ThresholdRows"));
    m_scroll->setWidget(m_rowsHost);

    m_display = new QGroupBox(QStringLiteral("Display:"), this);
    m_display->setObjectName(QStringLiteral("GBDisplay"));
    m_display->setMinimumHeight(96);
    const char* const textNames[] = {"CBLowerText", "CBUnknownText", "CBUpperText"};
    const char* const colorNames[] = {"CBLowerColor", "CBUnknownColor", "CBUpperColor"};
    // The kind runs from 0 for lower through 1 for between to 2 for upper. The name arrays, the
    // member arrays and the controller's calls share this order, so it must be changed in all of
    // them or not at all.
    for (int kind = 0; kind < 3; ++kind) {
        QComboBox* text = PlacedCombo(m_display, textNames[kind]);
        // These boxes are editable from the start and connect their own handler here. That is why
        // Refresh can pass ShowReferenceBox an empty one: with the box already editable, it makes
        // no new connection.
        text->setEditable(true);
        text->setInsertPolicy(QComboBox::NoInsert);
        connect(text->lineEdit(), &QLineEdit::textEdited, this,
            [this, kind](const QString& typed) { m_page.DisplayTextTyped(kind, typed); });
        // A picked entry is handed over as text, the same way as a typed one, so the controller
        // needs no index for it.
        connect(text, &QComboBox::activated, this,
            [this, kind, text](int) { m_page.DisplayTextTyped(kind, text->currentText()); });
        QComboBox* color = NamedCombo(m_display, colorNames[kind]);
        // The entries are added once, in the order of GoodBadColors(). Their position is the index
        // that goes to ColorSelected and comes back from ColorIndex.
        for (const TGoodBadColor& c : GoodBadColors())
            color->addItem(ColorSwatch(c.Value), QString::fromUtf8(c.Name));
        connect(color, &QComboBox::activated, this, [this, kind](int index) { m_page.ColorSelected(kind, index); });
        m_texts[kind] = text;
        m_colors[kind] = color;
    }
    m_lowerLabel = BuddyLabel({}, m_texts[0], m_display, "LLowerTH");
    m_betweenLabel = BuddyLabel(QStringLiteral("Between &Thresholds:"), m_texts[1], m_display, "LBetweenTHs");
    m_higherLabel = BuddyLabel({}, m_texts[2], m_display, "LHigherTH");

    auto* top = new QHBoxLayout;
    top->addWidget(BuddyLabel(QStringLiteral("Select the &input data:"), m_input, this, "Label9"));
    top->addWidget(m_input, 1);
    top->addWidget(BuddyLabel(QStringLiteral("M&ode:"), m_mode, this, "Label10"));
    top->addWidget(m_mode);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(m_headers);
    layout->addWidget(m_scroll, 0, Qt::AlignLeft);
    layout->addWidget(BuddyLabel(QStringLiteral("* select a content or enter a fix value"), nullptr, this, "cxLabel1"));
    layout->addWidget(m_display);
    setTabOrder(m_input, m_mode);

    connect(m_input, &QComboBox::activated, this, [this](int index) { m_page.InputSelected(index); });
    connect(m_mode, &QComboBox::activated, this, [this](int index) { m_page.ModeSelected(index); });
    m_page.OnStateChanged = [this] { Refresh(); };
}

TGoodBadCalcPage::~TGoodBadCalcPage()
{
    m_page.OnStateChanged = nullptr;
}

// Deletes the controls of all rows and creates new ones from the controller's rows, noting their
// labels so that Refresh can tell when this is needed again. It sets places, names and connections
// only; the values are filled in by Refresh afterwards.
void TGoodBadCalcPage::BuildRows()
{
    for (TRowControls& row : m_rows) {
        // Deleting a control also takes it out of its parent and drops its connections, so no old
        // handler with an outdated row number remains.
        delete row.Label;
        for (int w = 0; w < 2; ++w) {
            delete row.Percent[w];
            delete row.Threshold[w];
        }
    }
    m_rows.clear();
    m_builtLabels.clear();
    const auto& rows = m_page.Rows();
    // Created in row order, so the keyboard walks the rows from the top.
    for (size_t i = 0; i < rows.size(); ++i) {
        const TGoodBadThresholdGuis& guis = rows[i];
        TRowControls controls {};
        // The UTF-8 name is a temporary that lives only until the end of this statement, so the
        // pointer must not be kept.
        controls.Label = BuddyLabel(guis.LabelText, nullptr, m_rowsHost, guis.LabelName().toUtf8().constData());
        controls.Label->setGeometry(TGoodBadThresholdGuis::LabelLeft, guis.Top + 3,
            TGoodBadThresholdGuis::PercentLeft[0] - TGoodBadThresholdGuis::LabelLeft - 4, 16);
        for (int w = 0; w < 2; ++w) {
            QLineEdit* percent = NamedEdit(m_rowsHost, guis.PercentName(w + 1));
            percent->setGeometry(TGoodBadThresholdGuis::PercentLeft[size_t(w)], guis.Top,
                TGoodBadThresholdGuis::PercentWidth, ThresholdBoxHeight);
            QComboBox* threshold = PlacedCombo(m_rowsHost, guis.ThresholdName(w + 1).toUtf8().constData());
            threshold->setGeometry(TGoodBadThresholdGuis::ThresholdLeft[size_t(w)], guis.Top,
                TGoodBadThresholdGuis::ThresholdWidth, ThresholdBoxHeight);
            // Row and column are captured by value, as the loop variables are gone when the signal
            // comes. The controller counts rows from 0 but thresholds from 1: the second threshold
            // of the first row is reported as (0, 2).
            const int row = int(i);
            connect(percent, &QLineEdit::editingFinished, this,
                [this, row, w, percent] { m_page.PercentEntered(row, w + 1, percent->text()); });
            connect(threshold, &QComboBox::activated, this,
                [this, row, w](int index) { m_page.ThresholdSelected(row, w + 1, index); });
            controls.Percent[w] = percent;
            controls.Threshold[w] = threshold;
            // Qt keeps a child hidden when it is added to a parent that is already visible, so
            // controls built during a later refresh have to be shown explicitly.
            percent->show();
            threshold->show();
        }
        controls.Label->show();
        m_rows.push_back(controls);
        m_builtLabels << guis.LabelText;
    }
}

void TGoodBadCalcPage::Refresh()
{
    // When this returns true, the call ends here and no control is touched.
    if (RefreshLater())
        return;
    const TGoodBadCalcPageController& p = m_page;
    ShowCombo(m_input, p.InputBox());
    ShowCombo(m_mode, p.ModeBox());
    QStringList labels;
    for (const TGoodBadThresholdGuis& guis : p.Rows())
        labels << guis.LabelText;
    // Rows are rebuilt only when their labels or their number change. In other refreshes the
    // controls survive, so the focus and half-typed text are kept, and a control whose signal led
    // here is not deleted under its own handler.
    if (labels != m_builtLabels || m_rows.size() != p.Rows().size())
        BuildRows();
    const bool second = p.SecondThresholdVisible();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const TGoodBadThresholdGuis& guis = p.Rows()[i];
        for (int w = 0; w < 2; ++w) {
            const int row = int(i);
            ShowEditText(m_rows[i].Percent[w], guis.PercentText[size_t(w)]);
            ShowReferenceBox(m_rows[i].Threshold[w], guis.Threshold[size_t(w)],
                [this, row, w](const QString& text) { m_page.ThresholdTyped(row, w + 1, text); });
        }
        // The second column is hidden rather than removed, so switching the mode needs no rebuild.
        m_rows[i].Percent[1]->setVisible(second);
        m_rows[i].Threshold[1]->setVisible(second);
    }
    // The rows are placed by hand, so the scroll area learns how far it can scroll only from the
    // size set here.
    m_rowsHost->resize(p.ThresholdsWidth() - 20, p.ScrollRange());
    m_scroll->setFixedWidth(p.ThresholdsWidth());
    m_headers->setFixedWidth(ThresholdsWidthUnknown);
    m_threshold1Label->setText(p.Threshold1Caption());
    m_threshold2Label->setVisible(second);
    m_percent2Label->setVisible(second);

    m_lowerLabel->setText(p.LowerCaption());
    m_higherLabel->setText(p.HigherCaption());
    // Each class's label over its text and colour boxes.
    const int labelLefts[] = {8, BetweenLabelLeft, p.HigherLeft()};
    const int boxLefts[] = {8 + 77, UnknownTextLeft, p.UpperTextLeft()};
    QLabel* const classLabels[] = {m_lowerLabel, m_betweenLabel, m_higherLabel};
    for (int kind = 0; kind < 3; ++kind) {
        classLabels[kind]->setGeometry(labelLefts[kind], 20, 180, 16);
        m_texts[kind]->setGeometry(boxLefts[kind], 38, 110, ReferenceBoxHeight);
        m_colors[kind]->setGeometry(boxLefts[kind], 64, 110, ReferenceBoxHeight);
        ShowReferenceBox(m_texts[kind], p.DisplayText(kind), {});
        // Blocks the signals for this turn of the loop only, so setting the index from the state
        // is not reported as a change.
        const QSignalBlocker block(m_colors[kind]);
        m_colors[kind]->setCurrentIndex(p.ColorIndex(kind));
    }
    // With a single threshold there is no range in between, so the whole middle class disappears.
    m_betweenLabel->setVisible(second);
    m_texts[1]->setVisible(second);
    m_colors[1]->setVisible(second);
}

// ---- data calculations

TTableCalcPage::TTableCalcPage(TTableCalcPageController& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("TableCalcPage"));
    // This page has two inputs, so each box announces its own slot number, 1 or 2, when it gets
    // the focus.
    m_input[0] = SlotInputBox(page, 1, this, "CDataCalcBase1");
    m_input[1] = SlotInputBox(page, 2, this, "CDataCalcBase2");
    m_wavelength[0] = NamedCombo(this, "CDataCalcChr1");
    m_wavelength[1] = NamedCombo(this, "CDataCalcChr2");
    m_wavelengthLabel[0] = BuddyLabel({}, nullptr, this, "LDataCalcChr1");
    m_wavelengthLabel[1] = BuddyLabel({}, nullptr, this, "LDataCalcChr2");
    m_operation = NamedCombo(this, "CCalcMethodDataCalc");
    m_factor = NamedEdit(this, QStringLiteral("EDataCalcFactor"));
    m_factorLabel = BuddyLabel(QStringLiteral("M&ultiplier:"), m_factor, this, "LDataCalcFactor");
    m_mult = BuddyLabel(QStringLiteral("x"), nullptr, this, "LMult");
    m_factor->setMaximumWidth(120);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        BuddyLabel(QStringLiteral("Select the &first input data:"), m_input[0], this, "Label15"), 0, 0, 1, 2);
    layout->addWidget(BuddyLabel(QStringLiteral("&Wavelength"), m_wavelength[0], this, "Label19"), 0, 2);
    layout->addWidget(m_input[0], 1, 0, 1, 2);
    layout->addWidget(m_wavelength[0], 1, 2);
    // Label and box share one grid cell. Refresh shows the label just when the box is not visible,
    // so the two do not overlap.
    layout->addWidget(m_wavelengthLabel[0], 1, 2);
    layout->addWidget(BuddyLabel(QStringLiteral("Ca&lculation:"), m_operation, this, "Label16"), 2, 0);
    auto* operationRow = new QHBoxLayout;
    operationRow->addWidget(m_operation);
    operationRow->addSpacing(16);
    operationRow->addWidget(m_factorLabel);
    operationRow->addWidget(m_factor);
    operationRow->addWidget(m_mult);
    // The stretch at the end keeps the controls together on the left, also when the factor is
    // hidden.
    operationRow->addStretch();
    layout->addLayout(operationRow, 2, 1, 1, 2);
    layout->addWidget(
        BuddyLabel(QStringLiteral("Select the &second input data:"), m_input[1], this, "Label17"), 3, 0, 1, 2);
    layout->addWidget(m_input[1], 4, 0, 1, 2);
    layout->addWidget(m_wavelength[1], 4, 2);
    layout->addWidget(m_wavelengthLabel[1], 4, 2);
    layout->setColumnStretch(1, 1);
    // The minimum width keeps the column steady when a wavelength box gives way to its label, and
    // the empty row 5 takes the spare height so the rows above stay together.
    layout->setColumnMinimumWidth(2, 200);
    layout->setRowStretch(5, 1);
    // The keyboard follows the calculation as it reads: first input, its wavelength, operation,
    // factor, second input, its wavelength. The order of creation would visit both inputs first.
    setTabOrder(m_input[0], m_wavelength[0]);
    setTabOrder(m_wavelength[0], m_operation);
    setTabOrder(m_operation, m_factor);
    setTabOrder(m_factor, m_input[1]);
    setTabOrder(m_input[1], m_wavelength[1]);

    connect(m_input[0], &QComboBox::activated, this, [this](int index) { m_page.InputSelected(index); });
    connect(m_input[1], &QComboBox::activated, this, [this](int index) { m_page.SecondInputSelected(index); });
    connect(m_wavelength[0], &QComboBox::activated, this, [this](int index) { m_page.WavelengthSelected(1, index); });
    connect(m_wavelength[1], &QComboBox::activated, this, [this](int index) { m_page.WavelengthSelected(2, index); });
    connect(m_operation, &QComboBox::activated, this, [this](int index) { m_page.OperationSelected(index); });
    connect(m_factor, &QLineEdit::editingFinished, this, [this] { m_page.FactorEntered(m_factor->text()); });
    m_page.OnStateChanged = [this] { Refresh(); };
}

TTableCalcPage::~TTableCalcPage()
{
    // The callback captures this widget, so it must not stay in the controller, which has to exist
    // until this has run.
    m_page.OnStateChanged = nullptr;
}

void TTableCalcPage::Refresh()
{
    const TTableCalcPageController& p = m_page;
    ShowCombo(m_input[0], p.InputBox());
    ShowCombo(m_input[1], p.SecondInputBox());
    // The controller counts the inputs from 1 and the arrays from 0, so k = 2 fills
    // m_wavelength[1] from WavelengthBox(2).
    for (int k = 1; k <= 2; ++k) {
        ShowCombo(m_wavelength[k - 1], p.WavelengthBox(k));
        m_wavelengthLabel[k - 1]->setText(p.WavelengthLabel(k));
        m_wavelengthLabel[k - 1]->setVisible(!p.WavelengthBox(k).Visible);
    }
    ShowCombo(m_operation, p.OperationBox());
    // The caption, the field and the "x" belong together and appear only for operations where the
    // controller asks for a factor.
    for (QWidget* w :
        {static_cast<QWidget*>(m_factorLabel), static_cast<QWidget*>(m_factor), static_cast<QWidget*>(m_mult)})
        w->setVisible(p.FactorVisible());
    ShowEditText(m_factor, p.FactorText());
}

} // namespace kivo
