// Vector routines against plain loops, and the floating-point settings.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "signal/SignalExports.h"

namespace {

using namespace ipp;

// Odd lengths, a length past the vector width of every loop, and a long one.
const int kLengths[] = {1, 3, 7, 17, 33, 1001};

// A destination with guard elements on both sides: writing outside its length
// changes them.
template <class T>
struct Guarded {
  // A length of 3 allocates 3 + 2 * 8 = 19 elements, and data() points at index 8. A stray write
  // is seen while it lands within eight elements of either end; one that goes further leaves the
  // vector altogether.
  static constexpr int kGuard = 8;
  std::vector<T> all;
  int len;

  // The middle starts as the guard value too, so a routine that writes nothing leaves that value
  // behind. Tests that need other starting contents must store them through data() before the
  // call.
  Guarded(int n, T guard) : all(static_cast<size_t>(n + 2 * kGuard), guard), len(n) {}
  T* data() { return all.data() + kGuard; }
  T& operator[](int i) { return data()[i]; }
  // Walks inwards from both ends at once: i = 0 compares the first and last element, i = 7 the two
  // that adjoin the middle. The guard value is not stored, so the caller must pass the one given
  // to the constructor. NaN cannot serve as a guard, because it compares unequal to itself.
  bool guardsIntact(T guard) const {
    for (int i = 0; i < kGuard; ++i)
      if (all[static_cast<size_t>(i)] != guard || all[all.size() - 1 - static_cast<size_t>(i)] != guard) return false;
    return true;
  }
};

// The seed fixes the sequence, so a failing input comes back on the next run, and with equal
// bounds a shorter length is a prefix of a longer one. Callers that need independent inputs must
// pass different seeds.
std::vector<float> randomFloats(int n, unsigned seed, float lo = -100.0f, float hi = 100.0f) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(lo, hi);
  std::vector<float> v(static_cast<size_t>(n));
  for (float& x : v) x = value(random);
  return v;
}

TEST(SignalVectorMemory, FillsCopiesAndMovesExactlyTheirLength) {
  for (int len : kLengths) {
    SCOPED_TRACE("length " + std::to_string(len));
    std::vector<Ipp8u> bytes(static_cast<size_t>(len));
    // Element i is (i + 1) modulo 256: at length 1001 the unsigned byte wraps from 255 to 0 and
    // the pattern starts again.
    std::iota(bytes.begin(), bytes.end(), Ipp8u{1});
    std::vector<Ipp32s> words(static_cast<size_t>(len));
    // Starting at -5 puts negative values into the copies, and at the longer lengths both signs.
    std::iota(words.begin(), words.end(), -5);
    const std::vector<float> floats = randomFloats(len, 1);

    // One destination goes through all four routines, and each step must change what the step
    // before it left. The guards are read once at the end, which covers the four calls together.
    Guarded<Ipp8u> b(len, 0xEE);
    ASSERT_EQ(ippsCopy_8u(bytes.data(), b.data(), len), ippStsNoErr);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), b.data()));
    ASSERT_EQ(ippsSet_8u(0x5A, b.data(), len), ippStsNoErr);
    EXPECT_EQ(std::count(b.data(), b.data() + len, 0x5A), len);
    ASSERT_EQ(ippsZero_8u(b.data(), len), ippStsNoErr);
    EXPECT_EQ(std::count(b.data(), b.data() + len, 0), len);
    // The buffer holds zeros here and bytes[0] is 1, so a move that did nothing would fail even at
    // length 1.
    ASSERT_EQ(ippsMove_8u(bytes.data(), b.data(), len), ippStsNoErr);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), b.data()));
    EXPECT_TRUE(b.guardsIntact(0xEE));

    Guarded<Ipp32s> w(len, -7);
    ASSERT_EQ(ippsCopy_32s(words.data(), w.data(), len), ippStsNoErr);
    EXPECT_TRUE(std::equal(words.begin(), words.end(), w.data()));
    // The four bytes of 123456 (0x0001E240) differ from one another, so a fill that repeated a
    // single byte could not pass.
    ASSERT_EQ(ippsSet_32s(123456, w.data(), len), ippStsNoErr);
    EXPECT_EQ(std::count(w.data(), w.data() + len, 123456), len);
    ASSERT_EQ(ippsMove_32s(words.data(), w.data(), len), ippStsNoErr);
    EXPECT_TRUE(std::equal(words.begin(), words.end(), w.data()));
    // Zeroing comes after the move, when the buffer holds -5 onwards. Directly after construction
    // it would have held -7, which would do as well, but not zeros.
    ASSERT_EQ(ippsZero_32s(w.data(), len), ippStsNoErr);
    EXPECT_EQ(std::count(w.data(), w.data() + len, 0), len);
    EXPECT_TRUE(w.guardsIntact(-7));

    Guarded<float> f(len, 9.5f);
    ASSERT_EQ(ippsCopy_32f(floats.data(), f.data(), len), ippStsNoErr);
    EXPECT_TRUE(std::equal(floats.begin(), floats.end(), f.data()));
    // -2.25 is exact in binary, so counting by equality is sound.
    ASSERT_EQ(ippsSet_32f(-2.25f, f.data(), len), ippStsNoErr);
    EXPECT_EQ(std::count(f.data(), f.data() + len, -2.25f), len);
    ASSERT_EQ(ippsZero_32f(f.data(), len), ippStsNoErr);
    // Equality accepts negative zero as well, so this checks the value and not the bit pattern.
    EXPECT_EQ(std::count(f.data(), f.data() + len, 0.0f), len);
    EXPECT_TRUE(f.guardsIntact(9.5f));
  }
}

