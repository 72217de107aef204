/*
 * Turns the entries of the threshold dialog into one record, or into the message for the first
 * entry that fails. Check goes through below, above and between in that order and copies only the
 * limits whose box is checked. FieldValue and AllowFloat serve the dialog's number fields.
 */
#include "views/wells/WellScanThresholdRule.h"

#include "core/formats/NumberFormats.h"

#include <cmath>

namespace kivo {

namespace {

// Builds a new result, so Ok stays false and limits already accepted by Check are not handed on.
TWellScanThresholdRule::TResult thresholdRefused(const char* message, const char* caption)
{
    TWellScanThresholdRule::TResult result;
    result.Message = QString::fromLatin1(message);
    result.Caption = QString::fromLatin1(caption);
    return result;
}

constexpr const char* kThresholdEntryCaption = "Invalid Threshold...";

} // namespace

TWellScanThresholdRule::TResult TWellScanThresholdRule::Check(const TEntries& entries)
{
    const double nan = std::nan("");
    TResult result;
    TWellScanThresholds& t = result.Thresholds;
    t.UseBelow = entries.Below.Checked;
    t.UseAbove = entries.Above.Checked;
    t.UseBetween = entries.BetweenStart.Checked;
    // NaN is set first, so each limit whose branch below is skipped keeps it.
    t.Below = t.Above = t.BetweenStart = t.BetweenStop = nan;
    if (t.UseBelow) {
        if (!entries.Below.Value)
            return thresholdRefused("Please enter a valid below threshold value!", kThresholdEntryCaption);
        t.Below = *entries.Below.Value;
    }
    if (t.UseAbove) {
        if (!entries.Above.Value)
            return thresholdRefused("Please enter a valid above threshold value!", kThresholdEntryCaption);
        t.Above = *entries.Above.Value;
    }
    if (t.UseBetween) {
        if (!entries.BetweenStart.Value)
            return thresholdRefused("Please enter a valid between start threshold value!", kThresholdEntryCaption);
        if (!entries.BetweenStop)
            return thresholdRefused("Please enter a valid between end threshold value!", kThresholdEntryCaption);
        // Written as a negation so that a NaN limit is refused too. Equal limits such as 1 and 1
        // are also refused.
        if (!(*entries.BetweenStop > *entries.BetweenStart.Value))
            return thresholdRefused(
                "Between start value must be lower than between stop value!", "Invalid Thresholds...");
        t.BetweenStart = *entries.BetweenStart.Value;
        t.BetweenStop = *entries.BetweenStop;
    }
    result.Ok = true;
    return result;
}

double TWellScanThresholdRule::FieldValue(double limit)
{
    return std::isnan(limit) ? 0 : limit;
}

bool TWellScanThresholdRule::AllowFloat(TProcessType processType)
{
    // The digits come from the raw-data format, so typing follows what that format can show.
    return GetFormatDigits(InitNumberFormat(vRawData, processType), processType) > 0;
}

} // namespace kivo
