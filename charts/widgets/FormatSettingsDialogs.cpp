/*
 * Builds the dialogs for number and time formats and puts two of them behind contract interfaces
 * for the rest of the program. The program-wide dialog keeps its edits in m_model: FormShow loads
 * it and fills the controls, ReadControls copies them back, and Confirm decides whether OK may
 * close. The dialog for a single format passes each edit to m_state and reports through OnApply.
 * The kinetic limits dialog loads its values when made and stores them on OK. The program-wide
 * dialog is one shared object, so whoever opens it first sets both of its callbacks; the other two
 * free themselves when closed.
 */
#include "charts/widgets/FormatSettingsDialogs.h"

#include "charts/widgets/ChartDialogKit.h"
#include "core/GlobalGui.h"
#include "core/ProgramServices.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/WidgetServices.h"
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
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivo {

namespace {

// Serves the format settings dialog, its error messages and the advanced kinetic dialog; the
// single-format dialog has its own topic.
constexpr int FormatSettingsHelp = 40;
constexpr int NumberSettingsHelp = 45;

// The borders are read as fractional numbers, so the field gets the decimal separator in force
// when the dialog is made.
TZEPNumberEntryField* borderEntry(QWidget* parent, const char* name)
{
    auto* entry = LimitedEntry(parent, name, KineticBorderEntry);
    entry->SetDecimalSeparator(CurrentDecimalSeparator());
    return entry;
}

QPushButton* button(QWidget* parent, const QString& caption, const char* name)
{
    return Named(new QPushButton(caption, parent), name);
}

} // namespace

// TDataRow

TDataRow::TDataRow(QWidget* parent, int index, const TFormatRow& row)
    : QWidget(parent)
{
    // The index, counted from 0, becomes part of the object names, so the rows can be told apart:
    // the row at index 3 is DataRow3 and its button BDefault3.
    setObjectName(QStringLiteral("DataRow%1").arg(index));
    setAutoFillBackground(true);
    QPalette p = palette();
    // Rows alternate in colour: indexes 1, 3 and 5 are white, 0, 2 and 4 take the button colour of
    // the palette. The palette background shows only because autoFillBackground is on.
    p.setColor(QPalette::Window, index % 2 == 1 ? QColor(Qt::white) : p.color(QPalette::Button));
    setPalette(p);
    setMinimumHeight(TFormatSettingsModel::RowHeight);

    Name = new QLabel(row.Name, this);
    Name->setWordWrap(true);
    Name->setFixedWidth(152);
    Representation = Named(new QComboBox(this), "Representation");
    Representation->addItems({QStringLiteral("Floating Point"), QStringLiteral("Scientific")});
    Representation->setMinimumWidth(91);
    Digits = LimitedEntry(this, "Digits", FormatDigitsEntry);
    Digits->setFixedWidth(32);
    Fixed = Named(new QCheckBox(QStringLiteral("yes"), this), "Fixed");
    Switch = Named(new QCheckBox(QStringLiteral("yes"), this), "Switch");
    BDefault = button(this, QStringLiteral("Default"), "BDefault");
    BDefault->setObjectName(QStringLiteral("BDefault%1").arg(index));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(Name);
    layout->addWidget(Representation);
    layout->addWidget(Digits);
    layout->addSpacing(16);
    layout->addWidget(Fixed);
    layout->addSpacing(24);
    layout->addWidget(Switch);
    layout->addStretch();
    layout->addWidget(BDefault);

    // Load sets the same controls as the user does; m_loading keeps those settings from being
    // announced as edits.
    const auto emitChanged = [this] {
        if (!m_loading)
            Q_EMIT Changed();
    };
    // The enabling follows the representation during Load as well; only the Changed signal is held
    // back then.
    connect(Representation, &QComboBox::currentIndexChanged, this, [this, emitChanged] {
        UpdateEnabled();
        emitChanged();
    });
    connect(Digits, &TZEPNumberEntryField::EditValueChanged, this, emitChanged);
    connect(Fixed, &QCheckBox::toggled, this, emitChanged);
    connect(Switch, &QCheckBox::toggled, this, emitChanged);
    connect(BDefault, &QPushButton::clicked, this, &TDataRow::DefaultClicked);
    // Comes after the connections and relies on m_loading to keep the first fill silent.
    Load(row.Controls);
}

// Shows the given values without emitting Changed. Used for the first fill and after a reset of
// this row or of all rows.
void TDataRow::Load(const TFormatRowControls& controls)
{
    m_loading = true;
    Representation->setCurrentIndex(controls.Scientific ? 1 : 0);
    Digits->SetValue(controls.Digits);
    Fixed->setChecked(controls.Fixed);
    Switch->setChecked(controls.Switch);
    // Needed although the combo box handler does the same: Qt sends currentIndexChanged only when
    // the index really changes, so loading "Floating Point" over "Floating Point" would not reach
    // the handler.
    UpdateEnabled();
    m_loading = false;
}

// Ends a pending entry in Digits first, so that number and validity are taken from the finished
// text. An invalid number is still returned, marked by DigitsValid; judging it is left to the
// model.
TFormatRowControls TDataRow::Read() const
{
    Digits->FinishPendingEntry();
    TFormatRowControls controls;
    controls.Scientific = Representation->currentIndex() == 1;
    controls.Digits = Digits->IntValue();
    controls.DigitsValid = Digits->IsValid();
    controls.Fixed = Fixed->isChecked();
    controls.Switch = Switch->isChecked();
    return controls;
}

// Fills in only the representation of a temporary record and asks its DetailsEnabled, so the rule
// for when digits and check boxes apply stays with the record and is not repeated here.
void TDataRow::UpdateEnabled()
{
    TFormatRowControls controls;
    controls.Scientific = Representation->currentIndex() == 1;
    const bool details = controls.DetailsEnabled();
    Digits->setEnabled(details);
    Fixed->setEnabled(details);
    Switch->setEnabled(details);
}

// TFormatSettingsDialog

TFormatSettingsDialog::TFormatSettingsDialog(QWidget* parent)
    : QDialog(parent)
    , SystemSeparator(SystemFormatSettings().DecimalSeparator)
{
    // SystemSeparator was taken once, in the initializer list. The dialog is reused, so each later
    // showing passes this same value to the model.
    setObjectName(QStringLiteral("FormatSettingsForm"));
    setWindowTitle(QStringLiteral("Number Format Settings"));

    QGroupBox* separatorBox = BuildSeparatorBox();
    QGroupBox* exponentBox = BuildExponentBox();
    QWidget* header = BuildRowHeader();

    SBData = Named(new QScrollArea(this), "SBData");
    SBData->setWidgetResizable(true);
    // Leaves room for at least eight rows at their minimum height; more rows scroll.
    SBData->setMinimumHeight(8 * TFormatSettingsModel::RowHeight);
    m_rowHost = new QWidget(SBData);
    auto* rowsLayout = new QVBoxLayout(m_rowHost);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // Qt wants the layout set on the widget before the scroll area receives it. The scroll area
    // owns m_rowHost from here on.
    SBData->setWidget(m_rowHost);

    LHintFixed = Named(new QLabel(this), "LHintFixed");
    LHintSwitch = Named(new QLabel(this), "LHintSwitch");
    LHintFixed->setWordWrap(true);
    LHintSwitch->setWordWrap(true);
    BResetAll = button(this, QStringLiteral("&Reset All"), "BResetAll");

    QGroupBox* timeBox = BuildTimeBox();

    BClose = button(this, QStringLiteral("&OK"), "BClose");
    BCancel = button(this, QStringLiteral("&Cancel"), "BCancel");
    BHelp = button(this, QStringLiteral("&Help"), "BHelp");
    BClose->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BResetAll);
    buttons->addStretch();
    buttons->addWidget(BClose);
    buttons->addWidget(BCancel);
    buttons->addWidget(BHelp);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(separatorBox);
    top->addWidget(exponentBox, 1);
    layout->addLayout(top);
    layout->addWidget(header);
    layout->addWidget(SBData, 1);
    layout->addWidget(LHintFixed);
    layout->addWidget(LHintSwitch);
    layout->addWidget(timeBox);
    layout->addLayout(buttons);

    // Has to follow the Build methods and the buttons above, because it dereferences the controls
    // they create.
    ConnectControls();
    resize(640, 640);
}

