// The arithmetic that pixel and effect code must reproduce exactly: rounding
// to nearest with ties to even, ceiling, truncation, truncating, floor and
// ceiling integer division and MulDiv.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace glimmer {

// Nearest integer, ties to even (the FPU's default rounding mode).
inline int Round(long double x) { return static_cast<int>(std::nearbyintl(x)); }
inline int Round(double x) { return static_cast<int>(std::nearbyint(x)); }
inline int64_t Round64(long double x) { return static_cast<int64_t>(std::nearbyintl(x)); }

// Smallest integer not below x.
inline int Ceil(long double x) { return static_cast<int>(std::ceil(x)); }
inline int Ceil(double x) { return static_cast<int>(std::ceil(x)); }

// Toward zero.
inline int Trunc(long double x) { return static_cast<int>(x); }
inline int Trunc(double x) { return static_cast<int>(x); }

// Integer division truncating toward zero (what C++ `/` does on ints); named
// so that code transcribed from formulas reads as the formula.
constexpr int Div(int a, int b) { return a / b; }
constexpr int64_t Div(int64_t a, int64_t b) { return a / b; }

// Division rounding toward minus infinity and toward plus infinity, for any
// signed integer type (int64_t, __int128); b > 0.
template <class Int>
constexpr Int FloorDiv(Int a, std::type_identity_t<Int> b) {
  Int q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
template <class Int>
constexpr Int CeilDiv(Int a, std::type_identity_t<Int> b) {
  return -FloorDiv<Int>(-a, b);
}

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is 0.
constexpr int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  bool negative = (p < 0) != (c < 0);
  int64_t ap = p < 0 ? -p : p;
  int64_t ac = c < 0 ? -static_cast<int64_t>(c) : c;
  int64_t q = (ap + ac / 2) / ac;
  return static_cast<int>(negative ? -q : q);
}

}  // namespace glimmer