TEST(SignalVectorMemory, MoveHandlesOverlapBothWays) {
  std::vector<Ipp8u> v(40);
  std::iota(v.begin(), v.end(), Ipp8u{0});
  // The destination starts three bytes above the source. A simple ascending copy would store v[0]
  // in v[3] and later read it back for v[6], repeating 0, 1, 2 throughout; the expected result is
  // 0 to 29 in v[3] to v[32].
  ASSERT_EQ(ippsMove_8u(v.data(), v.data() + 3, 30), ippStsNoErr);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(v[static_cast<size_t>(i + 3)], i);
  std::vector<Ipp32s> w(40);
  std::iota(w.begin(), w.end(), 0);
  // Here the destination lies five elements below the source, so the descending order is the one
  // that fails: w[29] would receive 34 before it had been read as the source of w[24].
  ASSERT_EQ(ippsMove_32s(w.data() + 5, w.data(), 30), ippStsNoErr);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(w[static_cast<size_t>(i)], i + 5);
}

// A routine of two sources and a destination (some unused) and a length; what it
// should give from the elements; the inputs it is given (both sources and the
// destination's initial values are mapped through `domain`).
struct MathCase {
  const char* name;
  // Gives routines of different shapes one signature. Each lambda ignores what its routine does
  // not take; for an in-place routine dst is both operand and result.
  std::function<IppStatus(const float* a, const float* b, float* dst, int len)> run;
  // Receives the value dst held before the call, not the result. Where the lambda computes in
  // float, widening to double loses nothing, so casting back gives the same float.
  std::function<double(float a, float b, float dst)> reference;
  double relativeTolerance;  // 0: exactly the reference's float result
  // Keeps the inputs where the routine reports ippStsNoErr and the result fits a float, since the
  // test asserts both the status and the values.
  float (*domain)(float);
};

// 1.75 is exact in binary, so the constant adds no rounding error of its own to the cases compared
// exactly.
const float kC = 1.75f;
float anyValue(float x) { return x; }
// For the square roots: a negative element would turn the status into ippStsSqrtNegArg.
float nonNegative(float x) { return std::fabs(x); }
// For the exponential: -100..100 becomes -10..10. exp(100) is about 2.7e43, above the largest
// float of about 3.4e38.
float small(float x) { return x / 10; }

