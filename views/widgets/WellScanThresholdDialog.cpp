/*
 * Lets the user choose which scan points to leave out by value: below a limit, above a limit, or
 * between two limits. SetThresholds fills the check boxes and fields, and each box enables the
 * fields beside it. On OK the texts are parsed into entries and TWellScanThresholdRule checks
 * them; a refusal keeps the dialog open, while accepted thresholds go out through
 * OnThresholdsApplied before the dialog hides. Hiding then reports OnClosed, whichever way the
 * dialog was ended. Whether fractions may be entered is settled anew at each show from the type of
 * run.
 */
#include "views/widgets/WellScanThresholdDialog.h"

#include "core/ProgramServices.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberEntryRule.h"
#include "core/widgets/ZEPGuiComponents.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivo {

namespace {

// The number the field's text holds under its own separator and decimals; nullopt for none.
std::optional<double> thresholdFieldNumber(const TZEPNumberEntryField* field)
{
    // Parses the text with a separate rule set up like the field, so the field itself is not
    // changed by reading it.
    TNumberEntryRule rule(field->DecimalSeparator());
    rule.SetAllowFloat(field->AllowFloat());
    rule.SetValue(QVariant());
    const TNumberEntryRule::TResult result = rule.Validate(field->text().trimmed());
    // Empty text is tested on its own, so a blank field gives nullopt and never passes for a
    // threshold of 0.
    if (result.Refused || field->text().trimmed().isEmpty())
        return std::nullopt;
    // Without fractions the rule's integer is widened, so an entry of 12 comes back as 12.0 and
    // callers handle one type.
    return field->AllowFloat() ? rule.FloatValue() : double(rule.IntValue());
}

} // namespace

