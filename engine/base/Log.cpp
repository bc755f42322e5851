#include "engine/base/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace eng {

namespace {
std::atomic<LogLevel> g_leastLevel{LogLevel::Info};
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

struct EventLogState {
    bool enabled = false;
    bool toStdout = true;
    double (*clock)() = nullptr;
    std::function<void(const std::string&)> sink;
};
EventLogState& eventState() {
    static EventLogState state;
    return state;
}
}  // namespace

void setLogLevel(LogLevel least) { g_leastLevel = least; }
LogLevel logLevel() { return g_leastLevel; }

void logMessage(LogLevel level, const char* tag, const char* format, ...) {
    if (static_cast<int>(level) < static_cast<int>(g_leastLevel.load())) return;
    char letter = 'D';
    switch (level) {
        case LogLevel::Debug: letter = 'D'; break;
        case LogLevel::Info: letter = 'I'; break;
        case LogLevel::Warn: letter = 'W'; break;
        case LogLevel::Error: letter = 'E'; break;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // One write per line under a lock, so lines of different threads never interleave.
    std::lock_guard<std::mutex> lock(logMutex());
    std::fprintf(stderr, "%c/%s: %s\n", letter, tag ? tag : "", message);
    std::fflush(stderr);
}

void EventLog::setEnabled(bool on) { eventState().enabled = on; }
bool EventLog::enabled() { return eventState().enabled; }
bool EventLog::active() {
    const EventLogState& state = eventState();
    return (state.enabled && state.toStdout) || static_cast<bool>(state.sink);
}
void EventLog::setSink(std::function<void(const std::string&)> sink) { eventState().sink = std::move(sink); }
void EventLog::setStdoutEnabled(bool on) { eventState().toStdout = on; }
void EventLog::setClock(double (*seconds)()) { eventState().clock = seconds; }

void EventLog::emit(const std::string& kind, const std::string& args) {
    EventLogState& state = eventState();
    const bool toStdout = state.enabled && state.toStdout;
    if (!toStdout && !state.sink) return;
    const double seconds = state.clock ? state.clock() : 0.0;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "t=%.3f ", seconds);
    std::string line = stamp;
    line += kind;
    if (!args.empty()) {
        line += ' ';
        line += args;
    }
    if (toStdout) {
        std::lock_guard<std::mutex> lock(logMutex());
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);  // a reader (test, bot) sees each event as it happens
    }
    if (state.sink) state.sink(line);
}

std::string EventLog::quote(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    out += '"';
    return out;
}

std::string EventLog::url(const std::string& url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace eng
