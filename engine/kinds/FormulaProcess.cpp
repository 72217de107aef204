/*
 * Evaluates a formula for each cycle of the data groups that the concerned contents let through,
 * and keeps one result per source item. Calculate binds the formula's well and content operands to
 * getters that read a TOperandIndex, built anew for each item. The current channel, chromatic,
 * well, group and cycle sit in members that the getters or the source's operand callback read, so
 * they must be set before the formula is evaluated. Getters and callback refer to locals of
 * Calculate or to this process and are taken off again at the end.
 */
#include "engine/kinds/FormulaProcess.h"

#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "core/errors/HandledException.h"
#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/KindSupport.h"
#include "engine/kinds/fits/GroupResult.h"
#include "model/FormulaText.h"
#include "model/Statistics.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace kivo {

// The two marks are compared literally with the unit string and are stored in its place, so other
// texts here would turn the units of stored processes into plain text.
const QString TFormulaProcess::ParentUnit = QStringLiteral("#parent#");
const QString TFormulaProcess::NoUnit = QStringLiteral("#none#");

namespace {

const QString kFormulaSender = QStringLiteral("TFormulaProcess");

// The unit kinds 1 to 15 by their unit text with the value class of their results.
constexpr TValueClass UnitKindClasses[] = {vUnknown, vRawData, vOd, vmOD, vTrans, vFP, vRawData, vRawData, vRawData,
    vRawData, vTemp, vPercentCalc, vCycleTimeS, vConcentration, vTwoDigits, vMPDimensions};
// For a text that matches no known unit; PrepareUnit keeps the text itself beside it.
constexpr uint8_t kFormulaTextUnitKind = 16;

// The position in UnitKindClasses is the unit kind. The search starts at 1, so kind 0, which
// PrepareUnit uses for no unit, is never matched.
std::pair<uint8_t, TValueClass> unitOfText(const QString& text)
{
    for (uint8_t kind = 1; kind < std::size(UnitKindClasses); ++kind)
        if (text == QString::fromUtf8(UnitTexts[kind]))
            return {kind, UnitKindClasses[kind]};
    return {kFormulaTextUnitKind, vUnknown};
}

TFormulaObject readFormulaSettings(pugi::xml_node node)
{
    TFormulaObject settings;
    const pugi::xml_node element = node.child("Formula");
    uint8_t code = feOK;
    std::unique_ptr<TFormula> formula = element ? CreateFormulaFromXML(element, code) : nullptr;
    // A missing element and an unreadable formula are reported with different texts. If the report
    // returns, the settings go on without a formula and Calculate ends as not ready.
    if (!formula) {
        const QString userText = element ? QStringLiteral("Creating Formula Process. Formula invalid: ")
                + FormulaErrorCaption(code) + QLatin1Char('!')
                                         : QStringLiteral("Creating Formula Process. Formula missing!");
        ReportHandledError(kFormulaSender, QStringLiteral("Missing or wrong formula!"),
            QStringLiteral("EHandledException"), userText, QStringLiteral("TFormulaProcess.Create"), true);
    }
    settings.SetFormula(std::move(formula));
    // Every entry is stored with a ";" behind it: the empty piece after the last one is no entry.
    QStringList contents
        = SplitText(ReadXMLNodeString(node, QStringLiteral("ConcernedContents"), {}, false), QLatin1Char(';'));
    contents.removeAll(QString());
    settings.SetConcernedContents(contents);
    settings.UnitString = ReadXMLNodeString(node, QStringLiteral("UnitString"), {}, false);
    settings.DisplayText = ReadXMLNodeString(node, QStringLiteral("DisplayText"), {}, false);
    return settings;
}

// The operand values of the items of one channel and chromatic by first well and by content and group: what the
// source's GetOperandValuesByWell and GetOperandValuesByContent give, without walking every group for each operand
// of each well and cycle. The values are read once.
class TOperandIndex {
public:
    // Dilutions and values are copied, so the list may be a temporary, as it is in Calculate. A
    // data group stands under its first well; without a content or group there it cannot be found
    // as an operand.
    explicit TOperandIndex(const TEvaluationDataList& items)
    {
        for (const TEvaluationData* item : items)
            for (int g = 0; g < item->AllDataGroupCount(); ++g) {
                const TDataGroup* group = item->GetAllDataGroup(g);
                const TWell* well = group->GetWell(0);
                if (!well || !well->Content() || !well->Group())
                    continue;
                const int entry = int(m_entries.size());
                TEntry& added = m_entries.emplace_back();
                added.Dilution = well->Content()->Dilution;
                added.Values.reserve(size_t(group->DataCount()));
                for (int k = 0; k < group->DataCount(); ++k)
                    added.Values.push_back(group->GetValue(k));
                // Replicates share a content and group, and several groups may share a first well,
                // so a key leads to a list of entries.
                m_byWell[well->Name()].push_back(entry);
                m_byContent[{well->Content()->Name(), well->Group()->Name()}].Entries.push_back(entry);
            }
    }