QGroupBox* TFormatSettingsDialog::BuildSeparatorBox()
{
    auto* separatorBox = new QGroupBox(QStringLiteral(" Decimal Separator "), this);
    CBNumberFormat = Named(new QComboBox(separatorBox), "CBNumberFormat");
    // The position of an item is the separator mode itself: the change handler stores the index as
    // DecimalSeparatorMode.
    CBNumberFormat->addItems(TFormatSettingsModel::DecimalSeparatorItems());
    LDecSep = Named(new QLabel(separatorBox), "LDecSep");
    auto* separatorLayout = new QHBoxLayout(separatorBox);
    separatorLayout->addWidget(CBNumberFormat);
    separatorLayout->addWidget(LDecSep);
    separatorLayout->addStretch();
    return separatorBox;
}

// The exponents from which the general format switches to scientific.
QGroupBox* TFormatSettingsDialog::BuildExponentBox()
{
    auto* exponentBox = new QGroupBox(QStringLiteral(" General Format ²) "), this);
    MENumPreDigits = LimitedEntry(exponentBox, "MENumPreDigits", FormatExponentEntry);
    MENumAfterDigits = LimitedEntry(exponentBox, "MENumAfterDigits", FormatExponentEntry);
    MENumPreDigits->setFixedWidth(40);
    MENumAfterDigits->setFixedWidth(40);
    LMax = Named(new QLabel(exponentBox), "LMax");
    LMin = Named(new QLabel(exponentBox), "LMin");
    auto* exponentLayout = new QGridLayout(exponentBox);
    auto* maxLabel = new QLabel(QStringLiteral("Scientific format for values above 10 ^"), exponentBox);
    auto* minLabel = new QLabel(QStringLiteral("or between 0 and 10 ^ -"), exponentBox);
    maxLabel->setBuddy(MENumPreDigits);
    minLabel->setBuddy(MENumAfterDigits);
    exponentLayout->addWidget(maxLabel, 0, 0);
    exponentLayout->addWidget(MENumPreDigits, 0, 1);
    exponentLayout->addWidget(LMax, 0, 2);
    exponentLayout->addWidget(minLabel, 1, 0);
    exponentLayout->addWidget(MENumAfterDigits, 1, 1);
    exponentLayout->addWidget(LMin, 1, 2);
    exponentLayout->setColumnStretch(3, 1);
    return exponentBox;
}

