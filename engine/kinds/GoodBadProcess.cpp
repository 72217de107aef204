/*
 * Sorts the values of a source process into lower, unknown, upper or not available, and keeps the
 * outcome as coloured texts. Constructors and ChangeSettings put the settings in place first and
 * then run the calculation, which reads them. Calculate takes the source's items, lets
 * FitThresholds bring both threshold lists to one entry per item, turns each entry into one number
 * per cycle and compares the values with it. The calculation therefore also changes m_settings:
 * fitted thresholds become part of what is saved, compared and shown as settings text.
 */
#include "engine/kinds/GoodBadProcess.h"
#include "engine/kinds/fits/GroupResult.h"

#include "core/XmlValues.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/BaseContent.h"
#include "engine/kinds/KindSupport.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kivo {

const QString TGoodBadProcess::NotAvailableText = QStringLiteral("n.a.");

namespace {

// The classification codes a result value carries as its value.
enum : int { CodeNotAvailable = -2, CodeLower = -1, CodeUnknown = 0, CodeUpper = 1 };

TThresholdArray readThresholds(pugi::xml_node node, const char* name)
{
    // A reference content takes precedence over a stored number: the value becomes NaN, so the
    // threshold can only come from the reference wells. A content of blanks alone counts as none,
    // the same test that thresholdPerCycle makes.
    TThresholdArray thresholds;
    for (pugi::xml_node entry : node.child(name).children("ThresholdSettings")) {
        TThreshold threshold;
        threshold.Value = ReadXMLNodeFloat(entry, QStringLiteral("Value"), true, 0, true);
        threshold.Percent = ReadXMLNodeFloat(entry, QStringLiteral("Percent"), false, 100, true);
        threshold.BaseContent = ReadXMLNodeString(entry, QStringLiteral("BaseContent"), {}, true);
        if (!threshold.BaseContent.trimmed().isEmpty())
            threshold.Value = SharedNaN;
        thresholds.push_back(threshold);
    }
    return thresholds;
}

void writeThresholds(pugi::xml_node node, const char* name, const TThresholdArray& thresholds)
{
    // The list element is written even when there are no thresholds. Entries carry no index; their
    // order ties them to the source items, so it must stay the same in writing and reading.
    pugi::xml_node list = node.append_child(name);
    for (const TThreshold& threshold : thresholds) {
        pugi::xml_node entry = list.append_child("ThresholdSettings");
        WriteXMLNodeFloat(entry, QStringLiteral("Value"), true, threshold.Value, true);
        WriteXMLNodeFloat(entry, QStringLiteral("Percent"), false, threshold.Percent, true);
        WriteXMLNodeString(entry, QStringLiteral("BaseContent"), threshold.BaseContent, true);
    }
}

TGoodBadCalcObj readGoodBadSettings(pugi::xml_node node, TProcessChain* chain, int32_t sourceId)
{
    // The settings object is built for the kind of the source, so the source is looked up before
    // anything is read. Without a chain or source the process's own kind stands in.
    const TEvaluationProcess* source = chain ? chain->GetProcessByID(sourceId) : nullptr;
    TGoodBadCalcObj settings(source ? source->GetProcessType() : tpGoodBad);
    settings.LowerText = ReadXMLNodeString(node, QStringLiteral("LowerText"), {}, false);
    settings.UpperText = ReadXMLNodeString(node, QStringLiteral("UpperText"), {}, false);
    settings.UnknownText = ReadXMLNodeString(node, QStringLiteral("UnknownText"), {}, false);
    settings.LowerColor = ReadXMLNodeInt(node, QStringLiteral("LowerColor"), 65280, false);
    settings.UpperColor = ReadXMLNodeInt(node, QStringLiteral("UpperColor"), 255, false);
    settings.UnknownColor = ReadXMLNodeInt(node, QStringLiteral("UnknownColor"), 8421376, false);
    // SaveToXML writes only the lists "Thresholds1" and "Thresholds2", whose names differ from
    // "Threshold1" by one letter, so a newly saved element takes the other branch.
    if (node.child("Threshold1")) {
        // Older documents: one fixed pair, the same for every source item.
        TThreshold lower;
        lower.Value = ReadXMLNodeFloat(node, QStringLiteral("Threshold1"), false, 0, false);
        TThreshold upper;
        upper.Value = ReadXMLNodeFloat(node, QStringLiteral("Threshold2"), false, 0, false);
        settings.Thresholds1 = {lower};
        settings.Thresholds2 = {upper};
        if (source && source->GetDataCount() > 1) {
            settings.Thresholds1.resize(size_t(source->GetDataCount()));
            settings.Thresholds2.resize(size_t(source->GetDataCount()));
        }
    } else {
        settings.Thresholds1 = readThresholds(node, "Thresholds1");
        settings.Thresholds2 = readThresholds(node, "Thresholds2");
    }
    settings.GoodBadTypeID = ReadXMLNodeEnum(node, QStringLiteral("GoodBadTypeID"), TGoodBadNames, gbGoodBad, false);
    return settings;
}

// The extremes of the used, valid values of the item; nothing without such a value.
std::optional<std::pair<double, double>> valueRange(const TEvaluationData& item)
{
    // NaN means that no value has been seen yet. It has to be tested for explicitly, because
    // std::min and std::max with NaN as first argument would return NaN again and the range would
    // never start. A single value gives a range of width zero.
    double minimum = SharedNaN;
    double maximum = SharedNaN;
    for (int g = 0; g < item.AllDataGroupCount(); ++g) {
        const TDataGroup* group = item.GetAllDataGroup(g);
        for (int k = 0; k < group->DataCount(); ++k) {
            const TSingleData value = group->GetSingleData(k);
            if (!value.IsUsed() || value.IsInvalid() || std::isnan(value.GetValue()))
                continue;
            minimum = std::isnan(minimum) ? value.GetValue() : std::min(minimum, value.GetValue());
            maximum = std::isnan(maximum) ? value.GetValue() : std::max(maximum, value.GetValue());
        }
    }
    if (std::isnan(minimum) || std::isnan(maximum))
        return std::nullopt;
    return std::make_pair(minimum, maximum);
}

// The threshold of each cycle: the fixed value, or the mean of the reference wells' values (excluded ones too; an
// invalid one makes it NaN), scaled by the percentage. NaN where the reference selects no well.
std::vector<double> thresholdPerCycle(const TThreshold& threshold, const TEvaluationData& item,
    const TDataGroupIndex& index, const TPlate* plate, int cycles)
{
    // A fixed threshold is the same in each cycle: value 50 with 80 percent gives 40 throughout.
    if (threshold.BaseContent.trimmed().isEmpty())
        return std::vector<double>(size_t(cycles), threshold.Value * threshold.Percent / 100);
    const std::vector<int> positions
        = SelectBaseContent(item, index, ParseBaseContent(threshold.BaseContent, true, plate));
    // Starting from NaN makes a reference without wells turn the item's used values into "n.a."
    // instead of comparing them with zero.
    std::vector<double> values(size_t(cycles), SharedNaN);
    if (positions.empty())
        return values;
    // The mean is taken per cycle, so the threshold can follow a reference that changes over time.
    // Reference values 10 and 14 in a cycle with 150 percent give 12 * 1.5 = 18 for that cycle.
    for (int k = 0; k < cycles; ++k) {
        double sum = 0;
        for (int position : positions)
            sum += item.GetAllDataGroup(position)->GetValue(k);
        values[size_t(k)] = sum / double(positions.size()) * threshold.Percent / 100;
    }
    return values;
}

} // namespace