    struct TContentEntries {
        std::vector<int> Entries;
        std::vector<std::optional<double>> Means; // none: no value at that cycle
        // Tells a cycle not yet looked at from one that has no value, so that the latter is not
        // collected again for every well.
        std::vector<bool> Done;
    };

    // The entries of a first well, or nil; stable while the index lives.
    const std::vector<int>* WellEntries(const QString& well) const
    {
        const auto found = m_byWell.constFind(well);
        return found != m_byWell.constEnd() ? &*found : nullptr;
    }

    // Not const, because ContentMean stores its results in the entries returned.
    TContentEntries* ContentEntries(const QString& content, const QString& group)
    {
        const auto found = m_byContent.find({content, group});
        return found != m_byContent.end() ? &*found : nullptr;
    }

    // A content operand takes the mean of its values: it is given the mean, which reads the same, made once per
    // content, group and cycle instead of once per well.
    void ContentMean(TContentEntries* entries, int index, TDArray& values)
    {
        if (!entries || index < 0)
            return;
        // The cache grows with the highest cycle asked for; the new places start as not done.
        if (size_t(index) >= entries->Done.size()) {
            entries->Done.resize(size_t(index) + 1, false);
            entries->Means.resize(size_t(index) + 1);
        }
        // If the entries hold 10, 12 and 14 at a cycle, the first request stores 12 and later
        // wells of the group read it from there. Without any value the slot stays empty and
        // nothing is added for the operand.
        if (!entries->Done[size_t(index)]) {
            TDArray numbers;
            Collect(&entries->Entries, false, index, numbers);
            entries->Means[size_t(index)] = numbers.empty() ? std::nullopt : std::optional<double>(ArrayMean(numbers));
            entries->Done[size_t(index)] = true;
        }
        if (const std::optional<double>& mean = entries->Means[size_t(index)])
            values.push_back(*mean);
    }

    // The dilution belongs to the data group and ignores the cycle. An entry with fewer cycles
    // than asked for adds nothing, so the caller may get an empty list.
    void Collect(const std::vector<int>* entries, bool dilution, int index, TDArray& values) const
    {
        if (!entries)
            return;
        for (int entry : *entries) {
            const TEntry& e = m_entries[size_t(entry)];
            if (dilution)
                values.push_back(e.Dilution);
            else if (size_t(index) < e.Values.size())
                values.push_back(e.Values[size_t(index)]);
        }
    }

private:
    struct TEntry {
        double Dilution = 0;
        std::vector<double> Values;
    };

