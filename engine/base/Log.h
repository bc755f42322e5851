#pragma once
// Debug log (stderr, tagged) and the machine-readable event log (stdout, one line per event).
#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Warn, Error };

// printf-style; writes "LEVEL/tag: message" to stderr. Any thread. (MinGW's C++ formats as GNU
// does, %zu included, which its plain `printf` checks would refuse.)
#ifdef __MINGW_PRINTF_FORMAT
#define ENG_PRINTF_CHECK __attribute__((format(__MINGW_PRINTF_FORMAT, 3, 4)))
#else
#define ENG_PRINTF_CHECK __attribute__((format(printf, 3, 4)))
#endif
void logMessage(LogLevel level, const char* tag, const char* format, ...) ENG_PRINTF_CHECK;
#define ENG_LOGD(tag, ...) ::eng::logMessage(::eng::LogLevel::Debug, tag, __VA_ARGS__)
#define ENG_LOGI(tag, ...) ::eng::logMessage(::eng::LogLevel::Info, tag, __VA_ARGS__)
#define ENG_LOGW(tag, ...) ::eng::logMessage(::eng::LogLevel::Warn, tag, __VA_ARGS__)
#define ENG_LOGE(tag, ...) ::eng::logMessage(::eng::LogLevel::Error, tag, __VA_ARGS__)
// Lines less severe than the level are dropped (default Info: Debug lines are dropped). Any thread.
void setLogLevel(LogLevel least);
LogLevel logLevel();

// The event log: "t=SECONDS KIND ARGS..." written where the game meets the platform.
// Game thread only. Disabled by default; the headless runner and --event-log switch it on.
// SECONDS is the game time the clock gives (3 decimals; the scene layer's director installs it);
// stdout is flushed after every line.
class EventLog {
public:
    static void setEnabled(bool on);
    static bool enabled();
    // True when an emitted line would reach anyone (stdout or a sink): callers on hot paths skip
    // building the text otherwise.
    static bool active();
    // Receives each finished line (without newline) in addition to stdout; tests use it. A sink
    // hears every event even while stdout output is disabled (setEnabled / setStdoutEnabled only
    // govern stdout). Pass an empty function to remove it.
    static void setSink(std::function<void(const std::string&)> sink);
    static void setStdoutEnabled(bool on);
    // Where the time stamps come from: game time in seconds. Until one is set every stamp is 0.
    static void setClock(double (*seconds)());
    // kind and args are written as given; build args with quote() for strings.
    static void emit(const std::string& kind, const std::string& args);
    // Double-quoted with \" \\ and \n (and \r) escaped, so an event stays on one line.
    static std::string quote(const std::string& text);
    // A URL as one word of a line: blanks and control characters as %XX.
    static std::string url(const std::string& url);
    static std::string boolText(bool value) { return value ? "true" : "false"; }
};

}  // namespace eng
