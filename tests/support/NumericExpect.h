#pragma once
// Comparisons of computed numbers where a missing value (NaN) is an expected result.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kivo::test {

inline const double NaN = std::numeric_limits<double>::quiet_NaN();

// Equal (to GoogleTest's 4 ULPs), or both NaN.
inline void ExpectSame(double expected, double actual, const std::string& what)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what << " gave " << actual;
    else
        EXPECT_DOUBLE_EQ(expected, actual) << what;
}

} // namespace kivo::test
