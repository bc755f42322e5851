// The same input gives the same run at 30, 60, 120 and 240 frames per second: a table of seeds and
// tilt scripts (and players who read the field) whose tilt changes only every whole 1/30 s, a frame
// boundary at all four rates, played through the real game scene.
// - An observer timer of 0.00125 s, the fall step's interval, started with the run, watches the
//   game between its steps: every landing (step, row, segment) and every platform event (landing,
//   bonus and death sounds, the purse and best-score writes) with the step it came in must be the
//   same at every rate.
// - Every 1/30 s the state the rules decide (the ball's place and state, every segment and candy,
//   score, purse, the end of the run) must be the same to the bit.
// A run without tilt is also played at 144 frames per second, whose frames meet the others only
// every 1/6 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "GameHarness.h"
#include "engine/storage/Settings.h"

namespace {

constexpr int kTicksPerSecond = 30;  // script and sample moments: whole 1/30 s
constexpr int kTapTick = 15;         // the first tap at 0.5 s
constexpr int kMaxTicks = 45 * kTicksPerSecond;
constexpr int kTicksAfterTheEnd = 75;  // 2.5 s: the slow rise after a death at the top, the panel

struct TiltAt {
    int tick;     // from this 1/30 s on
    double tilt;  // g
};

enum class Player {
    script,    // the tilts of the script
    careful,   // the harness's autopilot
    daring,    // aims at the very ends of the landing ranges (below)
    diver,     // heads for the gaps (below)
};

struct Script {
    const char* name;
    std::vector<TiltAt> tilts;
    Player player = Player::script;  // a player other than the script is asked every 1/30 s
};

// The lowest row the falling ball has yet to pass, or -1; `gap` gets the points from the ball's
// bottom down to that row's landing window.
int rowBelow(GameHarness& run, float& gap) {
    Ball* ball = run.ball();
    const float bottom = ball->getPositionY() - run.ballH() / 2;
    int row = -1;
    float rowY = -1e9f;
    for (Line* l : run.layer()->lines) {
        if (l->row != ball->lastRow && l->getPositionY() + Ball::kLandHigh < bottom && l->getPositionY() > rowY) {
            rowY = l->getPositionY();
            row = l->row;
        }
    }
    gap = bottom - (rowY + Ball::kLandHigh);
    return row;
}

// Heads for the middle of the nearest gap of the row it stands on or falls towards.
double divingTilt(GameHarness& run) {
    Ball* ball = run.ball();
    if (ball->getParent() != run.layer()) return 0;
    float gap = 0;
    const int row = ball->line ? ball->line->row : rowBelow(run, gap);
    if (row < 0) return 0;
    const float x = ball->getPositionX();
    float cursor = Line::kWallMargin, target = x, best = 1e9f;
    auto consider = [&](float left, float right) {
        if (right - left > 50 && std::fabs((left + right) / 2 - x) < best) {
            best = std::fabs((left + right) / 2 - x);
            target = (left + right) / 2;
        }
    };
    for (Line* l : run.rowSegments(row)) {
        consider(cursor, l->getBoundingBox().getMinX());
        cursor = l->getBoundingBox().getMaxX();
    }
    consider(cursor, run.W() - Line::kWallMargin);
    return std::clamp((target - x) / 60.0, -1.5, 1.5);
}

// Plays like the autopilot, but while falling towards a row it steers the ball to arrive at the
// end of a landing range (a segment's open end + 15 points) just as its bottom reaches the
// landing window, by turns a fraction of a point inside or outside it.
double daringTilt(GameHarness& run) {
    Ball* ball = run.ball();
    if (ball->getParent() != run.layer() || !ball->isFalling) return run.autopilotTilt();
    const float x = ball->getPositionX();
    float gap = 0;
    const int row = rowBelow(run, gap);
    if (row < 0 || gap > 150) return run.autopilotTilt();
    float target = x, best = 1e9f;
    for (Line* l : run.rowSegments(row)) {
        const eng::Rect box = l->getBoundingBox();
        for (float end : {box.getMinX() - Ball::kEdgeMargin, box.getMaxX() + Ball::kEdgeMargin}) {
            const bool open = end > Line::kWallMargin + run.ballW() / 2 && end < run.W() - Line::kWallMargin - run.ballW() / 2;
            if (open && std::fabs(end - x) < best) {
                best = std::fabs(end - x);
                target = end;
            }
        }
    }
    // Shifted by a fraction of a point towards the ball (positive) or away from it, by rows.
    static const float kOffsets[] = {0.4f, -0.3f, 0.15f, -0.6f, 0.05f, -0.1f, 0.8f};
    target += (target < x ? 1.0f : -1.0f) * kOffsets[row % 7];
    // The ball and the rows close in at 1000 points per second.
    const double seconds = std::max(0.02, gap / 1000.0);
    return std::clamp((target - x) / seconds / 1000.0, -2.0, 2.0);
}

// Everything the rules decide, as it stands at one sample moment.
struct State {
    bool ballInPlay = false;
    float ballX = 0, ballY = 0;
    bool falling = false;
    int lastRow = 0;
    int standingRow = -1;
    float standingX = 0;
    std::vector<std::tuple<int, float, float>> segments;  // (row, x, y), in the scene's order
    std::vector<std::pair<float, float>> candies;         // centres, in the scene's order
    int score = 0;
    int gun = 0;
    bool over = false;

