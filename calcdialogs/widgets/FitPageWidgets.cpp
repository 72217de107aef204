/*
 * Builds the Qt controls of four calculation pages and ties each set to its page controller, which
 * holds the state. Registration wraps the plain page makers, so that a page made for a real dialog
 * also gets its controls. From then on data runs in a loop: a user's action calls a controller
 * method, and Refresh copies the controller's state back into the controls. The loop does not feed
 * itself, because the handlers hang on signals that Qt sends for user actions and not for
 * programmatic changes. The two pages with ranges take their common controls from TRangePageWidget
 * and extend its Refresh.
 */
#include "calcdialogs/widgets/FitPageWidgets.h"

#include "calcdialogs/FormulaPictures.h"
#include "calcdialogs/pages/FitPages.h"
#include "calcdialogs/widgets/CalculationsDialog.h"
#include "calcdialogs/widgets/PageWidgetHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kivo {

namespace {

// The page is captured by reference and must outlive the parent, which is the context object of
// the connection: when the parent dies, Qt drops the connection. The activated signal comes only
// from a choice by the user, so filling the box during a refresh does not select an input.
QComboBox* FitInputBox(TBuiltPageController& page, QWidget* parent, const char* name)
{
    auto* box = NamedCombo(parent, name);
    box->installEventFilter(new TInputSlotFilter(page, box));
    QObject::connect(box, &QComboBox::activated, parent, [&page](int index) { page.InputSelected(index); });
    return box;
}

QLineEdit* FitNumberEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setMaximumWidth(100);
    return edit;
}

// The field shows the page's text unless the user is typing in it.
void FitShowEntry(QLineEdit* edit, const QString& text)
{
    // Comparing first matters even without focus, since setText moves the cursor to the end,
    // clears the undo history and resets the modified flag. It does not send editingFinished, so
    // text shown here is not handed back to the page as an entry.
    if (!edit->hasFocus() && edit->text() != text)
        edit->setText(text);
}

void FitShowCheck(QCheckBox* box, const TCheckState& state)
{
    // setChecked would send toggled when the state changes. The blocker keeps a refresh silent for
    // the duration of this function and restores the former blocking state when it leaves scope.
    const QSignalBlocker block(box);
    box->setChecked(state.Checked);
    box->setEnabled(state.Enabled);
    box->setVisible(state.Visible);
}

QCheckBox* FitNamedCheck(const QString& text, QWidget* parent, const char* name)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

// The button ids carry the meaning: 0 is linear and 1 is logarithmic. The same numbers go to the
// controller through idClicked and come back from it as the index to check, so they must not be
// swapped. The button group is handed out through the reference argument and belongs to the
// parent, not to the group box.
QGroupBox* FitLinearLogGroup(const QString& title, QButtonGroup*& buttons, QWidget* parent, const char* name,
    const QString& linear, const QString& logarithmic)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromUtf8(name));
    buttons = new QButtonGroup(parent);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(Radio(linear, buttons, 0, group));
    layout->addWidget(Radio(logarithmic, buttons, 1, group));
    return group;
}

// The predefine switch lies over the caption of its group box, which begins with blanks to leave room for it.
QGroupBox* FitPredefineGroup(QWidget* parent, QCheckBox*& fitParam, QLineEdit*& top, QLineEdit*& bottom,
    const QString& topText, const QString& bottomText, const char* groupName, const char* checkName)
{
    auto* group = new QGroupBox(QStringLiteral("       Predefine Fit Parameter "), parent);
    group->setObjectName(QString::fromUtf8(groupName));
    // The switch is a child of the group box's parent and not of the box itself. Refresh disables
    // the box while the switch is off, and Qt disables the children of a disabled widget, so a
    // switch inside the box could not be turned on again.
    fitParam = FitNamedCheck(QString(), parent, checkName);
    fitParam->setAccessibleName(QStringLiteral("Predefine Fit Parameter"));
    fitParam->setToolTip(QStringLiteral("Predefine Fit Parameter"));
    // Both entry fields get the same object names on whichever page calls this. A page that needs
    // other names has to set them after the call, as the kinetic page does.
    top = FitNumberEdit(group, "ETopValEntry");
    bottom = FitNumberEdit(group, "EBottomValEntry");
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(BuddyLabel(topText, top, group, "LTop"));
    layout->addWidget(top);
    layout->addSpacing(12);
    layout->addWidget(BuddyLabel(bottomText, bottom, group, "LBottom"));
    layout->addWidget(bottom);
    layout->addStretch();
    return group;
}

