#pragma once

#include "fixedmath/Arithmetic.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The two ways of computing MathUtils::SqrtD4. The ten Newton steps define
// the result for every input; the floor root is a shortcut that gives the
// same bits where it is used, and is several times cheaper.
namespace MOBA::SqrtD4Paths {

inline constexpr int32_t kFirstGuess = 100000;

// At most ten Newton steps on lNum x 10000 from the fixed first guess; the
// cap and the guess are part of the result for inputs far from it.
constexpr int64_t NewtonSteps(int64_t lNum) noexcept {
    if (lNum == 0) return 0;
    const int64_t n = Arith::Mul64(lNum, 10000);
    int64_t a = kFirstGuess;
    int64_t r = 0;
    for (int step = 1; step <= 10; ++step) {
        // a can become -1 only on a negative input; Div64 keeps that defined.
        const int64_t b = Arith::Add64(Arith::Div64(n, a), a);
        r = b / 2;
        if (b >= -1 && b <= 1) return r;
        const int64_t change = Arith::Sub64(r, a);
        if (change >= -1 && change <= 2) return r;
        a = r;
    }
    return r;
}

// Where the Newton steps end on floor(sqrt(lNum x 10000)). The bounds were
// found by comparing the two for every lNum from 1 to 5 x 10^9, and the
// floor-root path below has been compared with the steps for every input in
// them (the sqrt_d4_check program under bench/fixedmath). Outside them:
// - below 12, ten halvings from the first guess do not reach the root;
// - at 1000040 the first step lands 2 above the guess, 100002 against a
//   root of 100001, and the steps stop there;
// - from 4260823014 on, the tenth step sometimes still lies above the root,
//   and more often the larger the input.
// Inside them the steps miss the root only where lNum x 10000 + 1 is a
// perfect square, and there not always: the last step may land one above the
// root (22497 gives 14999, not 14998) or on it (9998 gives 9998).
inline constexpr int64_t kFloorRootFirst = 12;
inline constexpr int64_t kFloorRootLast = 4260823013;
inline constexpr int64_t kEarlyStop = 1000040;

constexpr bool InFloorRootRange(int64_t lNum) noexcept {
    return lNum >= kFloorRootFirst && lNum <= kFloorRootLast && lNum != kEarlyStop;
}

// The hardware square root; n is never negative here, so the library call's
// error reporting (a test and a branch on every call) is left out.
inline double SquareRoot(double n) noexcept {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(n)));
#else
    return std::sqrt(n);
#endif
}

// Marks an input the floor root leaves to the steps (see above).
inline constexpr int64_t kStepsEndAbove = -1;

// floor(sqrt(lNum x 10000)) for lNum in the floor-root range, or
// kStepsEndAbove where lNum x 10000 + 1 is a perfect square.
//
// No integer correction is needed: n is below 2^46, so the double holds it
// exactly, and its root k = floor(sqrt(n)) is below 2^23. sqrt(n) lies in
// [k, sqrt((k+1)^2 - 1)], the top of that span is more than 1/(2(k+1)) >
// 2^-24 below k + 1, and doubles there are at most 2^-30 apart, so the
// correctly rounded root (IEEE 754 requires it) truncates to k on every
// target.
inline int64_t FloorRoot(int64_t lNum) noexcept {
    const int64_t n = lNum * 10000;
    const int64_t s = static_cast<int64_t>(SquareRoot(static_cast<double>(n)));
    return n - s * s == 2 * s ? kStepsEndAbove : s;
}

}  // namespace MOBA::SqrtD4Paths
