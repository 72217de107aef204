#include "model/FitTypes.h"
#include "model/FitObj.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

struct VocabularyCase {
    TFitType type;
    const char* name;
    const char* display[4]; // no log axis, x only, y only, both
    const char* equation[4]; // same order
};

// Every type and log-axis variant; "\r" separates two-line texts.
const VocabularyCase kVocabulary[] = {
    {ftUndef, "Unknown fit type", {"Unknown fit type", "Unknown fit type", "Unknown fit type", "Unknown fit type"},
        {"unknown", "unknown", "unknown", "unknown"}},
    {ftLinReg, "Linear regression fit",
        {"Linear regression fit", "Logarithmic fit", "Exponential fit", "Double logarithmic fit"},
        {"y = mx + b", "y = m*log(x) + b", "log(y) = mx + b\ry = e^((mx + b)* ln(10))",
            "log(y) = m*log(x) + b\ry = e^((m*log(x) + b)* ln(10))"}},
    {ftDoseResp, "4-Parameter fit", {"4-Parameter fit", "4-Parameter fit", "4-Parameter fit", "4-Parameter fit"},
        {"y = Bottom + (Top - Bottom)/(1+(IP/x)^Slope)", "y = Bottom + (Top - Bottom)/(1+(IP/x)^Slope)",
            "y = Bottom * ((Top / Bottom)^(1/(1+(IP/x)^Slope)))",
            "y = Bottom * ((Top / Bottom)^(1/(1+(IP/x)^Slope)))"}},
    {ftPointToPoint, "Point to point fit",
        {"Point to point fit", "Point to point fit", "Point to point fit", "Point to point fit"}, {"", "", "", ""}},
    {ftSegmReg, "Segmental regression fit",
        {"Segmental regression fit", "Segmental regression fit", "Segmental regression fit",
            "Segmental regression fit"},
        {"y = mx + b", "y = m*log(x) + b", "log(y) = mx + b\ry = e^((mx + b)* ln(10))",
            "log(y) = m*log(x) + b\ry = e^((m*log(x) + b)* ln(10))"}},
    {ftPolynom2, "2nd Polynomial fit",
        {"2nd Polynomial fit", "2nd Polynomial fit", "2nd Polynomial fit", "2nd Polynomial fit"},
        {"y = b + c1x + c2x²", "y = b + c1*log(x) + c2*log(x)²", "log(y) = b + c1x + c2x²",
            "log(y) = b + c1*log(x) + c2*log(x)²"}},
    {ftPolynom3, "3rd Polynomial fit",
        {"3rd Polynomial fit", "3rd Polynomial fit", "3rd Polynomial fit", "3rd Polynomial fit"},
        {"y = b + c1x + c2x² + c3x³", "y = b + c1*log(x) + c2*log(x)² + c3*log(x)³", "log(y) = b + c1x + c2x² + c3x³",
            "log(y) = b + c1*log(x) + c2*log(x)² + c3*log(x)³"}},
    {ftCubicSpline, "Cubic spline fit",
        {"Cubic spline fit", "Cubic spline fit", "Cubic spline fit", "Cubic spline fit"}, {"", "", "", ""}},
    {ftHyperbel, "Michaelis-Menten fit", {"Hyperbola fit", "Hyperbola fit", "Hyperbola fit", "Hyperbola fit"},
        {"y = mx / (b + x)", "y = m*log(x) / (b + log(x))", "log(y) = mx / (b + x)",
            "log(y) = m*log(x) / (b + log(x))"}},
    {ftExponential, "Exponential fit", {"Exponential fit", "Exponential fit", "Exponential fit", "Exponential fit"},
        {"y = e^(kx) * b", "y = e^(kx) * b", "y = e^(kx) * b", "y = e^(kx) * b"}},
};

} // namespace