    // The maps hold positions in this vector; pointers would break when it grows in the
    // constructor.
    std::vector<TEntry> m_entries;
    QHash<QString, std::vector<int>> m_byWell;
    QHash<std::pair<QString, QString>, TContentEntries> m_byContent;
};

// A well or content operand bound to the index: its name is resolved once per item (a named well) or data group
// (the current well, a content of the current group), not per value.
struct TBoundOperand {
    enum TKind { CurrentWell, CurrentDilution, NamedWell, Content };
    // Decides which pointer below is used: Contents for a content, Wells for the other three
    // kinds.
    TKind Kind = NamedWell;
    QString Name;
    // Both pointers lead into the current TOperandIndex and have to be set again after it is
    // replaced. Null means that the name has no entries, and the operand then gets no values.
    const std::vector<int>* Wells = nullptr;
    TOperandIndex::TContentEntries* Contents = nullptr;
};

// The concerned contents as filters: any of the content entries and any of the "Group " entries, both when both
// kinds are given; nothing is filtered without entries or when the first is "All".
class TConcernedWells {
public:
    // "S1", "S2" and "Group A" let the wells of S1 and S2 in group A through, but neither S1 in
    // group B nor another content in group A. "All" counts only as the first entry.
    explicit TConcernedWells(const QStringList& entries)
    {
        if (entries.isEmpty() || entries.first() == QLatin1String("All"))
            return;
        const QString groupMark = QStringLiteral("Group ");
        for (const QString& entry : entries) {
            if (entry.contains(groupMark))
                m_groups.insert(entry.mid(groupMark.size()));
            else
                m_contents.insert(entry);
        }
    }

    // The well must have a content and a group; the caller checks both first.
    bool Contains(const TWell& well) const
    {
        return (m_contents.isEmpty() || m_contents.contains(well.Content()->Name()))
            && (m_groups.isEmpty() || m_groups.contains(well.Group()->Name()));
    }

private:
    QSet<QString> m_contents;
    QSet<QString> m_groups;
};

} // namespace

TFormulaProcess::TFormulaProcess(TProcessChain* chain, int32_t basedOnProcID, const TFormulaObject& settings)
    : TBasedOnProcess(chain, tpFormula)
{
    m_basedOnProcID = basedOnProcID;
    m_settings.Assign(&settings);
    Calculate();
}

TFormulaProcess::TFormulaProcess(pugi::xml_node node, TProcessChain* chain)
    : TFormulaProcess(chain, ReadSourceID(node, chain), readFormulaSettings(node))
{ }

// For the parent's unit it follows a chain of formulas up to the first one with a unit of its own,
// or to a source of another kind. There the first item decides, its text before its unit kind. A
// source without data gives "-".
QString TFormulaProcess::GetUnitString() const
{
    if (m_settings.UnitString == NoUnit)
        return {};
    if (m_settings.UnitString != ParentUnit)
        return m_settings.UnitString;
    if (!IsChainReady(m_chain))
        return {};
    // Falls back on the stored ID while no source is connected.
    const TEvaluationProcess* source = m_source ? m_source : m_chain->GetProcessByID(m_basedOnProcID);
    if (!source)
        return {};
    if (const auto* formula = dynamic_cast<const TFormulaProcess*>(source))
        return formula->GetUnitString();
    const TEvaluationData* first = source->GetData(0);
    if (!first)
        return QStringLiteral("-");
    if (!first->UnitText.isEmpty())
        return first->UnitText;
    return first->UnitKind < std::size(UnitTexts) ? QString::fromUtf8(UnitTexts[first->UnitKind]) : QString();
}

void TFormulaProcess::ChangeSettings(const TFormulaObject* settings)
{
    if (RefuseDuringCalculation(kFormulaSender, QStringLiteral("TFormulaProcess.ChangeSettings")))
        return;
    // Incomplete settings are ignored and the present ones stay in force.
    if (!settings || !settings->Formula() || settings->GetConcernedContentCount() == 0)
        return;
    // Compared only when the present settings are complete, so a process that was read without a
    // formula takes the first usable one.
    if (m_settings.Formula() && m_settings.GetConcernedContentCount() > 0 && m_settings.IsEqual(settings))
        return;
    m_settings.Assign(settings);
    Recalculate();
}

