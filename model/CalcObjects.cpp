/*
 * Copies, compares and labels the settings of the different calculations. Where Assign takes a
 * pointer, null leaves the receiver as it is; two of the classes copy field by field because a
 * caption is derived again or a zero factor is refused. Several comparisons skip fields that the
 * chosen calculation does not use, so settings can differ in stored values and still count as the
 * same calculation. Captions looked up here come from name tables indexed by the calculation id.
 */
#include "model/CalcObjects.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

bool sameDoubleOrBothNaN(double a, double b)
{
    // NaN is unequal to itself in C++, so a plain comparison would call two settings without a
    // value different. 5 and 5 match, NaN and NaN match, 5 and NaN do not.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Equal length, and every cell of the first list occurs in the second.
bool sameCellSets(const TCellArray& a, const TCellArray& b)
{
    // The search below runs one way only. Without the length check, a list holding just A1 would
    // match one holding A1 and B1.
    if (a.size() != b.size())
        return false;
    return std::all_of(
        a.begin(), a.end(), [&b](const TCell& c) { return std::find(b.begin(), b.end(), c) != b.end(); });
}

template <size_t N> QString captionOf(const char* const (&names)[N], int id)
{
    // N is deduced from the table, so the bound follows when names are added. The sign is tested
    // before the cast to size_t, which would turn -1 into a huge index. An id outside the table
    // gives a null string.
    return id >= 0 && size_t(id) < N ? QString::fromUtf8(names[id]) : QString();
}

// Reads a missing entry as NaN, so a list that is too short can be compared without reading past
// its end.
double entryOrNaN(const TDArray& values, size_t i)
{
    return i < values.size() ? values[i] : kNaN;
}

} // namespace

// Kinetic figure

void TKinCalcObj::SetCalcType(TKineticCalc id)
{
    // Id and caption change together here; writing KineticCalcTypeID directly leaves the old
    // caption standing.
    KineticCalcTypeID = id;
    Caption = captionOf(KineticCalcNames, id);
}

void TKinCalcObj::Assign(const TKinCalcObj* other)
{
    if (!other || other == this)
        return;
    // The caption is looked up again from the id, so one set by hand on the other object does not
    // carry over. The copy constructor and the assignment operator also run through here, so a new
    // field has to be added to this list or copies lose it.
    SetCalcType(other->KineticCalcTypeID);
    ThresholdValue = other->ThresholdValue;
    SlopeWidthValue = other->SlopeWidthValue;
    RisingValue = other->RisingValue;
    SlopeType = other->SlopeType;
    QuantilePercent = other->QuantilePercent;
    Range = other->Range;
}

bool TKinCalcObj::IsEqual(const TKinCalcObj& other) const
{
    // Fields count whatever figure is chosen: two averages with slope widths 4 and 5 are different
    // settings.
    return KineticCalcTypeID == other.KineticCalcTypeID && sameDoubleOrBothNaN(ThresholdValue, other.ThresholdValue)
        && SlopeWidthValue == other.SlopeWidthValue && RisingValue == other.RisingValue && SlopeType == other.SlopeType
        && QuantilePercent == other.QuantilePercent && Range == other.Range;
}

// Replicate statistics

void TReplStatObj::Assign(const TReplStatObj* other)
{
    if (other)
        *this = *other;
}

bool TReplStatObj::IsEqual(const TReplStatObj* other) const
{
    // A null other counts as equal, here and in the pointer comparisons below except the one for
    // quality settings.
    if (!other)
        return true;
    // The ids are known to match once the percent is reached, so testing this side is enough. Two
    // averages with 50 and 25 percent are equal, two medians with them are not.
    return CalcTypeID == other->CalcTypeID && GroupsAreRelevant == other->GroupsAreRelevant
        && (CalcTypeID != CALCID_MEDIAN || PercentOfMedian == other->PercentOfMedian);
}

// Corrections, well statistics, smoothing, differentiation

void TCorrectionObj::Assign(const TCorrectionObj* other)
{
    if (other)
        *this = *other;
}

bool TCorrectionObj::IsEqual(const TCorrectionObj* other) const
{
    return !other || (CorrTypeID == other->CorrTypeID && UseMedian == other->UseMedian);
}

void TWellStatObj::Assign(const TWellStatObj* other)
{
    if (other)
        *this = *other;
}

bool TWellStatObj::IsEqual(const TWellStatObj* other) const
{
    return !other || (CalcTypeID == other->CalcTypeID && sameCellSets(WellList, other->WellList));
}

void TSmoothObj::Assign(const TSmoothObj* other)
{
    if (other)
        *this = *other;
}