// The captions over the rows of data types.
QWidget* TFormatSettingsDialog::BuildRowHeader()
{
    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(4, 0, 4, 0);
    const auto headerLabel = [header, headerLayout](const QString& text, int width) {
        auto* label = new QLabel(text, header);
        label->setMinimumWidth(width);
        headerLayout->addWidget(label);
    };
    headerLabel(QStringLiteral("Data type"), 152);
    headerLabel(QStringLiteral("Representation"), 100);
    headerLabel(QStringLiteral("Digits"), 48);
    headerLabel(QStringLiteral("Fixed ¹)"), 64);
    headerLabel(QStringLiteral("Switch ²)"), 64);
    headerLayout->addStretch();
    return header;
}

QGroupBox* TFormatSettingsDialog::BuildTimeBox()
{
    auto* timeBox = new QGroupBox(QStringLiteral(" Kinetic Time Display "), this);
    // The three radio buttons share one parent, which makes them exclusive in Qt without a button
    // group. ShowGlobal and ReadControls rely on exactly one being checked.
    RBCompact = Named(new QRadioButton(QStringLiteral("Automatic time  format "), timeBox), "RBCompact");
    RBSeconds = Named(new QRadioButton(QStringLiteral("In seconds"), timeBox), "RBSeconds");
    RBFormat = Named(new QRadioButton(QStringLiteral("User defined format:"), timeBox), "RBFormat");
    CBKinFormat = Named(new QComboBox(timeBox), "CBKinFormat");
    // Editable, so a format outside the listed ones can be typed; ReadControls takes the text, not
    // the index.
    CBKinFormat->setEditable(true);
    CBKinFormat->addItems(TFormatSettingsModel::TimeFormatItems());
    TETimeSep = Named(new QLineEdit(timeBox), "TETimeSep");
    TETimeSep->setMaxLength(1);
    TETimeSep->setFixedWidth(32);
    auto* separatorLabel = new QLabel(QStringLiteral("Time separator:"), timeBox);
    separatorLabel->setBuddy(TETimeSep);
    BKinCompactSettings = button(timeBox, QStringLiteral("Advanced Settings..."), "BKinCompactSettings");
    auto* timeLayout = new QGridLayout(timeBox);
    timeLayout->addWidget(RBCompact, 0, 0);
    timeLayout->addWidget(BKinCompactSettings, 0, 1);
    timeLayout->addWidget(RBSeconds, 1, 0);
    timeLayout->addWidget(RBFormat, 2, 0);
    timeLayout->addWidget(CBKinFormat, 2, 1);
    timeLayout->addWidget(separatorLabel, 2, 2);
    timeLayout->addWidget(TETimeSep, 2, 3);
    timeLayout->setColumnStretch(4, 1);
    return timeBox;
}

// Connects the controls that live as long as the dialog; the rows are connected in CreateRows,
// since they are made anew for each showing. The separator and the exponents go to the model at
// once because the hints depend on them.
void TFormatSettingsDialog::ConnectControls()
{
    connect(CBNumberFormat, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Qt reports index -1 when nothing is selected; converted to uint16_t it would be stored
        // as mode 65535.
        if (index < 0)
            return;
        m_model.DecimalSeparatorMode = uint16_t(index);
        LDecSep->setText(m_model.DecimalSeparatorText());
        UpdateHints();
    });
    connect(MENumPreDigits, &TZEPNumberEntryField::EditValueChanged, this, [this] {
        m_model.SetMaxExponent(MENumPreDigits->IntValue(), MENumPreDigits->IsValid());
        UpdateHints();
    });
    connect(MENumAfterDigits, &TZEPNumberEntryField::EditValueChanged, this, [this] {
        m_model.SetMinExponent(MENumAfterDigits->IntValue(), MENumAfterDigits->IsValid());
        UpdateHints();
    });
    // The model is reset first, then the rows and the global controls are filled from it. Rows[i]
    // and m_model.Rows[i] describe the same data type.
    connect(BResetAll, &QPushButton::clicked, this, [this] {
        m_model.ResetAll();
        for (size_t i = 0; i < Rows.size(); ++i)
            Rows[i]->Load(m_model.Rows[i].Controls);
        ShowGlobal();
    });
    connect(BKinCompactSettings, &QPushButton::clicked, this, [this] { ShowAdvancedKinSettings(this, true); });
    connect(BClose, &QPushButton::clicked, this, &TFormatSettingsDialog::BOKClick);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(FormatSettingsHelp); });
    // The finished signal comes after OK as well as after Cancel, so OnCloseDlg is called in both
    // cases and does not tell them apart.
    connect(this, &QDialog::finished, this, [this] {
        // The rows are made again at the next showing.
        qDeleteAll(Rows);
        Rows.clear();
        if (OnCloseDlg)
            OnCloseDlg();
    });
}

