#include "model/FitTypes.h"

#include "model/FitObj.h"

namespace kivo {

namespace {

const char* const kFitNames[FitTypeCount] = {
    "Unknown fit type",
    "Linear regression fit",
    "4-Parameter fit",
    "Point to point fit",
    "Segmental regression fit",
    "2nd Polynomial fit",
    "3rd Polynomial fit",
    "Cubic spline fit",
    "Michaelis-Menten fit",
    "Exponential fit",
};

bool validType(TFitType type)
{
    return unsigned(type) < unsigned(FitTypeCount);
}

} // namespace

TFitTypeClass::TFitTypeClass(TFitType type, const QString& name, const QString& caption, bool xLog, bool yLog)
    : Name(name)
    , Caption(caption)
    , FitType(type)
    , XValuesLog(xLog)
    , YValuesLog(yLog)
{ }

QString GetFitTypeName(TFitType type)
{
    return QString::fromUtf8(kFitNames[validType(type) ? type : ftUndef]);
}

TFitType FitTypeFromName(const QString& text)
{
    for (int i = 0; i < FitTypeCount; ++i)
        if (text == QLatin1String(kFitNames[i]))
            return TFitType(i);
    return ftUndef;
}

QString FitTypeToEnumName(TFitType type)
{
    return QString::fromLatin1(TFitTypeNames[validType(type) ? type : ftUndef]);
}

TFitType FitTypeFromEnumName(const QString& text)
{
    for (int i = 0; i < FitTypeCount; ++i)
        if (text == QLatin1String(TFitTypeNames[i]))
            return TFitType(i);
    return ftUndef;
}

QString GetFitDisplayName(TFitType type, bool keepName1, bool keepName2, bool xLog, bool yLog)
{
    if (!keepName1 && !keepName2) {
        if (type == ftLinReg) {
            if (xLog && yLog)
                return QStringLiteral("Double logarithmic fit");
            if (xLog)
                return QStringLiteral("Logarithmic fit");
            if (yLog)
                return QStringLiteral("Exponential fit");
        } else if (type == ftHyperbel) {
            return QStringLiteral("Hyperbola fit");
        }
    }
    return GetFitTypeName(type);
}

QString GetFitEquationText(TFitType type, bool xLog, bool yLog)
{
    // Index: 0 no log axis, 1 x only, 2 y only, 3 both.
    const int v = (xLog ? 1 : 0) + (yLog ? 2 : 0);
    switch (type) {
    case ftLinReg:
    case ftSegmReg: {
        static const char* const t[4] = {
            "y = mx + b",
            "y = m*log(x) + b",
            "log(y) = mx + b\ry = e^((mx + b)* ln(10))",
            "log(y) = m*log(x) + b\ry = e^((m*log(x) + b)* ln(10))",
        };
        return QString::fromUtf8(t[v]);
    }
    case ftDoseResp:
        return yLog ? QStringLiteral("y = Bottom * ((Top / Bottom)^(1/(1+(IP/x)^Slope)))")
                    : QStringLiteral("y = Bottom + (Top - Bottom)/(1+(IP/x)^Slope)");
    case ftPolynom2: {
        static const char* const t[4] = {
            "y = b + c1x + c2x²",
            "y = b + c1*log(x) + c2*log(x)²",
            "log(y) = b + c1x + c2x²",
            "log(y) = b + c1*log(x) + c2*log(x)²",
        };
        return QString::fromUtf8(t[v]);
    }
    case ftPolynom3: {
        static const char* const t[4] = {
            "y = b + c1x + c2x² + c3x³",
            "y = b + c1*log(x) + c2*log(x)² + c3*log(x)³",
            "log(y) = b + c1x + c2x² + c3x³",
            "log(y) = b + c1*log(x) + c2*log(x)² + c3*log(x)³",
        };
        return QString::fromUtf8(t[v]);
    }
    case ftHyperbel: {
        static const char* const t[4] = {
            "y = mx / (b + x)",
            "y = m*log(x) / (b + log(x))",
            "log(y) = mx / (b + x)",
            "log(y) = m*log(x) / (b + log(x))",
        };
        return QString::fromUtf8(t[v]);
    }
    case ftExponential:
        return QStringLiteral("y = e^(kx) * b");
    case ftPointToPoint:
    case ftCubicSpline:
        return QString();
    case ftUndef:
        break;
    }
    return QStringLiteral("unknown");
}

TSArray GetFitParameterNames(TFitType type)
{
    auto names = [](std::initializer_list<const char*> list) {
        TSArray out;
        out.reserve(list.size());
        for (const char* n : list)
            out.push_back(QString::fromUtf8(n));
        return out;
    };
    switch (type) {
    case ftLinReg:
    case ftHyperbel:
        return names({"m", "b", "r²"});
    case ftDoseResp:
        return names({"Bottom", "Slope", "IP", "Top", "r²"});
    case ftSegmReg:
        return names({"m1", "b1", "r1²", "m2", "b2", "r2²", "IntSectX", "IntSectY"});
    case ftPolynom2:
        return names({"c1", "c2", "b", "r²"});
    case ftPolynom3:
        return names({"c1", "c2", "c3", "b", "r²"});
    case ftExponential:
        return names({"k", "b", "r²"});
    case ftUndef:
    case ftPointToPoint:
    case ftCubicSpline:
        break;
    }
    return TSArray {QString()};
}

void GetFitParameterNames(const TFitObj& settings, TSArray& names)
{
    names = GetFitParameterNames(settings.GetFitType());
}

QString GetLogAxisMarks(TFitType type, bool xLog, bool yLog)
{
    if (!(xLog || yLog) || type == ftExponential || (type == ftLinReg && !(xLog && yLog)))
        return QString();
    QString marks = xLog ? QStringLiteral("*") + QString(24, QLatin1Char(' ')) : QString(26, QLatin1Char(' '));
    if (yLog)
        marks += QLatin1Char('*');
    return marks;
}

} // namespace kivo
