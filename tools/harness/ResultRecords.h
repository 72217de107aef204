#pragma once
// Typed values of protocol parameters, for building parameters in tests.

#include "core/TypeDefs.h"

#include <QString>

namespace kivo::test {

inline TResultRecord IntRecord(int32_t v)
{
    TResultRecord r;
    r.Kind = tpInteger;
    r.Integer = v;
    return r;
}

inline TResultRecord DoubleRecord(double v)
{
    TResultRecord r;
    r.Kind = tpDouble;
    r.Double = v;
    return r;
}

inline TResultRecord TextRecord(const QString& v)
{
    TResultRecord r;
    r.Kind = tpString;
    r.Text = v;
    return r;
}

// A boolean or an enumeration.
inline TResultRecord OrdinalRecord(TSemaTypes kind, int ordinal)
{
    TResultRecord r;
    r.Kind = kind;
    r.Ordinal = uint8_t(ordinal);
    return r;
}

inline TResultRecord ArrayRecord(TDArray v)
{
    TResultRecord r;
    r.Kind = tpArray;
    r.Values = std::move(v);
    return r;
}

} // namespace kivo::test