// Returns at once: open() makes the dialog window-modal but does not wait for it. The outcome
// reaches the caller through OnFormatOptionsChanged and OnCloseDlg, which therefore have to be set
// before.
void TFormatSettingsDialog::ShowDialog()
{
    FormShow();
    open();
}

// The order matters: the controls and rows are filled from the loaded model, and the tab order
// needs the new rows.
void TFormatSettingsDialog::FormShow()
{
    m_model.Load(SystemSeparator);
    ShowGlobal();
    CreateRows();
    SetTabOrder();
}

// Shows the model's values outside the rows. Also used after a reset of everything, when the rows
// already exist.
void TFormatSettingsDialog::ShowGlobal()
{
    CBNumberFormat->setEnabled(m_model.SeparatorChoiceEnabled());
    // With the signals blocked the handler cannot write the shown index back into the model, so a
    // mode other than 0 or 1 is shown as the first item but kept as it is. LDecSep is set by hand
    // below for the same reason.
    CBNumberFormat->blockSignals(true);
    CBNumberFormat->setCurrentIndex(m_model.DecimalSeparatorMode == 1 ? 1 : 0);
    CBNumberFormat->blockSignals(false);
    LDecSep->setText(m_model.DecimalSeparatorText());
    MENumPreDigits->SetValue(m_model.MaxExponent);
    MENumAfterDigits->SetValue(m_model.MinExponent);
    // Exactly one of the three conditions holds: 1 is seconds, 2 the user's format, and another
    // value such as 0 or 5 falls to the automatic format. Qt ignores unchecking the checked button
    // of an exclusive set, so it is the one call with true that moves the mark.
    RBCompact->setChecked(m_model.TimeMode != 1 && m_model.TimeMode != 2);
    RBSeconds->setChecked(m_model.TimeMode == 1);
    RBFormat->setChecked(m_model.TimeMode == 2);
    CBKinFormat->setCurrentText(m_model.TimeFormatText);
    TETimeSep->setText(m_model.TimeSeparatorText);
    UpdateHints();
}

// Makes one row per data type of the model, in the model's order. Rows of an earlier call are
// deleted first, which also takes them out of the layout.
void TFormatSettingsDialog::CreateRows()
{
    qDeleteAll(Rows);
    Rows.clear();
    // The cast holds because the constructor gave m_rowHost a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(m_rowHost->layout());
    for (size_t i = 0; i < m_model.Rows.size(); ++i) {
        auto* row = new TDataRow(m_rowHost, int(i), m_model.Rows[i]);
        layout->addWidget(row);
        // The row only reports the click; the reset happens in the model and comes back through
        // Load. The captured index stays right because Rows is filled in step with the model's
        // rows.
        connect(row, &TDataRow::DefaultClicked, this, [this, i] {
            m_model.ResetRow(i);
            Rows[i]->Load(m_model.Rows[i].Controls);
        });
        Rows.push_back(row);
    }
    layout->addStretch();
}

// These texts are derived from the model, so this has to run after a change of the separator or of
// an exponent.
void TFormatSettingsDialog::UpdateHints()
{
    LHintFixed->setText(m_model.HintFixed());
    LHintSwitch->setText(m_model.HintSwitch());
    LMax->setText(m_model.MaxLabel());
    LMin->setText(m_model.MinLabel());
}

// Edits in the rows and in the time box reach the model only here. The separator is not read,
// since its handler has already stored it. The exponents are read again after their pending
// entries are ended.
void TFormatSettingsDialog::ReadControls()
{
    MENumPreDigits->FinishPendingEntry();
    MENumAfterDigits->FinishPendingEntry();
    m_model.SetMaxExponent(MENumPreDigits->IntValue(), MENumPreDigits->IsValid());
    m_model.SetMinExponent(MENumAfterDigits->IntValue(), MENumAfterDigits->IsValid());
    for (size_t i = 0; i < Rows.size() && i < m_model.Rows.size(); ++i)
        m_model.Rows[i].Controls = Rows[i]->Read();
    // RBCompact is not passed: it is the case in which both flags are false.
    m_model.TimeMode = TFormatSettingsModel::TimeModeOf(RBSeconds->isChecked(), RBFormat->isChecked());
    m_model.TimeFormatText = CBKinFormat->currentText();
    m_model.TimeSeparatorText = TETimeSep->text();
}

