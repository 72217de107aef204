#pragma once
// The kind and limits of the number entries of the chart dialogs and the fit results window: whole numbers or
// not, the range an entry is held in (TNumberEntryRule holds a number beyond a limit at it) and the characters
// the field takes. The widgets take them when they are made; the tests check them on a TNumberEntryRule.

#include "core/formats/NumberEntryRule.h"

#include <QVariant>

namespace kivo {

struct TEntryLimits {
    bool AllowFloat = true;
    double Minimum = TNumberEntryRule::NoMinFloat;
    double Maximum = TNumberEntryRule::NoMaxFloat;
    int MaxLength = 0; // 0: as long as the field lets it be

    // Kind and range into a rule or an entry field (both have these setters).
    template <class TEntry> void ApplyTo(TEntry& entry) const
    {
        entry.SetAllowFloat(AllowFloat);
        entry.SetMinimumValue(QVariant(Minimum));
        entry.SetMaximumValue(QVariant(Maximum));
    }
};

// The digits of a data type's format and the exponents of the general format (Number Format Settings).
inline constexpr TEntryLimits FormatDigitsEntry {false, 0, 17, 2};
inline constexpr TEntryLimits FormatExponentEntry {false, 0, 17, 0};
// The digits of "Change Format Settings".
inline constexpr TEntryLimits NumberDigitsEntry {false, 0, 99, 0};
// The time borders of the advanced kinetic display format, in seconds.
inline constexpr TEntryLimits KineticBorderEntry {true, 0, TNumberEntryRule::NoMaxFloat, 0};
// The ends of an axis; its increment (0: automatic).
inline constexpr TEntryLimits AxisEndEntry {true, -1.7e308, 1.7e308, 0};
inline constexpr TEntryLimits AxisIncrementEntry {true, 0, 1.7e308, 0};
// The percent of an ECx value to add; entries outside are refused (ParseECPercent), not held.
inline constexpr TEntryLimits ECPercentEntry {false, 1, 99, 0};

} // namespace kivo