// Keeps the switch over the group box's caption wherever the layout puts the box.
class TFitCaptionCheckPlacer : public QObject {
public:
    // As a child of the group box the placer lives exactly as long as the box it watches, so
    // nobody has to keep or delete it. The switch must have the same parent as the box, because
    // both positions are taken in that parent's coordinates.
    TFitCaptionCheckPlacer(QGroupBox* group, QCheckBox* check)
        : QObject(group)
        , m_group(group)
        , m_check(check)
    {
        group->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            // With the box at (0, 120) the switch lands at (9, 120), over the leading blanks of
            // the caption. The switch is in no layout, so this is what positions it; Show is
            // handled too, for a box that becomes visible without being moved or resized.
            m_check->move(m_group->pos() + QPoint(9, 0));
            m_check->raise();
        }
        // The event is only observed. The base class returns false, so the group box still handles
        // its own move, resize or show.
        return QObject::eventFilter(watched, event);
    }

private:
    QGroupBox* m_group;
    QCheckBox* m_check;
};

// Wraps a plain maker in one that makes the same controller and then adds controls of type Widget
// to it. The returned function holds its own copy of the plain maker, which it needs because the
// table it comes from is local to RegisterFitPageWidgets and is gone when the function runs.
template <class Widget, class Page> TPageMaker FitWidgetMaker(const TPageMaker& plain, int index)
{
    return [plain, index](ICalculationsView* form, TCalculationController* controller) {
        std::unique_ptr<TProcessPageController> page = plain(form, controller);
        // Two casts decide whether controls are made: the form must be a TCalculationsDialog and
        // the controller must be of type Page. If either fails, the controller is returned just as
        // the plain maker built it, so a form of another kind works without widgets.
        auto* dialog = dynamic_cast<TCalculationsDialog*>(form);
        if (auto* p = dynamic_cast<Page*>(page.get()); dialog && p)
            AttachPage<Widget>(*dialog, index, *p);
        return page;
    };
}

} // namespace

// Puts the wrapped makers into the global table of page makers. It must run before a page is made
// from that table, or the entries for these four types are not the ones with controls.
void RegisterFitPageWidgets()
{
    std::array<TPageMaker, CalculationPageCount> plain;
    // The local table has to be filled before set is used, because the wrapper copies the plain
    // maker at that moment. A copy taken from an empty entry would throw when the page is made.
    AddFitPageMakers(plain);
    auto set = [&plain](TProcessType type, auto maker) {
        // One index serves three purposes: it picks the plain maker, the slot in the global table
        // and the dialog page that receives the controls. It is used directly as a subscript, so
        // each type passed here must have a page below CalculationPageCount.
        const int index = PageIndexOfType(type);
        Gui().CalculationPages[size_t(index)] = maker(plain[size_t(index)], index);
    };
    set(tpStandardsCalculation, FitWidgetMaker<TStdCalcPage, TStdCalcPageController>);
    set(tpConcentrations, FitWidgetMaker<TConcentrationCalcPage, TConcentrationCalcPageController>);
    set(tpKineticCurveFit, FitWidgetMaker<TKineticFitPage, TKineticFitPageController>);
    set(tpEnzymKinetic, FitWidgetMaker<TEnzymKinPage, TEnzymKinPageController>);
}

// ---- standard curve

