/*
 * Runs a page that combines two chosen processes and sends the finished settings to the request
 * receiver. The two sides share one set of helpers, with k (1 or 2) turned into an array index by
 * Side, and each box index also addresses a parallel vector of processes or wavelengths. A new
 * input flows through InputChanged: the field is set, its wavelengths are rebuilt, and the other
 * list is narrowed to what still matches. LoadSettings searches lists that are already filled, so
 * FillInputList and ShowPage have to run before it. Apply reads the boxes once more before it
 * sends anything.
 */
#include "calcdialogs/pages/TableCalcPage.h"

#include "core/ReaderRegistry.h"
#include "core/boxes/UserMessages.h"
#include "core/formats/FormatSettings.h"
#include "data/rules/ParameterList.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/kinds/TableCalcProcess.h"

#include <algorithm>
#include <cmath>

namespace kivo {

TTableCalcPageController::TTableCalcPageController(ICalculationsView* form, TCalculationController* controller)
    : TBuiltPageController(form, controller)
{
    m_factorRule.SetAllowFloat(true);
    m_factorRule.SetMinimumValue(-1e99);
    m_factorRule.SetMaximumValue(1e99);
    // An unreadable or missing multiplier of the run counts as 1.
    TProcessChain* chain = controller ? controller->Chain() : nullptr;
    // The default stays in place unless the chain is ready and its parameter yields a finite
    // number, so an infinite or NaN multiplier never reaches the field.
    double value = 1.0;
    if (IsChainReady(chain) && chain->GetParameters() && chain->GetParameters()->GetDoubleValue(SP_RatioMult, 0, value)
        && std::isfinite(value))
        m_factor = value;
    SetFactor(m_factor);
}

// Number, entry rule and shown text are set together here. Setting one alone would let Apply read
// a different factor from the one on screen.
void TTableCalcPageController::SetFactor(double factor)
{
    m_factor = factor;
    m_factorRule.SetValue(factor);
    m_factorText = FormatFloat3Digits(factor);
}

// The box index is used directly on the candidates, whose entry 0 is a null pointer for the blank
// line. Choosing the blank line therefore gives null, just as no selection does.
TEvaluationProcess* TTableCalcPageController::SelectedOf(int k) const
{
    const TComboState& box = k == 1 ? m_inputBox : m_inputBox2;
    const std::vector<TEvaluationProcess*>& candidates = m_candidates[Side(k)];
    return box.HasSelection() && size_t(box.Index) < candidates.size() ? candidates[size_t(box.Index)] : nullptr;
}

// The held input wins over the box; the selection only counts while the field is still null.
TEvaluationProcess* TTableCalcPageController::InputProcess(int32_t slot)
{
    const int k = slot == 1 ? 1 : 2;
    TEvaluationProcess* held = InputField(k);
    return held ? held : SelectedOf(k);
}

void TTableCalcPageController::FillInputList(TProcessCaptionList list)
{
    if (list.empty())
        return;
    FInputList = std::move(list);
    // The inputs are forgotten only after an Apply that had both of them and a receiver, or before
    // the first Apply. After an Apply that stopped for a missing input, the half-made choice
    // survives the refill.
    if (m_freshInputs) {
        FInput1 = nullptr;
        FInput2 = nullptr;
    }
    // The order matters when inputs are kept: list 1 is filtered by the old second input and may
    // drop the first, then list 2 is filtered by what is left of the first.
    FillInputs(1);
    FillInputs(2);
    BuildWavelengths(1);
    BuildWavelengths(2);
    Changed();
}

void TTableCalcPageController::FillInputs(int k)
{
    TComboState& box = InputBoxOf(k);
    std::vector<TEvaluationProcess*>& candidates = m_candidates[Side(k)];
    TEvaluationProcess*& input = InputField(k);
    const TEvaluationProcess* other = k == 1 ? FInput2 : FInput1;
    TProcessChain* chain = FController ? FController->Chain() : nullptr;
    box.Items.clear();
    box.Index = -1;
    candidates.clear();
    if (FInputList) {
        for (const auto& [caption, process] : *FInputList) {
            // With no other input chosen there is nothing to match against, so every process is
            // offered. Whichever list is being filled, the first input's ID is passed first and
            // the second's after it. Without a chain nothing can be matched, and the list stays
            // empty.
            if (other) {
                // Only what the other input can be combined with.
                const int32_t first = k == 1 ? process->GetID() : other->GetID();
                const int32_t second = k == 1 ? other->GetID() : process->GetID();
                if (!chain || !TTableCalcProcess::SourcesMatch(*chain, first, second, {}, {}, -1, -1, false))
                    continue;
            }
            // The blank entry is added only once a real one follows, so a list without matches is
            // completely empty. Adding to both containers together keeps box index and candidate
            // index equal.
            if (candidates.empty()) {
                candidates.push_back(nullptr);
                box.Items << QString();
            }
            candidates.push_back(process);
            box.Items << caption;
        }
    }
    // The search starts behind the blank entry, and an empty list must not be stepped into. An
    // input that is no longer offered is cleared, so the field never holds a process its own list
    // lacks.
    const auto it = std::find(candidates.begin() + (candidates.empty() ? 0 : 1), candidates.end(), input);
    if (input && it != candidates.end())
        box.Index = int(it - candidates.begin());
    else
        input = nullptr;
}

// The box is disabled while an existing process is being edited, and a selection is then ignored:
// the sources of that process stay as they are.
void TTableCalcPageController::InputSelected(int index)
{
    if (!m_inputBox.Enabled || index < 0 || index >= m_inputBox.Items.size())
        return;
    m_inputBox.Index = index;
    InputChanged(1);
}

void TTableCalcPageController::SecondInputSelected(int index)
{
    if (!m_inputBox2.Enabled || index < 0 || index >= m_inputBox2.Items.size())
        return;
    m_inputBox2.Index = index;
    InputChanged(2);
}

// The field must be set first, because both the wavelengths and the other list's filter read it.
// Choosing the blank entry sets it to null, which opens the other list to every process again.
void TTableCalcPageController::InputChanged(int k)
{
    InputField(k) = SelectedOf(k);
    BuildWavelengths(k);
    FillInputs(k == 1 ? 2 : 1);
    Changed();
    FormDataChanged(InputField(k));
}

// Index bookkeeping: m_wlIndex counts wavelengths from 0 with -1 for "All", while the box has
// "All" at 0 and so runs one higher. Only an input with more than one wavelength gets a box;
// otherwise the label stands in.
void TTableCalcPageController::BuildWavelengths(int k)
{
    const size_t s = Side(k);
    const size_t o = 1 - s;
    TComboState& box = m_wlBox[s];
    m_wlIndex[s] = -1;
    box.Items.clear();
    box.Index = -1;
    const TEvaluationProcess* input = InputField(k);
    m_wavelengths[s] = GetWavelengthEntries(input, IsExtendedReaderInUse());
    const int count = int(m_wavelengths[s].size());
    if (count > 1) {
        box.Visible = true;
        box.Items << QStringLiteral("All");
        for (const TWavelengthEntry& entry : m_wavelengths[s])
            box.Items << entry.Text;
        // With three wavelengths and nothing chosen, side 1 takes index 0, and building side 2
        // then takes 0 + 1 = 1. The steps wrap round: with two wavelengths and side 1 on index 1,
        // side 2 gets 1 + 1 >= 2 and so 0.
        if (FInput1 && FInput1 == FInput2) {
            // The same process twice starts on two different wavelengths.
            if (k == 1) {
                if (m_wlIndex[o] == -1) {
                    m_wlIndex[s] = 0;
                    // More than two items means "All" and at least two wavelengths, so item 2
                    // exists. On the first build the other box is still empty and is left alone;
                    // its own build picks the neighbour.
                    if (m_wlBox[o].Items.size() > 2) {
                        m_wlBox[o].Index = 2;
                        m_wlIndex[o] = 1;
                    }
                } else {
                    m_wlIndex[s] = m_wlIndex[o] - 1 < 0 ? count - 1 : m_wlIndex[o] - 1;
                }
            } else {
                if (m_wlIndex[o] == -1) {
                    m_wlIndex[s] = 1;
                    if (m_wlBox[o].Items.size() > 1) {
                        m_wlBox[o].Index = 1;
                        m_wlIndex[o] = 0;
                    }
                } else {
                    m_wlIndex[s] = m_wlIndex[o] + 1 >= count ? 0 : m_wlIndex[o] + 1;
                }
            }
        }
        box.Index = m_wlIndex[s] + 1;
    } else {
        box.Visible = false;
        m_wlLabel[s] = count == 1 ? m_wavelengths[s].front().Text : QStringLiteral("-");
        // A single wavelength is selected outright, although the hidden box keeps index -1.
        if (count == 1)
            m_wlIndex[s] = 0;
    }
    // This also runs the linking: when two different inputs both have boxes, the new "All" puts
    // the other side back to "All" as well.
    WavelengthChanged(k);
}

void TTableCalcPageController::WavelengthSelected(int k, int index)
{
    TComboState& box = m_wlBox[Side(k)];
    if (index < 0 || index >= box.Items.size())
        return;
    box.Index = index;
    WavelengthChanged(k);
    Changed();
}

// Keeps the two boxes in step. Choosing item 3 sets the own index to 2, and if the other box
// stands on "All" it moves to item 3 too, provided its list is that long. Another box already on a
// wavelength is not touched.
void TTableCalcPageController::WavelengthChanged(int k)
{
    const size_t s = Side(k);
    const size_t o = 1 - s;
    TComboState& own = m_wlBox[s];
    TComboState& other = m_wlBox[o];
    // A single wavelength has no "All" to pass on; the other side keeps its choice.
    const bool linked = own.Visible && other.Visible;
    if (own.Index > 0) {
        m_wlIndex[s] = own.Index - 1;
        if (linked && other.Index <= 0 && own.Index < other.Items.size()) {
            other.Index = own.Index;
            m_wlIndex[o] = other.Index - 1;
        }
    } else if (linked) {
        // "All" on one side is "All" on both.
        other.Index = own.Index;
        m_wlIndex[s] = -1;
        m_wlIndex[o] = -1;
    } else if (own.Visible) {
        m_wlIndex[s] = -1;
    }
    FormDataChanged();
}

void TTableCalcPageController::ReapplyDecimalSeparators()
{
    m_factorRule.ReapplyDecimalSeparator(CurrentDecimalSeparator(), m_factorText);
    Changed();
}

void TTableCalcPageController::ShowPage()
{
    m_factorRule.ReapplyDecimalSeparator(CurrentDecimalSeparator(), m_factorText);
    // Typing changes only the text and the rule, so an entry that was never applied is replaced
    // here by the last applied or loaded factor.
    SetFactor(m_factor);
    // The operations are built once and the vector is not extended afterwards. That matters
    // because m_operation points into it, and growing it could leave that pointer dangling. The
    // position in the name list becomes the operation's ID.
    if (m_operationBox.Items.isEmpty()) {
        const QStringList names = TTableCalcProcess::GetCalcNames();
        for (int i = 0; i < names.size(); ++i) {
            TTableCalcObj operation;
            operation.TableCalcTypeID = TRangeCalc(i);
            m_operations.push_back(operation);
            m_operationBox.Items << operation.GetCalcCaption();
        }
    }
    // Every showing starts at "divided by".
    m_operationBox.Index = m_operationBox.Items.size() < 2 ? -1 : 1;
    m_operation = m_operationBox.HasSelection() ? &m_operations[size_t(m_operationBox.Index)] : nullptr;
    OperationChanged();
    m_inputBox.Enabled = m_inputBox2.Enabled = FEditedProcess == nullptr;
    for (int k : {1, 2}) {
        const std::vector<TEvaluationProcess*>& candidates = m_candidates[Side(k)];
        const auto it = std::find(candidates.begin(), candidates.end(), InputField(k));
        if (InputField(k) && it != candidates.end())
            InputBoxOf(k).Index = int(it - candidates.begin());
    }
    // Each showing rebuilds both sides, so an earlier wavelength choice does not carry over.
    BuildWavelengths(1);
    BuildWavelengths(2);
    Changed();
}

void TTableCalcPageController::OperationSelected(int index)
{
    if (index < 0 || index >= m_operationBox.Items.size())
        return;
    m_operationBox.Index = index;
    OperationChanged();
    Changed();
}

// Falls back to the first operation when none is selected, then points m_operation at the matching
// entry. The factor is shown for a division only.
void TTableCalcPageController::OperationChanged()
{
    if (!m_operationBox.HasSelection() && !m_operationBox.Items.isEmpty())
        m_operationBox.Index = 0;
    m_operation = m_operationBox.HasSelection() ? &m_operations[size_t(m_operationBox.Index)] : nullptr;
    m_factorVisible = m_operation && m_operation->TableCalcTypeID == RGCALCID_DIV;
    FormDataChanged();
}

// The text is kept even when the rule rejects it; m_factor changes only when Apply finds the entry
// valid.
void TTableCalcPageController::FactorEntered(const QString& text)
{
    m_factorRule.Validate(text);
    m_factorText = text;
    FormDataChanged();
}

int TTableCalcPageController::IndexFromBox(int k) const
{
    const TComboState& box = m_wlBox[Side(k)];
    if (!box.Visible || !box.HasSelection() || box.Index == 0)
        return -1;
    return box.Index - 1;
}

bool TTableCalcPageController::Apply()
{
    // Stays false on the early ways out below, which is what makes the next FillInputList keep the
    // inputs.
    m_freshInputs = false;
    if (m_operationBox.HasSelection()) {
        m_operation = &m_operations[size_t(m_operationBox.Index)];
        if (m_inputBox.HasSelection())
            FInput1 = SelectedOf(1);
        if (m_inputBox2.HasSelection())
            FInput2 = SelectedOf(2);
    }
    if (FInput1 && FInput2 && m_operation) {
        if (!Requests())
            return true;
        m_freshInputs = true;
        for (int k : {1, 2})
            m_wlIndex[Side(k)] = IndexFromBox(k);
        if (!m_factorRule.IsValid()) {
            Inform(QStringLiteral("Please insert a valid multiplication factor!"), InvalidValueCaption());
            return true;
        }
        m_factor = m_factorRule.FloatValue();
        // Turns an index into the pair the calculation filters by. Index 1 gives the channel name
        // and chromatic index of the second wavelength; -1 or an index past the end gives an empty
        // name and -1. A hidden box reads as -1, so an input with one wavelength is sent
        // unfiltered.
        const auto filter = [this](int k, QString& channel, int32_t& chromatic) {
            const int index = m_wlIndex[Side(k)];
            const bool all = index < 0 || size_t(index) >= m_wavelengths[Side(k)].size();
            channel = all ? QString() : m_wavelengths[Side(k)][size_t(index)].Entry.ChannelName;
            chromatic = all ? -1 : m_wavelengths[Side(k)][size_t(index)].Entry.ChromaticIndex;
        };
        // Both filters are written on every Apply, so nothing remains from an earlier one in the
        // stored operation.
        filter(1, m_operation->Channel1Filter, m_operation->Chrom1Filter);
        filter(2, m_operation->Channel2Filter, m_operation->Chrom2Filter);
        m_operation->RatioFactor = m_factor;
        // The second input is named only for a new calculation; a change goes out with the target
        // as Target built it.
        TCalcTarget target = Target();
        if (!target.Change)
            target.SecondInput = InputProcess(2);
        Requests()->DlgConfirmedTableCalc(target, *m_operation);
        return true;
    }
    if (!m_operation || !FInput1)
        Inform(QStringLiteral("Please select a first process!"), QStringLiteral("Incomplete Input"));
    else
        Inform(QStringLiteral("Please select a second process!"), QStringLiteral("Incomplete Input"));
    return true;
}

void TTableCalcPageController::LoadSettings(int32_t firstSource, int32_t secondSource, TRangeCalc operation,
    double factor, const QString& firstChannel, const QString& secondChannel, int32_t firstChromatic,
    int32_t secondChromatic)
{
    SetFactor(factor);
    FInput1 = nullptr;
    FInput2 = nullptr;
    for (int k : {1, 2}) {
        const int32_t number = k == 1 ? firstSource : secondSource;
        const std::vector<TEvaluationProcess*>& candidates = m_candidates[Side(k)];
        for (size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i] && candidates[i]->GetID() == number) {
                InputBoxOf(k).Index = int(i);
                InputField(k) = candidates[i];
                break;
            }
    }
    // Both sources must be found among the candidates. If one is missing, the operation and
    // wavelengths are not loaded.
    if (!FInput1 || !FInput2) {
        Stop(QStringLiteral("Unable to change calculation settings!\rBase process not found!"),
            QStringLiteral("Change Calculation Settings Error"));
        Changed();
        return;
    }
    for (size_t i = 0; i < m_operations.size(); ++i)
        if (m_operations[i].TableCalcTypeID == operation)
            m_operationBox.Index = int(i);
    OperationChanged();
    // The lists must exist before the stored wavelengths can be looked up. The loop below then
    // writes the indexes directly instead of going through WavelengthChanged, whose linking could
    // alter the other side of a stored pair.
    BuildWavelengths(1);
    BuildWavelengths(2);
    for (int k : {1, 2}) {
        const size_t s = Side(k);
        TComboState& box = m_wlBox[s];
        if (!box.Visible)
            continue;
        const QString& channel = k == 1 ? firstChannel : secondChannel;
        const int32_t chromatic = k == 1 ? firstChromatic : secondChromatic;
        // Name and chromatic index only count as a pair; if either is absent, the side is set to
        // "All".
        if (channel.isEmpty() || chromatic == -1) {
            box.Index = 0;
            m_wlIndex[s] = -1;
            continue;
        }
        // A stored wavelength the input does not have leaves the side on the default from
        // BuildWavelengths.
        for (size_t i = 0; i < m_wavelengths[s].size(); ++i) {
            const TChannelChrom& entry = m_wavelengths[s][i].Entry;
            if (entry.ChannelName == channel && entry.ChromaticIndex == chromatic) {
                m_wlIndex[s] = int(i);
                const int at = int(box.Items.indexOf(m_wavelengths[s][i].Text));
                if (at >= 0)
                    box.Index = at;
                break;
            }
        }
    }
    Changed();
}

} // namespace kivo
