#include "model/FitObj.h"
#include "tests/support/NumericExpect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace { }

TEST(FitObj, Defaults)
{
    TStdCalcObj s;
    EXPECT_EQ(s.GetFitType(), ftUndef);
    EXPECT_EQ(s.GetFitMethodName(), "Unknown fit type");
    EXPECT_EQ(s.GetFitCaption(), "Unknown fit type");
    EXPECT_FALSE(s.XValuesLog || s.YValuesLog || s.ForceTroughZero || s.Toggle || s.UseDilutionFactor);
    EXPECT_TRUE(std::isnan(s.Bottom) && std::isnan(s.Top));
    EXPECT_FALSE(s.HasFixedBottomTop());
    EXPECT_TRUE(s.ECxValues.empty());
    EXPECT_TRUE(s.UseResultOfGroup.isEmpty());
    EXPECT_EQ(s.ECNameIndex, 0);
    EXPECT_EQ(TKinFitObj().Range, nullptr);
}

TEST(FitObj, MethodNameTypeAndCaption)
{
    TFitObj f;
    f.SetFitMethodName("Michaelis-Menten fit");
    EXPECT_EQ(f.GetFitType(), ftHyperbel);
    f.SetFitCaption("Hyperbola fit");
    f.SetFitType(ftPolynom2);
    EXPECT_EQ(f.GetFitMethodName(), "2nd Polynomial fit");
    EXPECT_EQ(f.GetFitCaption(), "Hyperbola fit"); // the caption stays
    f.SetFitMethodName("no such fit");
    EXPECT_EQ(f.GetFitType(), ftUndef);
    EXPECT_EQ(f.GetFitMethodName(), "no such fit");

    TFitTypeClass c(ftLinReg, "Linear regression fit", "Logarithmic fit", true, false);
    c.KeepName1 = true;
    f.SetFitTypeClass(c);
    EXPECT_EQ(f.GetFitType(), ftLinReg);
    EXPECT_EQ(f.GetFitCaption(), "Logarithmic fit");
    EXPECT_TRUE(f.GetFitTypeClass().XValuesLog && f.GetFitTypeClass().KeepName1);
}

TEST(FitObj, ECValueList)
{
    TFitObj f;
    f.AddECValue(50);
    f.AddECValue(10);
    f.AddECValue(50);
    EXPECT_EQ(f.ECxValues, (TIArray {50, 10}));
    f.RemoveECValue(50);
    f.RemoveECValue(10);
    f.RemoveECValue(90);
    EXPECT_EQ(f.ECxValues, (TIArray {50}));
}

TEST(FitObj, IsEqualRules)
{
    const struct {
        double bottomA, topA, bottomB, topB;
        bool equal;
    } plateaus[] = {
        {test::NaN, 5, test::NaN, 5, true},
        {1, test::NaN, test::NaN, test::NaN, false},
        {1, test::NaN, 2, test::NaN, false},
        {1, 2, 1, 2, true},
    };
    for (const auto& c : plateaus) {
        TFitObj a, b;
        a.Bottom = c.bottomA, a.Top = c.topA, b.Bottom = c.bottomB, b.Top = c.topB;
        EXPECT_EQ(a.IsEqual(b), c.equal) << c.bottomA << " " << c.topA;
    }

    TFitObj a, b;
    a.SetFitType(ftDoseResp);
    b.SetFitType(ftDoseResp);
    b.SetFitCaption("other caption"); // names and captions are not compared
    b.XValuesLog = true;
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(a.IsEqual(b, true));
    b.XValuesLog = false;
    b.ECxValues = {10};
    EXPECT_FALSE(a.IsEqual(b));
    a.ECxValues = {10};
    EXPECT_TRUE(a.IsEqual(b));
    b.ForceTroughZero = true;
    EXPECT_FALSE(a.IsEqual(b));
    b.ForceTroughZero = false;
    b.SetFitType(ftLinReg);
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(FitObj, StdCalcAndKinFitCopyAndCompareTheirOwnFields)
{
    TStdCalcObj s;
    s.SetFitType(ftDoseResp);
    s.Bottom = 0;
    s.ECxValues = {50, 90};
    s.Toggle = true;
    s.UseDilutionFactor = true;
    s.UseResultOfGroup = "B";
    s.ECNameIndex = 1;
    TStdCalcObj copy;
    copy.Assign(s);
    EXPECT_TRUE(copy.IsEqual(s));
    EXPECT_EQ(copy.ECNameIndex, 1);
    EXPECT_EQ(TStdCalcObj(s).UseResultOfGroup, "B");
    copy.ECNameIndex = 0; // naming only
    EXPECT_TRUE(copy.IsEqual(s));
    copy.UseResultOfGroup = "C";
    EXPECT_FALSE(copy.IsEqual(s));

    // A plain fit object hands on only the fit settings, and never equals a standards calculation.
    TFitObj plain;
    plain.Assign(s);
    EXPECT_TRUE(plain.IsEqual(s));
    TStdCalcObj fromPlain;
    fromPlain.Assign(plain);
    EXPECT_EQ(fromPlain.GetFitType(), ftDoseResp);
    EXPECT_FALSE(fromPlain.Toggle);
    EXPECT_FALSE(fromPlain.IsEqual(plain));

    auto* r1 = reinterpret_cast<TRange*>(0x10);
    auto* r2 = reinterpret_cast<TRange*>(0x20);
    TKinFitObj k;
    k.Range = r1;
    TKinFitObj k2;
    k2.Assign(k);
    EXPECT_EQ(k2.Range, r1);
    EXPECT_TRUE(k2.IsEqual(k));
    k2.Range = r2;
    EXPECT_FALSE(k2.IsEqual(k));
}