void TFormulaProcess::Calculate()
{
    TBasedOnProcess::Calculate();
    if (!m_ready)
        return;
    TFormula* formula = m_settings.Formula();
    if (!formula) {
        m_ready = false;
        return;
    }
    // The request is filled from the members when the source asks, not when the callback is set,
    // and so describes the cycle being evaluated.
    m_source->OnGetOperand = [this](TOperandRequest& request) {
        request.WellName = m_currentWell;
        request.ChannelName = m_currentChannel;
        request.ChromaticText = m_currentChromatic;
        request.ValueIndex = m_currentIndex;
        request.GroupName = m_currentGroup;
    };
    std::unique_ptr<TOperandIndex> operands;
    std::vector<TBoundOperand> bound;
    // Only well and content operands are bound; the others keep their own way of getting values.
    // "x" is the current well, "dil(x)" its dilution, and another name is a fixed well.
    ForEachOperand(formula, [&](formulas::TParameter& operand) {
        TBoundOperand binding;
        if (operand.ParamType() == tParamWell) {
            binding.Name = static_cast<const TWellParameter&>(operand).WellName();
            binding.Kind = binding.Name == QLatin1String("dil(x)") ? TBoundOperand::CurrentDilution
                : binding.Name == QLatin1String("x")               ? TBoundOperand::CurrentWell
                                                                   : TBoundOperand::NamedWell;
        } else if (operand.ParamType() == tParamContent) {
            binding.Name = static_cast<const TContentParameter&>(operand).ContentName();
            binding.Kind = TBoundOperand::Content;
        } else {
            return;
        }
        // The getter remembers the position, because the vector may still move its elements while
        // operands are being added.
        const size_t slot = bound.size();
        bound.push_back(binding);
        // Takes operands and bound by reference, so it sees each new index and binding without
        // being set again.
        operand.SetNumberGetter([&, slot](TDArray& values) {
            const TBoundOperand& b = bound[slot];
            const int index = std::max(m_currentIndex, 0);
            if (b.Kind == TBoundOperand::Content)
                operands->ContentMean(b.Contents, index, values);
            else
                operands->Collect(b.Wells, b.Kind == TBoundOperand::CurrentDilution, index, values);
        });
    });

    const TConcernedWells concerned(m_settings.ConcernedContents());
    const std::unique_ptr<TEvaluationDataList> items = m_source->GetDataList({}, {});
    for (const TEvaluationData* item : *items) {
        TGroupResult result(*item, true);
        m_currentChannel = item->GetChannelName();
        m_currentChromatic = item->Chromatic() ? item->Chromatic()->GetIndexText() : QString();
        // Replacing the index frees the one the bindings point into. Named wells are bound again
        // at once; the current well and the contents depend on the group and follow before its
        // first evaluation.
        operands = std::make_unique<TOperandIndex>(*m_source->GetDataList(m_currentChannel, m_currentChromatic));
        for (TBoundOperand& b : bound)
            if (b.Kind == TBoundOperand::NamedWell)
                b.Wells = operands->WellEntries(b.Name);
        // Has to come before the unit kind is read, since each value is added with it.
        PrepareUnit(result.Item(), *item);
        const uint8_t unitKind = result.Item().UnitKind;
        result.AddGroups([&](const TDataGroup& group, TSingleDataList& list, double&) {
            const TWell* well = group.GetWell(0);
            if (!well || !well->Content() || !well->Group() || !concerned.Contains(*well))
                return false;
            // Set before the cycles are evaluated: the content operands below look in this group,
            // and the callback reports both names.
            m_currentWell = well->Name();
            m_currentGroup = well->Group()->Name();
            for (TBoundOperand& b : bound) {
                if (b.Kind == TBoundOperand::Content)
                    b.Contents = operands->ContentEntries(b.Name, m_currentGroup);
                else if (b.Kind != TBoundOperand::NamedWell)
                    b.Wells = operands->WellEntries(m_currentWell);
            }
            for (int l = 0; l < group.DataCount(); ++l) {
                m_currentIndex = l;
                // Unused cycles are not evaluated but still added as NaN, which keeps the
                // positions. A used cycle whose formula gives no number becomes invalid, while its
                // used flag follows the source.
                const bool used = group.IsValueUsed(l);
                double value = SharedNaN;
                TFormulaValue evaluated;
                if (used && formula->EvaluateValue(evaluated))
                    value = evaluated.ToDouble();
                TSingleData single = list.Add(value, unitKind);
                if (std::isnan(value))
                    single.SetValid(false);
                single.SetUsed(used);
            }
            return true;
        });
        result.KeepIn(*this);
    }
    // Nothing may call back into this calculation once it is over.
    ForEachOperand(formula, [](formulas::TParameter& operand) { operand.SetNumberGetter({}); });
    m_source->OnGetOperand = nullptr;
    EndCalculation();
}

