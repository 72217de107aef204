#pragma once
// The settings of one calculation of each kind besides the fits: what the calculation dialog, a template or the
// wizard chose, and what a process keeps for as long as it lives. A process copies the given object with Assign
// and asks IsEqual to find an equal calculation that exists already. Where a null other is tolerated the argument
// is a pointer; where an object is required, a reference.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace kivo {

class TRange; // a range of the process chain, owned there

// A colour as blue, green and red bytes from high to low.
using TCalcColor = int32_t;

// The kinetic figure of each well.
class TKinCalcObj {
public:
    TKinCalcObj() = default;
    TKinCalcObj(const TKinCalcObj& other) { Assign(&other); } // CreateCopy
    TKinCalcObj& operator=(const TKinCalcObj& other)
    {
        Assign(&other);
        return *this;
    }

    // The id and its caption.
    void SetCalcType(TKineticCalc id);
    void Assign(const TKinCalcObj* other);
    // Every field but the caption; the threshold exactly (no threshold equals no threshold), the range by identity.
    bool IsEqual(const TKinCalcObj& other) const;

    QString Caption = QStringLiteral("Average");
    TKineticCalc KineticCalcTypeID = KINID_AVERAGE;
    double ThresholdValue = 0;
    int32_t SlopeWidthValue = 4; // window of the maximum-slope figures
    bool RisingValue = true;
    TSlopeType SlopeType = stMin; // time unit of slopes
    int32_t QuantilePercent = 50;
    TRange* Range = nullptr; // not owned
};

// Replicate statistics.
class TReplStatObj {
public:
    void Assign(const TReplStatObj* other);
    // The median's percent counts only for the median.
    bool IsEqual(const TReplStatObj* other) const;

    TStatCalc CalcTypeID = CALCID_AVG;
    int32_t PercentOfMedian = 50;
    bool GroupsAreRelevant = true;
};

class TCorrectionObj {
public:
    void Assign(const TCorrectionObj* other);
    bool IsEqual(const TCorrectionObj* other) const;

    TCorrectionCalc CorrTypeID = CORRID_BLANK;
    bool UseMedian = false;
};

// Statistics over chosen wells.
class TWellStatObj {
public:
    void SetWells(const TCellArray& cells) { WellList = cells; }
    void Assign(const TWellStatObj* other);
    // The wells compare as sets: order does not matter.
    bool IsEqual(const TWellStatObj* other) const;

    TCellArray WellList;
    TStatCalc CalcTypeID = CALCID_AVG;
};

// Curve smoothing.
class TSmoothObj {
public:
    void Assign(const TSmoothObj* other);
    bool IsEqual(const TSmoothObj* other) const;

    TSmoothTypes SmoothType = ST_FLOATINGAVG;
    int32_t AvgWidth = 0;
    TRange* Range = nullptr; // not owned
};

// Differentiation of curves.
class TDiffCurveObj {
public:
    void Assign(const TDiffCurveObj* other);
    bool IsEqual(const TDiffCurveObj* other) const;

    int32_t Order = 1;
    TRange* Range = nullptr; // not owned
};

// An operation between two result tables.
class TTableCalcObj {
public:
    QString GetCalcCaption() const;
    // A factor of 0 is no factor: the receiver keeps its own.
    void Assign(const TTableCalcObj* other);
    bool IsEqual(const TTableCalcObj* other) const;

    TRangeCalc TableCalcTypeID = RGCALCID_DIV;
    QString Channel1Filter;
    QString Channel2Filter;
    int32_t Chrom1Filter = -1;
    int32_t Chrom2Filter = -1;
    double RatioFactor = 1.0;
};

// A calculation between the two channels.
class TChannelCalcObj {
public:
    QString GetCalcCaption() const;
    void Assign(const TChannelCalcObj* other);
    // Only the fields the chosen calculation uses take part.
    bool IsEqual(const TChannelCalcObj* other) const;