// Operand order matters in some rows: Sub_I expects destination minus source, SubCRev_I constant
// minus element, and Atan2_A11 takes a as the y argument and b as x. Rows with one addition,
// subtraction or multiplication ask for the exact float, because IEEE arithmetic defines that
// result. The square roots get 1e-7, just above the 6e-8 or so that rounding to float can cost;
// Atan2_A11 gets 2^-11.
const MathCase kMathCases[] = {
    {"Add", [](auto a, auto b, auto d, int n) { return ippsAdd_32f(a, b, d, n); },
     [](float a, float b, float) { return a + b; }, 0, anyValue},
    {"Add_I", [](auto a, auto, auto d, int n) { return ippsAdd_32f_I(a, d, n); },
     [](float a, float, float d) { return d + a; }, 0, anyValue},
    {"AddC_I", [](auto, auto, auto d, int n) { return ippsAddC_32f_I(kC, d, n); },
     [](float, float, float d) { return d + kC; }, 0, anyValue},
    {"Sub_I", [](auto a, auto, auto d, int n) { return ippsSub_32f_I(a, d, n); },
     [](float a, float, float d) { return d - a; }, 0, anyValue},
    {"SubCRev_I", [](auto, auto, auto d, int n) { return ippsSubCRev_32f_I(kC, d, n); },
     [](float, float, float d) { return kC - d; }, 0, anyValue},
    {"Mul_I", [](auto a, auto, auto d, int n) { return ippsMul_32f_I(a, d, n); },
     [](float a, float, float d) { return d * a; }, 0, anyValue},
    {"MulC", [](auto a, auto, auto d, int n) { return ippsMulC_32f(a, kC, d, n); },
     [](float a, float, float) { return a * kC; }, 0, anyValue},
    {"MulC_I", [](auto, auto, auto d, int n) { return ippsMulC_32f_I(kC, d, n); },
     [](float, float, float d) { return d * kC; }, 0, anyValue},
    {"Sqr", [](auto a, auto, auto d, int n) { return ippsSqr_32f(a, d, n); },
     [](float a, float, float) { return a * a; }, 0, anyValue},
    {"Sqr_I", [](auto, auto, auto d, int n) { return ippsSqr_32f_I(d, n); },
     [](float, float, float d) { return d * d; }, 0, anyValue},
    {"Sqrt", [](auto a, auto, auto d, int n) { return ippsSqrt_32f(a, d, n); },
     [](float a, float, float) { return std::sqrt(double{a}); }, 1e-7, nonNegative},
    {"Sqrt_I", [](auto, auto, auto d, int n) { return ippsSqrt_32f_I(d, n); },
     [](float, float, float d) { return std::sqrt(double{d}); }, 1e-7, nonNegative},
    {"Abs_I", [](auto, auto, auto d, int n) { return ippsAbs_32f_I(d, n); },
     [](float, float, float d) { return std::fabs(d); }, 0, anyValue},
    {"Exp_I", [](auto, auto, auto d, int n) { return ippsExp_32f_I(d, n); },
     [](float, float, float d) { return std::exp(double{d}); }, 1e-6, small},
    {"Arctan_I", [](auto, auto, auto d, int n) { return ippsArctan_32f_I(d, n); },
     [](float, float, float d) { return std::atan(double{d}); }, 1e-6, anyValue},
    {"Atan2_A11", [](auto a, auto b, auto d, int n) { return ippsAtan2_32f_A11(a, b, d, n); },
     [](float a, float b, float) { return std::atan2(double{a}, double{b}); }, 1.0 / 2048, anyValue},
};

TEST(SignalVectorMath, ElementWiseRoutinesMatchPlainLoops) {
  for (const MathCase& c : kMathCases) {
    for (int len : kLengths) {
      SCOPED_TRACE(std::string(c.name) + " length " + std::to_string(len));
      // Three different seeds keep a, b and the starting destination apart. With equal contents, a
      // routine that read the wrong operand would still pass.
      std::vector<float> a = randomFloats(len, 2), b = randomFloats(len, 3), initial = randomFloats(len, 4);
      for (auto* v : {&a, &b, &initial}) std::transform(v->begin(), v->end(), v->begin(), c.domain);
      Guarded<float> dst(len, -1.0f);
      // Overwrites the middle alone, so the guards keep their -1.
      std::copy(initial.begin(), initial.end(), dst.data());
      ASSERT_EQ(c.run(a.data(), b.data(), dst.data(), len), ippStsNoErr);
      for (int i = 0; i < len; ++i) {
        const auto k = static_cast<size_t>(i);
        // Reads initial and not dst, because the in-place routines have already replaced the
        // destination by their results.
        const double expected = c.reference(a[k], b[k], initial[k]);
        // The tolerance scales with the result: an expected 2.0 at 1/2048 allows about 0.00098.
        // The added 1e-30 keeps the allowance above zero when the expected value is 0.
        if (c.relativeTolerance == 0)
          ASSERT_EQ(dst[i], static_cast<float>(expected)) << "at " << i;
        else
          ASSERT_NEAR(dst[i], expected, std::fabs(expected) * c.relativeTolerance + 1e-30) << "at " << i;
      }
      EXPECT_TRUE(dst.guardsIntact(-1.0f));
    }
  }
}