TStdCalcPage::TStdCalcPage(TStdCalcPageController& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("StdCalcPage"));
    m_input = FitInputBox(page, this, "CStdCalcBase");
    m_method = NamedCombo(this, "FitMethod");
    QGroupBox* xGroup = FitLinearLogGroup(QStringLiteral(" X values "), m_xLog, this, "RGXLogSetting",
        QStringLiteral("&linear"), QStringLiteral("l&ogarithmic"));
    QGroupBox* yGroup = FitLinearLogGroup(QStringLiteral(" Y values "), m_yLog, this, "RGYLogSetting",
        QStringLiteral("linea&r"), QStringLiteral("logari&thmic"));
    m_forceZero = FitNamedCheck(QStringLiteral("force line through &zero"), this, "CBForceThroughZero");
    m_dilution = FitNamedCheck(QStringLiteral("use &dilution factor for standards calculation"), this, "CBUseDilution");
    m_group = NamedCombo(this, "CGroup");
    // The two labels and the box between them read as one sentence, so Refresh shows and hides the
    // three together. The second label has no buddy because the first already carries the
    // shortcut.
    m_groupLabel1 = BuddyLabel(QStringLiteral("Use Result of &Group"), m_group, this, "LGroup1");
    m_groupLabel2 = BuddyLabel(QStringLiteral("for calculation"), nullptr, this, "LGroup2");
    m_toggle = FitNamedCheck(QStringLiteral("Don' t use wells exceeding limitations for recalculated concentrations "
                                            "(toggle o&ut)*\n*) Standards won't be toggled out!"),
        this, "CBToggle");
    m_fitParams = FitPredefineGroup(this, m_fitParam, m_top, m_bottom, QStringLiteral("Fix To&p Value:"),
        QStringLiteral("Fix &Bottom Value:"), "GBFitParams", "CBFitParam");
    m_ecIcGroup = new QGroupBox(QStringLiteral(" Use EC/IC "), this);
    m_ecIcGroup->setObjectName(QStringLiteral("RGUseECIC"));
    // Ids 0 for EC and 1 for IC are what EcIcSelected receives and what EcIcIndex is checked
    // against.
    m_ecIc = new QButtonGroup(this);
    auto* ecIcLayout = new QHBoxLayout(m_ecIcGroup);
    ecIcLayout->addWidget(Radio(QStringLiteral("&EC"), m_ecIc, 0, m_ecIcGroup));
    ecIcLayout->addWidget(Radio(QStringLiteral("&IC"), m_ecIc, 1, m_ecIcGroup));

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuddyLabel(QStringLiteral("Select the i&nput data:"), m_input, this, "Label27"), 0, 0);
    layout->addWidget(m_input, 0, 1, 1, 3);
    layout->addWidget(BuddyLabel(QStringLiteral("Select the calculation &method:"), m_method, this, "Label26"), 1, 0);
    layout->addWidget(m_method, 1, 1, 1, 2);
    auto* axes = new QHBoxLayout;
    axes->addWidget(xGroup);
    axes->addWidget(yGroup);
    layout->addLayout(axes, 2, 0, 1, 2);
    auto* right = new QVBoxLayout;
    right->addWidget(m_forceZero);
    right->addWidget(m_dilution);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(m_groupLabel1);
    groupRow->addWidget(m_group);
    groupRow->addWidget(m_groupLabel2);
    groupRow->addStretch();
    right->addLayout(groupRow);
    right->addStretch();
    layout->addLayout(right, 2, 2, 1, 2);
    layout->addWidget(m_toggle, 3, 0, 1, 4);
    layout->addWidget(m_fitParams, 4, 0, 1, 2);
    layout->addWidget(m_ecIcGroup, 4, 2);
    // Row 5 and the right end of column 3 take up the spare space, so the controls stay packed at
    // the top left when the sheet is larger than they need.
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(3, 1);
    // The switch was deliberately added to no layout above; without the placer it would stay at
    // the parent's origin instead of lying over the caption.
    new TFitCaptionCheckPlacer(m_fitParams, m_fitParam);

    // Each call places its second widget behind its first, so the chain has to be built from front
    // to back, each link starting where the last one ended. The order follows the sheet, which
    // differs from the order of creation: the group box, for example, is created after the
    // dilution switch but the fix switch after the toggle.
    setTabOrder(m_input, m_method);
    setTabOrder(m_method, m_xLog->button(0));
    setTabOrder(m_xLog->button(0), m_xLog->button(1));
    setTabOrder(m_xLog->button(1), m_yLog->button(0));
    setTabOrder(m_yLog->button(0), m_yLog->button(1));
    setTabOrder(m_yLog->button(1), m_forceZero);
    setTabOrder(m_forceZero, m_dilution);
    setTabOrder(m_dilution, m_group);
    setTabOrder(m_group, m_toggle);
    setTabOrder(m_toggle, m_fitParam);
    setTabOrder(m_fitParam, m_top);
    setTabOrder(m_top, m_bottom);
    setTabOrder(m_bottom, m_ecIc->button(0));
    setTabOrder(m_ecIc->button(0), m_ecIc->button(1));

    // The signals activated, idClicked and clicked are sent for user actions and not for
    // setCurrentIndex or setChecked. That is why Refresh can set these controls from the same
    // state without calling the controller again. A change to currentIndexChanged or toggled would
    // lose this.
    connect(m_method, &QComboBox::activated, this, [this](int index) { m_page.FitMethodSelected(index); });
    connect(m_xLog, &QButtonGroup::idClicked, this, [this](int id) { m_page.XLogSelected(id); });
    connect(m_yLog, &QButtonGroup::idClicked, this, [this](int id) { m_page.YLogSelected(id); });
    connect(m_forceZero, &QCheckBox::clicked, this, [this](bool on) { m_page.ForceThroughZeroClicked(on); });
    connect(m_dilution, &QCheckBox::clicked, this, [this](bool on) { m_page.UseDilutionClicked(on); });
    connect(m_toggle, &QCheckBox::clicked, this, [this](bool on) { m_page.ToggleClicked(on); });
    connect(m_group, &QComboBox::activated, this, [this](int index) { m_page.GroupSelected(index); });
    connect(m_fitParam, &QCheckBox::clicked, this, [this](bool on) { m_page.FitParamClicked(on); });
    // An entry is handed over when the user presses Return or leaves the field, not at each key,
    // so the controller does not see half-typed numbers.
    connect(m_top, &QLineEdit::editingFinished, this, [this] { m_page.TopEntered(m_top->text()); });
    connect(m_bottom, &QLineEdit::editingFinished, this, [this] { m_page.BottomEntered(m_bottom->text()); });
    connect(m_ecIc, &QButtonGroup::idClicked, this, [this](int id) { m_page.EcIcSelected(id); });
    // Set last, since Refresh uses each of the controls and a notification could otherwise reach
    // pointers that are not yet assigned. The constructor itself shows no state; the first values
    // appear with the first Refresh.
    m_page.OnStateChanged = [this] { Refresh(); };
}

