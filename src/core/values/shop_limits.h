#pragma once

#include <cmath>

// The largest quantity or amount of money the shop's records take: far beyond any real
// stock, bill or balance, and far below where sums of such values stop being exact to
// the paisa. A larger value is a typing slip or a damaged file, refused as one.
inline constexpr double kMaxShopValue = 1e12;

// A finite number no further from zero than kMaxShopValue.
inline bool isShopValue(double value) { return std::isfinite(value) && std::fabs(value) <= kMaxShopValue; }
