/*
 * Shows a modeless preview in which the user picks the width of a moving average with a slider and
 * the well it is drawn for. The model holds width, well and picture; the controls only pass
 * changes to it, and ShowModel then copies its state back and asks for a repaint. A flag shared by
 * ShowModel and the signal handlers keeps that copying from being taken for user input. OK hands
 * the chosen width to the OnApply callback.
 */
#include "calcdialogs/widgets/FloatingAvgDialog.h"

#include "core/ProgramServices.h"
#include "core/widgets/GuiHelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace kivo {

// The paint area: shows the group's picture, which takes the area's size.
class TPreviewArea : public QWidget {
public:
    // Keeps only a reference, so the group must exist as long as the area is painted or resized.
    explicit TPreviewArea(TPreviewGroup& group, QWidget* parent)
        : QWidget(parent)
        , m_group(group)
    {
        setObjectName(QStringLiteral("FPaintBox"));
        setMinimumSize(100, 80);
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_group.Resize(size()); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The background is filled first, so that parts the picture does not cover are white.
        painter.fillRect(rect(), Qt::white);
        painter.drawImage(0, 0, m_group.Image());
    }

private:
    TPreviewGroup& m_group;
};

TFloatingAvgDialog::TFloatingAvgDialog(std::shared_ptr<TPreviewDataWells> data, QWidget* owner)
    : QDialog(owner)
    , m_model(std::move(data))
{
    setObjectName(QStringLiteral("FloatingAvgForm"));
    setWindowTitle(QStringLiteral("Moving Average Preview"));
    setModal(false);
    resize(686, 451);
    setMinimumWidth(450);

    m_group = new QGroupBox(QStringLiteral("Preview"), this);
    m_widthLabel = new QLabel(m_group);
    m_widthLabel->setAlignment(Qt::AlignCenter);
    m_widthLabel->setWordWrap(true);
    m_slider = new QSlider(Qt::Vertical, m_group);
    m_slider->setObjectName(QStringLiteral("TrackBar"));
    m_slider->setInvertedAppearance(true); // position 0 at the top: the widest box car
    // Goes with the inverted appearance: the up keys and the wheel then lower the value, which
    // moves the handle up as the user expects.
    m_slider->setInvertedControls(true);
    m_slider->setFocusPolicy(Qt::StrongFocus);
    m_max = new QLabel(QStringLiteral("max"), m_group);
    m_min = new QLabel(QStringLiteral("min"), m_group);
    m_area = new TPreviewArea(m_model.Group(), m_group);
    auto* sliderColumn = new QVBoxLayout;
    sliderColumn->addWidget(m_max, 0, Qt::AlignHCenter);
    sliderColumn->addWidget(m_slider, 1, Qt::AlignHCenter);
    sliderColumn->addWidget(m_min, 0, Qt::AlignHCenter);
    sliderColumn->addWidget(m_widthLabel);
    auto* groupLayout = new QHBoxLayout(m_group);
    groupLayout->addLayout(sliderColumn);
    groupLayout->addWidget(m_area, 1);

    m_wellLabel = new QLabel(QStringLiteral("Select &Well: "), this);
    m_wells = new QComboBox(this);
    m_wells->setObjectName(QStringLiteral("CBWell"));
    m_wellLabel->setBuddy(m_wells);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ApplyButton"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CloseButton"));
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("HelpButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_wellLabel);
    buttons->addWidget(m_wells);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_group, 1);
    layout->addLayout(buttons);
    setTabOrder(m_slider, m_wells);
    setTabOrder(m_wells, m_ok);
    setTabOrder(m_ok, cancel);
    setTabOrder(cancel, help);

    // Each item carries the model's well index as its data, as the position in the list need not
    // equal it. The box is filled before its signal is connected, because the first item added
    // becomes current and would otherwise select a well.
    for (const auto& [name, index] : m_model.WellItems())
        m_wells->addItem(name, index);
    connect(m_wells, &QComboBox::currentIndexChanged, this, [this](int item) {
        // An index of -1 means that the box has no current item, so there is no well to select.
        if (m_updating || item < 0)
            return;
        m_model.SelectWell(m_wells->itemData(item).toInt());
        ShowModel();
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (m_updating)
            return;
        m_model.Group().SetSliderPosition(position);
        ShowModel();
    });
    // The callback is optional. The dialog is hidden and not destroyed, so it can be shown again
    // with its model intact.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (OnApply)
            OnApply(m_model.Group().Width());
        hide();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { hide(); });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpContext); });

    ShowModel();
    // Comes after the default size is set, so that restored bounds take precedence over it.
    RestoreBounds(this, QStringLiteral("FloatingAvgForm"));
}

TFloatingAvgDialog::~TFloatingAvgDialog() = default;

void TFloatingAvgDialog::SetWidth(int32_t width)
{
    m_model.Group().SetWidth(width);
    ShowModel();
}

void TFloatingAvgDialog::ShowModel()
{
    // setRange and setValue send valueChanged, whose handler would write the position back into
    // the model and call this method again.
    m_updating = true;
    TPreviewGroup& group = m_model.Group();
    const bool sliding = group.SliderVisible();
    m_slider->setVisible(sliding);
    m_min->setVisible(sliding);
    m_max->setVisible(sliding);
    if (sliding) {
        // The range must be set before the value, since a slider clamps its value to the current
        // range.
        m_slider->setRange(0, group.SliderMaximum());
        // Arrow keys move by about a hundredth of the range and page keys by a tenth, but at least
        // by 1. A maximum of 250 gives steps of 2 and 25; a maximum of 50 gives 1 and 5.
        m_slider->setSingleStep(std::max(1, group.SliderMaximum() / 100));
        m_slider->setPageStep(std::max(1, group.SliderMaximum() / 10));
        m_slider->setValue(group.SliderPosition());
    }
    // The model separates lines with carriage returns, while QLabel breaks plain text at line
    // feeds.
    m_widthLabel->setText(group.WidthLabel().replace(QLatin1Char('\r'), QLatin1Char('\n')));
    m_wells->setVisible(m_model.WellBoxVisible());
    m_wellLabel->setVisible(m_model.WellBoxVisible());
    m_group->setTitle(m_model.GroupCaption());
    m_area->update();
    // Must be reached on each path through this method; while the flag is set, the well box and
    // the slider ignore the user.
    m_updating = false;
}

} // namespace kivo