TStdCalcPage::~TStdCalcPage()
{
    // The callback holds a pointer to this widget. Clearing it lets the controller live on and
    // report changes after the widget is gone.
    m_page.OnStateChanged = nullptr;
}

void TStdCalcPage::Refresh()
{
    const TStdCalcPageController& p = m_page;
    ShowCombo(m_input, p.InputBox());
    ShowCombo(m_method, p.FitMethodBox());
    CheckButton(m_xLog, p.XLogIndex());
    CheckButton(m_yLog, p.YLogIndex());
    FitShowCheck(m_forceZero, p.ForceThroughZero());
    FitShowCheck(m_dilution, p.UseDilution());
    ShowCombo(m_group, p.GroupBox());
    m_groupLabel1->setVisible(p.GroupBox().Visible);
    m_groupLabel2->setVisible(p.GroupBox().Visible);
    {
        // The toggle has only a checked state in the controller, with no enabled or visible flag,
        // so it is set by hand here instead of through FitShowCheck.
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(p.Toggle());
    }
    const TFixedBottomTop& fixed = p.FixedBottomTop();
    FitShowCheck(m_fitParam, fixed.Switch);
    // The box is shown whenever the switch is shown but enabled only while the switch is checked.
    // With the switch visible and off, the user sees both fields greyed out.
    m_fitParams->setVisible(fixed.Switch.Visible);
    m_fitParams->setEnabled(fixed.Switch.Checked);
    // The EC/IC choice has no visibility of its own: it appears and disappears with the predefine
    // switch, whether or not that switch is checked.
    m_ecIcGroup->setVisible(fixed.Switch.Visible);
    FitShowEntry(m_top, fixed.TopText());
    FitShowEntry(m_bottom, fixed.BottomText());
    CheckButton(m_ecIc, p.EcIcIndex());
}

// ---- concentrations

TConcentrationCalcPage::TConcentrationCalcPage(TConcentrationCalcPageController& page, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("ConcentrationCalcPage"));
    m_input = FitInputBox(page, this, "CBConcBase");
    m_method = NamedCombo(this, "CBConcMethod");
    m_ratio = FitNumberEdit(this, "ERatioFactor");
    // The label is kept as a member because Refresh hides it together with the field; a label left
    // standing alone would keep the row open.
    m_ratioLabel = BuddyLabel(QStringLiteral("&Ratio multiplier:"), m_ratio, this, "LRatioFactor");
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuddyLabel(QStringLiteral("Select the &input data:"), m_input, this, "LConcBase"), 0, 0);
    layout->addWidget(m_input, 0, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("Ca&lculation:"), m_method, this, "LConcMethod"), 1, 0);
    layout->addWidget(m_method, 1, 1);
    layout->addWidget(m_ratioLabel, 2, 0);
    layout->addWidget(m_ratio, 2, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);
    setTabOrder(m_input, m_method);
    setTabOrder(m_method, m_ratio);
    connect(m_method, &QComboBox::activated, this, [this](int index) { m_page.MethodSelected(index); });
    connect(m_ratio, &QLineEdit::editingFinished, this, [this] { m_page.RatioFactorEntered(m_ratio->text()); });
    // As on the standard curve page, the callback comes after the controls exist and is taken back
    // in the destructor, because it captures this widget.
    m_page.OnStateChanged = [this] { Refresh(); };
}

TConcentrationCalcPage::~TConcentrationCalcPage()
{
    m_page.OnStateChanged = nullptr;
}

void TConcentrationCalcPage::Refresh()
{
    ShowCombo(m_input, m_page.InputBox());
    ShowCombo(m_method, m_page.MethodBox());
    // Both widgets of the row follow the same flag. Their grid row then collapses, since a layout
    // gives no room to hidden widgets. The text below is still updated while hidden, so it is
    // right when the row returns.
    m_ratio->setVisible(m_page.RatioFactorVisible());
    m_ratioLabel->setVisible(m_page.RatioFactorVisible());
    FitShowEntry(m_ratio, m_page.RatioFactorText());
}

// ---- kinetic curve fitting

