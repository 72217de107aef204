// The library reads the program's XML number form with a strict reader of its own; whatever the writer writes
// must read back bit for bit.

#include "curvefit/XmlNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace kivo;

TEST(CurveFitXmlNumber, ReadsBackWhatTheWriterWrites)
{
    std::vector<double> values = {0.5, 2.5, 1000, -1e9, 0, -0.0, 1e-300, 1.5e-6, 0.00001, 0x1p-19, 1e17, 1e18,
        123456789012345678.0, -1.5e20, 0.1, 1.7e308, 4.9e-324, 98.7412216431275514, std::nan(""), HUGE_VAL, -HUGE_VAL};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mant(-1, 1);
    std::uniform_int_distribution<int> ex(-300, 300);
    // Random values of a size below 2^300, with a fixed seed so that a failure repeats.
    for (int i = 0; i < 20000; ++i)
        values.push_back(std::ldexp(mant(rng), ex(rng)));
    for (double v : values) {
        const QString text = cf::NumberToXml(v);
        double back = 0;
        ASSERT_TRUE(cf::XmlToNumber(text.toLatin1().constData(), back)) << text.toStdString();
        // A NaN need only come back as some NaN. Other values must match bit for bit, except that
        // a zero may lose its sign.
        if (std::isnan(v))
            EXPECT_TRUE(std::isnan(back));
        else
            ASSERT_EQ(std::memcmp(&back, &v, sizeof v) == 0 || (v == 0 && back == 0), true) << text.toStdString();
    }
}

TEST(CurveFitXmlNumber, RefusesWhatIsNoNumber)
{
    for (const char* bad :
        {"", " 1", "1 ", "abc", "1@2@3", "1,5", "1@5x", "nan", "Inf", "--1", "1E", "@", "1E400", "0x10", "1*234"}) {
        // 42 must still be there after a refused read: the output is written on success alone.
        double v = 42;
        EXPECT_FALSE(cf::XmlToNumber(bad, v)) << bad;
        EXPECT_EQ(v, 42) << bad;
    }
    double v = 0;
    EXPECT_TRUE(cf::XmlToNumber("1.5", v));
    EXPECT_EQ(v, 1.5);
    // @ is read as the decimal separator, like the point: 2@25 is 2.25, and E1 makes it 22.5.
    EXPECT_TRUE(cf::XmlToNumber("+2@25E1", v));
    EXPECT_EQ(v, 22.5);
    long long i = 0;
    EXPECT_TRUE(cf::XmlToInt("-12", i));
    EXPECT_EQ(i, -12);
    EXPECT_FALSE(cf::XmlToInt("12a", i));
    EXPECT_FALSE(cf::XmlToInt("", i));
    // This exceeds the largest long long, about 9.2E18, and must be refused rather than clipped.
    EXPECT_FALSE(cf::XmlToInt("99999999999999999999", i));
}