bool TSmoothObj::IsEqual(const TSmoothObj* other) const
{
    // Range is compared by address, so two separate range objects with the same content still
    // differ.
    return !other || (SmoothType == other->SmoothType && AvgWidth == other->AvgWidth && Range == other->Range);
}

void TDiffCurveObj::Assign(const TDiffCurveObj* other)
{
    if (other)
        *this = *other;
}

bool TDiffCurveObj::IsEqual(const TDiffCurveObj* other) const
{
    return !other || (Order == other->Order && Range == other->Range);
}

// Table calculation

QString TTableCalcObj::GetCalcCaption() const
{
    return captionOf(RangeCalcNames, TableCalcTypeID);
}

void TTableCalcObj::Assign(const TTableCalcObj* other)
{
    if (!other)
        return;
    TableCalcTypeID = other->TableCalcTypeID;
    Channel1Filter = other->Channel1Filter;
    Channel2Filter = other->Channel2Filter;
    Chrom1Filter = other->Chrom1Filter;
    Chrom2Filter = other->Chrom2Filter;
    // This rule is why the fields are copied one by one and not with a whole assignment. With a
    // factor of 2 here and 0 in the other, the id and the filters are taken over and the 2 stays.
    if (other->RatioFactor != 0)
        RatioFactor = other->RatioFactor;
}

bool TTableCalcObj::IsEqual(const TTableCalcObj* other) const
{
    return !other
        || (TableCalcTypeID == other->TableCalcTypeID && Channel1Filter == other->Channel1Filter
            && Channel2Filter == other->Channel2Filter && Chrom1Filter == other->Chrom1Filter
            && Chrom2Filter == other->Chrom2Filter && RatioFactor == other->RatioFactor);
}

// Channel calculation

QString TChannelCalcObj::GetCalcCaption() const
{
    return captionOf(ChannelCalcNames, ChannelCalcTypeID);
}

void TChannelCalcObj::Assign(const TChannelCalcObj* other)
{
    if (other)
        *this = *other;
}

bool TChannelCalcObj::IsEqual(const TChannelCalcObj* other) const
{
    if (!other)
        return true;
    if (ChannelCalcTypeID != other->ChannelCalcTypeID || ChromNr != other->ChromNr)
        return false;
    switch (ChannelCalcTypeID) {
    case CHCALCID_DELTAF:
        // IgnoreGroups is equal on both sides by the time it is used as a condition. When groups
        // are ignored, control groups A and B make no difference; otherwise they do.
        return NegControlContent == other->NegControlContent && IgnoreGroups == other->IgnoreGroups
            && EachGroup == other->EachGroup && (IgnoreGroups || NegControlGroup == other->NegControlGroup);
    case CHCALCID_RATIO:
        return RatioFactor == other->RatioFactor;
    default:
        return true;
    }
}

// Concentration calculation

QString TConcentrCalcObj::GetCalcCaption() const
{
    return captionOf(ConcentrCalcNames, ConcentrCalcTypeID);
}

void TConcentrCalcObj::Assign(const TConcentrCalcObj* other)
{
    if (other)
        *this = *other;
}

bool TConcentrCalcObj::IsEqual(const TConcentrCalcObj* other) const
{
    if (!other)
        return true;
    if (ConcentrCalcTypeID != other->ConcentrCalcTypeID)
        return false;
    if (ConcentrCalcTypeID == CCCALCID_DIV_K_C || ConcentrCalcTypeID == CCCALCID_DIV_C_K)
        return RatioFactor == other->RatioFactor;
    return true;
}

// Quality

void TQualityCalcObj::Assign(const TQualityCalcObj& other)
{
    *this = other;
}

bool TQualityCalcObj::IsEqual(const TQualityCalcObj* other) const
{
    // Null is unequal here, and testing it first also guards the reads that follow. NaN marks a
    // value that is not fixed, so two settings that both leave it open must match.
    return other && QCalcTypeID == other->QCalcTypeID && Base1 == other->Base1 && Base2 == other->Base2
        && sameDoubleOrBothNaN(Fix100Val, other->Fix100Val) && sameDoubleOrBothNaN(Fix0Val, other->Fix0Val)
        && IgnoreGroups == other->IgnoreGroups && EachGroup == other->EachGroup && P100Val == other->P100Val
        && P0Val == other->P0Val;
}

// Good/bad

TGoodBadCalcObj::TGoodBadCalcObj(TProcessType processType)
{
    // Both lists start with a copy of this one entry: value 0, the percent chosen here and no base
    // content.
    TThreshold t;
    t.Percent = processType == tpTableCalculation ? 40 : 100;
    Thresholds1 = {t};
    Thresholds2 = {t};
}

std::unique_ptr<TGoodBadCalcObj> TGoodBadCalcObj::Clone() const
{
    return std::make_unique<TGoodBadCalcObj>(*this);
}