TKineticFitPage::TKineticFitPage(TKineticFitPageController& page, QWidget* parent)
    : TRangePageWidget(page, parent, "CBKineticFitInput", "CBKineticFitRange", "BKineticFitRanges")
    , m_page(page)
{
    setObjectName(QStringLiteral("KineticFitPage"));
    // Box and headings share the fixed-width font because the marks of the log variants are
    // aligned with headings that are padded with blanks. A proportional font in either would break
    // the columns.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_method = NamedCombo(this, "CBKineticFitMethod");
    m_method->setFont(fixed);
    m_method->setMinimumWidth(348);
    // The stars of the log variants stand under the headings in the box's own font.
    m_page.SetTextWidth(
        [box = m_method](const QString& text) { return QFontMetrics(box->font()).horizontalAdvance(text); });
    // The headings stand over the marks: the captions are padded to the mark column, then three blanks.
    const int blank = std::max(1, QFontMetrics(fixed).horizontalAdvance(QLatin1Char(' ')));
    const QString fitMethod = QStringLiteral("Fit &method:");
    // Turns the pixel width of the mark column into characters, rounded up, and adds three. With a
    // column of 200 pixels and a blank of 7, for example, (200 + 6) / 7 gives 29, so the first
    // heading starts after 32 characters.
    const int markColumn = (TKineticFitPageController::MarkColumnWidth + blank - 1) / blank + 3;
    // The caption string has 12 characters, but its ampersand only marks the shortcut and is not
    // drawn, hence the + 1. For a mark column of 32 this gives 32 - 12 + 1 = 21 blanks, which
    // together with 11 visible characters makes 32. At least one blank always separates caption
    // and heading.
    auto* headings
        = BuddyLabel(fitMethod + QString(std::max(1, markColumn - int(fitMethod.size()) + 1), QLatin1Char(' '))
                + QStringLiteral("log. X values      log. Y values"),
            m_method, this, "cxLabel18");
    headings->setFont(fixed);
    m_formula = BuddyLabel(QString(), nullptr, this, "IKinFitFormula");
    // The fixed size keeps the sheet from shifting when the formula changes, and Refresh uses it
    // as the limit for scaling the picture.
    m_formula->setFixedSize(FitPictureSize);
    m_formula->setAlignment(Qt::AlignCenter);
    m_fitParams = FitPredefineGroup(this, m_fitParam, m_top, m_bottom, QStringLiteral("To&p Value:"),
        QStringLiteral("&Bottom Value:"), "GBKinFitParams", "CBKinFitParam");
    // Replaces the object names that FitPredefineGroup gave the two fields; the assignment must
    // come after that call.
    m_top->setObjectName(QStringLiteral("EKinTopValEntry"));
    m_bottom->setObjectName(QStringLiteral("EKinBottomValEntry"));
    m_parameters = new QGroupBox(QStringLiteral(" Select fit parameters / enter aliases "), this);
    m_parameters->setObjectName(QStringLiteral("GBSelKinFitParams"));
    m_parameters->setMinimumWidth(230);

    // The grid belongs to the base class, and this page adds its own controls from row 4
    // downwards. The parameter box spans rows 4 to 8 in column 2 and is aligned to the top, since
    // its height follows the number of parameters.
    QGridLayout* grid = Grid();
    grid->addWidget(headings, 4, 0, 1, 2);
    grid->addWidget(m_method, 5, 0, 1, 2);
    grid->addWidget(BuddyLabel(QStringLiteral("Fit Formula:"), nullptr, this, "cxLabel21"), 6, 0);
    grid->addWidget(m_formula, 7, 0, 1, 2);
    grid->addWidget(m_fitParams, 8, 0, 1, 2);
    grid->addWidget(m_parameters, 4, 2, 5, 1, Qt::AlignTop);
    grid->setRowStretch(9, 1);
    new TFitCaptionCheckPlacer(m_fitParams, m_fitParam);
    // Continues the tab chain from the base's ranges button. The chain ends at the bottom value
    // here; RebuildRows appends the parameter rows to it.
    setTabOrder(RangesButton(), m_method);
    setTabOrder(m_method, m_fitParam);
    setTabOrder(m_fitParam, m_top);
    setTabOrder(m_top, m_bottom);

    connect(m_method, &QComboBox::activated, this, [this](int index) { m_page.MethodSelected(index); });
    connect(m_fitParam, &QCheckBox::clicked, this, [this](bool on) { m_page.PredefineClicked(on); });
    connect(m_top, &QLineEdit::editingFinished, this, [this] { m_page.TopEntered(m_top->text()); });
    connect(m_bottom, &QLineEdit::editingFinished, this, [this] { m_page.BottomEntered(m_bottom->text()); });
}

