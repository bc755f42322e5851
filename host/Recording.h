#pragma once
// Recordings of a session: every input the game received, with the frame it arrived in, and each
// frame's time step, plus what the run started from (seed, screen size, the options that shape a
// run, the stored settings). A window session written with --record replays headless
// (--replay) frame by frame to the same event log. The file is text, one item a line:
//
//   tavrilo-candy recording 1          format name and version
//   seed 1234                          the random source's seed
//   screen 540 960                     the surface at launch, pixels (picks the canvas fit)
//   option --ad-list-url "http://…"    a flag that shaped the run (zero or more): only the flags
//                                      the flag table marks as recorded (the ad endpoints, --ads)
//   setting Gun int 120                a stored value at launch: KEY bool|int|string VALUE
//   inputs                             the inputs follow
//   F touch began|moved|ended|cancelled ID X Y    a touch, canvas points
//   F key NAME down|up                 back, enter, space, left, right, up, down, menu, other
//   F tilt X Y Z TIMESTAMP             an accelerometer reading, g and seconds
//   F background | F foreground        the app left / came back (minimise, focus)
//   F pause | F resume                 the player's pause key
//   F online true|false                what the connectivity query answered
//   F step DT                          the frame's step: DT seconds of game time
//   end FRAMES                         the last line: how many frames were stepped
//
// F is the frame the line belongs to: the number of steps before it. Inputs come in the order
// they were delivered, each before the step of its frame. Strings are double-quoted, with a
// backslash before a quote or a backslash and \xHH for control bytes; numbers are written so
// they read back exactly, and read through the shared parsers within host/Bounds.h.
//
// A recording is data from anyone (a bug report): no item names a path, an output file or the
// data folder, and any other item is an error naming its line. A file is read line by line
// (host/LineReader.h), so its size costs no memory: the replay reads it once to check it whole,
// then again as it plays.
//
// Threads: the game thread only.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/input/Events.h"
#include "engine/storage/Settings.h"
#include "host/LineReader.h"
#include "host/Options.h"

namespace host {

constexpr int kRecordingVersion = 1;

struct RecordedInput {
    enum class Kind { Touch, Key, Tilt, Background, Foreground, Pause, Resume, Online, Step };
    Kind kind = Kind::Step;
    long long frame = 0;  // steps before this input
    int line = 0;         // in the file
    eng::EventDispatcher::TouchPhase phase = eng::EventDispatcher::TouchPhase::Began;
    int touchId = 0;
    eng::Vec2 point;      // canvas points
    eng::KeyCode key = eng::KeyCode::None;
    bool pressed = false; // key down; for Online, the answer
    eng::Acceleration reading;
    double dt = 0;        // seconds of game time
};

struct Recording {
    unsigned long long seed = 0;
    eng::Size screen;                           // pixels
    // Recorded flags, each {flag with its dashes, value}, e.g. {"--ad-list-url", "http://…"}:
    // only flags the flag table marks as recorded, their values already checked by its readers.
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<eng::Settings::Entry> settings; // stored values at launch
    std::vector<RecordedInput> inputs;          // parseRecording only
    std::vector<bool> onlineAnswers;            // checkRecording only: the connectivity answers, in order
    long long frames = 0;
};

// Reads a recording item by item: first its head (up to the `inputs` line), then one input at a
// time. Every message names the line.
class RecordingReader {
public:
    // False, with the system's reason, when the file cannot be opened.
    bool open(const std::string& path, std::string& error);
    void openText(std::string text);
    // Fills head's seed, screen, options and settings. False for anything that is not the head
    // of a recording of this version.
    bool readHead(Recording& head, std::string& error);
    enum class Next { Input, End, Error };
    // Input: `in` holds the next input. End: the end line came, its count matches the steps, and
    // nothing but blank lines follows it. Error: anything else (frames out of order, a bad line,
    // no end line).
    Next next(RecordedInput& in, std::string& error);
    long long frames() const { return frames_; }

private:
    enum class Read { Words, End, Error };
    Read nextWords(std::vector<std::string>& words, std::string& error);
    bool fail(const std::string& why, std::string& error) const;

    LineReader lines_;
    long long frames_ = 0;
    bool ended_ = false;
};

// Reads a whole recording held in memory, its inputs into out.inputs. False, with a message that
// names the line, for anything that is not a complete recording of this version.
bool parseRecording(const std::string& text, Recording& out, std::string& error);
// Reads the file at path once, whole, to check it, keeping only its head and what the
// connectivity query answered (head.onlineAnswers). The message names the file and the line.
bool checkRecording(const std::string& path, Recording& head, std::string& error);
// Makes options those of the recorded run: its seed, screen and recorded flags. (A replay's
// command line cannot give those, so nothing of it is overridden.)
void applyRecording(const Recording& head, Options& options);

// Writes a recording while the session runs. Each frame's lines reach the file when its step is
// written, so a session that dies leaves every frame it finished (but no end line).
class Recorder {
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Creates or truncates the file. False with a message when it cannot be written.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    // The head of the file; call once, after the launch chose the seed and opened the settings
    // and before the first input.
    // options: each one as its command-line words (the flag, then its value if it takes one).
    void begin(unsigned long long seed, eng::Size screen, const std::vector<std::vector<std::string>>& options,
               const std::vector<eng::Settings::Entry>& settings);

    void touch(eng::EventDispatcher::TouchPhase phase, int touchId, eng::Vec2 canvasPoint);
    void key(eng::KeyCode code, bool pressed);
    void tilt(const eng::Acceleration& reading);
    void background();
    void foreground();
    void pause();
    void resume();
    void online(bool answer);
    void step(double dt);
    // Writes the end line and closes the file (also done by the destructor).
    void finish();

    long long frames() const { return frames_; }

private:
    void line(const std::string& text);

    std::FILE* file_ = nullptr;
    std::string path_;
    long long frames_ = 0;
    bool failed_ = false;  // a write failed: logged once, the rest is dropped
};

// The recording format's own spellings, shared by the writer and the reader.
const char* keyName(eng::KeyCode code);
std::string quoteRecorded(const std::string& bytes);

}  // namespace host
