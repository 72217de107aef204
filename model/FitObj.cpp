#include "model/FitObj.h"

#include <algorithm>

namespace kivo {

namespace {

bool sameOrBothNaN(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

void TFitObj::SetFitTypeClass(const TFitTypeClass& fitTypeClass)
{
    m_fitTypeClass = fitTypeClass;
}

void TFitObj::SetFitMethodName(const QString& name)
{
    m_fitTypeClass.Name = name;
    m_fitTypeClass.FitType = FitTypeFromName(name);
}

void TFitObj::SetFitType(TFitType type)
{
    m_fitTypeClass.FitType = type;
    m_fitTypeClass.Name = GetFitTypeName(type);
}

void TFitObj::AddECValue(int percent)
{
    if (std::find(ECxValues.begin(), ECxValues.end(), percent) == ECxValues.end())
        ECxValues.push_back(percent);
}

void TFitObj::RemoveECValue(int percent)
{
    if (percent == 50)
        return;
    ECxValues.erase(std::remove(ECxValues.begin(), ECxValues.end(), percent), ECxValues.end());
}

void TFitObj::Assign(const TFitObj& other)
{
    if (&other == this)
        return;
    SetFitTypeClass(other.m_fitTypeClass);
    XValuesLog = other.XValuesLog;
    YValuesLog = other.YValuesLog;
    ForceTroughZero = other.ForceTroughZero;
    Bottom = other.Bottom;
    Top = other.Top;
    ECxValues = other.ECxValues;
}

bool TFitObj::IsEqual(const TFitObj& other, bool ignoreLogAxes) const
{
    return GetFitType() == other.GetFitType() && ForceTroughZero == other.ForceTroughZero
        && ECxValues == other.ECxValues
        && (ignoreLogAxes || (XValuesLog == other.XValuesLog && YValuesLog == other.YValuesLog))
        && sameOrBothNaN(Bottom, other.Bottom) && sameOrBothNaN(Top, other.Top);
}

void TStdCalcObj::Assign(const TFitObj& other)
{
    TFitObj::Assign(other);
    if (auto* o = dynamic_cast<const TStdCalcObj*>(&other)) {
        Toggle = o->Toggle;
        UseDilutionFactor = o->UseDilutionFactor;
        UseResultOfGroup = o->UseResultOfGroup;
        ECNameIndex = o->ECNameIndex;
    }
}

bool TStdCalcObj::IsEqual(const TFitObj& other, bool ignoreLogAxes) const
{
    auto* o = dynamic_cast<const TStdCalcObj*>(&other);
    return o && TFitObj::IsEqual(other, ignoreLogAxes) && Toggle == o->Toggle
        && UseDilutionFactor == o->UseDilutionFactor && UseResultOfGroup == o->UseResultOfGroup;
}

void TKinFitObj::Assign(const TFitObj& other)
{
    TFitObj::Assign(other);
    if (auto* o = dynamic_cast<const TKinFitObj*>(&other))
        Range = o->Range;
}

bool TKinFitObj::IsEqual(const TFitObj& other, bool ignoreLogAxes) const
{
    auto* o = dynamic_cast<const TKinFitObj*>(&other);
    return o && TFitObj::IsEqual(other, ignoreLogAxes) && Range == o->Range;
}

} // namespace kivo