// Replaces the whole set of parameter rows by one check box and one alias field for each row of
// the controller. Only names, aliases and places are set; checked and enabled states are left to
// Refresh, which runs its row loop right after this call.
void TKineticFitPage::RebuildRows()
{
    // Deleting a widget also takes it out of its parent and drops its connections, so no old
    // handler with an outdated row number remains. The lists are cleared afterwards because they
    // would hold dangling pointers.
    for (auto& [check, edit] : m_rows) {
        delete check;
        delete edit;
    }
    m_rows.clear();
    m_rowNames.clear();
    const auto& rows = m_page.ParameterRows();
    // The first new check box follows the bottom value in the tab order, and each further row
    // follows the alias field before it.
    QWidget* previous = m_bottom;
    for (const auto& row : rows.Rows()) {
        auto* check = new QCheckBox(row.Name, m_parameters);
        // The parameter box has no layout; the controller supplies the top of each row and the
        // column positions, so the geometry is set directly.
        check->setGeometry(TKineticFitPageController::TNameAliasController::CheckLeft, row.Top,
            TKineticFitPageController::TNameAliasController::CheckWidth, 17);
        auto* edit = new QLineEdit(row.Alias, m_parameters);
        edit->setGeometry(TKineticFitPageController::TNameAliasController::EditLeft, row.Top,
            TKineticFitPageController::TNameAliasController::EditWidth, 17);
        edit->setAccessibleName(QStringLiteral("Alias of ") + row.Name);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        check->show();
        edit->show();
        // The number is taken before the row is appended, so it equals the row's place in m_rows:
        // 0 for the first, 1 for the second. The handlers keep it by value, which is why the rows
        // are always rebuilt as a whole.
        const int i = int(m_rows.size());
        connect(check, &QCheckBox::clicked, this, [this, i](bool on) { m_page.RowChecked(i, on); });
        // textEdited is sent for typing and not for setText, so an alias shown by Refresh does not
        // come back as an edit.
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) { m_page.AliasEdited(i, text); });
        setTabOrder(previous, check);
        setTabOrder(check, edit);
        previous = edit;
        m_rows.emplace_back(check, edit);
        m_rowNames << row.Name;
    }
    // A box with few or no rows still gets 40 pixels, enough to keep its caption and frame
    // visible.
    m_parameters->setFixedHeight(std::max(rows.GroupHeight(), 40));
}

void TKineticFitPage::Refresh()
{
    TRangePageWidget::Refresh();
    const TKineticFitPageController& p = m_page;
    ShowCombo(m_method, p.MethodBox());
    QStringList names;
    for (const auto& row : p.ParameterRows().Rows())
        names << row.Name;
    // Rows are rebuilt only when the names, their order or their number differ. A changed check
    // mark or alias keeps the widgets, so the alias field in which the user is typing does not
    // lose its focus and cursor.
    if (names != m_rowNames || m_rows.size() != size_t(names.size()))
        RebuildRows();
    // The loop indexes the controller's rows with positions from m_rows and relies on the
    // comparison above for both having the same length.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const auto& row = p.ParameterRows().Rows()[i];
        const QSignalBlocker blockCheck(m_rows[i].first);
        m_rows[i].first->setChecked(row.Checked);
        m_rows[i].first->setEnabled(row.Enabled);
        m_rows[i].second->setEnabled(row.Enabled);
        FitShowEntry(m_rows[i].second, row.Alias);
    }
    m_parameters->setVisible(p.ParameterGroupVisible());
    const TFixedBottomTop& fixed = p.FixedBottomTop();
    FitShowCheck(m_fitParam, fixed.Switch);
    m_fitParams->setVisible(fixed.Switch.Visible);
    m_fitParams->setEnabled(fixed.Switch.Checked);
    FitShowEntry(m_top, fixed.TopText());
    FitShowEntry(m_bottom, fixed.BottomText());

    const TFitTypeClass& method = p.Settings().GetFitTypeClass();
    // The picture is fetched anew only when the fit type or one of the log flags differs from what
    // was last shown, as Refresh runs on each change of state. The remembered values start as
    // ftUndef with linear axes, so for that combination nothing is fetched at first and the label
    // stays empty.
    if (method.FitType != m_shownFit || method.XValuesLog != m_shownXLog || method.YValuesLog != m_shownYLog) {
        m_shownFit = method.FitType;
        m_shownXLog = method.XValuesLog;
        m_shownYLog = method.YValuesLog;
        QImage image;
        FormulaBmpProvider().GetFitFormulaBitmap(
            method.FitType, method.XValuesLog, method.YValuesLog, image, false, true, 3, false, false);
        // Without a picture for this method the label is cleared; otherwise the formula of the
        // method shown before would remain.
        if (image.isNull())
            m_formula->clear();
        else
            // Centred as drawn; only a picture larger than the place is scaled down.
            m_formula->setPixmap(image.width() > m_formula->width() || image.height() > m_formula->height()
                    ? QPixmap::fromImage(image).scaled(m_formula->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : QPixmap::fromImage(image));
    }
}

// ---- enzyme kinetics

