/*
 * Builds four modal option dialogs and ties each to a controller that lives as long as the
 * program. Signal handlers hand the user's changes to the controller, and ShowView copies the
 * controller's view back into the controls with their signals held, so a refresh is not taken for
 * user input. Constructors only create, lay out and connect; option values arrive when showEvent
 * calls FormShow and then ShowView. The Create functions return small interface objects that lend
 * the caller's callbacks to the controller for one showing. As the controllers are shared, two
 * showings of one dialog at once would overwrite each other's callbacks.
 */
#include "settings/widgets/OptionsDialogs.h"

#include "settings/widgets/TemplateDialogs.h"

#include "core/ProgramServices.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/SelDirDialog.h"
#include "core/widgets/ZEPGuiComponents.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace kivo {

namespace {

// "&Close" and "&Help" at the bottom right; Close answers Escape through reject().
QHBoxLayout* closeHelpRow(QDialog* dialog, QPushButton*& close, QPushButton*& help, int helpContext)
{
    // The row has no parent yet; the caller must pass it to addLayout, which takes ownership. The
    // two buttons are children of the dialog and come back through the reference parameters, so
    // the dialog's own members get set here.
    auto* row = new QHBoxLayout;
    row->addStretch();
    close = new QPushButton(QStringLiteral("&Close"), dialog);
    help = new QPushButton(QStringLiteral("&Help"), dialog);
    // Push buttons in a QDialog are auto-default, so without this Enter in an entry field could
    // press Close or Help.
    close->setAutoDefault(false);
    help->setAutoDefault(false);
    row->addWidget(close);
    row->addWidget(help);
    // The call is virtual although QDialog::reject is named, so a click reaches the override that
    // asks the controller's FormClose first.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, dialog, [helpContext] { ShowHelpTopic(helpContext); });
    return row;
}

// Tab moves through the controls in this order.
void tabChain(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* w : controls) {
        // The first control has no predecessor. A list of A, B, C gives the two calls (A, B) and
        // (B, C), and each call relies on the one before it, so the list must be in the wanted
        // order.
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// The controls carry their names, as the window tests find them.
void nameAll(std::initializer_list<std::pair<QObject*, const char*>> controls)
{
    for (const auto& [control, name] : controls)
        control->setObjectName(QString::fromLatin1(name));
}

// A wrong entry keeps the focus and stays for mending.
TZEPNumberEntryField* numberField(QWidget* parent)
{
    auto* field = new TZEPNumberEntryField(parent);
    // Both number fields take their rule from the controller, so the form holds no number format
    // of its own.
    const TNumberEntryRule rule = TKivoSettingsController::NumberFieldRule();
    field->SetAllowFloat(rule.AllowFloat());
    field->SetClearWrongInput(rule.ClearWrongInput());
    field->SetDecimalSeparator(rule.DecimalSeparator());
    field->SetAllowLeaveEntryOnWrongInput(false);
    field->setMaximumWidth(60);
    return field;
}

} // namespace

// ---- KIVO Settings

TKivoSettingsDialog::TKivoSettingsDialog(TKivoSettingsController& controller, QWidget* parent)
    : TOptionsDialog(controller, parent)
{
    setWindowTitle(QStringLiteral("KIVO Settings"));
    setObjectName(QStringLiteral("KivoSettingsForm"));
    auto* layout = new QVBoxLayout(this);

    auto* tree = new QGroupBox(QStringLiteral(" Navigation Tree Settings "), this);
    auto* treeGrid = new QGridLayout(tree);
    CBAppendMode = new QCheckBox(QStringLiteral("Auto select only last created Node"), tree);
    treeGrid->addWidget(CBAppendMode, 0, 0, 1, 3);
    MENumRows = numberField(tree);
    MENumListEntries = numberField(tree);
    treeGrid->addWidget(new QLabel(QStringLiteral("Maximum number of selectable rows:"), tree), 1, 0);
    treeGrid->addWidget(MENumRows, 1, 1);
    treeGrid->addWidget(new QLabel(QStringLiteral("(5 - 10)"), tree), 1, 2);
    treeGrid->addWidget(new QLabel(QStringLiteral("Number of entries in last opened test run list: "), tree), 2, 0);
    treeGrid->addWidget(MENumListEntries, 2, 1);
    treeGrid->addWidget(new QLabel(QStringLiteral("(0 - 10)"), tree), 2, 2);
    layout->addWidget(tree);

    auto* bars = new QGroupBox(QStringLiteral(" Menu Bar Settings "), this);
    auto* barsGrid = new QGridLayout(bars);
    // Column 0 serves as an indent: the radio buttons start in it and span the grid, while the
    // options that depend on them start in column 1.
    barsGrid->setColumnMinimumWidth(0, 16);
    RBModern = new QRadioButton(QStringLiteral("Use modern menu style (Office 2007)"), bars);
    LColorScheme = new QLabel(QStringLiteral("Color scheme:"), bars);
    CBColorScheme = new QComboBox(bars);
    // The handlers pass on only the item's index, so the items must stay in the order the
    // controller supplies; sorting them here would select the wrong scheme.
    CBColorScheme->addItems(TKivoSettingsController::ColorSchemes());
    auto* bevel = new QFrame(bars);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    RBClassic = new QRadioButton(QStringLiteral("Use classic menu style"), bars);
    CBShowButtonCaptions = new QCheckBox(QStringLiteral("Show text under quick start buttons"), bars);
    LMenuStyle = new QLabel(QStringLiteral("&Menu style:"), bars);
    CBMenuStyle = new QComboBox(bars);
    CBMenuStyle->addItems(TKivoSettingsController::MenuStyles());
    // QLabel reads the & as a shortcut mark only when it has a buddy; without one it would show
    // the character itself.
    LMenuStyle->setBuddy(CBMenuStyle);
    LColorScheme->setBuddy(CBColorScheme);
    barsGrid->addWidget(RBModern, 0, 0, 1, 3);
    barsGrid->addWidget(LColorScheme, 1, 1);
    barsGrid->addWidget(CBColorScheme, 1, 2);
    barsGrid->addWidget(bevel, 2, 0, 1, 3);
    barsGrid->addWidget(RBClassic, 3, 0, 1, 3);
    barsGrid->addWidget(CBShowButtonCaptions, 4, 1, 1, 2);
    barsGrid->addWidget(LMenuStyle, 5, 1);
    barsGrid->addWidget(CBMenuStyle, 5, 2);
    layout->addWidget(bars);

    auto* font = new QGroupBox(QStringLiteral(" Comment Font "), this);
    auto* fontGrid = new QGridLayout(font);
    fontGrid->addWidget(
        new QLabel(QStringLiteral("Default font used for print comments and chart comments:"), font), 0, 0, 1, 2);
    LFont = new QLabel(font);
    LFont->setFrameShape(QFrame::Panel);
    LFont->setFrameShadow(QFrame::Sunken);
    LFont->setAlignment(Qt::AlignCenter);
    LFont->setMinimumHeight(32);
    BFont = new QPushButton(QStringLiteral("Change..."), font);
    fontGrid->addWidget(LFont, 1, 0);
    fontGrid->addWidget(BFont, 1, 1);
    fontGrid->setColumnStretch(0, 1);
    layout->addWidget(font);
    layout->addStretch();
    layout->addLayout(closeHelpRow(this, BClose, BHelp, TKivoSettingsController::HelpContext));

    tabChain({CBAppendMode, MENumRows, MENumListEntries, RBModern, CBColorScheme, RBClassic, CBShowButtonCaptions,
        CBMenuStyle, BFont, BClose, BHelp});
    nameAll({{CBAppendMode, "CBAppendMode"}, {MENumRows, "MENumRows"}, {MENumListEntries, "MENumListEntries"},
        {RBModern, "RBModern"}, {CBColorScheme, "CBColorScheme"}, {RBClassic, "RBClassic"},
        {CBShowButtonCaptions, "CBShowButtonCaptions"}, {CBMenuStyle, "CBMenuStyle"}, {LFont, "LFont"},
        {BFont, "BFont"}, {BClose, "BClose"}, {BHelp, "BHelp"}});

    // The controller outlives this form, so the pointer is valid only while the form exists.
    // TOptionsFormDialog resets it to null after the showing.
    m_controller.Owner = this;
    // The controller calls this when it needs a font. The font passed in is the starting choice
    // and is overwritten only on OK, so a cancelled dialog returns false and leaves it as it was.
    m_controller.ChooseFont = [this](TFontRec& chosen) {
        bool ok = false;
        const QFont picked = QFontDialog::getFont(&ok, ToQFont(chosen), this);
        // Brings this form to the front again once the font dialog has closed.
        raise();
        if (ok)
            chosen = FromQFont(picked);
        return ok;
    };
    connect(CBAppendMode, &QCheckBox::toggled, this, [this](bool on) { m_controller.SetAppendModeChecked(on); });
    connect(MENumRows, &QLineEdit::textChanged, this, [this](const QString& t) { m_controller.SetRowsText(t); });
    connect(MENumListEntries, &QLineEdit::textChanged, this,
        [this](const QString& t) { m_controller.SetListEntriesText(t); });
    // The two radio buttons share a parent and exclude each other, so choosing the classic style
    // also toggles this one, with on = false. One connection therefore covers both directions.
    // ShowView must follow, because the choice decides which of the options below are enabled.
    connect(RBModern, &QRadioButton::toggled, this, [this](bool on) {
        m_controller.RBMenuStyleChange(on);
        ShowView();
    });
    // The activated signal comes only from a choice by the user, not from setCurrentIndex in code.
    connect(CBColorScheme, &QComboBox::activated, this, [this](int i) { m_controller.CBColorSchemeChange(i); });
    connect(CBMenuStyle, &QComboBox::activated, this, [this](int i) { m_controller.CBMenuStyleChange(i); });
    connect(CBShowButtonCaptions, &QCheckBox::toggled, this,
        [this](bool on) { m_controller.CBShowButtonCaptionsClick(on); });
    // The controller does the choosing, and ShowView then redraws the sample label from the view,
    // whatever the outcome.
    connect(BFont, &QPushButton::clicked, this, [this] {
        m_controller.BFontClick();
        ShowView();
    });
}

// Copies the whole view into the controls. It runs at each showing and again after a menu style or
// font change, so it must also cope with half-finished entries in the number fields.
void TKivoSettingsDialog::ShowView()
{
    const TKivoSettingsController::TView& v = m_controller.View();
    // Held until the end of the method. Without the blockers, setChecked on RBModern would call
    // RBMenuStyleChange and enter ShowView again while the view is still being copied.
    const QSignalBlocker b1(CBAppendMode), b2(MENumRows), b3(MENumListEntries), b4(RBModern), b5(RBClassic),
        b6(CBColorScheme), b7(CBMenuStyle), b8(CBShowButtonCaptions);
    CBAppendMode->setChecked(v.AppendModeChecked);
    // A field that already shows the view's text is left alone, so a refresh caused by another
    // control does not reformat it or move its cursor. With "8" in both nothing happens; with "8"
    // in the field and "10" in the view the field gets 10. toInt gives 0 for a text that is no
    // whole number.
    for (auto [field, text] : {std::pair {MENumRows, v.RowsText}, std::pair {MENumListEntries, v.ListEntriesText}})
        if (field->text() != text)
            field->SetValue(text.toInt());
    // Both buttons have to be set. Qt ignores setChecked(false) on the checked button of an
    // exclusive pair, so going from modern to classic takes effect only when RBClassic is checked
    // on the next line, which unchecks RBModern.
    RBModern->setChecked(v.Modern);
    RBClassic->setChecked(!v.Modern);
    CBColorScheme->setCurrentIndex(v.ColorSchemeIndex);
    CBMenuStyle->setCurrentIndex(v.MenuStyleIndex);
    CBShowButtonCaptions->setChecked(v.ShowCaptions);
    LFont->setText(v.FontText);
    LFont->setFont(ToQFont(v.Font));
    LColorScheme->setEnabled(v.ColorSchemeEnabled);
    CBColorScheme->setEnabled(v.ColorSchemeEnabled);
    CBShowButtonCaptions->setEnabled(v.ClassicEnabled);
    LMenuStyle->setEnabled(v.ClassicEnabled);
    CBMenuStyle->setEnabled(v.ClassicEnabled);
}

// ---- Spectrum Display Settings

TSpectrumSettingsDialog::TSpectrumSettingsDialog(TSpectrumSettingsController& controller, QWidget* parent)
    : TOptionsDialog(controller, parent)
{
    setWindowTitle(QStringLiteral("Spectrum Display Settings"));
    setObjectName(QStringLiteral("SpectrumSettingsForm"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" Spectrum Curve Settings "), this);
    auto* box = new QVBoxLayout(group);
    CBSHowSpectrumBar = new QCheckBox(QStringLiteral("Show spectrum bar in the microplate view."), group);
    CBWLinColor = new QCheckBox(QStringLiteral("Show selected wavelength lines in corresponding color"), group);
    CBShowSpectrumBackground
        = new QCheckBox(QStringLiteral("Show spectrum colors as background of the spectrum curve."), group);
    LIntensity = new QLabel(QStringLiteral("Intensity of background (in Percent)"), group);
    TBIntensity = new QSlider(Qt::Horizontal, group);
    // The slider position is the percentage itself, so it needs no conversion on the way to or
    // from the controller.
    TBIntensity->setRange(0, 100);
    TBIntensity->setTickInterval(10);
    TBIntensity->setTickPosition(QSlider::TicksBelow);
    TBIntensity->setPageStep(10);
    LIntensity->setBuddy(TBIntensity);
    for (QWidget* w : std::initializer_list<QWidget*> {
             CBSHowSpectrumBar, CBWLinColor, CBShowSpectrumBackground, LIntensity, TBIntensity})
        box->addWidget(w);
    layout->addWidget(group);
    layout->addStretch();
    layout->addLayout(closeHelpRow(this, BClose, BHelp, TSpectrumSettingsController::HelpContext));
    tabChain({CBSHowSpectrumBar, CBWLinColor, CBShowSpectrumBackground, TBIntensity, BClose, BHelp});
    nameAll({{CBSHowSpectrumBar, "CBSHowSpectrumBar"}, {CBWLinColor, "CBWLinColor"},
        {CBShowSpectrumBackground, "CBShowSpectrumBackground"}, {LIntensity, "LIntensity"},
        {TBIntensity, "TBIntensity"}, {BClose, "BClose"}, {BHelp, "BHelp"}});

    connect(CBSHowSpectrumBar, &QCheckBox::toggled, this, [this](bool on) { m_controller.CBSHowSpectrumBarClick(on); });
    connect(CBWLinColor, &QCheckBox::toggled, this, [this](bool on) { m_controller.CBWLinColorClick(on); });
    // The intensity slider and its label are shown or hidden with this choice, hence the refresh
    // after the controller has taken it.
    connect(CBShowSpectrumBackground, &QCheckBox::toggled, this, [this](bool on) {
        m_controller.CBShowSpectrumBackgroundClick(on);
        ShowView();
    });
    // With Qt's default tracking this fires during a drag too, so the controller gets the
    // positions in between and not just the last one.
    connect(
        TBIntensity, &QSlider::valueChanged, this, [this](int position) { m_controller.TBIntensityChange(position); });
}

void TSpectrumSettingsDialog::ShowView()
{
    const TSpectrumSettingsController::TView& v = m_controller.View();
    const QSignalBlocker b1(CBSHowSpectrumBar), b2(CBWLinColor), b3(CBShowSpectrumBackground), b4(TBIntensity);
    CBSHowSpectrumBar->setChecked(v.ShowSpectrumBar);
    CBWLinColor->setChecked(v.ColoredLines);
    CBShowSpectrumBackground->setChecked(v.Background);
    // QSlider clamps to its range: a stored 120 would show as 100. As the signals are held, the
    // controller is not told of such a correction.
    TBIntensity->setValue(v.Position);
    LIntensity->setVisible(v.IntensityVisible);
    TBIntensity->setVisible(v.IntensityVisible);
}

// ---- File Export Settings

TCSVSettingsDialog::TCSVSettingsDialog(TCSVSettingsController& controller, QWidget* parent)
    : TOptionsDialog(controller, parent)
{
    setWindowTitle(QStringLiteral("File Export Settings"));
    setObjectName(QStringLiteral("CSVSettingsForm"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" ASCII (CSV or TXT) File Creation Settings "), this);
    auto* grid = new QGridLayout(group);
    TECSVPath = new QLineEdit(group);
    BSelectPath = new QPushButton(QStringLiteral("..."), group);
    BSelectPath->setMaximumWidth(32);
    CBFileName = new QComboBox(group);
    CBFileName->setEditable(true);
    // Otherwise Enter would add the typed text to the box as a new item, and the list would no
    // longer match the controller's Names, to which the indices refer.
    CBFileName->setInsertPolicy(QComboBox::NoInsert);
    BResetList = new QPushButton(QStringLiteral("Reset List"), group);
    CBExt = new QComboBox(group);
    CBExt->setEditable(true);
    CBExt->setInsertPolicy(QComboBox::NoInsert);
    CBExt->addItems(TCSVSettingsController::ExtensionItems());
    CBSep = new QComboBox(group);
    // Being editable is also what gives the box a line edit; lineEdit() returns null without it,
    // and the editingFinished connection below needs it.
    CBSep->setEditable(true);
    CBSep->setInsertPolicy(QComboBox::NoInsert);
    CBSep->addItems(TCSVSettingsController::SeparatorItems());
    CBCSVHeader = new QCheckBox(QStringLiteral("Add header and fit results to file"), group);
    CBoverwrite = new QCheckBox(QStringLiteral("Overwrite existing files."), group);
    auto* pathLabel = new QLabel(QStringLiteral("Output directory for the created text files:"), group);
    auto* nameLabel = new QLabel(QStringLiteral("File name:"), group);
    auto* extLabel = new QLabel(QStringLiteral("File Extension:"), group);
    auto* sepLabel = new QLabel(QStringLiteral("Separator: "), group);
    pathLabel->setBuddy(TECSVPath);
    nameLabel->setBuddy(CBFileName);
    extLabel->setBuddy(CBExt);
    sepLabel->setBuddy(CBSep);
    grid->addWidget(pathLabel, 0, 0, 1, 3);
    grid->addWidget(TECSVPath, 1, 0, 1, 2);
    grid->addWidget(BSelectPath, 1, 2);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(CBFileName, 2, 1);
    grid->addWidget(BResetList, 2, 2);
    grid->addWidget(extLabel, 3, 0);
    grid->addWidget(CBExt, 3, 1);
    grid->addWidget(sepLabel, 4, 0);
    grid->addWidget(CBSep, 4, 1);
    grid->addWidget(CBCSVHeader, 5, 0, 1, 3);
    grid->addWidget(CBoverwrite, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    layout->addStretch();
    layout->addLayout(closeHelpRow(this, BClose, BHelp, TCSVSettingsController::HelpContext));
    tabChain({TECSVPath, BSelectPath, CBFileName, BResetList, CBExt, CBSep, CBCSVHeader, CBoverwrite, BClose, BHelp});
    nameAll({{TECSVPath, "TECSVPath"}, {BSelectPath, "BSelectPath"}, {CBFileName, "CBFileName"},
        {BResetList, "BResetList"}, {CBExt, "CBExt"}, {CBSep, "CBSep"}, {CBCSVHeader, "CBCSVHeader"},
        {CBoverwrite, "CBoverwrite"}, {BClose, "BClose"}, {BHelp, "BHelp"}});
    setMinimumWidth(424);

    m_controller.Owner = this;
    // The folder goes in as the starting value and comes back through the same reference; the
    // result tells the controller whether a folder was chosen.
    m_controller.ChooseDirectory = [this](QString& folder) {
        const bool ok = ExecuteSelDirDialog(folder);
        raise();
        return ok;
    };
    connect(TECSVPath, &QLineEdit::textChanged, this, [this](const QString& t) { m_controller.TECSVPathChange(t); });
    connect(BSelectPath, &QPushButton::clicked, this, [this] {
        m_controller.BSelectPathClick();
        // The path comes from the controller, so it is written with the signal held and does not
        // return through TECSVPathChange as if typed.
        const QSignalBlocker held(TECSVPath);
        TECSVPath->setText(m_controller.View().Path);
    });
    // Picking an item also changes the edit text, so the controller gets SetNameText from the next
    // connection as well as this index.
    connect(CBFileName, &QComboBox::activated, this, [this](int i) { m_controller.SelectName(i); });
    connect(CBFileName, &QComboBox::editTextChanged, this, [this](const QString& t) { m_controller.SetNameText(t); });
    // Only the name box is redrawn; the other controls do not depend on the list.
    connect(BResetList, &QPushButton::clicked, this, [this] {
        m_controller.BResetListClick();
        ShowNames();
    });
    // Picked and typed extensions both arrive here as text. The connection is made after the items
    // were added, because filling an empty editable box puts its first item into the edit field
    // and would otherwise be reported as a change.
    connect(CBExt, &QComboBox::editTextChanged, this, [this](const QString& t) { m_controller.CBExtChange(t); });
    // A picked item at once, a typed one when the field is left.
    const auto separatorChanged = [this] {
        // The controller may turn the entry into another one, so its answer is shown instead of
        // what was typed. The index goes first, since setCurrentIndex overwrites the edit text and
        // would wipe out SepText if it came second.
        m_controller.CBSepChange(CBSep->currentText());
        const QSignalBlocker held(CBSep);
        CBSep->setCurrentIndex(m_controller.View().SepIndex);
        CBSep->setEditText(m_controller.View().SepText);
    };
    connect(CBSep, &QComboBox::activated, this, separatorChanged);
    // editingFinished comes on Enter and on loss of focus, even if nothing was typed. The
    // comparison drops those cases, including the one after a pick that activated has already
    // handled.
    connect(CBSep->lineEdit(), &QLineEdit::editingFinished, this, [this, separatorChanged] {
        if (CBSep->currentText() != m_controller.View().SepText)
            separatorChanged();
    });
    connect(CBCSVHeader, &QCheckBox::toggled, this, [this](bool on) { m_controller.CBCSVHeaderClick(on); });
    connect(CBoverwrite, &QCheckBox::toggled, this, [this](bool on) { m_controller.CBOverwriteClick(on); });
}

// Rebuilds the name list from the view. Used for a full refresh, after a list reset and after a
// refused close.
void TCSVSettingsDialog::ShowNames()
{
    const TCSVSettingsController::TView& v = m_controller.View();
    // Unheld, clear() would send an empty name to SetNameText while the view is still being read.
    const QSignalBlocker held(CBFileName);
    CBFileName->clear();
    CBFileName->addItems(v.Names);
    // Adding items to an empty box selects the first one, so index and text are both set
    // afterwards. The text comes last because the current name need not be an item of the list.
    CBFileName->setCurrentIndex(v.NameIndex);
    CBFileName->setEditText(v.NameText);
}

void TCSVSettingsDialog::ShowView()
{
    const TCSVSettingsController::TView& v = m_controller.View();
    // CBFileName is missing here because ShowNames holds its signals itself.
    const QSignalBlocker b1(TECSVPath), b2(CBExt), b3(CBSep), b4(CBCSVHeader), b5(CBoverwrite);
    CBCSVHeader->setChecked(v.Header);
    CBoverwrite->setChecked(v.Overwrite);
    TECSVPath->setText(v.Path);
    ShowNames();
    // The view has no index for the extension. Clearing the selection first, which also empties
    // the edit field, lets ExtText stand alone whether or not it is a listed item.
    CBExt->setCurrentIndex(-1);
    CBExt->setEditText(v.ExtText);
    CBSep->setCurrentIndex(v.SepIndex);
    CBSep->setEditText(v.SepText);
}

// Runs for every way of closing the dialog. It replaces the base version instead of calling it, so
// FormClose is asked once and a refusal can be answered here.
void TCSVSettingsDialog::reject()
{
    // Makes sure the controller judges exactly the name now in the box, so this must come before
    // FormClose.
    m_controller.SetNameText(CBFileName->currentText());
    // On a refusal the dialog stays open, and the name box is redrawn in case the check changed
    // the name or the list.
    if (m_controller.FormClose())
        QDialog::reject();
    else
        ShowNames();
}

// ---- Excel Export Settings

TExcelSettingsDialog::TExcelSettingsDialog(TExcelSettingsController& controller, QWidget* parent)
    : TOptionsDialog(controller, parent)
{
    setWindowTitle(QStringLiteral("Excel Export Settings"));
    setObjectName(QStringLiteral("ExcelSettingsForm"));
    auto* layout = new QVBoxLayout(this);
    auto* common = new QGroupBox(QStringLiteral(" Common Excel Export Settings "), this);
    auto* commonGrid = new QGridLayout(common);
    CBAddHeader = new QCheckBox(QStringLiteral("Add test run information to the export."), common);
    LHeaderPos = new QLabel(QStringLiteral("Position:"), common);
    CBHeaderPos = new QComboBox(common);
    CBHeaderPos->addItems(TExcelSettingsController::PositionItems());
    LHeaderPos->setBuddy(CBHeaderPos);
    commonGrid->addWidget(CBAddHeader, 0, 0, 1, 3);
    commonGrid->addWidget(LHeaderPos, 1, 0);
    commonGrid->addWidget(CBHeaderPos, 1, 1);
    commonGrid->setColumnStretch(2, 1);
    layout->addWidget(common);
    auto* plate = new QGroupBox(QStringLiteral(" Microplate View Excel Export Settings "), this);
    auto* plateBox = new QVBoxLayout(plate);
    RBCycleInSheets
        = new QRadioButton(QStringLiteral("Export data for each cycle/interval in a separate excel sheet"), plate);
    RBAllCyclesInOne = new QRadioButton(
        QStringLiteral("Export data for all cycles/intervals  in one excel sheet (one below the other)"), plate);
    plateBox->addWidget(RBCycleInSheets);
    plateBox->addWidget(RBAllCyclesInOne);
    layout->addWidget(plate);
    layout->addStretch();
    layout->addLayout(closeHelpRow(this, BClose, BHelp, TExcelSettingsController::HelpContext));
    tabChain({CBAddHeader, CBHeaderPos, RBCycleInSheets, RBAllCyclesInOne, BClose, BHelp});
    nameAll({{CBAddHeader, "CBAddHeader"}, {LHeaderPos, "LHeaderPos"}, {CBHeaderPos, "CBHeaderPos"},
        {RBCycleInSheets, "RBCycleInSheets"}, {RBAllCyclesInOne, "RBAllCyclesInOne"}, {BClose, "BClose"},
        {BHelp, "BHelp"}});

    // The position box and its label are usable only when the view says so, which depends on this
    // choice; ShowView applies it at once.
    connect(CBAddHeader, &QCheckBox::toggled, this, [this](bool on) {
        m_controller.CBAddHeaderClick(on);
        ShowView();
    });
    connect(CBHeaderPos, &QComboBox::activated, this, [this](int i) { m_controller.SetPositionIndex(i); });
    // The two radio buttons exclude each other, so this one's toggled signal reports both choices:
    // true for one sheet, false for separate sheets.
    connect(RBAllCyclesInOne, &QRadioButton::toggled, this, [this](bool on) { m_controller.SetAllInOne(on); });
}

void TExcelSettingsDialog::ShowView()
{
    const TExcelSettingsController::TView& v = m_controller.View();
    const QSignalBlocker b1(CBAddHeader), b2(CBHeaderPos), b3(RBCycleInSheets), b4(RBAllCyclesInOne);
    CBAddHeader->setChecked(v.AddHeader);
    CBHeaderPos->setCurrentIndex(v.PositionIndex);
    LHeaderPos->setEnabled(v.PositionEnabled);
    CBHeaderPos->setEnabled(v.PositionEnabled);
    // Setting both makes either direction work: Qt ignores unchecking the checked button of the
    // pair, and the change then comes from checking the other one.
    RBAllCyclesInOne->setChecked(v.AllInOne);
    RBCycleInSheets->setChecked(!v.AllInOne);
}

// ---- the run's controllers and the dialogs the main window opens

TKivoSettingsController& KivoSettingsController()
{
    // Created on the first call and kept until the program ends, so the references held by dialogs
    // and wrappers stay valid and all showings work on the same object. The three functions below
    // do the same.
    static TKivoSettingsController controller;
    return controller;
}

TSpectrumSettingsController& SpectrumSettingsController()
{
    static TSpectrumSettingsController controller;
    return controller;
}

TCSVSettingsController& CSVSettingsController()
{
    static TCSVSettingsController controller;
    return controller;
}

TExcelSettingsController& ExcelSettingsController()
{
    static TExcelSettingsController controller;
    return controller;
}

namespace {

// Adapts a form and its controller to IOptionsForm. The form exists only during ShowModalDialog;
// between showings the object holds just the callbacks. It fits only controllers that have both
// Events and Owner.
template <class Form, class Controller> class TOptionsFormDialog : public IOptionsForm {
public:
    explicit TOptionsFormDialog(Controller& controller)
        : m_controller(controller)
    { }
    void SetEvents(const TOptionsDialogEvents& events) override { m_events = events; }
    void ShowModalDialog() override
    {
        // The callbacks must be in place before the form is shown, as showing it already calls the
        // controller's FormShow.
        m_controller.Events = m_events;
        // The cleanup below relies on this call returning only after the dialog has closed.
        // activeWindow() is null when no window of the program is active, and the form then has no
        // parent.
        ExecAndDelete(new Form(m_controller, QApplication::activeWindow()));
        // The controller lives on, so callbacks left in it could later reach into a caller that is
        // gone.
        m_controller.Events = {};
        // The form this pointed to no longer exists.
        m_controller.Owner = nullptr;
    }

private:
    Controller& m_controller;
    TOptionsDialogEvents m_events;
};

// Unlike the other wrappers it keeps nothing between calls: the one callback comes with each
// showing and is moved into the shared controller.
class TExcelOptionsDialog : public IOptionsDialog {
public:
    void ShowModalDialog(std::function<void()> onClose) override
    {
        TExcelSettingsController& controller = ExcelSettingsController();
        controller.OnCloseDlg = std::move(onClose);
        ExecAndDelete(new TExcelSettingsDialog(controller, QApplication::activeWindow()));
        // Dropped after the showing, so the callback and whatever it captured do not stay alive in
        // the static controller.
        controller.OnCloseDlg = {};
    }
};

} // namespace

std::unique_ptr<IOptionsForm> CreateProgramOptionsForm()
{
    return std::make_unique<TOptionsFormDialog<TKivoSettingsDialog, TKivoSettingsController>>(KivoSettingsController());
}

std::unique_ptr<IOptionsForm> CreateSpectrumOptionsForm()
{
    // Does the same as TOptionsFormDialog but leaves Owner out, which the spectrum form does not
    // set either. The type can be local because callers only see it as IOptionsForm.
    struct TSpectrumDialog : IOptionsForm {
        void SetEvents(const TOptionsDialogEvents& events) override { Events = events; }
        void ShowModalDialog() override
        {
            TSpectrumSettingsController& controller = SpectrumSettingsController();
            controller.Events = Events;
            ExecAndDelete(new TSpectrumSettingsDialog(controller, QApplication::activeWindow()));
            controller.Events = {};
        }
        TOptionsDialogEvents Events;
    };
    return std::make_unique<TSpectrumDialog>();
}

// Each call gives a new wrapper with callbacks of its own, but all of them drive the same CSV
// controller.
std::unique_ptr<IOptionsForm> CreateCSVOptionsForm()
{
    return std::make_unique<TOptionsFormDialog<TCSVSettingsDialog, TCSVSettingsController>>(CSVSettingsController());
}

// Returns the other interface, IOptionsDialog, whose callers pass a close callback to
// ShowModalDialog instead of calling SetEvents beforehand.
std::unique_ptr<IOptionsDialog> CreateExcelOptionsForm()
{
    return std::make_unique<TExcelOptionsDialog>();
}

// The factory methods only forward to the free functions above, so dialogs made either way behave
// alike and share their controllers.
std::unique_ptr<IOptionsForm> TSettingsWidgetsFactory::CreateProgramOptionsDialog()
{
    return CreateProgramOptionsForm();
}

std::unique_ptr<IOptionsForm> TSettingsWidgetsFactory::CreateSpectrumSettingsDialog()
{
    return CreateSpectrumOptionsForm();
}

std::unique_ptr<IOptionsForm> TSettingsWidgetsFactory::CreateCSVSettingsDialog()
{
    return CreateCSVOptionsForm();
}

std::unique_ptr<IOptionsDialog> TSettingsWidgetsFactory::CreateExcelSettingsDialog()
{
    return CreateExcelOptionsForm();
}

} // namespace kivo
