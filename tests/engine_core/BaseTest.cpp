// Reference counting with the frame's auto-release pool, the event log's format and quoting, and
// the seedable random source.
#include <set>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"

using namespace eng;

namespace {
class Tracked : public Ref {
public:
    explicit Tracked(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    bool init() { return true; }
    ~Tracked() override {
        log_->push_back(name_ + " gone");
        if (spawn_) {
            // Autoreleased while the pool drains: must wait for the next drain.
            auto* child = new Tracked(log_, name_ + "'");
            child->autorelease();
        }
    }
    bool spawn_ = false;

private:
    std::vector<std::string>* log_;
    std::string name_;
};
}  // namespace

TEST(Autorelease, DrainReleasesOnceAndDefersLateArrivals) {
    std::vector<std::string> log;
    AutoreleasePool::drain();
    Tracked* kept = createAutoreleased<Tracked>(&log, "kept");
    kept->retain();
    Tracked* dropped = createAutoreleased<Tracked>(&log, "dropped");
    dropped->spawn_ = true;
    EXPECT_EQ(AutoreleasePool::pendingCount(), 2u);
    AutoreleasePool::drain();
    EXPECT_EQ(log, (std::vector<std::string>{"dropped gone"}));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(AutoreleasePool::pendingCount(), 1u);  // the one made during the drain
    AutoreleasePool::drain();
    EXPECT_EQ(log, (std::vector<std::string>{"dropped gone", "dropped' gone"}));
    kept->release();
    EXPECT_EQ(log.back(), "kept gone");
}

TEST(EventLogText, QuoteEscapes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"two\nlines", "\"two\\nlines\""},
    };
    for (const Case& c : cases) EXPECT_EQ(EventLog::quote(c.in), c.out) << c.in;
    EXPECT_EQ(EventLog::boolText(true), "true");
}

class EventLogTest : public CoreTest {};

TEST_F(EventLogTest, LinesCarryGameTimeWithThreeDecimals) {
    std::vector<std::string> lines;
    EventLog::setStdoutEnabled(false);
    EventLog::setSink([&](const std::string& line) { lines.push_back(line); });
    EventLog::emit("scene", "Scene_Intro");
    frames(151, 1.0f / 60);
    EventLog::emit("set", "Gun 12");
    EventLog::emit("quit", "");
    EventLog::setStdoutEnabled(true);
    EXPECT_EQ(lines, (std::vector<std::string>{"t=0.000 scene Scene_Intro", "t=2.517 set Gun 12", "t=2.517 quit"}));
}

TEST(RandomSource, SeededSequencesRepeatAndStayInRange) {
    Random::seed(42);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(Random::rangeInclusive(-3, 3));
    Random::seed(42);
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) {
        const int v = Random::rangeInclusive(-3, 3);
        EXPECT_EQ(v, first[size_t(i)]);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-3, -2, -1, 0, 1, 2, 3}));  // both ends reachable
    EXPECT_EQ(Random::rangeInclusive(5, 5), 5);
    EXPECT_EQ(Random::rangeInclusive(5, 1), 5);
    for (int i = 0; i < 1000; ++i) {
        const float u = Random::unit();
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
}

TEST(GeometryMath, TransformRectBoundsAndInverse) {
    Transform t;
    t.a = 0;
    t.b = -1;
    t.c = 1;
    t.d = 0;  // a clockwise quarter turn
    t.tx = 5;
    const Rect r = t.applyToRect(Rect(0, 0, 10, 4));
    EXPECT_FLOAT_EQ(r.origin.x, 5);
    EXPECT_FLOAT_EQ(r.origin.y, -10);
    EXPECT_FLOAT_EQ(r.size.width, 4);
    EXPECT_FLOAT_EQ(r.size.height, 10);
    const Vec2 p = t.inverse().apply(t.apply(Vec2(3, 7)));
    EXPECT_NEAR(p.x, 3, 1e-5);
    EXPECT_NEAR(p.y, 7, 1e-5);
}
