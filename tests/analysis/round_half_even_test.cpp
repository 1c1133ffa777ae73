/*
 * Checks RoundHalfEven against a table of chosen values, the infinities and NaN, and the library's
 * nearbyint under four rounding modes. Finite results go through ExpectSameDouble, which compares
 * both value and sign bit. The last test changes the floating-point rounding mode around the call
 * under test and sets it back to nearest before comparing.
 */
#include "analysis/round_half_even.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace talven::analysis {
namespace {

struct RoundCase {
  double value;
  double expected;
};

// Same value and same sign (a value rounding to zero keeps its sign).
void ExpectSameDouble(double actual, double expected, double value) {
  EXPECT_EQ(actual, expected) << "value " << value;
  // 0.0 == -0.0 is true, so the line above would accept 0.0 for -0.3; the sign bit tells them
  // apart.
  EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << "value " << value;
}

TEST(RoundHalfEvenTest, TiesGoToTheEvenNeighbour) {
  constexpr double kBelowHalf = 0.49999999999999994;  // the largest double below 0.5
  // Adding 0.5 to kBelowHalf gives 1.0 in the default mode, so rounding by add-and-floor would
  // fail there. 4503599627370495.5 lies just under 2^52, from where on doubles have no fraction
  // left.
  const RoundCase cases[] = {
      {0.5, 0.0},
      {1.5, 2.0},
      {2.5, 2.0},
      {-0.5, -0.0},
      {-1.5, -2.0},
      {-2.5, -2.0},
      {kBelowHalf, 0.0},
      {-0.3, -0.0},
      {2.6, 3.0},
      {-2.6, -3.0},
      {32655.5, 32656.0},
      {32654.5, 32654.0},
      {0.0, 0.0},
      {-0.0, -0.0},
      {7.0, 7.0},
      {4503599627370495.5, 4503599627370496.0},
      {4503599627370496.0, 4503599627370496.0},
      {-4503599627370497.0, -4503599627370497.0},
      {1e300, 1e300},
  };
  for (const RoundCase& c : cases) ExpectSameDouble(RoundHalfEven(c.value), c.expected, c.value);
}

TEST(RoundHalfEvenTest, NonNumbersPassThrough) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RoundHalfEven(infinity), infinity);
  EXPECT_EQ(RoundHalfEven(-infinity), -infinity);
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

TEST(RoundHalfEvenTest, AgreesWithNearestEvenInEveryRoundingMode) {
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  for (const int mode : modes) {
    // The reference is computed in the default mode; only the function under test runs in the other.
    for (double value = -70.0; value <= 70.0; value += 0.125) {
      // Steps of 0.125 are exact in binary, so the loop hits ties such as 2.5 exactly.
      const double expected = std::nearbyint(value);
      std::fesetround(mode);
      const double actual = RoundHalfEven(value);
      std::fesetround(FE_TONEAREST);
      ExpectSameDouble(actual, expected, value);
    }
  }
}

}  // namespace
}  // namespace talven::analysis
