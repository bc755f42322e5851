// The same seeded run at 30, 60 and 144 frames per second: the fall and the scroll are fixed-rate
// steps, the landing test sweeps what happened between frames, so the runs land on the same
// segments, show the rows at the same heights at the same game times and end with the same score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "GameHarness.h"

namespace {

struct TiltAt {
    double time;  // seconds of game time since the scene appeared; a multiple of 1/6 s
    double tilt;  // g
};

struct Landing {
    double time;
    int row;
    float segmentX;
    bool operator==(const Landing& o) const { return row == o.row && segmentX == o.segmentX; }
};

struct Record {
    std::vector<Landing> landings;
    // (sample index) -> every segment as (row, x, y), sorted.
    std::map<int, std::vector<std::tuple<int, float, float>>> rows;
    std::map<int, int> scores;  // sample index -> score
    int finalScore = -1;
    double endTime = -1;
    bool diedAtTop = false;
    // Smallest distance, at 60 fps, between the ball's centre and the end of a landing range of a
    // segment that its bottom was close to while falling (only meaningful for the reference run).
    float clearance = 1e9f;
};

constexpr double kTapTime = 0.5;
constexpr double kMaxTime = 45.0;
constexpr int kSamplesPerSecond = 6;  // every 1/6 s: whole frames at all three rates

Record play(unsigned long long seed, float fps, const std::vector<TiltAt>& script) {
    Record rec;
    GameHarness run(seed);
    run.setFrameRate(fps);
    Scene_MainGame* layer = run.layer();
    Ball* ball = run.ball();
    const int framesPerSample = static_cast<int>(std::lround(fps / kSamplesPerSecond));
    std::size_t nextTilt = 0;
    double tilt = 0;
    bool tapped = false;
    Line* standing = nullptr;
    double deathTime = -1;
    // Frame n starts at game time n / fps (the first frame of the harness showed the scene).
    for (long frame = 0; frame < static_cast<long>(kMaxTime * fps); ++frame) {
        const double now = frame / static_cast<double>(fps);
        if (frame % framesPerSample == 0) {
            const int sample = static_cast<int>(frame / framesPerSample);
            auto& rows = rec.rows[sample];
            for (Line* l : layer->lines) rows.emplace_back(l->row, l->getPositionX(), l->getPositionY());
            std::sort(rows.begin(), rows.end());
            rec.scores[sample] = layer->score;
        }
        if (!tapped && now >= kTapTime - 1e-9) {
            run.tapToStart();
            tapped = true;
        }
        while (nextTilt < script.size() && script[nextTilt].time <= now + 1e-9) tilt = script[nextTilt++].tilt;
        run.tilt(tilt);
        run.frame();

        if (ball->getParent() == layer && ball->line != standing) {
            standing = ball->line;
            if (standing) rec.landings.push_back({now, standing->row, standing->getPositionX()});
        }
        if (ball->getParent() == layer && ball->isFalling) {
            const float bottom = ball->getPositionY() - run.ballH() / 2;
            for (Line* l : layer->lines) {
                const float rel = bottom - l->getPositionY();
                if (l->row == ball->lastRow || rel < -10 || rel > 45) continue;
                const eng::Rect box = l->getBoundingBox();
                const float x = ball->getPositionX();
                rec.clearance = std::min({rec.clearance, std::fabs(x - (box.getMinX() - 15)),
                                          std::fabs(x - (box.getMaxX() + 15))});
            }
        }
        if (layer->isGameOver && deathTime < 0) {
            deathTime = now;
            rec.diedAtTop = ball->getParent() == layer;
        }
        if (deathTime >= 0 && now > deathTime + 2.5) break;
    }
    rec.finalScore = layer->score;
    rec.endTime = deathTime;
    return rec;
}

void expectSameRun(const Record& ref, const Record& other, float fps) {
    SCOPED_TRACE(testing::Message() << fps << " fps against 60: ended at " << other.endTime << " against "
                                    << ref.endTime << ", score " << other.finalScore << " against " << ref.finalScore);
    auto describe = [](const Record& r) {
        testing::Message m;
        for (const Landing& l : r.landings) m << " (" << l.time << "s row " << l.row << " x " << l.segmentX << ")";
        return m;
    };
    ASSERT_EQ(other.landings.size(), ref.landings.size()) << "landings:" << describe(other) << "\nagainst:" << describe(ref);
    // A landing (and a roll-off before it) is noticed at a frame boundary: up to one frame of the
    // slower rate each.
    const double slack = 2.0 / std::min(fps, 60.0f) + 1e-6;
    for (std::size_t i = 0; i < ref.landings.size(); ++i) {
        EXPECT_EQ(other.landings[i].row, ref.landings[i].row) << "landing " << i;
        EXPECT_EQ(other.landings[i].segmentX, ref.landings[i].segmentX) << "landing " << i;
        EXPECT_NEAR(other.landings[i].time, ref.landings[i].time, slack) << "landing " << i;
    }
    for (const auto& [sample, rows] : ref.rows) {
        auto it = other.rows.find(sample);
        if (it == other.rows.end()) continue;
        // Samples at whole numbers of scroll steps (every third one) may fall either side of a
        // step; the others must agree exactly.
        if (sample % 3 == 0) continue;
        // After a death the field rises slowly from the moment the death was noticed.
        const double t = sample / double(kSamplesPerSecond);
        if ((ref.endTime >= 0 && t > ref.endTime) || (other.endTime >= 0 && t > other.endTime)) continue;
        EXPECT_EQ(it->second, rows) << "rows at t = " << sample / double(kSamplesPerSecond);
        EXPECT_EQ(other.scores.at(sample), ref.scores.at(sample)) << "score at t = " << sample / double(kSamplesPerSecond);
    }
    EXPECT_EQ(other.finalScore, ref.finalScore);
    EXPECT_EQ(other.diedAtTop, ref.diedAtTop);
    if (ref.endTime >= 0) {
        EXPECT_NEAR(other.endTime, ref.endTime, slack);
    }
}

void checkRun(unsigned long long seed, const std::vector<TiltAt>& script) {
    const Record ref = play(seed, 60, script);
    ASSERT_GE(ref.landings.size(), 1u);
    // The script must keep the ball clear of every landing range's end while it falls: at 30 fps
    // a roll-off and a landing are each noticed up to a frame later, and the ball moves on
    // meanwhile, so closer than that a frame's difference could decide a landing either way.
    double fastest = 0;
    for (const TiltAt& t : script) fastest = std::max(fastest, std::fabs(t.tilt) * 1000);
    ASSERT_GE(ref.clearance, 2 * fastest / 30 + 5) << "the script takes the ball too near a segment end";
    for (float fps : {30.0f, 144.0f}) expectSameRun(ref, play(seed, fps, script), fps);
}

TEST(FrameRate, WithoutTiltTheRunIsTheSameAt30And60And144) { checkRun(4, {}); }

TEST(FrameRate, WithATiltScriptTheRunIsTheSameAt30And60And144) {
    // Left and right at 500 points per second with pauses; twelve landings, then the top edge.
    checkRun(7, {{1.0, -0.5}, {2.0, 0.5}, {3.0, 0.0}, {4.0, -0.5}, {5.0, 0.5}, {6.0, 0.0}, {7.0, -0.5},
                 {8.0, 0.5}, {9.0, 0.0}, {10.0, -0.5}, {11.0, 0.5}});
}

}  // namespace
