// Reference counting with the frame's auto-release pool, the event log's format and quoting, and
// the seedable random source, numbers read from text.
#include <cfloat>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/base/Numbers.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"

using namespace eng;

namespace {
// Writes its name to the test's log when it is destroyed, so a test can read which objects died
// and in what order. The log is held as a raw pointer and written from the destructor, so the
// vector must outlive the object and the child it may spawn.
class Tracked : public Ref {
public:
    explicit Tracked(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    bool init() { return true; }
    ~Tracked() override {
        log_->push_back(name_ + " gone");
        // The flag is set on one object after it is made. The child keeps the default false, so
        // the chain ends after one generation.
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
    // Empties the pool of anything left from earlier, so that the pending count of 2 below covers
    // this test's two objects alone.
    AutoreleasePool::drain();
    Tracked* kept = createAutoreleased<Tracked>(&log, "kept");
    // A second reference besides the one the pool will give up: the drain takes the count from 2
    // to 1 and the object survives.
    kept->retain();
    Tracked* dropped = createAutoreleased<Tracked>(&log, "dropped");
    dropped->spawn_ = true;
    EXPECT_EQ(AutoreleasePool::pendingCount(), 2u);
    AutoreleasePool::drain();
    // The child is made inside this drain, so its own line must still be missing here; the pending
    // count of 1 below is that child.
    EXPECT_EQ(log, (std::vector<std::string>{"dropped gone"}));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(AutoreleasePool::pendingCount(), 1u);  // the one made during the drain
    // This drain destroys the child. It must not touch the kept object again: a second release
    // would destroy it and add its line to the log.
    AutoreleasePool::drain();
    EXPECT_EQ(log, (std::vector<std::string>{"dropped gone", "dropped' gone"}));
    kept->release();
    EXPECT_EQ(log.back(), "kept gone");
}

TEST(EventLogText, QuoteEscapes) {
    struct Case {
        std::string in, out;
    };
    // The expected texts include the surrounding quotes, so empty input gives two quote
    // characters. A quote or a backslash gains a backslash in front, and a line break turns into a
    // backslash and an n, which keeps the result on one line.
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

// The fixture's TearDown clears the sink, which matters because the sink below captures a local
// vector by reference.
class EventLogTest : public CoreTest {};

TEST_F(EventLogTest, LinesCarryGameTimeWithThreeDecimals) {
    std::vector<std::string> lines;
    EventLog::setStdoutEnabled(false);
    EventLog::setSink([&](const std::string& line) { lines.push_back(line); });
    EventLog::emit("scene", "Scene_Intro");
    // 151 frames of 1/60 s make 2.51667 s, which is written as 2.517 after rounding to three
    // decimals.
    frames(151, 1.0f / 60);
    EventLog::emit("set", "Gun 12");
    // With an empty text the line ends at the kind: "quit" has no space after it.
    EventLog::emit("quit", "");
    // Turned back on by hand, since TearDown resets the sink but not this switch.
    EventLog::setStdoutEnabled(true);
    EXPECT_EQ(lines, (std::vector<std::string>{"t=0.000 scene Scene_Intro", "t=2.517 set Gun 12", "t=2.517 quit"}));
}

TEST(RandomSource, SeededSequencesRepeatAndStayInRange) {
    Random::seed(42);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(Random::rangeInclusive(-3, 3));
    // The same seed again, so the second run must match the first value by value.
    Random::seed(42);
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) {
        const int v = Random::rangeInclusive(-3, 3);
        EXPECT_EQ(v, first[size_t(i)]);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-3, -2, -1, 0, 1, 2, 3}));  // both ends reachable
    EXPECT_EQ(Random::rangeInclusive(5, 5), 5);
    // With the bounds reversed the first argument comes back, here 5.
    EXPECT_EQ(Random::rangeInclusive(5, 1), 5);
    for (int i = 0; i < 1000; ++i) {
        const float u = Random::unit();
        EXPECT_GE(u, 0.0f);
        // Strictly below 1: the range includes 0 and leaves out 1.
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
    // The turn maps (x, y) to (y + 5, -x). The corners x 0..10 and y 0..4 land on x 5..9 and y
    // -10..0, so the bounds start at (5, -10) and width and height change places, 4 by 10.
    const Rect r = t.applyToRect(Rect(0, 0, 10, 4));
    EXPECT_FLOAT_EQ(r.origin.x, 5);
    EXPECT_FLOAT_EQ(r.origin.y, -10);
    EXPECT_FLOAT_EQ(r.size.width, 4);
    EXPECT_FLOAT_EQ(r.size.height, 10);
    // (3, 7) goes to (12, -3) and must come back, within float rounding.
    const Vec2 p = t.inverse().apply(t.apply(Vec2(3, 7)));
    EXPECT_NEAR(p.x, 3, 1e-5);
    EXPECT_NEAR(p.y, 7, 1e-5);
}

// ---- numbers read from text ---------------------------------------------------------------------

TEST(Numbers, OnlyPlainDecimalTextInRangeIsANumber) {
    struct Case {
        std::string text;
        bool whole;   // parseWhole over the whole long long range
        bool real;    // parseReal as a double over ±DBL_MAX
        double value;  // what real reads, when it does
    };
    // Near the ends of long long, parseWhole tells neighbours apart while a double cannot:
    // 9223372036854775807 and ...808 both read as 2 to the 63rd. The text with an embedded zero is
    // built with an explicit length, because a plain literal would stop at the zero and become a
    // valid "1". Refused rows carry 0 as a filler that is not compared.
    const Case cases[] = {
        {"0", true, true, 0},
        {"-0", true, true, -0.0},
        {"+5", true, true, 5},
        {"0007", true, true, 7},
        {"9223372036854775807", true, true, 9223372036854775807.0},
        {"-9223372036854775808", true, true, -9223372036854775808.0},
        {"9223372036854775808", false, true, 9223372036854775808.0},
        {"-9223372036854775809", false, true, -9223372036854775809.0},
        {"0.25", false, true, 0.25},
        {".5", false, true, 0.5},
        {"5.", false, true, 5},
        {"-1.5e-3", false, true, -1.5e-3},
        {"1E+2", false, true, 100},
        {"1e-400", false, true, 0},  // below the least double: reads as the nearest, 0
        {"1e309", false, false, 0},  // beyond the largest: refused, never infinite
        {"1" + std::string(400, '0'), false, false, 0},
        {"inf", false, false, 0},
        {"-infinity", false, false, 0},
        {"nan", false, false, 0},
        {"NAN(1)", false, false, 0},
        {"0x10", false, false, 0},
        {"0x1p-4", false, false, 0},
        {"", false, false, 0},
        {"-", false, false, 0},
        {"+", false, false, 0},
        {".", false, false, 0},
        {"e5", false, false, 0},
        {"1e", false, false, 0},
        {"1e+", false, false, 0},
        {"1.2.3", false, false, 0},
        {" 1", false, false, 0},
        {"1 ", false, false, 0},
        {"1\n", false, false, 0},
        {std::string("1\0", 2), false, false, 0},
        {"5s", false, false, 0},
        {"--5", false, false, 0},
        {"1,5", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        // 42 is not the value of any row, so a parser that wrote to its output before refusing
        // would show.
        long long whole = 42;
        EXPECT_EQ(c.whole, parseWhole(c.text, LLONG_MIN, LLONG_MAX, whole));
        if (!c.whole) {
            EXPECT_EQ(42, whole) << "a refused text leaves the value alone";
        }
        double real = 42;
        EXPECT_EQ(c.real, parseReal(c.text, -DBL_MAX, DBL_MAX, real));
        if (c.real) {
            EXPECT_EQ(c.value, real);
            // -0.0 compares equal to 0.0, so the sign is checked separately; without this "-0"
            // could lose its sign unnoticed.
            EXPECT_EQ(std::signbit(c.value), std::signbit(real));
        } else {
            EXPECT_EQ(42, real);
        }
    }
}

TEST(Numbers, RangesAreInclusiveAndTheNarrowTypesHoldTheirOwnRange) {
    long long n = 0;
    EXPECT_TRUE(parseWhole("16", 16, 8192, n));
    EXPECT_TRUE(parseWhole("8192", 16, 8192, n));
    EXPECT_FALSE(parseWhole("15", 16, 8192, n));
    EXPECT_FALSE(parseWhole("8193", 16, 8192, n));
    int i = 0;
    EXPECT_TRUE(parseInt("-2147483648", i));
    EXPECT_EQ(INT_MIN, i);
    EXPECT_TRUE(parseInt("2147483647", i));
    // One past INT_MAX still fits in a long long, so this shows that the limit comes from the int
    // itself.
    EXPECT_FALSE(parseInt("2147483648", i));
    EXPECT_FALSE(parseInt("-2147483649", i));
    double d = 0;
    EXPECT_TRUE(parseReal("0.25", 0.0, 0.25, d));
    EXPECT_FALSE(parseReal("0.2500000001", 0.0, 0.25, d));
    EXPECT_FALSE(parseReal("-0.0000001", 0.0, 0.25, d));
    float f = 0;
    // Neighbouring floats just below 640 lie about 0.00006 apart, so 639.99994 has a float of its
    // own and must not come out as 640.
    EXPECT_TRUE(parseReal("639.99994", -1e6f, 1e6f, f));
    EXPECT_EQ(639.99994f, f);
    EXPECT_FALSE(parseReal("1e39", -FLT_MAX, FLT_MAX, f)) << "beyond a float: refused, not infinite";
    // Far below the least float, yet accepted: too small reads as 0, while too large is refused.
    EXPECT_TRUE(parseReal("1e-50", -FLT_MAX, FLT_MAX, f));
    EXPECT_EQ(0.0f, f);
}