// The parent's unit is copied from the source item together with its number format. A text equal
// to a known unit takes that kind and its value class; other texts get kind 16 and are shown as
// written.
void TFormulaProcess::PrepareUnit(TEvaluationData& result, const TEvaluationData& item)
{
    if (m_settings.UnitString == ParentUnit) {
        result.UnitKind = item.UnitKind;
        result.UnitText = item.UnitText;
        result.NumberFormat = item.NumberFormat;
    } else if (m_settings.UnitString == NoUnit) {
        result.UnitKind = 0;
        result.NumberFormat = GetResultNumberFormat(this, &result, vNone);
    } else {
        const auto [kind, valueClass] = unitOfText(m_settings.UnitString);
        result.UnitKind = kind;
        result.UnitText = m_settings.UnitString;
        result.NumberFormat = GetResultNumberFormat(this, nullptr, valueClass);
    }
}

QString TFormulaProcess::GetSettingsText() const
{
    QString text = m_settings.DisplayText;
    QString formula;
    // A formula that cannot be written as text is left out, while the "#" and the contents remain:
    // for S1 and S2 the text ends in "#S1;S2;".
    if (FormulaToText(m_settings.Formula(), formula))
        text += formula;
    text += QLatin1Char('#');
    for (const QString& content : m_settings.ConcernedContents())
        text += content + QLatin1Char(';');
    return text;
}

bool TFormulaProcess::IsEqualProcess(TProcessType type, const TProcessSettings& settings) const
{
    const auto* other = std::get_if<const TFormulaObject*>(&settings);
    // Another kind of settings or a null pointer is never equal.
    return type == tpFormula && other && *other && m_settings.IsEqual(*other);
}

bool TFormulaProcess::SaveToXML(pugi::xml_node node) const
{
    if (node) {
        WriteXMLNodeInt(node, QStringLiteral("BasedOnProcID"), m_basedOnProcID, false);
        if (const TFormula* formula = m_settings.Formula())
            formula->SaveToXML(node);
        // S1 and S2 are stored as "S1;S2;", the form readFormulaSettings splits again. Without
        // contents the node is left out and reads back as an empty text.
        if (m_settings.GetConcernedContentCount() > 0) {
            QString contents;
            for (const QString& content : m_settings.ConcernedContents())
                contents += content + QLatin1Char(';');
            WriteXMLNodeString(node, QStringLiteral("ConcernedContents"), contents, false);
        }
        // Stored as chosen: a reopened formula follows its source's unit again.
        WriteXMLNodeString(node, QStringLiteral("UnitString"), m_settings.UnitString, false);
        WriteXMLNodeString(node, QStringLiteral("DisplayText"), m_settings.DisplayText, false);
    }
    return TBasedOnProcess::SaveToXML(node);
}

} // namespace kivo
