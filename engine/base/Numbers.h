#pragma once
// The one way numbers are read from text: command-line flags, headless scripts, recordings and
// the settings store all use these, so a value one of them accepts the others accept too.
//
// Only plain decimal text is a number: an optional sign, digits, and for real numbers an
// optional fraction and exponent ("-12", "+3", "0.25", ".5", "1e-3"). Everything else is
// refused: blanks around it, an embedded NUL, hexadecimal, "inf", "nan", units ("5s"), and a
// value outside the range asked for (an overflowing exponent included). A real number is always
// finite.
//
// Threads: any; nothing is kept between calls. The point is '.', as in the C locale, which the
// game never changes (nothing calls setlocale).
#include <string_view>

namespace eng {

// A whole number in low..high (inclusive).
bool parseWhole(std::string_view text, long long low, long long high, long long& out);
// A whole number in the int range.
bool parseInt(std::string_view text, int& out);
// A finite real number in low..high (inclusive; both finite). Values smaller than the type's
// least normal number read as the nearest value the type holds (possibly 0).
bool parseReal(std::string_view text, double low, double high, double& out);
bool parseReal(std::string_view text, float low, float high, float& out);

}  // namespace eng