    bool operator==(const State& o) const {
        return std::tie(ballInPlay, ballX, ballY, falling, lastRow, standingRow, standingX, segments, candies,
                        score, gun, over) == std::tie(o.ballInPlay, o.ballX, o.ballY, o.falling, o.lastRow,
                                                      o.standingRow, o.standingX, o.segments, o.candies, o.score,
                                                      o.gun, o.over);
    }
};

std::string describe(const State& s) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ball %s at (%.9g, %.9g) %s lastRow %d on row %d (x %.9g); score %d gun %d%s; %zu segments, "
                  "%zu candies",
                  s.ballInPlay ? "in play" : "gone", s.ballX, s.ballY, s.falling ? "falling" : "not falling",
                  s.lastRow, s.standingRow, s.standingX, s.score, s.gun, s.over ? " over" : "", s.segments.size(),
                  s.candies.size());
    return text;
}

struct Landing {
    long step;  // observer call
    int row;
    float segmentX;
    bool operator==(const Landing& o) const { return step == o.step && row == o.row && segmentX == o.segmentX; }
};

struct Record {
    std::map<int, State> states;      // by tick
    std::vector<Landing> landings;
    std::vector<std::string> events;  // "step N: body", in order
    // While the ball fell with its bottom inside a segment's landing window: the smallest distance
    // of its centre from either end of the range it lands in (segment end + 15 points), seen by
    // the observer. Shows how closely the table grazes the ends.
    float nearestEnd = 1e9f;
};

State sample(GameHarness& run) {
    State s;
    Scene_MainGame* layer = run.layer();
    Ball* ball = run.ball();
    s.ballInPlay = ball->getParent() == layer;
    s.ballX = ball->getPositionX();
    s.ballY = ball->getPositionY();
    s.falling = layer->isStarted && ball->isFalling;  // before the first tap: whatever the pool left
    s.lastRow = ball->lastRow;
    if (ball->line) {
        s.standingRow = ball->line->row;
        s.standingX = ball->line->getPositionX();
    }
    for (Line* l : layer->lines) s.segments.emplace_back(l->row, l->getPositionX(), l->getPositionY());
    for (Candy* c : layer->candies) s.candies.emplace_back(c->getPositionX(), c->getPositionY());
    s.score = layer->score;
    s.gun = eng::Settings::getInt("Gun");
    s.over = layer->isGameOver;
    return s;
}

// Plays the script at `fps`, sampling and taking input every `ticksPerInput` ticks (1 when the
// frame rate is a multiple of 30).
Record play(unsigned long long seed, const Script& script, int fps) {
    Record rec;
    GameHarness run(seed);
    run.setFrameRate(static_cast<float>(fps));
    const int ticksPerInput = fps % kTicksPerSecond == 0 ? 1 : 5;
    const int framesPerInput = fps * ticksPerInput / kTicksPerSecond;
    Scene_MainGame* layer = run.layer();
    Ball* ball = run.ball();
    const std::size_t candies = GameHarness::candiesMade(layer);

    long step = 0;
    std::size_t eventsSeen = 0;
    Line* standing = nullptr;
    auto noteEvents = [&](const std::string& when) {
        const std::vector<std::string>& lines = run.world().events();  // "t=SECONDS KIND ARGS..."
        for (; eventsSeen < lines.size(); ++eventsSeen) {
            const std::string body = lines[eventsSeen].substr(lines[eventsSeen].find(' ') + 1);
            // Downloads answer on the network's own clock; everything else is the game's.
            if (body.compare(0, 9, "download ") != 0) rec.events.push_back(when + body);
        }
    };
    auto observe = [&](float) {
        ++step;
        if (eventsSeen < run.world().events().size()) noteEvents("step " + std::to_string(step) + ": ");
        if (ball->getParent() != layer) return;
        if (ball->line && ball->line != standing) rec.landings.push_back({step, ball->line->row, ball->line->getPositionX()});
        standing = ball->line;
        if (!ball->isFalling) return;
        const float bottom = ball->getPositionY() - run.ballH() / 2;
        const float x = ball->getPositionX();
        for (Line* l : layer->lines) {
            const float y = l->getPositionY();
            if (l->row == ball->lastRow || !(y + Ball::kLandLow < bottom && bottom < y + Ball::kLandHigh)) continue;
            const eng::Rect box = l->getBoundingBox();
            rec.nearestEnd = std::min({rec.nearestEnd, std::fabs(x - (box.getMinX() - Ball::kEdgeMargin)),
                                       std::fabs(x - (box.getMaxX() + Ball::kEdgeMargin))});
        }
    };
    eng::Scheduler* clock = run.world().director()->getScheduler();
    int observer = 0;  // the observer timer's target

    std::size_t nextTilt = 0;
    double tilt = 0;
    int endTick = -1;
    for (int tick = 0; tick <= kMaxTicks; tick += ticksPerInput) {
        rec.states[tick] = sample(run);
        if (endTick >= 0 && tick >= endTick + kTicksAfterTheEnd) break;
        if (tick == kTapTick) {
            run.tapToStart();
            // Scheduled after the game's steps, so at a moment they share it runs after them.
            clock->schedule(observe, &observer, Ball::kFallInterval, false, "observer");
        }
        while (nextTilt < script.tilts.size() && script.tilts[nextTilt].tick <= tick) tilt = script.tilts[nextTilt++].tilt;
        if (script.player == Player::careful) tilt = run.autopilotTilt();
        if (script.player == Player::daring) tilt = daringTilt(run);
        if (script.player == Player::diver) tilt = divingTilt(run);
        run.tilt(tilt);
        for (int f = 0; f < framesPerInput; ++f) run.frame();
        if (layer->isGameOver && endTick < 0) endTick = tick;
    }
    clock->unschedule("observer", &observer);
    noteEvents("after: ");
    // A candy made during the run draws its picture from the random source, which a later run of
    // the same seed, finding it pooled, would not: the harness's pool must hold enough.
    EXPECT_EQ(GameHarness::candiesMade(layer), candies) << "the run had to make candies";
    return rec;
}