// Closes only when the model reports Stored. For another result the message is shown and the
// dialog stays open with the user's input, so it can be corrected.
void TFormatSettingsDialog::BOKClick()
{
    ReadControls();
    bool changed = false;
    const TFormatConfirm result = m_model.Confirm(changed);
    if (result != TFormatConfirm::Stored) {
        Stop(TFormatSettingsModel::MessageText(result), TFormatSettingsModel::MessageCaption(result), this,
            FormatSettingsHelp);
        return;
    }
    // Called before accept(), so a listener hears of changed options before OnCloseDlg. Confirming
    // without a change calls OnCloseDlg alone.
    if (changed && OnFormatOptionsChanged)
        OnFormatOptionsChanged();
    accept();
}

// Has to be repeated after CreateRows, because the rows are new widgets each time. They go between
// the exponents and the Reset All button: with 8 rows the chain has 3 + 5 * 8 + 10 = 53 widgets.
void TFormatSettingsDialog::SetTabOrder()
{
    std::vector<QWidget*> order {CBNumberFormat, MENumPreDigits, MENumAfterDigits};
    for (TDataRow* row : Rows)
        order.insert(order.end(), {row->Representation, row->Digits, row->Fixed, row->Switch, row->BDefault});
    order.insert(order.end(),
        {BResetAll, RBCompact, BKinCompactSettings, RBSeconds, RBFormat, CBKinFormat, TETimeSep, BClose, BCancel,
            BHelp});
    ChainTabOrder(order);
}

// Callers share this one dialog, and its callbacks stay set from one use to the next. Whoever
// shows it must set or clear both, or the previous caller's would be called.
TFormatSettingsDialog* FormatSettingsForm()
{
    // Kept for the program's life; QApplication deletes it with the other windows at the end.
    static QPointer<TFormatSettingsDialog> form;
    if (!form)
        form = new TFormatSettingsDialog;
    return form;
}

// TNumberSettingsDialog

TNumberSettingsDialog::TNumberSettingsDialog(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("NumberSettingsDlg"));
    // The dialog deletes itself after closing, so holders need a QPointer or must drop their
    // pointer on close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Change Format Settings"));

    GBFormat = Named(new QGroupBox(QStringLiteral(" Number Format Settings "), this), "GBFormat");
    RBFloatingPoint
        = Named(new QRadioButton(QStringLiteral("Floating-Point Representation"), GBFormat), "RBFloatingPoint");
    RBScientific = Named(new QRadioButton(QStringLiteral("Scientific Representation"), GBFormat), "RBScientific");
    CBScientific = Named(new QCheckBox(GBFormat), "CBScientific");
    EDigits = LimitedEntry(GBFormat, "EDigits", NumberDigitsEntry);
    EDigits->setFixedWidth(40);
    auto* digitsLabel = new QLabel(QStringLiteral("Digits:"), GBFormat);
    digitsLabel->setBuddy(EDigits);
    CBFixDigit = Named(new QCheckBox(GBFormat), "CBFixDigit");
    LExample = Named(new QLabel(GBFormat), "LExample");
    auto* groupLayout = new QGridLayout(GBFormat);
    groupLayout->addWidget(RBFloatingPoint, 0, 0, 1, 3);
    groupLayout->addWidget(digitsLabel, 1, 1);
    groupLayout->addWidget(EDigits, 1, 2, Qt::AlignLeft);
    groupLayout->addWidget(CBFixDigit, 2, 1, 1, 2);
    groupLayout->addWidget(CBScientific, 3, 1, 1, 2);
    groupLayout->addWidget(RBScientific, 4, 0, 1, 3);
    groupLayout->addWidget(LExample, 5, 1, 1, 2);
    groupLayout->setColumnMinimumWidth(0, 16);
    groupLayout->setColumnStretch(2, 1);

    BDefault = button(this, QStringLiteral("Reset to standard"), "BDefault");
    LDefaulted = Named(new QLabel(QStringLiteral("(Standard settings used)"), this), "LDefaulted");
    BStandards = button(this, QStringLiteral("Standard Settings..."), "BStandards");
    BOK = button(this, QStringLiteral("&Apply"), "BOK");
    BCancel = button(this, QStringLiteral("&Close"), "BCancel");
    BHelp = button(this, QStringLiteral("&Help"), "BHelp");
    BOK->setDefault(true);

    auto* standardRow = new QHBoxLayout;
    standardRow->addWidget(BDefault);
    standardRow->addWidget(LDefaulted);
    standardRow->addStretch();
    standardRow->addWidget(BStandards);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);
    buttons->addWidget(BHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GBFormat);
    layout->addLayout(standardRow);
    layout->addLayout(buttons);

    // One connection is enough for both radio buttons: they are exclusive, so choosing
    // RBScientific also toggles RBFloatingPoint.
    connect(RBFloatingPoint, &QRadioButton::toggled, this, &TNumberSettingsDialog::RbFormatChanged);
    connect(CBScientific, &QCheckBox::toggled, this, &TNumberSettingsDialog::DataChanged);
    connect(CBFixDigit, &QCheckBox::toggled, this, &TNumberSettingsDialog::DataChanged);
    connect(EDigits, &TZEPNumberEntryField::EditValueChanged, this, &TNumberSettingsDialog::DataChanged);
    connect(BDefault, &QPushButton::clicked, this, [this] {
        m_state.ResetToStandard();
        LoadControls();
    });
    // Hands out the current format and leaves the dialog open, so it can be applied repeatedly.
    // The pending entry is ended first, so that the digits are complete before the state is passed
    // on.
    connect(BOK, &QPushButton::clicked, this, [this] {
        EDigits->FinishPendingEntry();
        m_applied = true;
        if (OnApply)
            OnApply(true, m_state.Current);
    });
    // Opens the shared dialog for the standard formats. Its close callback runs after OK and after
    // Cancel alike, so OnStandardsChanged means that the standards may have changed, not that they
    // did.
    connect(BStandards, &QPushButton::clicked, this, [this] {
        TFormatSettingsDialog* form = FormatSettingsForm();
        // The shared dialog keeps the callback and can outlive this one, which deletes itself on
        // close; the QPointer turns a late call into nothing.
        QPointer<TNumberSettingsDialog> self(this);
        // Clears what an earlier user of the shared dialog may have left there.
        form->OnFormatOptionsChanged = nullptr;
        form->OnCloseDlg = [self] {
            if (!self)
                return;
            if (self->OnStandardsChanged)
                self->OnStandardsChanged();
            self->UpdateTexts();
        };
        form->ShowDialog();
    });
    // Uses close() so that closeEvent runs and sends the last OnApply.
    connect(BCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(BHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(NumberSettingsHelp); });

    ChainTabOrder(
        {RBFloatingPoint, EDigits, CBFixDigit, CBScientific, RBScientific, BDefault, BStandards, BOK, BCancel, BHelp});
    RestoreBounds(this, QStringLiteral("NumberSettingsDlg"));
}

