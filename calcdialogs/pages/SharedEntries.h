#pragma once
// What several calculation pages, the kinetic range dialog and the wizard share: the text of a kinetic range and
// its times, a follower that keeps a page's range list current, and the boxes every page shows the same way.

#include "core/TypeDefs.h"
#include "core/formats/NumberFormats.h"
#include "engine/RangeChainFollower.h"
#include "engine/Ranges.h"

#include <QString>

#include <functional>
#include <vector>

namespace kivo {

class TProcessChain;

// Times of the current run's kinetic axis in the unit its length calls for.
struct TRangeTimeFormat {
    TRangeTimeFormat();
    // A time in seconds as "<value> <short unit>".
    QString Text(double seconds) const;

    double Factor = 1;
    QString ShortUnit;

private:
    TNumberFormatRec m_format;
};

// A range as the range boxes list it: "Range 1 Cycles: 1 (0 s) - 10 (90 s)".
QString RangeEntryText(const TRange& range);

// Keeps a page's range list in step with a chain: every range notification runs the page's refresh. A page that
// wants to hear of changes that leave the times as they are follows with notifyAlways.
class TRangeFollower : public TRangeChainFollower {
public:
    explicit TRangeFollower(std::function<void()> refresh, bool notifyAlways = false)
        : TRangeChainFollower(std::move(refresh), notifyAlways)
    { }
    // Stops following; call it while the chain still exists.
    void LetGo() { Leave(); }
};

// One entry of a wavelength list: "<filter text>[ / <channel>][ [<chromatic number>]]" and what it stands for.
struct TWavelengthEntry {
    QString Text;
    TChannelChrom Entry;
};
// Per chromatic and, within it, per channel of the input. The channel is named when there are several; the
// chromatic number on the extended reader types when there are several chromatics.
std::vector<TWavelengthEntry> GetWavelengthEntries(const TEvaluationProcess* process, bool extendedReader);

// One entry of a slope-unit list.
struct TSlopeTypeObj {
    TSlopeType SlopeType;
    QString Name;
};
// "/hour" to "/µs", in the order of the slope types.
std::vector<TSlopeTypeObj> GetSlopeTypeEntries();
// The slope unit a new kinetic or enzyme kinetic calculation starts with, by the current measurement type.
TSlopeType DefaultSlopeType();
// The raw-data format, with digits, notation and fixed switch of the input's first data list when it has one.
TNumberFormatRec InputValueFormat(const TEvaluationProcess* input);

// The caption of the box that refuses a page's value; nothing is applied after it.
QString InvalidValueCaption();
// "No range selected": true for "Create Range".
bool AskCreateRange(const QString& text);
// The range overlaps the baseline of the input: true to go on.
bool AskBaselineOverlap();

} // namespace kivo