    TChannelCalc ChannelCalcTypeID = CHCALCID_RATIO;
    double RatioFactor = 1.0;
    bool IgnoreGroups = false;
    bool EachGroup = false;
    int32_t ChromNr = 0;
    QString NegControlContent = QStringLiteral("N");
    QString NegControlGroup = QStringLiteral("A");
};

// Comparison of calculated with known concentrations.
class TConcentrCalcObj {
public:
    QString GetCalcCaption() const;
    void Assign(const TConcentrCalcObj* other);
    // The factor counts only for the two ratios.
    bool IsEqual(const TConcentrCalcObj* other) const;

    TConcentrCalc ConcentrCalcTypeID = CCCALCID_MINUS;
    double RatioFactor = 1.0;
};

// Assay quality. Every field starts zero or empty.
class TQualityCalcObj {
public:
    void Assign(const TQualityCalcObj& other);
    // False for a null other; the caption does not take part.
    bool IsEqual(const TQualityCalcObj* other) const;

    QString Caption;
    TQualityCalc QCalcTypeID = QCCALCID_ZPRIME;
    QString Base1; // the two controls
    QString Base2;
    double Fix100Val = 0; // fixed 100 % value; NaN: not fixed
    double Fix0Val = 0; // fixed 0 % value; NaN: not fixed
    bool IgnoreGroups = false;
    bool EachGroup = false;
    int32_t P100Val = 0;
    int32_t P0Val = 0;
};

struct TThreshold {
    double Value = 0;
    double Percent = 100;
    QString BaseContent;
};
using TThresholdArray = std::vector<TThreshold>;

// Good/bad classification.
class TGoodBadCalcObj {
public:
    // Table calculations start with thresholds of 40 %, every other process type with 100 %.
    explicit TGoodBadCalcObj(TProcessType processType);

    std::unique_ptr<TGoodBadCalcObj> Clone() const;
    void Assign(const TGoodBadCalcObj& other);
    // Colours do not take part; a NaN threshold value matches any value.
    bool IsEqual(const TGoodBadCalcObj& other) const;

    TThresholdArray Thresholds1;
    TThresholdArray Thresholds2;
    TGoodBad GoodBadTypeID = gbGoodBad;
    QString LowerText = QStringLiteral("+");
    QString UpperText = QStringLiteral("-");
    QString UnknownText = QStringLiteral("?");
    TCalcColor LowerColor = 65280; // green
    TCalcColor UpperColor = 255; // red
    TCalcColor UnknownColor = 8421376; // teal
};

// Enzyme kinetics.
class TEnzymKinObj {
public:
    TEnzymKinObj()
        : TEnzymKinObj(1)
    { }
    // At least one coefficient factor.
    explicit TEnzymKinObj(int coeffCount); // CreateWithCoeffCount
    TEnzymKinObj(const TEnzymKinObj&) = default; // CreateCopy
    TEnzymKinObj& operator=(const TEnzymKinObj&) = default;

    bool GetCoeffEntered() const { return m_coeffEntered; }
    // Switching on turns every missing factor into 1.
    void SetCoeffEntered(bool entered);
    int GetCoeffCount() const { return int(m_coeffFactors.size()); }
    // At least one entry; new entries get the first factor when factors are entered, else NaN.
    void SetCoeffCount(int count);
    // 1 for an index out of range or a missing factor.
    double GetCoeffFactor(int index) const;
    void SetCoeffFactor(int index, double factor);
    void ClearCoeffFactors();
    // The factors as stored, NaN where none was entered.
    const TDArray& CoeffFactors() const { return m_coeffFactors; }

    void Assign(const TEnzymKinObj& other) { *this = other; }
    bool IsEqual(const TEnzymKinObj& other, bool withDilutions) const;

    TEnzymEquations EnzymEquation = EE_MICHAELIS;
    TSlopeType SlopeType = stSec;
    QString UnitString;
    QString ChannelFilter;
    int32_t ChromFilter = -1;
    TRange* Range = nullptr; // not owned
    TDArray EnzymeDilutions {1.0};
    TSArray DilutionGroups; // group names matching the dilutions

private:
    bool m_coeffEntered = false;
    TDArray m_coeffFactors;
};

} // namespace kivo
