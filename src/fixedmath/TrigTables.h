#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// Builders of the three trigonometry tables, evaluated by the compiler. The
// standard math functions are not usable in constant expressions, so sine,
// arcsine and square root are computed here by series in double precision.
// Every table entry is a rounding of such a value to an integer (sine) or to
// single precision (the inverse tables); none of the exact values lies close
// enough to a rounding boundary for the few units in the last place of
// double precision these series may be off by to change an entry. The tests
// hold every entry against the platform's math library.
namespace MOBA::TrigTables {

inline constexpr int kSinRows = 901;        // a quarter turn in tenths of a degree
inline constexpr int kInverseRows = 10001;  // inputs 0..1 in steps of 0.0001

inline constexpr double kPi = 3.141592653589793238462643383279502884;
inline constexpr double kHalfPi = 1.570796326794896619231321691639751442;

// sin x for 0 <= x <= pi/2, by its Taylor series (the terms fall below 1e-20
// well before the last one).
constexpr double SinSeries(double x) {
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 12; ++n) {
        term = term * -x2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// asin t for 0 <= t <= 0.5: every term is positive, so the sum loses nothing
// to cancellation.
constexpr double AsinSeries(double t) {
    const double t2 = t * t;
    double power = t;  // t^(2n+1) times the product of (2k-1)/(2k) for k <= n
    double sum = t;
    for (int n = 1; n <= 40; ++n) {
        power = power * t2 * static_cast<double>(2 * n - 1) / static_cast<double>(2 * n);
        const double term = power / static_cast<double>(2 * n + 1);
        if (sum + term == sum) break;
        sum += term;
    }
    return sum;
}

// Square root for 0 <= v <= 1 by Newton's method from above; the iterates fall
// monotonically, so the first one that does not fall is the result.
constexpr double Sqrt(double v) {
    if (v <= 0.0) return 0.0;
    double y = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double next = 0.5 * (y + v / y);
        if (next >= y) break;
        y = next;
    }
    return y;
}

// arccos and arcsine for 0 <= x <= 1, reduced so the series argument stays at
// most 0.5: above 0.5, acos x = 2 asin(sqrt((1 - x) / 2)), where 1 - x and the
// halving are exact.
constexpr double Acos(double x) {
    if (x <= 0.5) return kHalfPi - AsinSeries(x);
    return 2.0 * AsinSeries(Sqrt((1.0 - x) * 0.5));
}
constexpr double Asin(double x) {
    if (x <= 0.5) return AsinSeries(x);
    return kHalfPi - 2.0 * AsinSeries(Sqrt((1.0 - x) * 0.5));
}

// Row i of the sine table: sin(i/10 degrees) x 10000 to the nearest integer.
constexpr int32_t SinRowD4(int i) {
    const double s = SinSeries(static_cast<double>(i) * (kPi / 1800.0));
    return static_cast<int32_t>(s * 10000.0 + 0.5);
}

// Entry i of an inverse table: x = fl32(i / 10000), y = fl32(f(x)), and the
// entry is y x 10000 truncated (the product of a float and 10000 is exact in
// double precision).
template <double (*F)(double)>
constexpr int16_t InverseEntry(int i) {
    const float x = static_cast<float>(i) / 10000.0f;
    const float y = static_cast<float>(F(static_cast<double>(x)));
    return static_cast<int16_t>(static_cast<int32_t>(static_cast<double>(y) * 10000.0));
}

template <class Element, std::size_t... I>
constexpr std::array<Element, sizeof...(I)> MakeSinTable(std::index_sequence<I...>) {
    return {Element(static_cast<int32_t>(I), SinRowD4(static_cast<int>(I)))...};
}

// The sine table as rows of (angle in tenths of a degree, sine in D4).
template <class Element>
constexpr std::array<Element, kSinRows> MakeSinTable() {
    return MakeSinTable<Element>(std::make_index_sequence<kSinRows>{});
}

template <double (*F)(double)>
constexpr std::array<int16_t, kInverseRows> MakeInverseTable() {
    std::array<int16_t, kInverseRows> table{};
    for (int i = 0; i < kInverseRows; ++i) table[static_cast<std::size_t>(i)] = InverseEntry<F>(i);
    return table;
}

constexpr std::array<int16_t, kInverseRows> MakeAcosTable() { return MakeInverseTable<Acos>(); }
constexpr std::array<int16_t, kInverseRows> MakeAsinTable() { return MakeInverseTable<Asin>(); }

}  // namespace MOBA::TrigTables