TGoodBadProcess::TGoodBadProcess(TProcessChain* chain, int32_t basedOnProcID, const TGoodBadCalcObj* settings)
    : TBasedOnProcess(chain, tpGoodBad)
{
    // The source id and the settings must be in place before Calculate runs at the end. The
    // settings are copied, so the caller's object need not outlive the call.
    m_basedOnProcID = basedOnProcID;
    if (settings) {
        m_settings.Assign(*settings);
    } else {
        const TEvaluationProcess* source = chain ? chain->GetProcessByID(basedOnProcID) : nullptr;
        m_settings.Assign(TGoodBadCalcObj(source ? source->GetProcessType() : tpGoodBad));
    }
    Calculate();
}

// The settings are read into a temporary, which the delegated constructor copies and then
// calculates with. The source id is read a second time because the defaults of the settings depend
// on the source's kind.
TGoodBadProcess::TGoodBadProcess(pugi::xml_node node, TProcessChain* chain)
    : TGoodBadProcess(chain, ReadSourceID(node, chain), readGoodBadSettings(node, chain, ReadSourceID(node, chain)))
{ }

void TGoodBadProcess::ChangeSettings(const TGoodBadCalcObj& settings)
{
    // A change is refused while a calculation runs, since Calculate reads and resizes the
    // thresholds that Assign would replace. The comparison is with the settings as filled in by
    // earlier calculations, not as first given.
    if (RefuseDuringCalculation(QStringLiteral("TGoodBadProcess"), QStringLiteral("TGoodBadProcess.ChangeSettings")))
        return;
    if (m_settings.IsEqual(settings))
        return;
    m_settings.Assign(settings);
    Recalculate();
}