TEST(FitTypes, NamesDisplayNamesAndEquationsOfEveryVariant)
{
    ASSERT_EQ(std::size(kVocabulary), size_t(FitTypeCount));
    for (const auto& c : kVocabulary) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetFitTypeName(c.type), QString::fromUtf8(c.name));
        EXPECT_EQ(FitTypeFromName(QString::fromUtf8(c.name)), c.type);
        EXPECT_EQ(FitTypeFromEnumName(FitTypeToEnumName(c.type)), c.type);
        for (int v = 0; v < 4; ++v) {
            const bool xLog = v & 1, yLog = v & 2;
            SCOPED_TRACE(v);
            EXPECT_EQ(GetFitDisplayName(c.type, false, false, xLog, yLog), QString::fromUtf8(c.display[v]));
            // Either keep switch gives the plain name.
            EXPECT_EQ(GetFitDisplayName(c.type, true, false, xLog, yLog), QString::fromUtf8(c.name));
            EXPECT_EQ(GetFitDisplayName(c.type, false, true, xLog, yLog), QString::fromUtf8(c.name));
            EXPECT_EQ(GetFitEquationText(c.type, xLog, yLog), QString::fromUtf8(c.equation[v]));
        }
    }
    // The superscripts are single Unicode characters, and the line break a lone carriage return.
    EXPECT_TRUE(GetFitEquationText(ftPolynom3, true, false).endsWith(QStringLiteral("log(x)") + QChar(0x00B3)));
    EXPECT_EQ(GetFitEquationText(ftLinReg, false, true).count(QLatin1Char('\r')), 1);
    EXPECT_FALSE(GetFitEquationText(ftLinReg, false, true).contains(QLatin1Char('\n')));
}

TEST(FitTypes, NameLookupsAreExact)
{
    EXPECT_EQ(FitTypeFromName("Michaelis-Menten fit"), ftHyperbel);
    EXPECT_EQ(FitTypeFromName("linear regression fit"), ftUndef);
    EXPECT_EQ(FitTypeFromName(""), ftUndef);
    EXPECT_EQ(FitTypeToEnumName(ftLinReg), "ftLinReg");
    EXPECT_EQ(FitTypeToEnumName(ftExponential), "ftExponential");
    EXPECT_EQ(FitTypeFromEnumName("ftlinreg"), ftUndef);
    EXPECT_EQ(GetFitTypeName(TFitType(42)), "Unknown fit type");
}

TEST(FitTypes, ParameterNames)
{
    const struct {
        TFitType type;
        std::vector<const char*> names;
    } cases[] = {
        {ftLinReg, {"m", "b", "r²"}},
        {ftHyperbel, {"m", "b", "r²"}},
        {ftDoseResp, {"Bottom", "Slope", "IP", "Top", "r²"}},
        {ftSegmReg, {"m1", "b1", "r1²", "m2", "b2", "r2²", "IntSectX", "IntSectY"}},
        {ftPolynom2, {"c1", "c2", "b", "r²"}},
        {ftPolynom3, {"c1", "c2", "c3", "b", "r²"}},
        {ftExponential, {"k", "b", "r²"}},
        {ftUndef, {""}},
        {ftPointToPoint, {""}},
        {ftCubicSpline, {""}},
    };
    for (const auto& c : cases) {
        TFitObj settings;
        settings.SetFitType(c.type);
        TSArray names {QStringLiteral("stale")};
        GetFitParameterNames(settings, names);
        ASSERT_EQ(names.size(), c.names.size()) << int(c.type);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], QString::fromUtf8(c.names[i])) << int(c.type);
    }
    EXPECT_EQ(GetFitParameterNames(ftLinReg)[2].toUtf8(), QByteArray("r\xC2\xB2"));
}

TEST(FitTypes, LogAxisMarks)
{
    const QString x24 = QStringLiteral("*") + QString(24, QLatin1Char(' '));
    const QString blank26(26, QLatin1Char(' '));
    const struct {
        TFitType type;
        bool xLog, yLog;
        QString marks;
    } cases[] = {
        {ftPolynom2, false, false, ""},
        {ftPolynom2, true, false, x24},
        {ftPolynom2, false, true, blank26 + "*"},
        {ftPolynom2, true, true, x24 + "*"},
        {ftLinReg, true, false, ""},
        {ftLinReg, false, true, ""},
        {ftLinReg, true, true, x24 + "*"},
        {ftExponential, true, true, ""},
        {ftHyperbel, false, true, blank26 + "*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLogAxisMarks(c.type, c.xLog, c.yLog), c.marks) << int(c.type) << c.xLog << c.yLog;
}
