#pragma once
// Calculators turn the id of a calculation kind into a callable object, so that a calculation process calls the one
// operation of its calculator for every well or group without a case analysis of its own. Each calculator class
// binds a routine of one argument signature; the factories pick the class and the routine by id.
// The value transformer shows absorbance values as they are asked for: unchanged, in mOD or as % transmission.

#include "core/BaseClasses.h"
#include "core/Enumerations.h"
#include "model/CurveRoutines.h"
#include "model/Statistics.h"

#include <memory>
#include <span>

namespace kivo {

using TArrayRoutine = double (*)(std::span<const double> values);
using TArrayValueRoutine = double (*)(std::span<const double> values, double value);
using TArraysRoutine = double (*)(std::span<const double> first, std::span<const double> second);
using TArraysValueRoutine = double (*)(std::span<const double> first, std::span<const double> second, double value);
using TArraysWindowRoutine
    = double (*)(std::span<const double> first, std::span<const double> second, int width, bool rising);
using TValueRoutine = double (*)(double x);
using TValues2Routine = double (*)(double a, double b);
using TValues3Routine = double (*)(double a, double b, double c);
using TValues4Routine = double (*)(double a, double b, double c, double d);

// One operation per argument signature. A concrete calculator implements the operation of its routine's
// signature; called with another one, it answers NaN.
class TCalculator {
public:
    virtual ~TCalculator() = default;

    virtual double CalcArray(std::span<const double> values) const;
    virtual double CalcArrayValue(std::span<const double> values, double value) const;
    virtual double CalcArrays(std::span<const double> first, std::span<const double> second) const;
    virtual double CalcArraysValue(std::span<const double> first, std::span<const double> second, double value) const;
    virtual double CalcArraysWindow(
        std::span<const double> first, std::span<const double> second, int width, bool rising) const;
    virtual double CalcValue(double x) const;
    virtual double CalcValues2(double a, double b) const;
    virtual double CalcValues3(double a, double b, double c) const;
    virtual double CalcValues4(double a, double b, double c, double d) const;
    // The routine of two, three or four operands with x first and then the arguments; NaN when there are fewer
    // arguments than the routine takes.
    virtual double CalcWithArgs(std::span<const double> args, double x) const;
};

class TPA1Calculator : public TCalculator {
public:
    explicit TPA1Calculator(TArrayRoutine routine)
        : m_routine(routine)
    { }
    double CalcArray(std::span<const double> values) const override;

private:
    TArrayRoutine m_routine;
};

class TPA1D1Calculator : public TCalculator {
public:
    explicit TPA1D1Calculator(TArrayValueRoutine routine)
        : m_routine(routine)
    { }
    double CalcArrayValue(std::span<const double> values, double value) const override;

private:
    TArrayValueRoutine m_routine;
};

class TPA2Calculator : public TCalculator {
public:
    explicit TPA2Calculator(TArraysRoutine routine)
        : m_routine(routine)
    { }
    double CalcArrays(std::span<const double> first, std::span<const double> second) const override;

private:
    TArraysRoutine m_routine;
};

class TPA2D1Calculator : public TCalculator {
public:
    explicit TPA2D1Calculator(TArraysValueRoutine routine)
        : m_routine(routine)
    { }
    double CalcArraysValue(std::span<const double> first, std::span<const double> second, double value) const override;

private:
    TArraysValueRoutine m_routine;
};

class TPA2I1B1Calculator : public TCalculator {
public:
    explicit TPA2I1B1Calculator(TArraysWindowRoutine routine)
        : m_routine(routine)
    { }
    double CalcArraysWindow(
        std::span<const double> first, std::span<const double> second, int width, bool rising) const override;

private:
    TArraysWindowRoutine m_routine;
};

class TPD1Calculator : public TCalculator {
public:
    explicit TPD1Calculator(TValueRoutine routine)
        : m_routine(routine)
    { }
    double CalcValue(double x) const override;

private:
    TValueRoutine m_routine;
};

class TPD2Calculator : public TCalculator {
public:
    explicit TPD2Calculator(TValues2Routine routine)
        : m_routine(routine)
    { }
    double CalcValues2(double a, double b) const override;
    double CalcWithArgs(std::span<const double> args, double x) const override;

private:
    TValues2Routine m_routine;
};

class TPD3Calculator : public TCalculator {
public:
    explicit TPD3Calculator(TValues3Routine routine)
        : m_routine(routine)
    { }
    double CalcValues3(double a, double b, double c) const override;
    double CalcWithArgs(std::span<const double> args, double x) const override;

private:
    TValues3Routine m_routine;
};

class TPD4Calculator : public TCalculator {
public:
    explicit TPD4Calculator(TValues4Routine routine)
        : m_routine(routine)
    { }
    double CalcValues4(double a, double b, double c, double d) const override;
    double CalcWithArgs(std::span<const double> args, double x) const override;

private:
    TValues4Routine m_routine;
};

// The factories; nullptr for an id outside the enumeration. For the kinetic two-array calculators the first array
// holds the cycle times, the second the values.
std::unique_ptr<TCalculator> CreateStatCalculator(TStatCalc id);
std::unique_ptr<TCalculator> CreateKineticCalculator(TKineticCalc id);
std::unique_ptr<TCalculator> CreateQualityCalculator(TQualityCalc id);
std::unique_ptr<TCalculator> CreateChannelCalculator(TChannelCalc id);
std::unique_ptr<TCalculator> CreateRangeCalculator(TRangeCalc id);
std::unique_ptr<TCalculator> CreateConcentrCalculator(TConcentrCalc id);

// Passes every displayed absorbance value, so the kind is switched on directly and the mOD factor kept at hand.
class TValueTransformer {
public:
    // The factor of an mOD transformer that was given none.
    static constexpr double DefaultmODFactor = 1000;

    explicit TValueTransformer(TDisplaySettings kind)
        : m_kind(kind)
    { }

    TDisplaySettings Kind() const { return m_kind; }
    const TDArray& Parameters() const { return m_parameters; }
    // For dsAbsAsmOD the first parameter is the factor; no parameter restores the default factor.
    void SetParameters(const TDArray& parameters);
    double Transform(double x) const;

private:
    TDisplaySettings m_kind;
    TDArray m_parameters;
    double m_factor = DefaultmODFactor;
};

inline double TValueTransformer::Transform(double x) const
{
    switch (m_kind) {
    case dsAbsAsmOD:
        return SafeMultiply(x, m_factor);
    case dsAbsAsTrans:
        return PercentTransmission(x);
    default:
        return x;
    }
}

std::unique_ptr<TValueTransformer> CreateValueTransformer(TDisplaySettings kind);
// A new transformer of the same kind with a copy of the parameters; nullptr for nullptr.
std::unique_ptr<TValueTransformer> CopyValueTransformer(const TValueTransformer* transformer);

} // namespace kivo
