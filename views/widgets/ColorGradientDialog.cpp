/*
 * Shows the plate's color settings and passes the user's edits to TColorSettingsRule, which
 * decides what they mean. An edit makes a round trip: ReadControls copies all controls into the
 * rule's record, a handler of the rule runs, and ShowControls writes the record back to the
 * widgets. m_showing blocks the signals that this writing causes. The rule reaches the window and
 * the confirm timer only through the callbacks the constructor sets. All widgets must exist before
 * the first round trip, so signals are connected after the boxes are filled.
 */
#include "views/widgets/ColorGradientDialog.h"

#include "core/GlobalGui.h"
#include "core/ProgramServices.h"
#include "core/widgets/GuiHelpers.h"
#include "data/testruns/TestRun.h"
#include "views/plate/PlateViewDefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace kivo {

namespace {

// $00BBGGRR as the colour boxes hold it.
QColor qColor(quint32 c)
{
    // The lowest byte is red: Maroon, 0x000080, gives red 128 with green and blue 0.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

struct TNamedColor {
    const char* Name;
    quint32 Value;
};
constexpr TNamedColor kColors[] = {{"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000}, {"Purple", 0x800080}, {"Teal", 0x808000}, {"Gray", 0x808080}, {"Silver", 0xC0C0C0},
    {"Red", 0x0000FF}, {"Lime", 0x00FF00}, {"Yellow", 0x00FFFF}, {"Blue", 0xFF0000}, {"Fuchsia", 0xFF00FF},
    {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF}};

QIcon swatch(quint32 c)
{
    QPixmap pm(16, 12);
    pm.fill(qColor(c));
    return QIcon(pm);
}

quint32 boxColor(const QComboBox* box)
{
    return box->currentData().toUInt();
}

// A color missing from the list is added as "Custom" and found there the next time. Without the
// entry the box could not hold it, and the next ReadControls would put another color into the
// settings.
void setBoxColor(QComboBox* box, quint32 c)
{
    int index = box->findData(c);
    if (index < 0) {
        box->addItem(swatch(c), QStringLiteral("Custom"), c);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

TColorGradientDialog::TColorGradientDialog(const std::vector<int32_t>& helpContexts, QWidget* owner)
    : QDialog(owner)
    , m_rule([&] {
        std::array<int32_t, 4> contexts {180, 182, 184, 186};
        // Given contexts replace the defaults by position. A list of one, such as 200, leaves 182,
        // 184 and 186 in place, and entries after the fourth are ignored.
        for (size_t i = 0; i < contexts.size() && i < helpContexts.size(); ++i)
            contexts[i] = helpContexts[i];
        return contexts;
    }())
{
    setObjectName(QStringLiteral("ColorGradientForm"));
    setWindowTitle(QStringLiteral("Color Settings"));
    setModal(false);
    m_delay.setSingleShot(true);
    m_delay.setInterval(TColorSettingsRule::ConfirmDelayMs);
    // The controls are shown again because ConfirmDue works on the rule's record and may leave
    // other values there.
    connect(&m_delay, &QTimer::timeout, this, [this] {
        m_rule.ConfirmDue();
        ShowControls();
    });
    // Starting a running QTimer begins its interval anew, so several starts in quick succession
    // end in a single timeout.
    m_rule.StartConfirmDelay = [this] { m_delay.start(); };
    m_rule.StopConfirmDelay = [this] { m_delay.stop(); };
    m_rule.IsVisible = [this] { return isVisible(); };
    // A signed run's colours stay as they are.
    m_rule.IsSigned = [] { return TestRunSigned.load(); };
    m_rule.BringToFront = [this] {
        if (isVisible())
            raise();
    };
    // Lets the rule ask for a new color line without a full ShowControls.
    m_rule.GradientChanged = [this] { DrawColorLine(); };

    auto* modeLabel = new QLabel(QStringLiteral("Color Mode: "), this);
    modeLabel->setObjectName(QStringLiteral("LDispMode"));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("CDispMode"));
    for (const char* name : PlateColorModeNames)
        m_mode->addItem(QString::fromLatin1(name));
    modeLabel->setBuddy(m_mode);
    // Connected only after the names are added: the first item added to an empty box moves its
    // index, and Edited would then read controls that are still null.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { Edited(&TColorSettingsRule::ModeChanged); });

    BuildTwoColorGroup();
    BuildThreeColorGroup();
    BuildGradientGroup();

    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("ColorGradientOK"));
    connect(close, &QPushButton::clicked, this, [this] {
        // The record is refreshed first, so the rule judges what the fields hold at this moment.
        ReadControls();
        // The rule can refuse to close. The window then stays, and ShowControls shows what the
        // rule left in the record.
        if (m_rule.CloseClicked())
            hide();
        ShowControls();
    });
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("BHelp"));
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(m_rule.HelpContext()); });