TNumberSettingsDialog::~TNumberSettingsDialog() = default;

void TNumberSettingsDialog::SetFormat(
    const TNumberFormatRec& current, const TNumberFormatRec& standard, const QString& caption)
{
    GBFormat->setTitle(TNumberSettingsState::GroupCaption(caption));
    m_state.SetFormat(current, standard);
    LoadControls();
    m_applied = false;
}

// Replaces only the standard and keeps the current format. The controls are loaded again because
// what counts as standard, and with it the label and the reset button, may now differ.
void TNumberSettingsDialog::SetStandardFormat(const TNumberFormatRec& standard)
{
    m_state.Standard = standard;
    LoadControls();
}

void TNumberSettingsDialog::LoadControls()
{
    // Without the flag the first setter would already send a mix of new digits and old check boxes
    // to m_state, overwriting the format being loaded.
    m_loading = true;
    const TNumberSettingsState::TControls controls = m_state.Controls();
    EDigits->SetValue(controls.Digits);
    RBScientific->setChecked(controls.Scientific);
    RBFloatingPoint->setChecked(!controls.Scientific);
    CBScientific->setChecked(controls.Switch);
    CBFixDigit->setChecked(controls.Fixed);
    m_loading = false;
    // Called by hand because toggled is not sent when the radio buttons already stood right. With
    // m_loading off again, it sets the enabling and passes the complete set of controls to m_state
    // once.
    RbFormatChanged();
}

void TNumberSettingsDialog::RbFormatChanged()
{
    const bool details = TNumberSettingsState::DetailsEnabled(RBFloatingPoint->isChecked());
    CBScientific->setEnabled(details);
    EDigits->setEnabled(details);
    CBFixDigit->setEnabled(details);
    DataChanged();
}

// Sends all controls together to m_state, which checks them; when it refuses, its message is
// shown. During loading this part is skipped and only the label and the reset button are updated.
void TNumberSettingsDialog::DataChanged()
{
    if (!m_loading) {
        TNumberSettingsState::TControls controls;
        controls.Scientific = RBScientific->isChecked();
        controls.Switch = CBScientific->isChecked();
        controls.Digits = EDigits->IntValue();
        controls.Fixed = CBFixDigit->isChecked();
        QString message;
        if (!m_state.DataChanged(controls, EDigits->IsValid(), message))
            Inform(message, QStringLiteral("Invalid digits!"), this);
    }
    LDefaulted->setVisible(m_state.Defaulted());
    BDefault->setEnabled(!m_state.Defaulted());
}