void TGoodBadProcess::FitThresholds(const TEvaluationDataList& items)
{
    // Entries that exist keep their values, even if the type has changed since they were fitted;
    // surplus ones are cut off and lost. The two lists may differ in length: with one lower, three
    // upper and four items, items 1 and 2 get only a lower threshold and item 3 gets both.
    const size_t count = size_t(items.Count());
    const size_t lowerKnown = std::min(m_settings.Thresholds1.size(), count);
    const size_t upperKnown = std::min(m_settings.Thresholds2.size(), count);
    m_settings.Thresholds1.resize(count);
    m_settings.Thresholds2.resize(count);
    for (size_t i = std::min(lowerKnown, upperKnown); i < count; ++i) {
        const auto range = valueRange(*items.GetData(int(i)));
        // Without a usable value the entry stays as resize created it. It counts as known in the
        // next calculation and is not fitted then.
        if (!range)
            continue;
        const auto [minimum, maximum] = *range;
        TThreshold lower;
        TThreshold upper;
        // For a range from 10 to 40 the two-way type puts both thresholds at the middle, 25, while
        // the other types cut the range into thirds at 20 and 30.
        if (m_settings.GoodBadTypeID == gbGoodBad) {
            lower.Value = minimum + (maximum - minimum) / 2;
            upper.Value = lower.Value;
        } else {
            lower.Value = minimum + (maximum - minimum) / 3;
            upper.Value = maximum - (maximum - minimum) / 3;
        }
        if (i >= lowerKnown)
            m_settings.Thresholds1[i] = lower;
        if (i >= upperKnown)
            m_settings.Thresholds2[i] = upper;
    }
}

void TGoodBadProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    // A source that is not ready leaves the thresholds untouched, whereas an empty item list below
    // discards them, chosen ones included, so that items appearing later are fitted afresh.
    if (!m_ready)
        return;
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    if (items->Count() == 0) {
        m_settings.Thresholds1.clear();
        m_settings.Thresholds2.clear();
        m_ready = false;
        return;
    }
    // Must come before the loop, which indexes both threshold lists by item number without
    // checking their size.
    FitThresholds(*items);
    const TPlate* plate = m_chain && m_chain->PlateManager() ? m_chain->PlateManager()->GetPlate(0) : nullptr;
    const bool withUnknown = m_settings.GoodBadTypeID == gbGoodBadUnknown;
    for (int i = 0; i < items->Count(); ++i) {
        TEvaluationData* item = items->GetData(i);
        item->ApplyFilters(false);
        // The longest data group sets the number of thresholds, so that the look-up by cycle below
        // stays in range for shorter and longer groups alike.
        int cycles = 0;
        for (int g = 0; g < item->AllDataGroupCount(); ++g)
            cycles = std::max(cycles, item->GetAllDataGroup(g)->DataCount());
        const TDataGroupIndex index(*item);
        const std::vector<double> lower
            = thresholdPerCycle(m_settings.Thresholds1[size_t(i)], *item, index, plate, cycles);
        // Without the unknown class the upper threshold is not consulted and the lower one serves
        // as both. The middle case then cannot occur: with 25, a value of 25 is lower and 25.1 is
        // upper.
        const std::vector<double> upper
            = withUnknown ? thresholdPerCycle(m_settings.Thresholds2[size_t(i)], *item, index, plate, cycles) : lower;

        TGroupResult result(*item, true);
        result.Item().UnitKind = 0;
        result.Item().NumberFormat = GetResultNumberFormat(this, &result.Item(), vNone);
        result.AddGroups([&](const TDataGroup& group, TSingleDataList& list, double&) {
            for (int k = 0; k < group.DataCount(); ++k) {
                const TSingleData source = group.GetSingleData(k);
                // An excluded value is not judged: it keeps an empty text, the unknown code and
                // colour, and stays excluded in the result.
                const bool used = source.IsUsed();
                int code = CodeUnknown;
                QString text;
                if (used) {
                    const double value = source.GetValue();
                    // NaN has to be caught first, because each comparison with it is false and the
                    // value would end up as unknown. The lower test precedes the upper one, so if
                    // the thresholds are crossed, say 30 and 20, a value of 25 counts as lower.
                    if (std::isnan(value) || std::isnan(lower[size_t(k)]) || std::isnan(upper[size_t(k)])) {
                        code = CodeNotAvailable;
                        text = NotAvailableText;
                    } else if (value <= lower[size_t(k)]) {
                        code = CodeLower;
                        text = m_settings.LowerText;
                    } else if (value >= upper[size_t(k)]) {
                        code = CodeUpper;
                        text = m_settings.UpperText;
                    } else {
                        text = m_settings.UnknownText;
                    }
                }
                TSingleDataString single = list.AddString(text, code, 0);
                if (code == CodeNotAvailable)
                    single.SetValid(false);
                else
                    single.SetColor(uint32_t(code == CodeLower ? m_settings.LowerColor
                            : code == CodeUpper                ? m_settings.UpperColor
                                                               : m_settings.UnknownColor));
                single.SetUsed(used);
            }
        });
        result.KeepIn(*this);
    }
    EndCalculation();
}

QString TGoodBadProcess::GetSettingsText() const
{
    const int type = m_settings.GoodBadTypeID;
    // The type is checked against the range of the name table before it is used as an index; an
    // unexpected number gives an empty name.
    QString text = type >= 0 && type <= gbGoodBadUnknown ? QString::fromLatin1(GoodBadShortNames[type]) : QString();
    text += QLatin1Char('#') + m_settings.LowerText + QLatin1Char('#') + m_settings.UpperText + QLatin1Char('#')
        + m_settings.UnknownText;
    for (const TThresholdArray* thresholds : {&m_settings.Thresholds1, &m_settings.Thresholds2})
        for (const TThreshold& threshold : *thresholds)
            text += threshold.BaseContent + FloatToXMLString(threshold.Value) + QLatin1Char('#')
                + FloatToXMLString(threshold.Percent);
    return text;
}

bool TGoodBadProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    // get_if gives null when the settings belong to another kind of process, and the pointer held
    // may itself be nil; both count as different. The source id is not compared here.
    const auto* other = std::get_if<const TGoodBadCalcObj*>(&settings);
    return type == tpGoodBad && other && *other && m_settings.IsEqual(**other);
}

bool TGoodBadProcess::SaveToXML(pugi::xml_node node) const
{
    // The element and value names must match those in readGoodBadSettings. With a null node
    // nothing is written here, and the base class decides the result.
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
        WriteXMLNodeString(node, QStringLiteral("LowerText"), m_settings.LowerText, false);
        WriteXMLNodeString(node, QStringLiteral("UpperText"), m_settings.UpperText, false);
        WriteXMLNodeString(node, QStringLiteral("UnknownText"), m_settings.UnknownText, false);
        WriteXMLNodeInt(node, QStringLiteral("LowerColor"), m_settings.LowerColor, false);
        WriteXMLNodeInt(node, QStringLiteral("UpperColor"), m_settings.UpperColor, false);
        WriteXMLNodeInt(node, QStringLiteral("UnknownColor"), m_settings.UnknownColor, false);
        writeThresholds(node, "Thresholds1", m_settings.Thresholds1);
        writeThresholds(node, "Thresholds2", m_settings.Thresholds2);
        WriteXMLNodeEnum(node, QStringLiteral("GoodBadTypeID"), TGoodBadNames, m_settings.GoodBadTypeID, false);
    }
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
