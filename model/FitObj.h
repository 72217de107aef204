#pragma once
// The fit settings a calculation holds: the chosen method with its axes, fixed asymptotes and the ECx percents.
// Processes copy them with Assign and find an equal existing calculation with IsEqual.

#include "core/BaseClasses.h"
#include "model/FitTypes.h"

#include <cmath>
#include <limits>

namespace kivo {

class TRange; // a range of the process chain, owned there

class TFitObj {
public:
    TFitObj() = default;
    TFitObj(const TFitObj&) = default;
    TFitObj& operator=(const TFitObj&) = default;
    virtual ~TFitObj() = default;

    const TFitTypeClass& GetFitTypeClass() const { return m_fitTypeClass; }
    QString GetFitMethodName() const { return m_fitTypeClass.Name; }
    TFitType GetFitType() const { return m_fitTypeClass.FitType; }
    QString GetFitCaption() const { return m_fitTypeClass.Caption; }
    void SetFitCaption(const QString& text) { m_fitTypeClass.Caption = text; }
    // Copies name, caption, type and the four flags of the given method.
    void SetFitTypeClass(const TFitTypeClass& fitTypeClass);
    void SetFitMethodName(const QString& name);
    // The name follows the type; the caption stays.
    void SetFitType(TFitType type);

    bool HasFixedBottomTop() const { return !std::isnan(Bottom) && !std::isnan(Top); }
    void AddECValue(int percent);
    // 50 is always reported and never removed.
    void RemoveECValue(int percent);

    virtual void Assign(const TFitObj& other);
    virtual bool IsEqual(const TFitObj& other, bool ignoreLogAxes = false) const;

    bool XValuesLog = false;
    bool YValuesLog = false;
    bool ForceTroughZero = false;
    double Bottom = std::numeric_limits<double>::quiet_NaN(); // NaN: free
    double Top = std::numeric_limits<double>::quiet_NaN(); // NaN: free
    TIArray ECxValues;

private:
    TFitTypeClass m_fitTypeClass;
};

// Standard curve and concentrations.
class TStdCalcObj : public TFitObj {
public:
    TStdCalcObj() = default;
    TStdCalcObj(const TStdCalcObj&) = default;
    TStdCalcObj& operator=(const TStdCalcObj&) = default;

    // From a plain TFitObj only the fit settings are copied.
    void Assign(const TFitObj& other) override;
    // ECNameIndex is a display choice and does not make a different calculation.
    bool IsEqual(const TFitObj& other, bool ignoreLogAxes = false) const override;

    bool Toggle = false;
    bool UseDilutionFactor = false;
    QString UseResultOfGroup; // the group whose standard curve is used; empty: each its own
    int32_t ECNameIndex = 0; // 0 "EC", 1 "IC"
};

// Curve fit of each kinetic curve.
class TKinFitObj : public TFitObj {
public:
    TKinFitObj() = default;
    TKinFitObj(const TKinFitObj&) = default;
    TKinFitObj& operator=(const TKinFitObj&) = default;

    void Assign(const TFitObj& other) override;
    bool IsEqual(const TFitObj& other, bool ignoreLogAxes = false) const override;

    TRange* Range = nullptr; // not owned; compared by identity
};

} // namespace kivo
