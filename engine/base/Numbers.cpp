#include "engine/base/Numbers.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace eng {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips digits from i; returns how many there were.
std::size_t digits(std::string_view text, std::size_t& i) {
    const std::size_t from = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - from;
}

// [+-]? (D+ (. D*)? | . D+) ([eE] [+-]? D+)?
bool isDecimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits(text, i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits(text, i);
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits(text, i) == 0) return false;
    }
    return i == text.size();
}

template <typename T>
T convert(const char* text, char** end);
template <>
double convert<double>(const char* text, char** end) {
    return std::strtod(text, end);
}
template <>
float convert<float>(const char* text, char** end) {
    return std::strtof(text, end);
}

template <typename T>
bool parseRealAs(std::string_view text, T low, T high, T& out) {
    if (!isDecimal(text)) return false;
    const std::string copy(text);  // the C library reads up to a NUL
    char* end = nullptr;
    errno = 0;
    const T value = convert<T>(copy.c_str(), &end);
    // ERANGE also reports underflow, which reads as the nearest value held: only a non-finite
    // result is refused.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return false;
    if (!(value >= low && value <= high)) return false;
    out = value;
    return true;
}

}  // namespace

bool parseWhole(std::string_view text, long long low, long long high, long long& out) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
    if (i == text.size()) return false;
    for (std::size_t j = i; j < text.size(); ++j) {
        if (!isDigit(text[j])) return false;
    }
    // The magnitude as unsigned, so LLONG_MIN reads too.
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    long long value = 0;
    if (negative) {
        if (magnitude > static_cast<unsigned long long>(LLONG_MAX) + 1) return false;
        value = magnitude == static_cast<unsigned long long>(LLONG_MAX) + 1 ? LLONG_MIN
                                                                              : -static_cast<long long>(magnitude);
    } else {
        if (magnitude > static_cast<unsigned long long>(LLONG_MAX)) return false;
        value = static_cast<long long>(magnitude);
    }
    if (value < low || value > high) return false;
    out = value;
    return true;
}

bool parseInt(std::string_view text, int& out) {
    long long value = 0;
    if (!parseWhole(text, INT_MIN, INT_MAX, value)) return false;
    out = static_cast<int>(value);
    return true;
}

bool parseReal(std::string_view text, double low, double high, double& out) {
    return parseRealAs<double>(text, low, high, out);
}

bool parseReal(std::string_view text, float low, float high, float& out) {
    return parseRealAs<float>(text, low, high, out);
}

}  // namespace eng