TEnzymKinPage::TEnzymKinPage(TEnzymKinPageController& page, QWidget* parent)
    : TRangePageWidget(page, parent, "CBEnzymKinBase", "CBEnzymRange", "BRangesEnzym")
    , m_page(page)
{
    setObjectName(QStringLiteral("EnzymKinPage"));
    m_wavelength = NamedCombo(this, "CBEnzKinWL");
    m_wavelengthLabel = BuddyLabel(QStringLiteral("&Wavelength"), m_wavelength, this, "LEnzKinWL");
    m_method = NamedCombo(this, "CBEnzymKinMethod");
    m_unit = new QLineEdit(this);
    m_unit->setObjectName(QStringLiteral("TEUnit"));
    m_slopeType = NamedCombo(this, "CBEnzymSlopeType");
    // The caption starts empty because its text comes from the controller in Refresh.
    m_velocity = BuddyLabel(QString(), m_slopeType, this, "LVelocity");

    auto* dilGroup
        = new QGroupBox(QStringLiteral(" Define Enzyme Dilution Factor(s) and Extinction Coefficient(s) "), this);
    dilGroup->setObjectName(QStringLiteral("GBEnzymeDil"));
    m_dilution = FitNumberEdit(dilGroup, "NEEnzymDil");
    m_dilGroup = NamedCombo(dilGroup, "CBDilGrp");
    m_dilGroupLabel = BuddyLabel(QStringLiteral("for Gr&oup:"), m_dilGroup, dilGroup, "LForGrp");
    m_dilForEach
        = FitNamedCheck(QStringLiteral("Different dilution &factor for each group"), dilGroup, "CBDilForEachGrp");
    // The ids run against the order on the sheet: entering coefficients is 1 and calculating them
    // is 0. The click handler tests for id 1 and Refresh checks 1 when coefficients are entered,
    // so the three places must agree.
    m_coeffMode = new QButtonGroup(this);
    QRadioButton* enter = Radio(QStringLiteral("&Enter Extinction Coefficient(s)"), m_coeffMode, 1, dilGroup);
    enter->setObjectName(QStringLiteral("RBEnterCoeff"));
    QRadioButton* calculate = Radio(QStringLiteral("Ca&lculate Extinction Coefficient(s)"), m_coeffMode, 0, dilGroup);
    calculate->setObjectName(QStringLiteral("RBCalcCoeff"));
    m_coeff = FitNumberEdit(dilGroup, "NECoeffVal");
    m_coeffLabel = BuddyLabel(QString(), m_coeff, dilGroup, "LCoeffVal");
    // The caption of the coefficient changes with the controller's state. Wrapping within a
    // minimum width lets a long one grow downwards instead of pushing the field aside.
    m_coeffLabel->setWordWrap(true);
    m_coeffLabel->setMinimumWidth(113);
    m_coeffGroup = NamedCombo(dilGroup, "CBCoeffGroup");
    m_coeffGroupLabel = BuddyLabel(QStringLiteral("for Grou&p:"), m_coeffGroup, dilGroup, "LCoeffGrp");
    m_coeffForEach = FitNamedCheck(
        QStringLiteral("Different e&xtinction coefficient for each group"), dilGroup, "CBCoeffForEachGrp");
    auto* dil = new QGridLayout(dilGroup);
    dil->addWidget(BuddyLabel(QStringLiteral("Enzyme &Dilution Factor: "), m_dilution, dilGroup, "cxLabel15"), 0, 0);
    dil->addWidget(m_dilution, 0, 1);
    dil->addWidget(m_dilGroupLabel, 0, 2);
    dil->addWidget(m_dilGroup, 0, 3);
    dil->addWidget(m_dilForEach, 0, 4);
    dil->addWidget(enter, 1, 0, 1, 2);
    dil->addWidget(calculate, 1, 2, 1, 3);
    dil->addWidget(m_coeffLabel, 2, 0);
    dil->addWidget(m_coeff, 2, 1);
    dil->addWidget(m_coeffGroupLabel, 2, 2);
    dil->addWidget(m_coeffGroup, 2, 3);
    dil->addWidget(m_coeffForEach, 2, 4);
    dil->setColumnStretch(5, 1);

    QGridLayout* grid = Grid();
    // The wavelength and slope type go into column 3 of the base's grid, in rows 0 to 3; the
    // page's other controls start at row 4.
    grid->addWidget(m_wavelengthLabel, 0, 3);
    grid->addWidget(m_wavelength, 1, 3);
    grid->addWidget(
        BuddyLabel(QStringLiteral("Select the calculation &method:"), m_method, this, "cxLabel6"), 4, 0, 1, 3);
    grid->addWidget(m_method, 5, 0, 1, 3);
    grid->addWidget(BuddyLabel(QStringLiteral("Concentration &unit:"), m_unit, this, "cxLabel10"), 4, 3);
    grid->addWidget(m_unit, 5, 3);
    grid->addWidget(m_velocity, 2, 3);
    grid->addWidget(m_slopeType, 3, 3);
    grid->addWidget(dilGroup, 6, 0, 1, 4);
    grid->setRowStretch(7, 1);
    // Room for the velocity caption with a unit of some length.
    grid->setColumnMinimumWidth(3, 200);
    // The wavelength is slipped in between the base's input and range boxes. The step from the
    // range box to the ranges button is not set here, and the chain is taken up again behind that
    // button.
    setTabOrder(InputCombo(), m_wavelength);
    setTabOrder(m_wavelength, RangeCombo());
    setTabOrder(RangesButton(), m_slopeType);
    setTabOrder(m_slopeType, m_method);
    setTabOrder(m_method, m_unit);
    setTabOrder(m_unit, m_dilution);
    setTabOrder(m_dilution, m_dilGroup);
    setTabOrder(m_dilGroup, m_dilForEach);
    setTabOrder(m_dilForEach, enter);
    setTabOrder(enter, calculate);
    setTabOrder(calculate, m_coeff);
    setTabOrder(m_coeff, m_coeffGroup);
    setTabOrder(m_coeffGroup, m_coeffForEach);

    connect(m_wavelength, &QComboBox::activated, this, [this](int index) { m_page.WavelengthSelected(index); });
    connect(m_method, &QComboBox::activated, this, [this](int index) { m_page.MethodSelected(index); });
    connect(m_slopeType, &QComboBox::activated, this, [this](int index) { m_page.SlopeTypeSelected(index); });
    // The unit is handed over at each key, unlike the number fields, so the controller's text
    // keeps up with the typing.
    connect(m_unit, &QLineEdit::textEdited, this, [this](const QString& text) { m_page.UnitEdited(text); });
    connect(m_dilution, &QLineEdit::editingFinished, this, [this] { m_page.DilutionEntered(m_dilution->text()); });
    connect(m_dilGroup, &QComboBox::activated, this, [this](int index) { m_page.DilutionGroupSelected(index); });
    connect(m_dilForEach, &QCheckBox::clicked, this, [this](bool on) { m_page.DilutionForEachGroupClicked(on); });
    // Translates the button id into the flag the controller expects: true for entering
    // coefficients, false for calculating them.
    connect(m_coeffMode, &QButtonGroup::idClicked, this, [this](int id) { m_page.CoeffModeSelected(id == 1); });
    connect(m_coeff, &QLineEdit::editingFinished, this, [this] {
        // A refused entry's message box takes the focus; the field only answers a changed text.
        if (m_coeff->isModified()) {
            // The flag must be cleared before the call. If the call opens a message box, the field
            // loses the focus and sends editingFinished a second time; that one then finds an
            // unmodified field and ends here. The next key typed sets the flag again.
            m_coeff->setModified(false);
            m_page.CoefficientEntered(m_coeff->text());
        }
    });
    connect(m_coeffGroup, &QComboBox::activated, this, [this](int index) { m_page.CoefficientGroupSelected(index); });
    connect(m_coeffForEach, &QCheckBox::clicked, this, [this](bool on) { m_page.CoefficientForEachGroupClicked(on); });
}