    auto* top = new QHBoxLayout;
    top->addWidget(modeLabel);
    top->addWidget(m_mode, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // All three groups share one place in the layout; ShowControls leaves visible only the one the
    // rule names.
    for (QGroupBox* box : m_groups)
        layout->addWidget(box);
    layout->addStretch();
    layout->addLayout(buttons);
    RestoreBounds(this, QStringLiteral("ColorGradientForm"));
    // Comes last because it writes to every control built above.
    ShowControls();
}

void TColorGradientDialog::BuildTwoColorGroup()
{
    // The mode constants are the indexes into m_groups, so they must stay within 0 to 2.
    // ShowControls compares the same indexes with the rule's ShownGroup.
    m_groups[pcmTwoColors] = new QGroupBox(this);
    m_groups[pcmTwoColors]->setObjectName(QStringLiteral("TwoColGroup"));
    m_high2 = ColorBox(QStringLiteral("HighColor2"));
    m_low2 = ColorBox(QStringLiteral("LowColor2"));
    m_threshold = NumberField(QStringLiteral("Threshold"));
    auto* two = new QFormLayout(m_groups[pcmTwoColors]);
    two->addRow(QStringLiteral("Color above threshold:"), m_high2);
    two->addRow(QStringLiteral("Color below or equal to threshold:"), m_low2);
    two->addRow(QStringLiteral("Threshold Value:"), m_threshold);
}

void TColorGradientDialog::BuildThreeColorGroup()
{
    m_groups[pcmThreeColors] = new QGroupBox(this);
    m_groups[pcmThreeColors]->setObjectName(QStringLiteral("ThreeColGroup"));
    m_high3 = ColorBox(QStringLiteral("HighColor3"));
    m_mid3 = ColorBox(QStringLiteral("MidColor3"));
    m_low3 = ColorBox(QStringLiteral("LowColor3"));
    m_lowValue3 = NumberField(QStringLiteral("LowValue3"));
    m_highValue3 = NumberField(QStringLiteral("HighValue3"));
    auto* three = new QFormLayout(m_groups[pcmThreeColors]);
    three->addRow(QStringLiteral("Color above range:"), m_high3);
    three->addRow(QStringLiteral("Color in range:"), m_mid3);
    three->addRow(QStringLiteral("Color below range:"), m_low3);
    three->addRow(QStringLiteral("Value range from:"), m_lowValue3);
    three->addRow(QStringLiteral("To: "), m_highValue3);
}

// The colour line over its start and end colours (or the rainbow) and values.
void TColorGradientDialog::BuildGradientGroup()
{
    m_groups[pcmGradient] = new QGroupBox(this);
    m_groups[pcmGradient]->setObjectName(QStringLiteral("ColGradGroup"));
    m_colorLine = new QLabel(m_groups[pcmGradient]);
    m_colorLine->setObjectName(QStringLiteral("ColorLine"));
    m_colorLine->setFixedHeight(18);
    m_colorLine->setMinimumWidth(200);
    // The pixmap is drawn for the width of the moment; scaling lets it fill the label when the
    // layout changes that width before the next drawing.
    m_colorLine->setScaledContents(true);
    m_startColor = ColorBox(QStringLiteral("StartColorG"));
    m_endColor = ColorBox(QStringLiteral("EndColorG"));
    for (QComboBox* box : {m_startColor, m_endColor}) {
        // ColorBox has already connected the box to ValueChanged. That connection is removed, or
        // one edit would run both handlers.
        disconnect(box, nullptr, this, nullptr);
        connect(
            box, &QComboBox::currentIndexChanged, this, [this] { Edited(&TColorSettingsRule::GradientColorChanged); });
    }
    m_rainbow = new QCheckBox(QStringLiteral("Rainbow colors"), this);
    m_rainbow->setObjectName(QStringLiteral("RainbowCheck"));
    // RainbowClicked takes an argument and so does not fit Edited, which is why the round trip is
    // written out. The clicked signal comes from the user and not from setChecked, so no check of
    // m_showing is needed.
    connect(m_rainbow, &QCheckBox::clicked, this, [this] {
        ReadControls();
        m_rule.RainbowClicked(true);
        ShowControls();
    });
    m_startValue = NumberField(QStringLiteral("StartValueG"));
    m_endValue = NumberField(QStringLiteral("EndValueG"));
    m_autoScale = new QCheckBox(QStringLiteral("Auto scale"), this);
    m_autoScale->setObjectName(QStringLiteral("AutoScaleG"));
    m_autoScale->setToolTip(QStringLiteral("sets the start and end values to min and max values of the plate data "
                                           "for the selected channel/chromatic"));
    // Here too clicked is used, so that setChecked in ShowControls does not count as an edit.
    connect(m_autoScale, &QCheckBox::clicked, this, [this] { Edited(&TColorSettingsRule::AutoScaleClicked); });
    auto* colors = new QHBoxLayout;
    colors->addWidget(m_startColor);
    colors->addWidget(m_endColor);
    colors->addWidget(m_rainbow);
    auto* values = new QHBoxLayout;
    const auto labelled = [this](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        return label;
    };
    values->addWidget(labelled(QStringLiteral("Start:"), m_startValue));
    values->addWidget(m_startValue);
    values->addWidget(labelled(QStringLiteral("End:"), m_endValue));
    values->addWidget(m_endValue);
    values->addWidget(m_autoScale);
    auto* gradient = new QVBoxLayout(m_groups[pcmGradient]);
    gradient->addWidget(m_colorLine);
    gradient->addLayout(colors);
    gradient->addLayout(values);
}

TColorGradientDialog::~TColorGradientDialog() = default;

QComboBox* TColorGradientDialog::ColorBox(const QString& name)
{
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    for (const TNamedColor& c : kColors)
        box->addItem(swatch(c.Value), QString::fromLatin1(c.Name), c.Value);
    // Connected after the colors are added, because filling the box moves its index before the
    // caller has stored the pointer.
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Edited(&TColorSettingsRule::ValueChanged); });
    return box;
}

