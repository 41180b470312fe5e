// The one conversion from double to an integer type used wherever a value from
// outside (a cell, a file, a register, a user) becomes an integer: it truncates
// toward zero, clamps to the target's range and maps NaN to 0, so it is never
// undefined behaviour.
#pragma once
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

template <std::integral T>
constexpr T ClampToInt(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = double(std::numeric_limits<T>::min());
    // The largest double strictly below max+1 (max itself may not be representable).
    constexpr double hiExclusive = double(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hiExclusive) return std::numeric_limits<T>::max();
    return T(std::trunc(v));
}

constexpr int32_t ClampToI32(double v) { return ClampToInt<int32_t>(v); }
