#pragma once
// The rules of "Add Wavelength" (TAddWavelengthRule): the range the entry is held in, the proposal for an empty
// entry, the check of the entry and the selection text handed to the main window.

#include <QString>

#include <cstdint>
#include <optional>

namespace kivo {

class TAddWavelengthRule {
public:
    // The choices of the radio group, in its order.
    enum TChoice : int32_t { awNextMin, awNextMax, awEntered, awAllMin, awAllMax };
    static constexpr const char* const ChoiceTexts[] = {"at next local minimum", "at next local maximum",
        "at Wavelength: ", "add Wavelengths for all local minima", "add Wavelengths for all local maxima"};

    // The INI limits (ChartSettings MinimumWavelength and MaximumWavelength).
    TAddWavelengthRule();

    // The spectrum's first and last wavelength narrow the INI range where they lie inside it.
    void SetRange(double lowest, double highest);
    double Lower() const { return m_lower; }
    double Upper() const { return m_upper; }
    // round(lower + (upper - lower) / 2).
    int32_t Middle() const;

    // A typed entry: a number is cut to a whole one and brought into the range; nullopt for no number.
    std::optional<int32_t> CheckEntry(const QString& text) const;
    // "minY", "maxY", "allMinIdx", "allMaxIdx"; the entered wavelength for awEntered.
    static QString SelectionText(TChoice choice, int32_t wavelength);

private:
    double m_lower = 0;
    double m_upper = 0;
};

} // namespace kivo