TWellScanThresholdDialog::TWellScanThresholdDialog(QWidget* owner, int32_t helpContext)
    : QDialog(owner)
    , m_helpContext(helpContext)
{
    setObjectName(QStringLiteral("WellScanThresholdDlg"));
    setWindowTitle(QStringLiteral("Well Scanning Thresholds"));
    setModal(false);
    // The fields do not exist yet when the first box is connected; this holds because nothing
    // toggles a box before the constructor has made them all.
    const auto check = [this](const char* name, const char* text) {
        auto* box = new QCheckBox(QString::fromLatin1(text), this);
        box->setObjectName(QString::fromLatin1(name));
        connect(box, &QCheckBox::toggled, this, [this] { EnableFields(); });
        return box;
    };
    const auto field = [this](const char* name) {
        auto* f = new TZEPNumberEntryField(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setAlignment(Qt::AlignRight);
        f->SetDecimalSeparator(CurrentDecimalSeparator());
        // Wrong text may stay in a field, so OK has to parse and check every entry again.
        f->SetAllowLeaveEntryOnWrongInput(true);
        f->SetValue(0);
        f->setMinimumWidth(80);
        return f;
    };
    m_below = check("CBBelow", "Exclude scan points below: ");
    m_belowValue = field("NEBelow");
    m_above = check("CBAbove", "Exclude scan points above: ");
    m_aboveValue = field("NEAbove");
    m_between = check("CBBetween", "Exclude scan points between: ");
    m_startValue = field("NEBetweenStart");
    m_stopValue = field("NEBetweenStop");

    auto* hint
        = new QLabel(QStringLiteral("Select the desired threshold controls and enter the threshold values."), this);
    hint->setObjectName(QStringLiteral("LHint"));
    hint->setWordWrap(true);
    auto* grid = new QGridLayout;
    grid->addWidget(m_below, 0, 0);
    grid->addWidget(m_belowValue, 0, 1);
    grid->addWidget(m_above, 1, 0);
    grid->addWidget(m_aboveValue, 1, 1);
    grid->addWidget(m_between, 2, 0);
    grid->addWidget(m_startValue, 2, 1);
    auto* andLabel = new QLabel(QStringLiteral("and"), this);
    andLabel->setObjectName(QStringLiteral("LBetweenAnd"));
    grid->addWidget(andLabel, 2, 2);
    grid->addWidget(m_stopValue, 2, 3);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { ThresholdEntriesApplied(); });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("BCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("BHelp"));
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(m_helpContext); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Each call continues from the widget the previous one placed, so the chain must stay in this
    // order; a new control has to be inserted between two links.
    setTabOrder(m_below, m_belowValue);
    setTabOrder(m_belowValue, m_above);
    setTabOrder(m_above, m_aboveValue);
    setTabOrder(m_aboveValue, m_between);
    setTabOrder(m_between, m_startValue);
    setTabOrder(m_startValue, m_stopValue);
    setTabOrder(m_stopValue, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, help);
    // The boxes start unchecked and have sent no toggled signal, so this call is what disables all
    // four fields at first.
    EnableFields();
}

void TWellScanThresholdDialog::SetThresholds(const TWellScanThresholds& thresholds)
{
    m_below->setChecked(thresholds.UseBelow);
    m_above->setChecked(thresholds.UseAbove);
    m_between->setChecked(thresholds.UseBetween);
    m_belowValue->SetValue(TWellScanThresholdRule::FieldValue(thresholds.Below));
    m_aboveValue->SetValue(TWellScanThresholdRule::FieldValue(thresholds.Above));
    m_startValue->SetValue(TWellScanThresholdRule::FieldValue(thresholds.BetweenStart));
    m_stopValue->SetValue(TWellScanThresholdRule::FieldValue(thresholds.BetweenStop));
    // setChecked signals only on a change, so the fields are brought into line here even when no
    // box changed.
    EnableFields();
}

void TWellScanThresholdDialog::EnableFields()
{
    m_belowValue->setEnabled(m_below->isChecked());
    m_aboveValue->setEnabled(m_above->isChecked());
    m_startValue->setEnabled(m_between->isChecked());
    m_stopValue->setEnabled(m_between->isChecked());
}

// Returns true once the thresholds are handed over and the dialog is accepted, false when the rule
// refuses the entries.
bool TWellScanThresholdDialog::ThresholdEntriesApplied()
{
    TWellScanThresholdRule::TEntries entries;
    // The box state travels with the number: a checked box beside a blank field gives {true,
    // nullopt}, and an unchecked one still passes on whatever its disabled field holds.
    entries.Below = {m_below->isChecked(), thresholdFieldNumber(m_belowValue)};
    entries.Above = {m_above->isChecked(), thresholdFieldNumber(m_aboveValue)};
    entries.BetweenStart = {m_between->isChecked(), thresholdFieldNumber(m_startValue)};
    // The stop value carries no flag of its own, since one box governs both ends of the range.
    entries.BetweenStop = thresholdFieldNumber(m_stopValue);
    const TWellScanThresholdRule::TResult result = TWellScanThresholdRule::Check(entries);
    if (!result.Ok) {
        Stop(result.Message, result.Caption, this);
        return false;
    }
    // Must come before accept(), which hides the dialog and so triggers OnClosed; the listener
    // thus gets the thresholds first and the closing second.
    if (OnThresholdsApplied)
        OnThresholdsApplied(result.Thresholds);
    accept();
    return true;
}

void TWellScanThresholdDialog::showEvent(QShowEvent* event)
{
    // Asked at every show because the run may differ from the last time; with no handler set, the
    // previous type is kept.
    if (ProcessTypeOfRun)
        m_processType = ProcessTypeOfRun();
    const bool allowFloat = TWellScanThresholdRule::AllowFloat(m_processType);
    for (TZEPNumberEntryField* f : {m_belowValue, m_aboveValue, m_startValue, m_stopValue})
        f->SetAllowFloat(allowFloat);
    QDialog::showEvent(event);
}

// OK, Cancel and the title bar's close button all end in hiding, so this one place reports the
// closing for each of them.
void TWellScanThresholdDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (OnClosed)
        OnClosed();
}

} // namespace kivo