// Takes its texts from static functions, independent of the format being edited. They are fetched
// again on showing and after the standards dialog closes, since the separator or the standards may
// have changed in between.
void TNumberSettingsDialog::UpdateTexts()
{
    EDigits->SetDecimalSeparator(CurrentDecimalSeparator());
    CBScientific->setText(TNumberSettingsState::SwitchText());
    CBFixDigit->setText(TNumberSettingsState::FixedText());
    LExample->setText(TNumberSettingsState::ExampleText());
}

void TNumberSettingsDialog::showEvent(QShowEvent* event)
{
    // The constructor leaves the check boxes and the example without text, so they are filled
    // before the dialog appears.
    UpdateTexts();
    QDialog::showEvent(event);
}

void TNumberSettingsDialog::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // Deletion after close is deferred in Qt, so another close event could still arrive; the flag
    // keeps the final callback to a single call.
    if (m_closed)
        return;
    m_closed = true;
    m_applied = false;
    // False means that the dialog has closed, whether or not the format was applied earlier. The
    // format passed along is the current state and can hold edits that were not applied, so the
    // receiver has to look at the flag.
    if (OnApply)
        OnApply(false, m_state.Current);
}

// TFAdvancedKinSettingsDialog

TFAdvancedKinSettingsDialog::TFAdvancedKinSettingsDialog(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FAdvancedKinSettings"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Advanced Kinetic Display Format Settings"));
    NESecondBorder = borderEntry(this, "NESecondBorder");
    NEMinuteBorder = borderEntry(this, "NEMinuteBorder");
    NEHourBorder = borderEntry(this, "NEHourBorder");
    for (TZEPNumberEntryField* entry : {NESecondBorder, NEMinuteBorder, NEHourBorder})
        entry->setFixedWidth(64);
    LSecondLimit = Named(new QLabel(this), "LSecondLimit");
    LMinuteLimit = Named(new QLabel(this), "LMinuteLimit");
    LHourLimit = Named(new QLabel(this), "LHourLimit");
    LHourTail = Named(new QLabel(QStringLiteral("and more."), this), "LHourTail");
    BClose = button(this, QStringLiteral("&OK"), "BClose");
    BCancel = button(this, QStringLiteral("&Cancel"), "BCancel");
    BHelp = button(this, QStringLiteral("&Help"), "BHelp");
    BClose->setDefault(true);

    auto* grid = new QGridLayout;
    const auto row = [this, grid](int r, const QString& text, TZEPNumberEntryField* entry, QLabel* limit) {
        auto* label = new QLabel(text, this);
        label->setBuddy(entry);
        grid->addWidget(label, r, 0);
        grid->addWidget(entry, r, 1);
        grid->addWidget(limit, r, 2);
    };
    row(0, QStringLiteral("Milliseconds for times below"), NESecondBorder, LSecondLimit);
    row(1, QStringLiteral("minutes for times from"), NEMinuteBorder, LMinuteLimit);
    row(2, QStringLiteral("hours for times from"), NEHourBorder, LHourLimit);
    auto* hourRow = new QHBoxLayout;
    hourRow->addWidget(LHourLimit);
    hourRow->addWidget(LHourTail);
    hourRow->addStretch();
    grid->addLayout(hourRow, 2, 2);
    grid->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BClose);
    buttons->addWidget(BCancel);
    buttons->addWidget(BHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    const TAdvancedKinLimits limits = LoadAdvancedKinLimits();
    // Despite its name, this field holds the limit below which milliseconds are shown. All three
    // borders are in seconds.
    NESecondBorder->SetValue(limits.Milliseconds.Seconds);
    NEMinuteBorder->SetValue(limits.Minutes.Seconds);
    NEHourBorder->SetValue(limits.Hours.Seconds);
    // The entries are connected only afterwards, so the first texts need this call.
    UpdateLabels();
    for (TZEPNumberEntryField* entry : {NESecondBorder, NEMinuteBorder, NEHourBorder})
        connect(entry, &TZEPNumberEntryField::EditValueChanged, this, &TFAdvancedKinSettingsDialog::UpdateLabels);
    connect(BClose, &QPushButton::clicked, this, &TFAdvancedKinSettingsDialog::BOkClicked);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(BHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(FormatSettingsHelp); });
    ChainTabOrder({NESecondBorder, NEMinuteBorder, NEHourBorder, BClose, BCancel, BHelp});
    RestoreBounds(this, QStringLiteral("AdvancedKinSettings"));
}

TFAdvancedKinSettingsDialog::~TFAdvancedKinSettingsDialog() = default;

// An invalid entry leaves its label at the last valid text, so the label does not flicker or empty
// while a number is being typed.
void TFAdvancedKinSettingsDialog::UpdateLabels()
{
    const auto show = [](TZEPNumberEntryField* entry, QLabel* label, bool hour) {
        if (entry->IsValid())
            label->setText(AdvancedKinLimitText(entry->FloatValue(), hour));
    };
    show(NESecondBorder, LSecondLimit, false);
    show(NEMinuteBorder, LMinuteLimit, false);
    show(NEHourBorder, LHourLimit, true);
}

