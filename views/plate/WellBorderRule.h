#pragma once
// "Diameter Used" (TWellBorderResizerDialog) without its window: the used diameter of well-scan measurements on a track
// bar in tenths of a millimetre, clamped to the range, and the 0.5 % step below which a new position changes
// nothing. The widget (views/widgets) shows it and hands it the track bar's position on mouse release.

#include <QString>

#include <cstdint>
#include <functional>

namespace kivo {

// True when the diameter d of a new track bar position differs from the current one by more than 0.5 % of it.
bool WellBorderChanged(double current, double d);

class TWellBorderRule {
public:
    TWellBorderRule();

    // The range ends at maximum (mm); then SetDiameter(current).
    void SetRange(double maximum, double current);
    // Above the maximum shows the maximum, below 0 or NaN 0; the track bar follows.
    void SetDiameter(double diameter);
    // The track bar stands at position (tenths of a mm), the mouse released: fires OnChange when it moved far
    // enough.
    void PositionReleased(int32_t position);

    double MaxDiameter() const { return m_maxDiameter; }
    double Diameter() const { return m_diameter; }
    int32_t Position() const { return m_position; }
    int32_t MaxPosition() const;
    int32_t TickInterval() const;
    // "LMax": the maximum as a plate dimension; "LPosition": the diameter followed by " mm".
    QString MaxText() const;
    QString PositionText() const;

    std::function<void(double diameter)> OnChange;

private:
    void ShowDiameter(double diameter);

    double m_maxDiameter = 10;
    double m_diameter = 10;
    int32_t m_position = 100;
};

} // namespace kivo