TEST(SignalVectorMath, SquareRootOfNegativeWarnsAndGivesNaN) {
  // The negative element sits between valid ones, so the test also requires that the routine
  // carries on past it. The last element is negative zero, whose IEEE square root is negative
  // zero; the comparison with 0.0f accepts either sign.
  std::vector<float> v = {4.0f, -1.0f, 9.0f, -0.0f};
  EXPECT_EQ(ippsSqrt_32f_I(v.data(), 4), ippStsSqrtNegArg);
  EXPECT_EQ(v[0], 2.0f);
  EXPECT_TRUE(std::isnan(v[1]));
  EXPECT_EQ(v[2], 3.0f);
  EXPECT_EQ(v[3], 0.0f);
  std::vector<float> out(2);
  const float positive[] = {16.0f, 0.25f};
  // Follows a call that returned the warning, so it also shows that the warning belongs to the
  // call that met the negative element and does not linger.
  EXPECT_EQ(ippsSqrt_32f(positive, out.data(), 2), ippStsNoErr);
  EXPECT_EQ(out, (std::vector<float>{4.0f, 0.5f}));
}

TEST(SignalVectorMath, SlopeIsOffsetPlusSlopeTimesIndexInDoublePrecision) {
  for (int len : kLengths) {
    Guarded<float> v(len, 0.0f);
    ASSERT_EQ(ippsVectorSlope_32f(v.data(), len, -3.25, 0.1), ippStsNoErr);
    // The reference multiplies by the index in double and rounds once to float. Since 0.1 is not
    // exact in binary, adding the slope step by step gathers error that this exact comparison can
    // expose at the long length. At index 1000 the value is 96.75.
    for (int i = 0; i < len; ++i) ASSERT_EQ(v[i], static_cast<float>(-3.25 + 0.1 * i)) << i;
    EXPECT_TRUE(v.guardsIntact(0.0f));
  }
}

