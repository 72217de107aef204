/*
 * Ties a curve fit to its source process, shows a wait box while it recalculates, and answers
 * questions about the fit results kept per channel/chromatic record and plate group. The
 * index-only accessors mostly read the first record, while look-ups by channel and chromatic
 * search the records from the back. The records' contents are only read here, except for the
 * display flag, which is set per group across the records and can be turned into text and back.
 */
#include "engine/kinds/fits/FitCalcProcess.h"

#include "engine/EngineState.h"
#include "engine/ProcessChain.h"
#include "model/Calculators.h"

namespace kivo {

const QString TFitCalcProcessBase::WaitTitle = QStringLiteral("Calculating - please wait!");
const QString TFitCalcProcessBase::WaitText = QStringLiteral("Calculating ...");
const QString TFitCalcProcess::NoConcentrationsText = QStringLiteral("No Concentrations");

// ---- TFitCalcProcessBase

TFitCalcProcessBase::TFitCalcProcessBase(TProcessChain* chain, TProcessType type, int32_t basedOnProcID)
    : TRangeBasedProcess(chain, type)
{
    m_basedOnProcID = basedOnProcID;
    if (IsChainReady(m_chain))
        m_source = m_chain->GetProcessByID(basedOnProcID);
}

TFitCalcProcessBase::TFitCalcProcessBase(TProcessChain* chain, TProcessType type, int32_t basedOnProcID, TRange* range)
    : TRangeBasedProcess(chain, type, range)
{
    m_basedOnProcID = basedOnProcID;
    if (IsChainReady(m_chain))
        m_source = m_chain->GetProcessByID(basedOnProcID);
}

int32_t TFitCalcProcessBase::GetSourceID() const
{
    // Reads the bound source and not m_basedOnProcID, so the answer is -1 as long as the source
    // has not been looked up, even though its ID is known.
    return m_source ? m_source->GetID() : -1;
}

void TFitCalcProcessBase::Recalculate(int32_t id)
{
    // The box's repaints let the user's commands in: the chain must not change under the fit.
    TCalculationGuard guard;
    // A box that is already up belongs to whoever opened it, so it is neither replaced here nor
    // closed at the end.
    const bool opened = !m_busyWindow;
    if (opened)
        m_busyWindow = ShowWaitMessage(WaitTitle, WaitText);
    // Closing in a destructor takes the box down on an exception too. As closer is declared after
    // guard, it is destroyed first, and the box closes while the guard still holds.
    struct TCloseOwnBox {
        TProgressBoxPtr* box;
        ~TCloseOwnBox()
        {
            if (box)
                CloseProgressMessage(*box);
        }
    } closer {opened ? &m_busyWindow : nullptr};
    TRangeBasedProcess::Recalculate(id);
}

std::vector<TFitGroupState> TFitCalcProcessBase::GetFitStates() const
{
    std::vector<TFitGroupState> states;
    const int count = GetGroupCount();
    // A negative count cast to size_t would ask for an enormous reservation, hence the clamp; the
    // loop below then does not run.
    states.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        states.push_back({GetGroupName(i), GetFitErrorCode(i)});
    return states;
}

void TFitCalcProcessBase::TransformCurveValues(TDArray& y) const
{
    // The raw data's transformer only decides whether y is converted at all. The conversion itself
    // uses the transformer copied for the source process and overwrites y in place.
    const TEvaluationProcess* raw = m_chain ? m_chain->GetRawDataProcess() : nullptr;
    const TValueTransformer* display = raw ? raw->Transformer() : nullptr;
    if (!display || (display->Kind() != dsAbsAsmOD && display->Kind() != dsAbsAsTrans))
        return;
    // The source's transformer, as the process takes it over after each calculation.
    std::unique_ptr<TValueTransformer> transformer;
    CopyValueTransformer(transformer, m_basedOnProcID);
    for (double& value : y)
        value = transformer->Transform(value);
}

// ---- TFitCalcProcess

const TResultRecGrp* TFitCalcProcess::FirstRecordGroup(int index) const
{
    // The order of the tests matters: front() must not be called on an empty array, and a negative
    // index would turn into a huge size_t.
    if (m_groupResults.empty() || index < 0 || size_t(index) >= m_groupResults.front().groups.size())
        return nullptr;
    return &m_groupResults.front().groups[size_t(index)];
}

int TFitCalcProcess::GetGroupCount() const
{
    return m_groupResults.empty() ? 0 : int(m_groupResults.front().groups.size());
}

QString TFitCalcProcess::GetGroupName(int index) const
{
    const TResultRecGrp* group = FirstRecordGroup(index);
    return group ? group->name : QString();
}

int TFitCalcProcess::GetFitErrorCode(int index) const
{
    const TResultRecGrp* group = FirstRecordGroup(index);
    return group ? group->fitState : 0;
}

bool TFitCalcProcess::IsGroupDisplayed(int index) const
{
    const TResultRecGrp* group = FirstRecordGroup(index);
    return group && group->hasResult;
}

bool TFitCalcProcess::GroupHasResults(int index) const
{
    if (index < 0)
        return false;
    // All records are searched because a group can be without points in the first record and still
    // have some in a later one.
    for (const TResultRecChrom& record : m_groupResults)
        if (size_t(index) < record.groups.size() && !record.groups[size_t(index)].x.empty())
            return true;
    return false;
}

int TFitCalcProcess::GetValidGroupCount() const
{
    // The indices come from the first record, but each is tested against all records. With two
    // groups, one having points only in the second record and the other none anywhere, the result
    // is 1.
    int count = 0;
    for (int i = 0; i < GetGroupCount(); ++i)
        count += GroupHasResults(i) ? 1 : 0;
    return count;
}

void TFitCalcProcess::SetGroupDisplayed(int index, bool displayed)
{
    if (index < 0)
        return;
    for (TResultRecChrom& record : m_groupResults)
        if (size_t(index) < record.groups.size())
            record.groups[size_t(index)].hasResult = displayed;
}

const TResultRecGrp* TFitCalcProcess::FindGroupRecord(const QString& channel, const QString& chromatic, int index) const
{
    if (index < 0)
        return nullptr;
    // A record with matching names but too few groups is passed over in favour of an earlier one.
    // The pointer returned leads into m_groupResults and must not be kept once that array is
    // refilled.
    for (auto record = m_groupResults.rbegin(); record != m_groupResults.rend(); ++record)
        if (record->channel == channel && record->chromatic == chromatic && size_t(index) < record->groups.size())
            return &record->groups[size_t(index)];
    return nullptr;
}

bool TFitCalcProcess::CopyGroupCurveData(const QString& channel, const QString& chromatic, int index, TDArray& x,
    TDArray& y, QStringList& names, TDArray& deviations, QString& groupName, TCellArrayArray& cells) const
{
    // When no record is found the output arguments keep whatever the caller had in them.
    const TResultRecGrp* group = FindGroupRecord(channel, chromatic, index);
    if (!group)
        return false;
    x = group->x;
    y = group->y;
    names = group->names;
    deviations = group->deviations;
    groupName = group->name;
    cells = group->cells;
    return true;
}

QString TFitCalcProcess::DisplayGroupsText() const
{
    if (m_groupResults.empty())
        return QStringLiteral("1");
    // Shown, hidden, shown gives "101".
    QString text;
    for (const TResultRecGrp& group : m_groupResults.front().groups)
        text += group.hasResult ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

void TFitCalcProcess::ApplyDisplayGroups(const QString& text)
{
    // Groups past the end of the text keep their flag, and characters past the last group change
    // nothing: "10" applied to three groups shows the first, hides the second and leaves the third
    // as it was.
    for (qsizetype i = 0; i < text.size(); ++i)
        SetGroupDisplayed(int(i), text[i] == QLatin1Char('1'));
}

void TFitCalcProcess::GetFitResult(const QString& channel, const QString& chromatic, int index,
    IFitParameterTable*& table, QString& equation, QString& name) const
{
    // Cleared before the look-up so that variables reused by the caller carry no earlier result;
    // name, in contrast, is left alone when there is no record.
    table = nullptr;
    equation.clear();
    const TResultRecGrp* group = FindGroupRecord(channel, chromatic, index);
    if (!group)
        return;
    name = group->name;
    // An invalid result still supplies its equation text, but the table stays null, so callers
    // must test the table separately.
    if (group->result) {
        equation = group->result->GetEquation();
        if (group->result->IsValid())
            table = group->result->GetParameterTable();
    } else if (group->x.empty()) {
        equation = NoConcentrationsText;
    }
}

} // namespace kivo