void TGoodBadCalcObj::Assign(const TGoodBadCalcObj& other)
{
    *this = other;
}

namespace {

bool sameThresholds(const TThresholdArray& a, const TThresholdArray& b)
{
    if (a.size() != b.size())
        return false;
    // Thresholds are compared by position, so the same entries in another order are different.
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].BaseContent != b[i].BaseContent || a[i].Percent != b[i].Percent)
            return false;
        // A missing value matches any value.
        if (!std::isnan(a[i].Value) && !std::isnan(b[i].Value) && a[i].Value != b[i].Value)
            return false;
    }
    return true;
}

} // namespace

bool TGoodBadCalcObj::IsEqual(const TGoodBadCalcObj& other) const
{
    return GoodBadTypeID == other.GoodBadTypeID && LowerText == other.LowerText && UpperText == other.UpperText
        && UnknownText == other.UnknownText && sameThresholds(Thresholds1, other.Thresholds1)
        && sameThresholds(Thresholds2, other.Thresholds2);
}

// Enzyme kinetics

TEnzymKinObj::TEnzymKinObj(int coeffCount)
    : m_coeffFactors(size_t(std::max(coeffCount, 1)), kNaN)
{ }

void TEnzymKinObj::SetCoeffEntered(bool entered)
{
    // Switching off clears the flag alone: the factors stay stored and GetCoeffFactor still
    // returns them.
    m_coeffEntered = entered;
    if (entered)
        for (double& f : m_coeffFactors)
            if (std::isnan(f))
                f = 1.0;
}

void TEnzymKinObj::SetCoeffCount(int count)
{
    // Clamped before the cast, since a negative count would otherwise become a huge size.
    const size_t n = size_t(std::max(count, 1));
    // With entered factors {2, 3}, a count of 4 gives {2, 3, 2, 2}. A smaller count cuts entries
    // off the end, and raising it again does not bring them back.
    const double fill = m_coeffEntered && !m_coeffFactors.empty() ? m_coeffFactors.front() : kNaN;
    m_coeffFactors.resize(n, fill);
}

double TEnzymKinObj::GetCoeffFactor(int index) const
{
    if (index < 0 || index >= GetCoeffCount() || std::isnan(m_coeffFactors[size_t(index)]))
        return 1.0;
    return m_coeffFactors[size_t(index)];
}

void TEnzymKinObj::SetCoeffFactor(int index, double factor)
{
    // An index out of range is ignored and the list does not grow, so SetCoeffCount has to come
    // first. The entered flag is untouched, and while it is off IsEqual ignores the factor.
    if (index >= 0 && index < GetCoeffCount())
        m_coeffFactors[size_t(index)] = factor;
}

void TEnzymKinObj::ClearCoeffFactors()
{
    m_coeffEntered = false;
    // The number of entries is kept; only their values become missing.
    std::fill(m_coeffFactors.begin(), m_coeffFactors.end(), kNaN);
}

bool TEnzymKinObj::IsEqual(const TEnzymKinObj& other, bool withDilutions) const
{
    if (EnzymEquation != other.EnzymEquation || SlopeType != other.SlopeType || UnitString != other.UnitString)
        return false;
    if (withDilutions) {
        if (DilutionGroups.size() != other.DilutionGroups.size())
            return false;
        // With several groups, name and dilution must match at each position. With one group or
        // none the name is ignored and only the first dilution counts: a single group A at 10
        // equals a single group B at 10.
        if (DilutionGroups.size() > 1) {
            for (size_t i = 0; i < DilutionGroups.size(); ++i)
                if (DilutionGroups[i] != other.DilutionGroups[i]
                    || !sameDoubleOrBothNaN(entryOrNaN(EnzymeDilutions, i), entryOrNaN(other.EnzymeDilutions, i)))
                    return false;
        } else if (!sameDoubleOrBothNaN(entryOrNaN(EnzymeDilutions, 0), entryOrNaN(other.EnzymeDilutions, 0))) {
            return false;
        }
    }
    if (m_coeffFactors.size() != other.m_coeffFactors.size() || m_coeffEntered != other.m_coeffEntered)
        return false;
    // Factors left over from an earlier entry do not count while the flag is off. Flag and length
    // already match here, so one index serves both lists.
    if (m_coeffEntered)
        for (size_t i = 0; i < m_coeffFactors.size(); ++i)
            if (!sameDoubleOrBothNaN(m_coeffFactors[i], other.m_coeffFactors[i]))
                return false;
    return Range == other.Range && ChannelFilter == other.ChannelFilter && ChromFilter == other.ChromFilter;
}

} // namespace kivo