void TEnzymKinPage::Refresh()
{
    TRangePageWidget::Refresh();
    const TEnzymKinPageController& p = m_page;
    ShowCombo(m_wavelength, p.WavelengthBox());
    m_wavelengthLabel->setVisible(p.WavelengthBox().Visible);
    ShowCombo(m_method, p.MethodBox());
    ShowCombo(m_slopeType, p.SlopeTypeBox());
    // There is no check for focus here, because the controller already has each typed letter. The
    // comparison is still needed: setting an equal text would throw the cursor to the end while
    // the user edits in the middle.
    if (m_unit->text() != p.UnitText())
        m_unit->setText(p.UnitText());
    m_velocity->setText(p.VelocityCaption());
    FitShowEntry(m_dilution, p.DilutionText());
    ShowCombo(m_dilGroup, p.DilutionGroupBox());
    // A label does not follow its buddy by itself, so visibility and enabled state are copied from
    // the same box state. The coefficient group's label below is treated likewise.
    m_dilGroupLabel->setVisible(p.DilutionGroupBox().Visible);
    m_dilGroupLabel->setEnabled(p.DilutionGroupBox().Enabled);
    FitShowCheck(m_dilForEach, p.DilutionForEachGroup());
    CheckButton(m_coeffMode, p.CoefficientsEntered() ? 1 : 0);
    m_coeffLabel->setText(p.CoefficientCaption());
    m_coeffLabel->setEnabled(p.CoefficientEnabled());
    m_coeff->setEnabled(p.CoefficientEnabled());
    // Besides sparing a field in use, this call leaves the modified flag unset when it replaces
    // the text, so leaving the field afterwards does not count as an entry.
    FitShowEntry(m_coeff, p.CoefficientText());
    ShowCombo(m_coeffGroup, p.CoefficientGroupBox());
    m_coeffGroupLabel->setVisible(p.CoefficientGroupBox().Visible);
    m_coeffGroupLabel->setEnabled(p.CoefficientGroupBox().Enabled);
    FitShowCheck(m_coeffForEach, p.CoefficientForEachGroup());
}

} // namespace kivo