QLineEdit* TColorGradientDialog::NumberField(const QString& name)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    // QLineEdit emits textEdited for typing but not for setText, so ShowControls does not trigger
    // it.
    connect(field, &QLineEdit::textEdited, this, [this] { Edited(&TColorSettingsRule::ValueChanged); });
    return field;
}

// Runs one round trip for a control. While ShowControls is writing, a box whose index moves lands
// here as well; without the early return, half-written controls would be read back over the rule's
// record.
void TColorGradientDialog::Edited(void (TColorSettingsRule::*handler)())
{
    if (m_showing)
        return;
    ReadControls();
    (m_rule.*handler)();
    ShowControls();
}

void TColorGradientDialog::SetSettings(const TPlateColorSettings& settings)
{
    // Updates the record and the controls without opening the window; ShowSettings also shows and
    // raises it.
    m_rule.SetSettings(settings);
    ShowControls();
    update();
}

void TColorGradientDialog::ShowSettings(const TPlateColorSettings& settings)
{
    // The settings are in place before show(), so the window does not appear with the old ones.
    m_rule.ShowSettings(settings);
    ShowControls();
    show();
    raise();
}

void TColorGradientDialog::ReadControls()
{
    // Number fields are copied as plain text; whether they hold valid numbers is left to the rule.
    TColorSettingsControls& c = m_rule.Controls;
    c.Mode = m_mode->currentIndex();
    c.HighColor2 = boxColor(m_high2);
    c.LowColor2 = boxColor(m_low2);
    c.Threshold = m_threshold->text();
    c.HighColor3 = boxColor(m_high3);
    c.MidColor3 = boxColor(m_mid3);
    c.LowColor3 = boxColor(m_low3);
    c.LowValue3 = m_lowValue3->text();
    c.HighValue3 = m_highValue3->text();
    c.StartColorG = boxColor(m_startColor);
    c.EndColorG = boxColor(m_endColor);
    c.Rainbow = m_rainbow->isChecked();
    c.StartValueG = m_startValue->text();
    c.EndValueG = m_endValue->text();
    c.AutoScale = m_autoScale->isChecked();
}

