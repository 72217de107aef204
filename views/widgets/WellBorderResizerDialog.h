#pragma once
// "Diameter Used": a track bar in tenths of a millimetre over TWellBorderRule; a change is reported when the mouse
// (or a key) is released on it.

#include "views/plate/WellBorderRule.h"

#include <QDialog>

class QLabel;
class QSlider;

namespace kivo {

class TWellBorderResizerDialog : public QDialog {
    Q_OBJECT

public:
    TWellBorderResizerDialog(QWidget* owner, int32_t helpContext);

    void SetRange(double maximum, double current);
    void SetDiameter(double diameter);
    TWellBorderRule& Rule() { return m_rule; }
    QSlider* TrackBar() const { return m_trackBar; }
    int32_t HelpContext() const { return m_helpContext; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowRule();

    TWellBorderRule m_rule;
    int32_t m_helpContext;
    QSlider* m_trackBar;
    QLabel* m_min;
    QLabel* m_max;
    QLabel* m_position;
};

} // namespace kivo