// Ends all pending entries before reading the first value. Invalid values are passed on too,
// marked by their flag; what to do with them is left to StoreAdvancedKinLimits, and the dialog
// closes in either case.
void TFAdvancedKinSettingsDialog::BOkClicked()
{
    for (TZEPNumberEntryField* entry : {NESecondBorder, NEMinuteBorder, NEHourBorder})
        entry->FinishPendingEntry();
    const auto read = [](TZEPNumberEntryField* entry) {
        return TAdvancedKinLimit {entry->FloatValue(), entry->IsValid()};
    };
    StoreAdvancedKinLimits({read(NESecondBorder), read(NEMinuteBorder), read(NEHourBorder)});
    close();
}

// Does not wait for the dialog, not even when modal. The returned pointer is valid only until the
// dialog closes, because it deletes itself then.
TFAdvancedKinSettingsDialog* ShowAdvancedKinSettings(QWidget* owner, bool modal)
{
    auto* dialog = new TFAdvancedKinSettingsDialog(owner);
    if (modal)
        dialog->open();
    else
        dialog->show();
    return dialog;
}

// The contract's faces.

namespace {

// Stateless: the callbacks go straight to the shared dialog and replace those of its previous
// user. ShowModalDialog returns while the dialog is still open, and onClose is called later.
class TFormatSettingsDialogContract : public IFormatSettingsDialog {
public:
    void ShowModalDialog(std::function<void()> onClose, std::function<void()> onOptionsChanged) override
    {
        TFormatSettingsDialog* form = FormatSettingsForm();
        form->OnCloseDlg = std::move(onClose);
        form->OnFormatOptionsChanged = std::move(onOptionsChanged);
        form->ShowDialog();
    }
};

// Holds the dialog while it is open; it frees itself when closed and is made again at the next SetFormat.
class TNumberSettingsDialogContract : public INumberSettingsDialog {
public:
    ~TNumberSettingsDialogContract() override
    {
        // The dialog's callbacks capture this object, and closing sends a last OnApply. They are
        // cleared first so that neither the close nor the deferred deletion calls into a destroyed
        // object.
        if (m_dialog) {
            m_dialog->OnApply = nullptr;
            m_dialog->OnStandardsChanged = nullptr;
            m_dialog->close();
        }
    }
    void SetFormat(const TNumberFormatRec& current, const TNumberFormatRec& standard, const QString& caption) override
    {
        Dialog()->SetFormat(current, standard, caption);
    }
    // Like SetFormat, makes a hidden dialog when none exists; only ShowDialog brings it to the
    // screen.
    void SetStandardFormat(const TNumberFormatRec& standard) override { Dialog()->SetStandardFormat(standard); }
    // The callbacks are kept here and not in the dialog, so they may be set before it exists and
    // stay in force when a closed dialog is replaced by a new one.
    void SetCallbacks(std::function<void(const TNumberFormatRec&, bool)> apply, std::function<void()> standard) override
    {
        m_apply = std::move(apply);
        m_standard = std::move(standard);
    }
    void ShowDialog() override
    {
        Dialog()->show();
        RaiseWindow(m_dialog);
        m_dialog->activateWindow();
    }
    bool IsShown() const override { return m_dialog && m_dialog->isVisible(); }

private:
    // The one place that creates the dialog. It has no parent, so the destructor above has to
    // close it. The lambdas read m_apply and m_standard at call time, so callbacks set later take
    // effect on an open dialog as well.
    TNumberSettingsDialog* Dialog()
    {
        if (!m_dialog) {
            m_dialog = new TNumberSettingsDialog(nullptr);
            // The two signatures have their arguments in opposite order: the dialog passes the
            // flag first, the contract the format first.
            m_dialog->OnApply = [this](bool applied, const TNumberFormatRec& format) {
                if (m_apply)
                    m_apply(format, applied);
            };
            m_dialog->OnStandardsChanged = [this] {
                if (m_standard)
                    m_standard();
            };
        }
        return m_dialog;
    }

    // Becomes null by itself when the closed dialog is deleted, which is how Dialog() knows to
    // make a new one.
    QPointer<TNumberSettingsDialog> m_dialog;
    std::function<void(const TNumberFormatRec&, bool)> m_apply;
    std::function<void()> m_standard;
};

} // namespace

// The same static object for each caller; it must not be deleted.
IFormatSettingsDialog* FormatSettingsDialogContract()
{
    static TFormatSettingsDialogContract contract;
    return &contract;
}

// Each call gives the caller an object of its own with its own dialog and callbacks, unlike the
// shared one above. No widget is made until the format is set or the dialog shown.
std::unique_ptr<INumberSettingsDialog> CreateNumberSettingsDialogContract()
{
    return std::make_unique<TNumberSettingsDialogContract>();
}

} // namespace kivo