void TColorGradientDialog::ShowControls()
{
    // Must be set before the first box is written, since setCurrentIndex emits the same signal as
    // a choice by the user.
    m_showing = true;
    const TColorSettingsControls& c = m_rule.Controls;
    m_mode->setCurrentIndex(c.Mode);
    // At most one group matches; a ShownGroup outside 0 to 2 hides them all.
    for (int i = 0; i < 3; ++i)
        m_groups[i]->setVisible(i == m_rule.ShownGroup());
    setBoxColor(m_high2, c.HighColor2);
    setBoxColor(m_low2, c.LowColor2);
    m_threshold->setText(c.Threshold);
    setBoxColor(m_high3, c.HighColor3);
    setBoxColor(m_mid3, c.MidColor3);
    setBoxColor(m_low3, c.LowColor3);
    m_lowValue3->setText(c.LowValue3);
    m_highValue3->setText(c.HighValue3);
    setBoxColor(m_startColor, c.StartColorG);
    setBoxColor(m_endColor, c.EndColorG);
    // Whether the gradient's colors and values can be edited is the rule's decision, read here
    // like the values themselves.
    m_startColor->setEnabled(c.GradientColorsEnabled);
    m_endColor->setEnabled(c.GradientColorsEnabled);
    m_rainbow->setChecked(c.Rainbow);
    m_startValue->setText(c.StartValueG);
    m_endValue->setText(c.EndValueG);
    m_startValue->setEnabled(c.GradientValuesEnabled);
    m_endValue->setEnabled(c.GradientValuesEnabled);
    m_autoScale->setChecked(c.AutoScale);
    m_showing = false;
    // Drawn after every refresh, so the line follows the colors just shown.
    DrawColorLine();
}

void TColorGradientDialog::DrawColorLine()
{
    // At least one pixel each way, because a QPixmap without area cannot be painted on.
    const int w = std::max(1, m_colorLine->width());
    const int h = std::max(1, m_colorLine->height());
    QPixmap pm(w, h);
    QPainter painter(&pm);
    // One color for each pixel column. The loop reads w entries, so the rule must return at least
    // that many.
    const std::vector<quint32> line = m_rule.GradientLine(w);
    for (int x = 0; x < w; ++x) {
        painter.setPen(qColor(line[size_t(x)]));
        // drawLine includes its end point, hence h - 1.
        painter.drawLine(x, 0, x, h - 1);
    }
    // The painter has to let go of the pixmap before the label takes it.
    painter.end();
    m_colorLine->setPixmap(pm);
}

} // namespace kivo
