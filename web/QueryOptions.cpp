#include "web/QueryOptions.h"

#include <vector>

namespace web {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Applies one item; "" when it applied, else why it is skipped.
std::string applyItem(const std::string& name, bool hasValue, const std::string& value, host::Options& options) {
    if (name.empty() || name[0] == '-') return "not a flag name";
    const host::Flag* flag = host::findFlag(name);
    if (!flag) return "unknown option --" + name;
    const std::string refusal = host::refusalFor(*flag, host::kBrowser);
    if (!refusal.empty()) return refusal;
    std::string error;
    if (!flag->valueName) {
        // A switch may also be written name=1 / name=true, and left off with name=0 / name=false.
        if (hasValue && value == "0") return "";
        if (hasValue && value == "false") return "";
        if (hasValue && !value.empty() && value != "1" && value != "true") return name + " takes no value";
        flag->read(nullptr, options, error);
        return "";
    }
    if (!hasValue) return "--" + name + " needs " + flag->needs;
    host::Options trial = options;  // a refused value changes nothing
    if (!flag->read(value.c_str(), trial, error)) return error;
    options = trial;
    return "";
}

}  // namespace

std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

host::Options optionsFromQuery(const std::string& query, std::vector<std::string>& warnings) {
    host::Options options;
    std::size_t start = (!query.empty() && query[0] == '?') ? 1 : 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        const bool hasValue = eq != std::string::npos;
        const std::string why = applyItem(percentDecode(item.substr(0, eq)), hasValue,
                                          hasValue ? percentDecode(item.substr(eq + 1)) : std::string(), options);
        if (!why.empty()) warnings.push_back("query item \"" + item + "\" ignored: " + why);
    }
    return options;
}

}  // namespace web
