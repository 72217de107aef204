#pragma once
// The checks of "Well Scanning Thresholds" (TWellScanThresholdRule): the order in which the limits are checked,
// their messages, and the record the dialog hands on. A limit whose box is unchecked is always NaN.

#include "core/Enumerations.h"
#include "views/ValueContainer.h"

#include <QString>

#include <optional>

namespace kivo {

class TWellScanThresholdRule {
public:
    // One switch and its field's number; nullopt when the field holds no valid number.
    struct TEntry {
        bool Checked = false;
        std::optional<double> Value;
    };
    struct TEntries {
        TEntry Below;
        TEntry Above;
        TEntry BetweenStart; // Checked of the between box
        std::optional<double> BetweenStop;
    };
    struct TResult {
        bool Ok = false;
        QString Message;
        QString Caption;
        TWellScanThresholds Thresholds;
    };

    // The first failing check stops the others.
    static TResult Check(const TEntries& entries);
    // What a field shows for a stored limit: the integer 0 for NaN.
    static double FieldValue(double limit);
    // Decimals are typed only when the raw-data format of the run's measurement has some.
    static bool AllowFloat(TProcessType processType);
};

} // namespace kivo