TEST(SignalVectorMath, ThresholdsReplaceOnlyStrictlyBeyondTheLevel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Holds values on both sides of the levels used below, and some equal to them. NaN compares
  // false with any level, so neither direction may replace it.
  const std::vector<float> input = {-5.0f, -1.0f, 0.0f, 1.0f, 2.0f, 5.0f, nan};
  struct Case {
    const char* name;
    std::function<IppStatus(float*, int)> run;
    std::vector<float> expected;
  };
  // Arguments of the two-sided form run lower level, its replacement, upper level, its
  // replacement. With -1, 10, 1, 20 the element -5 becomes 10, while 2 and 5 become 20. Both
  // comparisons must look at the original element: that 10 is above the upper level, and a second
  // pass over the output would turn it into 20. With both levels at 1, the element equal to 1 is
  // left alone.
  const Case cases[] = {
      {"LT",
       [](float* p, int n) { return ippsThreshold_LT_32f_I(p, n, -1.0f); },
       {-1.0f, -1.0f, 0.0f, 1.0f, 2.0f, 5.0f, nan}},
      {"GT",
       [](float* p, int n) { return ippsThreshold_GT_32f_I(p, n, 1.0f); },
       {-5.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, nan}},
      {"LTVal",
       [](float* p, int n) { return ippsThreshold_LTVal_32f_I(p, n, 0.0f, 7.0f); },
       {7.0f, 7.0f, 0.0f, 1.0f, 2.0f, 5.0f, nan}},
      {"GTVal",
       [](float* p, int n) { return ippsThreshold_GTVal_32f_I(p, n, 2.0f, -7.0f); },
       {-5.0f, -1.0f, 0.0f, 1.0f, 2.0f, -7.0f, nan}},
      {"LTValGTVal",
       [](float* p, int n) { return ippsThreshold_LTValGTVal_32f_I(p, n, -1.0f, 10.0f, 1.0f, 20.0f); },
       {10.0f, -1.0f, 0.0f, 1.0f, 20.0f, 20.0f, nan}},
      {"LTValGTVal equal levels",
       [](float* p, int n) { return ippsThreshold_LTValGTVal_32f_I(p, n, 1.0f, 10.0f, 1.0f, 20.0f); },
       {10.0f, 10.0f, 10.0f, 1.0f, 20.0f, 20.0f, nan}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> v = input;
    ASSERT_EQ(c.run(v.data(), static_cast<int>(v.size())), ippStsNoErr);
    for (size_t i = 0; i < v.size(); ++i) {
      // NaN is unequal to itself, so it needs a test of its own.
      if (std::isnan(c.expected[i]))
        EXPECT_TRUE(std::isnan(v[i])) << i;
      else
        EXPECT_EQ(v[i], c.expected[i]) << i;
    }
  }
  std::vector<float> v = input;
  // A lower level of 2 above an upper level of 1 is refused, whereas the equal levels in the table
  // are accepted.
  EXPECT_EQ(ippsThreshold_LTValGTVal_32f_I(v.data(), 7, 2.0f, 0.0f, 1.0f, 0.0f), ippStsThresholdErr);
}

// Conversions: scaled by 2^-scaleFactor, rounded by the mode, saturated.
struct ConvertCase {
  float value;
  IppRoundMode mode;
  // Positive factors divide and negative ones multiply, before rounding: 10 with factor 2 is
  // rounded as 2.5, and 3 with factor -4 becomes 48.
  int scaleFactor;
  // Limited to 0..255 after rounding, so negative inputs give 0 and 300 gives 255.
  int expected8u;
  // Limited to the range of a signed 32-bit integer: 1e10 gives 2147483647.
  int64_t expected32s;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ippRndNear sends ties to the even neighbour (2.5 to 2, 3.5 to 4), ippRndFinancial sends them
// away from zero (2.5 to 3, -2.5 to -3), and ippRndZero drops the fraction. Out-of-range values
// and infinities saturate, and NaN gives 0. 2147483520 is the largest float below 2^31, so it is
// the factor -1, which doubles it, that pushes it over the limit. Factors of 200 in either
// direction lie outside the range of a float scale, yet must leave 0 for these inputs. The lowest
// integer is written as a difference because 2147483648 does not fit an int.
const ConvertCase kConvertCases[] = {
    {2.5f, ippRndNear, 0, 2, 2},
    {3.5f, ippRndNear, 0, 4, 4},
    {-2.5f, ippRndNear, 0, 0, -2},
    {-3.5f, ippRndNear, 0, 0, -4},
    {2.4999998f, ippRndNear, 0, 2, 2},
    {2.5f, ippRndFinancial, 0, 3, 3},
    {-2.5f, ippRndFinancial, 0, 0, -3},
    {2.4f, ippRndFinancial, 0, 2, 2},
    {2.9f, ippRndZero, 0, 2, 2},
    {-2.9f, ippRndZero, 0, 0, -2},
    {254.5f, ippRndNear, 0, 254, 254},
    {255.5f, ippRndNear, 0, 255, 256},
    {300.0f, ippRndNear, 0, 255, 300},
    {-0.4f, ippRndNear, 0, 0, 0},
    {10.0f, ippRndNear, 2, 2, 2},  // 2.5 to even
    {14.0f, ippRndNear, 2, 4, 4},  // 3.5
    {10.0f, ippRndFinancial, 2, 3, 3},
    {3.0f, ippRndNear, -4, 48, 48},
    {20.0f, ippRndNear, -4, 255, 320},
    {1e10f, ippRndNear, 0, 255, 2147483647},
    {-1e10f, ippRndNear, 0, 0, -2147483647 - 1},
    {2147483520.0f, ippRndFinancial, -1, 255, 2147483647},
    {kInf, ippRndZero, 0, 255, 2147483647},
    {-kInf, ippRndZero, 0, 0, -2147483647 - 1},
    {kNaN, ippRndNear, 0, 0, 0},
    {0.0f, ippRndNear, -200, 0, 0},
    {1.0f, ippRndNear, 200, 0, 0},
};

TEST(SignalVectorConvert, RoundsScalesAndSaturates) {
  for (const ConvertCase& c : kConvertCases) {
    SCOPED_TRACE(std::to_string(c.value) + " mode " + std::to_string(c.mode) + " factor " +
                 std::to_string(c.scaleFactor));
    // Neither 0xAA (170) nor 12345 is an expected result in the table, so an output left unwritten
    // fails.
    Ipp8u byte = 0xAA;
    Ipp32s word = 12345;
    ASSERT_EQ(ippsConvert_32f8u_Sfs(&c.value, &byte, 1, c.mode, c.scaleFactor), ippStsNoErr);
    ASSERT_EQ(ippsConvert_32f32s_Sfs(&c.value, &word, 1, c.mode, c.scaleFactor), ippStsNoErr);
    EXPECT_EQ(byte, c.expected8u);
    EXPECT_EQ(word, c.expected32s);
  }
}

TEST(SignalVectorConvert, LongVectorsMatchPlainRounding) {
  // The range runs past both byte limits, so clamping and plain rounding both occur within one
  // vector.
  const std::vector<float> v = randomFloats(1001, 5, -300.0f, 600.0f);
  const IppRoundMode modes[] = {ippRndZero, ippRndNear, ippRndFinancial};
  for (IppRoundMode mode : modes) {
    // Factor 3 shrinks the inputs to about -37.5..75, and -2 enlarges them to -1200..2400.
    for (int factor : {0, 3, -2}) {
      Guarded<Ipp8u> bytes(1001, 0x11);
      Guarded<Ipp32s> words(1001, 77);
      ASSERT_EQ(ippsConvert_32f8u_Sfs(v.data(), bytes.data(), 1001, mode, factor), ippStsNoErr);
      ASSERT_EQ(ippsConvert_32f32s_Sfs(v.data(), words.data(), 1001, mode, factor), ippStsNoErr);
      for (int i = 0; i < 1001; ++i) {
        // Scaling a float by a power of two is exact in double here, which leaves the rounding in
        // the next step as the sole source of error.
        const double x = std::ldexp(double{v[static_cast<size_t>(i)]}, -factor);
        // nearbyint follows the current rounding mode, which is ties to even by default; round
        // sends ties away from zero, as the financial mode does. Code that changes the rounding
        // mode earlier in the same thread would alter this reference.
        const double r = mode == ippRndZero ? std::trunc(x) : mode == ippRndNear ? std::nearbyint(x) : std::round(x);
        // The clamp follows the rounding, in the order the conversion table expects.
        ASSERT_EQ(bytes[i], std::clamp(r, 0.0, 255.0)) << i;
        // Needs no clamp: the largest magnitude is 600 * 4 = 2400, far inside 32 bits.
        ASSERT_EQ(words[i], r) << i;
      }
      EXPECT_TRUE(bytes.guardsIntact(0x11));
      EXPECT_TRUE(words.guardsIntact(77));
    }
  }
  Ipp8u byte = 0;
  // 7 matches none of the three modes used above. Pointers, length and factor are valid, so the
  // mode alone decides the status.
  EXPECT_EQ(ippsConvert_32f8u_Sfs(v.data(), &byte, 1, static_cast<IppRoundMode>(7), 0), ippStsRoundModeNotSupportedErr);
}

// Every vector routine refuses null pointers and non-positive lengths.
TEST(SignalVectorStatus, NullPointersAndBadLengths) {
  float f[4] = {1, 2, 3, 4};
  Ipp8u b[4] = {};
  Ipp32s w[4] = {};
  using Call = std::function<IppStatus(bool null, int len)>;
  // Returns either the given pointer or a null of the same type, which lets one lambda per routine
  // serve both the null and the length checks.
  auto p = [](auto* pointer, bool null) { return null ? nullptr : pointer; };
  // Each entry makes a single pointer null and keeps the others valid, so the status can be put
  // down to that argument. Which one varies: Copy_8u loses its destination, Copy_32s its source.
  // The two-sided threshold gets levels 0 and 1, in order, so that its level check cannot supply
  // the error. A new routine needs a row here to be covered.
  const std::pair<const char*, Call> calls[] = {
      {"Zero_8u", [&](bool n, int l) { return ippsZero_8u(p(b, n), l); }},
      {"Zero_32s", [&](bool n, int l) { return ippsZero_32s(p(w, n), l); }},
      {"Zero_32f", [&](bool n, int l) { return ippsZero_32f(p(f, n), l); }},
      {"Copy_8u", [&](bool n, int l) { return ippsCopy_8u(b, p(b, n), l); }},
      {"Copy_32s", [&](bool n, int l) { return ippsCopy_32s(p(w, n), w, l); }},
      {"Copy_32f", [&](bool n, int l) { return ippsCopy_32f(f, p(f, n), l); }},
      {"Move_8u", [&](bool n, int l) { return ippsMove_8u(p(b, n), b, l); }},
      {"Move_32s", [&](bool n, int l) { return ippsMove_32s(w, p(w, n), l); }},
      {"Set_8u", [&](bool n, int l) { return ippsSet_8u(1, p(b, n), l); }},
      {"Set_32s", [&](bool n, int l) { return ippsSet_32s(1, p(w, n), l); }},
      {"Set_32f", [&](bool n, int l) { return ippsSet_32f(1, p(f, n), l); }},
      {"VectorSlope", [&](bool n, int l) { return ippsVectorSlope_32f(p(f, n), l, 0, 1); }},
      {"Add", [&](bool n, int l) { return ippsAdd_32f(f, p(f, n), f, l); }},
      {"Add_I", [&](bool n, int l) { return ippsAdd_32f_I(p(f, n), f, l); }},
      {"AddC_I", [&](bool n, int l) { return ippsAddC_32f_I(1, p(f, n), l); }},
      {"Sub_I", [&](bool n, int l) { return ippsSub_32f_I(f, p(f, n), l); }},
      {"SubCRev_I", [&](bool n, int l) { return ippsSubCRev_32f_I(1, p(f, n), l); }},
      {"Mul_I", [&](bool n, int l) { return ippsMul_32f_I(p(f, n), f, l); }},
      {"MulC", [&](bool n, int l) { return ippsMulC_32f(f, 1, p(f, n), l); }},
      {"MulC_I", [&](bool n, int l) { return ippsMulC_32f_I(1, p(f, n), l); }},
      {"Sqr", [&](bool n, int l) { return ippsSqr_32f(p(f, n), f, l); }},
      {"Sqr_I", [&](bool n, int l) { return ippsSqr_32f_I(p(f, n), l); }},
      {"Sqrt", [&](bool n, int l) { return ippsSqrt_32f(f, p(f, n), l); }},
      {"Sqrt_I", [&](bool n, int l) { return ippsSqrt_32f_I(p(f, n), l); }},
      {"Abs_I", [&](bool n, int l) { return ippsAbs_32f_I(p(f, n), l); }},
      {"Exp_I", [&](bool n, int l) { return ippsExp_32f_I(p(f, n), l); }},
      {"Arctan_I", [&](bool n, int l) { return ippsArctan_32f_I(p(f, n), l); }},
      {"Atan2", [&](bool n, int l) { return ippsAtan2_32f_A11(f, f, p(f, n), l); }},
      {"Threshold_LT", [&](bool n, int l) { return ippsThreshold_LT_32f_I(p(f, n), l, 0); }},
      {"Threshold_GT", [&](bool n, int l) { return ippsThreshold_GT_32f_I(p(f, n), l, 0); }},
      {"Threshold_LTVal", [&](bool n, int l) { return ippsThreshold_LTVal_32f_I(p(f, n), l, 0, 0); }},
      {"Threshold_GTVal", [&](bool n, int l) { return ippsThreshold_GTVal_32f_I(p(f, n), l, 0, 0); }},
      {"Threshold_LTValGTVal", [&](bool n, int l) { return ippsThreshold_LTValGTVal_32f_I(p(f, n), l, 0, 0, 1, 0); }},
      {"Convert_32f32s", [&](bool n, int l) { return ippsConvert_32f32s_Sfs(p(f, n), w, l, ippRndNear, 0); }},
      {"Convert_32f8u", [&](bool n, int l) { return ippsConvert_32f8u_Sfs(f, p(b, n), l, ippRndNear, 0); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // The length 4 matches the arrays, so the null pointer is the one thing wrong.
    EXPECT_EQ(call(true, 4), ippStsNullPtrErr);
    EXPECT_EQ(call(true, 0), ippStsNullPtrErr);  // pointers are checked first
    EXPECT_EQ(call(false, 0), ippStsSizeErr);
    EXPECT_EQ(call(false, -3), ippStsSizeErr);
  }
}

// The settings change the calling thread's SSE control register; restore it after.
class SignalSettings : public ::testing::Test {
 protected:
  // GoogleTest runs this even when a failed ASSERT leaves the test body early, so changed settings
  // do not reach later tests on this thread.
  void TearDown() override { _mm_setcsr(saved_); }
  // Halves the smallest normal float, which gives a denormal unless flushing makes it zero. The
  // volatile operands keep the compiler from working out the product in advance under default
  // settings. Denormals-are-zero must be off: with it on, the comparison would itself read a
  // denormal as 0.
  static bool flushes() {
    volatile float tiny = std::numeric_limits<float>::min();
    volatile float half = 0.5f;
    return tiny * half == 0.0f;
  }
  // Multiplying the smallest denormal by 1 keeps it nonzero unless denormal operands are read as
  // zero. Flush-to-zero must be off, or the denormal product becomes zero for that reason instead.
  static bool denormalsAreZero() {
    volatile float denormal = std::numeric_limits<float>::denorm_min();
    volatile float one = 1.0f;
    return denormal * one == 0.0f;
  }
  // Read while the fixture is constructed, before the test body runs. GoogleTest builds a new
  // fixture for each test, so each one saves its own starting state.
  unsigned saved_ = _mm_getcsr();
};

TEST_F(SignalSettings, FlushToZeroSetsTheBitAndGivesTheUnderflowMaskBack) {
  _mm_setcsr(saved_ & ~0x8800u);  // flush off, underflow exception unmasked
  // 99 is neither mask state, so the check for 0 below proves that the call stored something.
  unsigned mask = 99;
  ASSERT_EQ(ippSetFlushToZero(1, &mask), ippStsNoErr);
  EXPECT_EQ(mask, 0u);
  // Bit 0x8000 turns flushing on and 0x0800 masks the underflow exception. Both are expected
  // because the processor flushes only while underflow is masked.
  EXPECT_EQ(_mm_getcsr() & 0x8800u, 0x8800u);
  EXPECT_TRUE(flushes());
  // This time mask is an input: it holds the 0 stored by the first call, so underflow goes back to
  // unmasked. flushes() is not called in this state, since its multiplication would raise the
  // exception.
  ASSERT_EQ(ippSetFlushToZero(0, &mask), ippStsNoErr);
  EXPECT_EQ(_mm_getcsr() & 0x8800u, 0u);

  // The second half starts with underflow masked and passes no place to store the mask.
  _mm_setcsr(saved_ | 0x0800u);
  ASSERT_EQ(ippSetFlushToZero(1, nullptr), ippStsNoErr);
  EXPECT_TRUE(flushes());
  ASSERT_EQ(ippSetFlushToZero(0, nullptr), ippStsNoErr);
  // Without a stored mask, turning flushing off clears 0x8000 alone and leaves underflow masked,
  // which also lets flushes() run without raising an exception.
  EXPECT_EQ(_mm_getcsr() & 0x8800u, 0x0800u);
  EXPECT_FALSE(flushes());
}

TEST_F(SignalSettings, DenormalsAreZeroSetsAndClearsTheBit) {
  // Clears the flush bit (0x8000) along with the denormal bit (0x0040). If flushing stayed on,
  // denormalsAreZero() would answer true whatever the tested bit was.
  _mm_setcsr(saved_ & ~0x8040u);
  EXPECT_FALSE(denormalsAreZero());
  ASSERT_EQ(ippSetDenormAreZeros(1), ippStsNoErr);
  EXPECT_EQ(_mm_getcsr() & 0x0040u, 0x0040u);
  EXPECT_TRUE(denormalsAreZero());
  ASSERT_EQ(ippSetDenormAreZeros(0), ippStsNoErr);
  EXPECT_EQ(_mm_getcsr() & 0x0040u, 0u);
  EXPECT_FALSE(denormalsAreZero());
}

}  // namespace
