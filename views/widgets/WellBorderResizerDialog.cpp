/*
 * A dialog with a slider for choosing a diameter, where a rule object holds the range and converts
 * between slider positions and diameters. Calls from outside change the rule first and then show
 * it again; user input goes the other way, from the slider into the rule, once the mouse button or
 * key is released.
 */
#include "views/widgets/WellBorderResizerDialog.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace kivo {

TWellBorderResizerDialog::TWellBorderResizerDialog(QWidget* owner, int32_t helpContext)
    : QDialog(owner)
    , m_helpContext(helpContext)
    , m_trackBar(new QSlider(Qt::Horizontal, this))
    , m_min(new QLabel(QStringLiteral("0"), this))
    , m_max(new QLabel(this))
    , m_position(new QLabel(this))
{
    setObjectName(QStringLiteral("WellBorderResizer"));
    setWindowTitle(QStringLiteral("Diameter Used"));
    m_trackBar->setObjectName(QStringLiteral("WellBorderTrackBar"));
    m_trackBar->setTickPosition(QSlider::TicksBelow);
    m_trackBar->setMinimum(0);
    // The filter is how releases on the track bar reach this dialog; without it the rule would not
    // learn of the user's choice.
    m_trackBar->installEventFilter(this);
    m_min->setObjectName(QStringLiteral("LMin"));
    m_max->setObjectName(QStringLiteral("LMax"));
    m_position->setObjectName(QStringLiteral("LPosition"));
    auto* range = new QLabel(QStringLiteral("Diameter Range in mm:"), this);
    range->setObjectName(QStringLiteral("LRange"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(range, 0, 0, 1, 3);
    layout->addWidget(m_trackBar, 1, 0, 1, 3);
    layout->addWidget(m_min, 2, 0, Qt::AlignLeft);
    layout->addWidget(m_position, 2, 1, Qt::AlignHCenter);
    layout->addWidget(m_max, 2, 2, Qt::AlignRight);
    setMinimumWidth(280);
    ShowRule();
}

void TWellBorderResizerDialog::SetRange(double maximum, double current)
{
    m_rule.SetRange(maximum, current);
    ShowRule();
}

void TWellBorderResizerDialog::SetDiameter(double diameter)
{
    m_rule.SetDiameter(diameter);
    ShowRule();
}

bool TWellBorderResizerDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The diameter is applied when the track bar is let go, not on every step of a drag.
    if (watched == m_trackBar && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease)) {
        // The base class is asked first and its answer returned, so the slider still gets its
        // release event.
        const bool handled = QDialog::eventFilter(watched, event);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_rule.PositionReleased(m_trackBar->value());
        QApplication::restoreOverrideCursor();
        // The text is taken after the rule has the new position; during a drag the label keeps the
        // previous one.
        m_position->setText(m_rule.PositionText());
        return handled;
    }
    return QDialog::eventFilter(watched, event);
}

// Copies the rule into the widgets and never back: setting the slider by code sends no release
// event, so PositionReleased is not called.
void TWellBorderResizerDialog::ShowRule()
{
    // The maximum must be set before the value, because a slider cuts its value to the range:
    // position 150 would become 99 while the old maximum of 99 stood.
    m_trackBar->setMaximum(m_rule.MaxPosition());
    m_trackBar->setTickInterval(m_rule.TickInterval());
    m_trackBar->setValue(m_rule.Position());
    m_max->setText(m_rule.MaxText());
    m_position->setText(m_rule.PositionText());
}

} // namespace kivo
