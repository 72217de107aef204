/*
 * Lets the user choose a wavelength, either by one of the rule's fixed choices or by typing a
 * number, and keeps the answer as a text. The radio buttons carry the rule's choice numbers as
 * ids, so the checked id goes straight to TAddWavelengthRule. Each change of choice passes through
 * ChoiceChanged, which enables the field and fills it when needed. OkClicked either sets the
 * selection and closes or refuses the entry; rejecting the dialog clears the selection.
 */
#include "views/widgets/AddWLDialog.h"

#include "core/ProgramServices.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/NumberFormats.h"
#include "core/widgets/ZEPGuiComponents.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kivo {

namespace {

constexpr int32_t kAddWLHelpContext = 510;

} // namespace

TAddWLDialog::TAddWLDialog(QWidget* owner)
    : QDialog(owner)
    , m_choices(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("AddWLForm"));
    setWindowTitle(QStringLiteral("Add Wavelength"));
    setWindowFlag(Qt::Tool);
    auto* group = new QGroupBox(QStringLiteral(" Enter Wavelength: "), this);
    group->setObjectName(QStringLiteral("RGWaveLength"));
    auto* grid = new QGridLayout(group);
    int32_t index = 0;
    for (const char* text : TAddWavelengthRule::ChoiceTexts) {
        auto* button = new QRadioButton(QString::fromLatin1(text), group);
        button->setObjectName(QStringLiteral("RGWaveLength%1").arg(index));
        // The id is the position in ChoiceTexts, so that order must match the TChoice values.
        m_choices->addButton(button, index);
        grid->addWidget(button, index, 0);
        ++index;
    }
    m_entry = new TZEPNumberEntryField(group);
    m_entry->setObjectName(QStringLiteral("EWaveLength"));
    m_entry->setAlignment(Qt::AlignRight);
    m_entry->SetAllowFloat(false);
    m_entry->SetAllowLeaveEntryOnWrongInput(true);
    m_entry->setText(QString());
    m_entry->setMaximumWidth(80);
    // The row number is the choice number, which puts the field beside its own radio button.
    grid->addWidget(m_entry, TAddWavelengthRule::awEntered, 1);
    m_crosshair = new QLabel(QStringLiteral("(Crosshair position)"), group);
    m_crosshair->setObjectName(QStringLiteral("LCrosshair"));
    m_crosshair->hide();
    grid->addWidget(m_crosshair, TAddWavelengthRule::awEntered, 2);
    connect(m_choices, &QButtonGroup::idToggled, this, [this](int, bool on) {
        // A change of choice toggles two buttons, one off and one on; only the second is acted on.
        if (on)
            ChoiceChanged();
    });
    // This already runs ChoiceChanged through the connection above, so m_entry must exist by now.
    m_choices->button(TAddWavelengthRule::awNextMax)->setChecked(true);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("BOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OkClicked(); });
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("BCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("BHelp"));
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kAddWLHelpContext); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // Until a caller gives a range, the field takes the limits the rule derives from NaN.
    SetRange(std::nan(""), std::nan(""));
    // Cancel and the frame's close leave an empty selection.
    connect(this, &QDialog::rejected, this, [this] { m_selection.clear(); });
}

void TAddWLDialog::SetRange(double lowest, double highest)
{
    // The rule comes first, because the field's limits are read back from it.
    m_rule.SetRange(lowest, highest);
    m_entry->SetMinimumValue(m_rule.Lower());
    m_entry->SetMaximumValue(m_rule.Upper());
}

void TAddWLDialog::SelectWLEdit(double wavelength)
{
    // Select may put the middle of the range into an empty field; the value set below replaces it.
    // A wavelength of 450.6 is entered as 451.
    Select(TAddWavelengthRule::awEntered);
    m_entry->setEnabled(true);
    m_entry->SetValue(int32_t(std::lround(wavelength)));
}

void TAddWLDialog::SetCrosshairLabelVisible(bool visible)
{
    m_crosshair->setVisible(visible);
}

void TAddWLDialog::Select(int32_t choice)
{
    m_choices->button(choice)->setChecked(true);
    // Checking a button that is already checked emits no signal, so the field is brought up to
    // date here in any case.
    ChoiceChanged();
}

void TAddWLDialog::ChoiceChanged()
{
    const bool entered = m_choices->checkedId() == TAddWavelengthRule::awEntered;
    m_entry->setEnabled(entered);
    // An empty field holds 0 as well.
    double held = 0;
    if (entered && (!TryStrToValue(m_entry->text(), held) || held == 0))
        m_entry->SetValue(m_rule.Middle());
}

void TAddWLDialog::showEvent(QShowEvent* event)
{
    // Taken before ChoiceChanged can fill the field; OK replaces it and Cancel clears it.
    m_selection = m_entry->text();
    ChoiceChanged();
    QDialog::showEvent(event);
}

bool TAddWLDialog::OkClicked()
{
    const auto choice = TAddWavelengthRule::TChoice(m_choices->checkedId());
    if (choice != TAddWavelengthRule::awEntered) {
        // The fixed choices have no typed number, so 0 is passed.
        m_selection = TAddWavelengthRule::SelectionText(choice, 0);
        accept();
        return true;
    }
    const std::optional<int32_t> wavelength = m_rule.CheckEntry(m_entry->text());
    if (!wavelength) {
        Stop(QStringLiteral("Invalid Wavelength"), QStringLiteral("Wavelenght Validation Error"), this);
        // The dialog stays open with an empty field and the selection untouched.
        m_entry->clear();
        return false;
    }
    // Shows the number the rule accepted, so that the field and the selection agree.
    m_entry->SetValue(*wavelength);
    m_selection = TAddWavelengthRule::SelectionText(choice, *wavelength);
    accept();
    return true;
}

} // namespace kivo
