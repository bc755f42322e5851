#include "ui/TextHelpers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Like atoi, without its undefined behaviour on overflow: optional white space, optional sign,
// leading digits; anything else ends the number; no digits gives 0; out of range clamps.
int leadingInt(const std::string& piece) {
    errno = 0;
    long long value = std::strtoll(piece.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

void merge_string(std::string& s, const std::string& t, int n) {
    if (n < 0 || static_cast<std::size_t>(n) > s.size()) return;  // caller's contract broken: leave s
    s.insert(s.size() - static_cast<std::size_t>(n), t);
}

std::vector<int> parseStringToIntArrayWithSplash(std::string text, std::string separator) {
    std::vector<int> result;
    while (!text.empty()) {
        std::size_t at = separator.empty() ? std::string::npos : text.find(separator);
        if (at == std::string::npos) {
            result.push_back(leadingInt(text));
            break;
        }
        result.push_back(leadingInt(text.substr(0, at)));
        // The walk drops the piece and one more character: the game's separators are one character.
        text.erase(0, at + 1);
    }
    return result;
}

std::string parseNumberToString(int n) {
    std::string text = std::to_string(n);
    if (text.size() > 3) merge_string(text, ",", 3);
    if (text.size() > 7) merge_string(text, ",", 7);
    if (text.size() > 11) merge_string(text, ",", 11);
    return text;
}