void expectSameRun(const Record& ref, const Record& other) {
    std::size_t common = 0;
    for (const auto& [tick, state] : other.states) common += ref.states.count(tick);
    EXPECT_GT(common, 10u);
    for (const auto& [tick, state] : other.states) {
        auto it = ref.states.find(tick);
        if (it == ref.states.end() || it->second == state) continue;
        ADD_FAILURE() << "first difference at t = " << tick / double(kTicksPerSecond) << " s:\n  " << describe(state)
                      << "\nagainst\n  " << describe(it->second);
        break;
    }
    EXPECT_EQ(other.events, ref.events);
    ASSERT_EQ(other.landings.size(), ref.landings.size());
    for (std::size_t i = 0; i < ref.landings.size(); ++i) {
        EXPECT_EQ(other.landings[i], ref.landings[i])
            << "landing " << i << ": step " << other.landings[i].step << " row " << other.landings[i].row << " x "
            << other.landings[i].segmentX << " against step " << ref.landings[i].step << " row "
            << ref.landings[i].row << " x " << ref.landings[i].segmentX;
    }
}

// A new tilt every 1/30 to 1/6 s, between -1.2 and 1.2 g in steps of 0.05, from a fixed sequence.
std::vector<TiltAt> restlessTilts() {
    std::vector<TiltAt> out;
    unsigned state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
    for (int tick = kTapTick; tick < kMaxTicks; tick += 1 + next() % 5) out.push_back({tick, (int(next() % 49) - 24) * 0.05});
    return out;
}

// Left and right, `g` at a time for a second each, with pauses between.
std::vector<TiltAt> sway(double g) {
    std::vector<TiltAt> out;
    for (int second = 1; second < 45; ++second) {
        const int phase = second % 3;
        out.push_back({second * kTicksPerSecond, phase == 1 ? -g : phase == 2 ? g : 0.0});
    }
    return out;
}

TEST(FrameRate, TheSameInputGivesTheSameRunAt30And60And120And240Fps) {
    const Script scripts[] = {
        {"no tilt", {}},
        {"sway 0.25 g", sway(0.25)},
        {"sway 0.5 g", sway(0.5)},
        {"restless", restlessTilts()},
        {"careful player", {}, Player::careful},
        {"daring player", {}, Player::daring},
        {"diver", {}, Player::diver},
    };
    const unsigned long long seeds[] = {4, 7, 10, 11};
    float nearestEnd = 1e9f;
    int landings = 0, diedAtTheTop = 0, diedAtTheBottom = 0;
    for (const Script& script : scripts) {
        for (unsigned long long seed : seeds) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << script.name);
            const Record ref = play(seed, script, 30);
            for (int fps : {60, 120, 240}) {
                SCOPED_TRACE(testing::Message() << fps << " fps against 30");
                const Record other = play(seed, script, fps);
                expectSameRun(ref, other);
                if (fps == 240) {
                    nearestEnd = std::min(nearestEnd, other.nearestEnd);
                    landings += static_cast<int>(other.landings.size());
                }
            }
            if (script.tilts.empty() && script.player == Player::script) {
                SCOPED_TRACE("144 fps against 30, every 1/6 s");
                expectSameRun(ref, play(seed, script, 144));
            }
            for (const auto& [tick, state] : ref.states) {
                if (!state.over) continue;
                ++(state.ballInPlay ? diedAtTheTop : diedAtTheBottom);  // squashed for 2 s, or gone at once
                break;
            }
        }
    }
    // The table must go through many landings, end runs at both edges, and pass within a fraction
    // of a point of a landing range's end, where a test made at the wrong moment or with the ball
    // at the wrong x decides the other way.
    EXPECT_GT(landings, 300);
    EXPECT_GT(diedAtTheTop, 0);
    EXPECT_GT(diedAtTheBottom, 0);
    EXPECT_LT(nearestEnd, 0.25f);
}

}  // namespace
