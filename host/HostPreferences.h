#pragma once
// The host's own preferences, kept across launches apart from the game's settings store: today
// only whether the player muted all sound (the M key). They are the host's, not the game's: the
// game's "Sound" setting and its store never see them.
//
// Stored as text, one `name value` pair a line, in a small file of the data folder (by default;
// the browser page keeps the text in its own storage instead). Unknown or malformed lines are
// ignored, so a damaged file costs at most the preference and nothing else.
//
// Lifetime: owned by the host core. Thread: the game thread.
#include <functional>
#include <string>

namespace host {

class HostPreferences {
public:
    // Where the text lives: read once at load, written whole at every change.
    struct Store {
        std::function<bool(std::string& text)> read;  // false: nothing stored yet (or unreadable)
        std::function<bool(const std::string& text)> write;
    };
    static constexpr const char* kFileName = "host-preferences.txt";
    // A file in a folder (ending in '/'): written to a temporary file beside it, then renamed over
    // it, so a crash leaves the old file or the new one.
    static Store fileIn(const std::string& folder);

    // The store to use from now on (before load).
    void setStore(Store store) { store_ = std::move(store); }
    // Reads what the store holds; without a store or text, the defaults.
    void load();
    bool muted() const { return muted_; }
    // Changes the preference and writes the whole text (logged when that fails).
    void setMuted(bool muted);

    // The text for the values, and the values from a text (what it lacks stays as it is).
    std::string text() const;
    void read(const std::string& text);

private:
    void save();

    Store store_;
    bool muted_ = false;
};

}  // namespace host
