// The two appliers on their own, over a real settings store in a fresh directory.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bridge/AdFlags.h"
#include "engine/base/Log.h"
#include "engine/storage/Settings.h"
#include "remote/RemoteFlags.h"
#include "remote/RemoteFormats.h"
#include "support/TempDir.h"

namespace {

// Feeds XML strings to the two appliers and generated files to the reader, then checks what each
// leaves behind. An applier's effects are seen in four places: the stored values, the log of
// writes, the recorded start calls and the global flags. The fixture opens an empty store and
// resets the flags before each test, and its log sink and start callback fill two vectors that the
// tests compare in order. A test that prepares the store must empty the write log before it
// applies its XML, or its own writes count as results. The order of the keys matters too, because
// switching ads off must clear them in this sequence.
const std::vector<std::string> kAdKeys = {
    "Ad_SuperSonic", "Ad_Native_X", "Ad_Appodeal", "Ad_Tapjoy",  "Ad_Admob",
    "Ad_Url",        "Ad_TrialPay", "Ad_StartApp", "Ad_Fyber",   "Ad_Fyber_ST",
    "Ad_Mobrand",    "Ad_Adxmi",    "Ad_Adxmi_ST",
};

// One call of the start callback. For a network with a single id, second is the empty string; for
// a pair it holds the other half.
struct Start {
    AD_TYPE type;
    std::string id;
    std::string second;
    // Comparing vectors of starts with EXPECT_EQ needs this, and the stream operator below lets a
    // failure print the fields rather than raw bytes.
    bool operator==(const Start& o) const { return type == o.type && id == o.id && second == o.second; }
};

std::ostream& operator<<(std::ostream& os, const Start& s) {
    return os << "{" << s.type << ", \"" << s.id << "\", \"" << s.second << "\"}";
}

class RemoteFormats : public ::testing::Test {
protected:
    // The ASSERTs stop a test whose directory or store failed to open, so no applier runs without
    // a store behind it.
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        ASSERT_TRUE(eng::Settings::open(dir_.path()));
        // These flags are globals and keep their values from one test to the next in the same
        // process, so each test has to start from known ones.
        g_is_Ad_Checked = false;
        g_is_Ad_Configure_Checked = false;
        g_is_ad_enable = true;
        eng::EventLog::setEnabled(true);
        eng::EventLog::setStdoutEnabled(false);
        // The sink holds this fixture's address, so TearDown must remove it before the fixture is
        // destroyed.
        eng::EventLog::setSink([this](const std::string& line) {
            // The first word of an event line is its time stamp. From a line such as t=0.5 set
            // Ad_Url "x", the cut at the first blank leaves set Ad_Url "x", and dropping four more
            // characters stores Ad_Url "x". Other events are ignored.
            const auto space = line.find(' ');
            const std::string body = space == std::string::npos ? line : line.substr(space + 1);
            if (body.compare(0, 4, "set ") == 0) sets_.push_back(body.substr(4));
        });
    }
    void TearDown() override {
        eng::EventLog::setSink(nullptr);
        eng::EventLog::setEnabled(false);
        eng::Settings::close();
    }

    // The appliers report a network to start through a callback, so recording the calls here
    // replaces any real ad library.
    void applyList(const std::string& xml) {
        applyAdList(xml, [this](AD_TYPE type, const std::string& id, const std::string& second) {
            starts_.push_back({type, id, second});
        });
    }
    void storeIds(const std::string& value) {
        for (const std::string& key : kAdKeys) eng::Settings::setString(key, value);
        // The writes above reach the sink as well. Dropping them leaves only what the applier
        // writes afterwards.
        sets_.clear();
    }
    // Every ad key with its stored value, for before/after comparisons.
    static std::vector<std::string> adValues() {
        std::vector<std::string> out;
        for (const std::string& key : kAdKeys) out.push_back(key + "=" + eng::Settings::getString(key));
        return out;
    }

    // Members are destroyed after TearDown has run, so the store is closed while its directory
    // object still exists.
    TempDir dir_;
    std::vector<std::string> sets_;  // "KEY VALUE" of each `set` event, in order
    std::vector<Start> starts_;
};

// ---- ad configuration -------------------------------------------------------------------------

TEST_F(RemoteFormats, ConfigurationNoClearsTheThirteenKeysInOrder) {
    // The keys need a value first, so that clearing them is a visible change and not empty over
    // empty.
    storeIds("old-id");
    const bool adsOn = applyAdConfigure(
        "<?xml version=\"1.0\"?>\n<Games><Game_01>No</Game_01><Game_06>No</Game_06><Game_07>Yes</Game_07></Games>");
    EXPECT_FALSE(adsOn);
    EXPECT_TRUE(g_is_Ad_Checked);
    std::vector<std::string> expected;
    for (const std::string& key : kAdKeys) expected.push_back(key + " \"\"");
    // The log shows a string value in quotes, so a cleared key reads as its name followed by two
    // quote marks.
    EXPECT_EQ(sets_, expected);
    for (const std::string& key : kAdKeys) EXPECT_EQ(eng::Settings::getString(key), "") << key;
}

TEST_F(RemoteFormats, ConfigurationSwitchesAdsOffOnlyForAnExactNo) {
    struct Case {
        const char* xml;
        bool adsOn;
    };
    // Each row differs from a plain No in one respect, to fix which differences matter. Yes
    // followed by No switches ads off, so a first element with another value does not end the
    // search.
    const Case cases[] = {
        {"<G><Game_06>No</Game_06></G>", false},
        {"<G><Game_06>no</Game_06></G>", true},              // case-sensitive
        {"<G><Game_06> No</Game_06></G>", true},             // no trimming
        {"<G><Game_06>No </Game_06></G>", true},
        {"<G><Game_06>NO</Game_06></G>", true},
        {"<G><Game_06>Yes</Game_06></G>", true},
        {"<G><Game_06></Game_06></G>", true},
        {"<G><Game_6>No</Game_6><game_06>No</game_06></G>", true},  // other names are skipped
        {"<G><Game_06>Yes</Game_06><Game_06>No</Game_06></G>", false},  // the second one counts
        {"<G><Game_06 state=\"on\">No</Game_06></G>", false},    // attributes are ignored
        {"<G><Game_06><![CDATA[No]]></Game_06></G>", false},     // its text, however written
        {"<G><x><Game_06>No</Game_06></x></G>", true},           // deeper nesting is ignored
        {"<Game_06>No</Game_06>", true},                         // the root is not a child
        {"<G/>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A row that switches ads off sets this flag and empties the ids, so both are restored
        // before each row. Otherwise the next row would inherit them.
        g_is_Ad_Checked = false;
        storeIds("old-id");
        const std::vector<std::string> before = adValues();
        EXPECT_EQ(applyAdConfigure(c.xml), c.adsOn);
        // The flag is the opposite of the return value: a No marks the ad check as done, while ads
        // left on keep it open.
        EXPECT_EQ(g_is_Ad_Checked, !c.adsOn);
        if (c.adsOn) {
            EXPECT_TRUE(sets_.empty());
            EXPECT_EQ(adValues(), before);
        } else {
            EXPECT_EQ(sets_.size(), kAdKeys.size());
        }
    }
}

TEST_F(RemoteFormats, ConfigurationStopsAtTheFirstNo) {
    // A second "No" must not clear the keys twice.
    EXPECT_FALSE(applyAdConfigure("<G><Game_06>No</Game_06><Game_06>No</Game_06></G>"));
    EXPECT_EQ(sets_.size(), kAdKeys.size());
}

// Bytes that do not parse: the configuration counts as leaving ads on; the list changes nothing.
const char* const kBrokenFiles[] = {
    "",
    "   \n",
    "<Ads><NativeX>id</NativeX>",                 // cut off
    "<Ads><NativeX>id</Ads>",                     // mismatched tags
    "<Ads><NativeX>id</NativeX></Ads><",          // junk after the root
    "<!-- only a comment -->",
    "<?xml version=\"1.0\"?>",
    "\xff\xfe\x00",
    "<Ads><enable>no</enable><NativeX a=>id</NativeX></Ads>",  // broken only after a useful element
    "<Ads><Game_06>No</Game_06></Ads2>",
};

// Some of these files hold a usable element before the broken part, and the last even has a
// Game_06 of No. Ads staying on shows that the whole text must parse before any element is acted
// on.
TEST_F(RemoteFormats, UnparseableConfigurationLeavesAdsOnAndChangesNothing) {
    storeIds("old-id");
    for (const char* bytes : kBrokenFiles) {
        SCOPED_TRACE(bytes);
        EXPECT_TRUE(applyAdConfigure(bytes));
        EXPECT_FALSE(g_is_Ad_Checked);
    }
    EXPECT_TRUE(sets_.empty());
}

// ---- ad list ------------------------------------------------------------------------------------

TEST_F(RemoteFormats, FirstRunStartsNewIdsAndTheSecondRunChangesNothing) {
    const std::string xml =
        "<Ads><NativeX>nx-1</NativeX><StartApp>sa-1</StartApp><TrialPay>tp-1</TrialPay>"
        "<SuperSonic>ss-1</SuperSonic><Appodeal>ap-1</Appodeal><Tapjoy>tj-1</Tapjoy><Admob>am-1</Admob>"
        "<Mobrand>mb-1</Mobrand><url>https://example.org/more</url></Ads>";
    applyList(xml);
    // The order is that of the XML, not of the key list. The url element is missing here because
    // it is stored without starting anything.
    const std::vector<Start> expected = {
        {AD_NATIVEX, "nx-1", ""},    {AD_STARTAPP, "sa-1", ""}, {AD_TRIALPAY, "tp-1", ""},
        {AD_SUPERSONIC, "ss-1", ""}, {AD_APPODEAL, "ap-1", ""}, {AD_TAPJOY, "tj-1", ""},
        {AD_ADMOB, "am-1", ""},      {AD_MOBRAND, "mb-1", ""},
    };
    EXPECT_EQ(starts_, expected);
    EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "nx-1");
    EXPECT_EQ(eng::Settings::getString("Ad_StartApp"), "sa-1");
    EXPECT_EQ(eng::Settings::getString("Ad_TrialPay"), "tp-1");
    EXPECT_EQ(eng::Settings::getString("Ad_SuperSonic"), "ss-1");
    EXPECT_EQ(eng::Settings::getString("Ad_Appodeal"), "ap-1");
    EXPECT_EQ(eng::Settings::getString("Ad_Tapjoy"), "tj-1");
    EXPECT_EQ(eng::Settings::getString("Ad_Admob"), "am-1");
    EXPECT_EQ(eng::Settings::getString("Ad_Mobrand"), "mb-1");
    EXPECT_EQ(eng::Settings::getString("Ad_Url"), "https://example.org/more");

    // The next launch reads the same store; the same file starts and writes nothing.
    eng::Settings::close();
    // Closing and reopening makes the second run depend on what was saved to the directory, not on
    // values still held in memory.
    ASSERT_TRUE(eng::Settings::open(dir_.path()));
    starts_.clear();
    sets_.clear();
    applyList(xml);
    EXPECT_TRUE(starts_.empty());
    EXPECT_TRUE(sets_.empty());
}

// A start needs an empty stored id and a non-empty new one. Here both ids are already stored, so
// nx-old becomes empty and sa-old becomes sa-new, with no start for either.
TEST_F(RemoteFormats, ChangedIdIsOnlyStoredAndEmptyValueClearsWithoutStart) {
    eng::Settings::setString("Ad_Native_X", "nx-old");
    eng::Settings::setString("Ad_StartApp", "sa-old");
    sets_.clear();
    applyList("<Ads><NativeX></NativeX><StartApp>sa-new</StartApp></Ads>");
    EXPECT_TRUE(starts_.empty());
    EXPECT_EQ(sets_, (std::vector<std::string>{"Ad_Native_X \"\"", "Ad_StartApp \"sa-new\""}));
    EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "");
    EXPECT_EQ(eng::Settings::getString("Ad_StartApp"), "sa-new");
}

TEST_F(RemoteFormats, ValuesAreTakenExactly) {
    // Blanks around an id are part of it, while CDATA and entities are resolved by the parser:
    // x&amp;y arrives as x&y.
    applyList("<Ads><NativeX> nx id </NativeX><TrialPay><![CDATA[a&b]]></TrialPay>"
              "<StartApp>x&amp;y</StartApp></Ads>");
    EXPECT_EQ(starts_, (std::vector<Start>{{AD_NATIVEX, " nx id ", ""}, {AD_TRIALPAY, "a&b", ""},
                                           {AD_STARTAPP, "x&y", ""}}));
    EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), " nx id ");
}

TEST_F(RemoteFormats, PairStartsWhenItsSecondHalfArrivesIdFirst) {
    struct Case {
        const char* xml;
        std::vector<Start> starts;
        const char* storedId;
        const char* storedSecond;
    };
    // In the first row FyberST is stored but cannot start alone; Fyber then completes the pair and
    // one start follows. The second row reverses the elements, yet the callback still gets the id
    // before the key.
    const Case cases[] = {
        {"<Ads><FyberST>fy-key</FyberST><Fyber>fy-app</Fyber></Ads>", {{AD_FYBER, "fy-app", "fy-key"}},
         "fy-app", "fy-key"},
        {"<Ads><Fyber>fy-app</Fyber><FyberST>fy-key</FyberST></Ads>", {{AD_FYBER, "fy-app", "fy-key"}},
         "fy-app", "fy-key"},
        {"<Ads><Fyber>fy-app</Fyber></Ads>", {}, "fy-app", ""},  // only one half: nothing starts
        {"<Ads><FyberST>fy-key</FyberST></Ads>", {}, "", "fy-key"},
        {"<Ads><AdxmiST>ax-key</AdxmiST><Adxmi>ax-id</Adxmi></Ads>", {{AD_ADXMI, "ax-id", "ax-key"}}, "", ""},
        {"<Ads><Adxmi>ax-id</Adxmi><AdxmiST>ax-key</AdxmiST></Ads>", {{AD_ADXMI, "ax-id", "ax-key"}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Halves left from the previous row would count as known, and the same pair would then
        // start nothing.
        storeIds("");
        starts_.clear();
        applyList(c.xml);
        EXPECT_EQ(starts_, c.starts);
        // Storage is compared for the Fyber rows alone; the empty strings in the Adxmi rows are
        // fillers, not expectations.
        if (std::string(c.xml).find("Fyber") != std::string::npos) {
            EXPECT_EQ(eng::Settings::getString("Ad_Fyber"), c.storedId);
            EXPECT_EQ(eng::Settings::getString("Ad_Fyber_ST"), c.storedSecond);
        }
    }
}

// The half that is already stored counts as if it had come in the same file, so a pair may be
// completed across two downloads.
TEST_F(RemoteFormats, PairWithOneHalfStoredStartsWhenTheOtherArrives) {
    eng::Settings::setString("Ad_Fyber_ST", "fy-key");
    applyList("<Ads><Fyber>fy-app</Fyber></Ads>");
    EXPECT_EQ(starts_, (std::vector<Start>{{AD_FYBER, "fy-app", "fy-key"}}));

    // Both halves known: a changed id is only stored.
    starts_.clear();
    applyList("<Ads><Fyber>fy-app-2</Fyber><FyberST>fy-key-2</FyberST></Ads>");
    EXPECT_TRUE(starts_.empty());
    EXPECT_EQ(eng::Settings::getString("Ad_Fyber"), "fy-app-2");
    EXPECT_EQ(eng::Settings::getString("Ad_Fyber_ST"), "fy-key-2");
}

TEST_F(RemoteFormats, EnableFollowsTheLastElement) {
    struct Case {
        const char* xml;
        bool before;
        bool after;
    };
    // Among these values just y and yes, in lower case, switch ads on; any other text, even an
    // empty one, switches them off. Where a change is expected, before is the opposite of after,
    // so an ignored element would fail the row.
    const Case cases[] = {
        {"<Ads><enable>y</enable></Ads>", false, true},
        {"<Ads><enable>yes</enable></Ads>", false, true},
        {"<Ads><enable>Y</enable></Ads>", true, false},
        {"<Ads><enable>true</enable></Ads>", true, false},
        {"<Ads><enable>YES</enable></Ads>", true, false},
        {"<Ads><enable> yes</enable></Ads>", true, false},
        {"<Ads><enable></enable></Ads>", true, false},
        {"<Ads><enable>no</enable></Ads>", true, false},
        {"<Ads><enable>yes</enable><enable>1</enable></Ads>", true, false},  // the last one wins
        {"<Ads><enable>no</enable><enable>y</enable></Ads>", false, true},
        {"<Ads><NativeX>id</NativeX></Ads>", true, true},   // no element: unchanged
        {"<Ads><NativeX>id</NativeX></Ads>", false, false},
        {"<Ads><Enable>no</Enable></Ads>", true, true},     // names are case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        g_is_ad_enable = c.before;
        applyList(c.xml);
        EXPECT_EQ(g_is_ad_enable, c.after);
    }
    // The switch is never saved.
    for (const std::string& set : sets_) EXPECT_EQ(set.find("enable"), std::string::npos) << set;
}

// Three lists give two writes: the first address is new, the second equals the stored one, and the
// third clears it.
TEST_F(RemoteFormats, UrlIsStoredOnlyWhenItChanges) {
    applyList("<Ads><url>https://a.example/x</url></Ads>");
    applyList("<Ads><url>https://a.example/x</url></Ads>");
    applyList("<Ads><url></url></Ads>");
    EXPECT_EQ(sets_, (std::vector<std::string>{"Ad_Url \"https://a.example/x\"", "Ad_Url \"\""}));
    EXPECT_TRUE(starts_.empty());
}

TEST_F(RemoteFormats, OtherElementsAndNodesHaveNoEffect) {
    applyList("<Ads><video>1</video><banner>top</banner><nativex>id</nativex><Native_X>id</Native_X>"
              "<!-- <NativeX>c</NativeX> --><?NativeX x?><x><NativeX>deep</NativeX></x>text</Ads>");
    EXPECT_TRUE(starts_.empty());
    EXPECT_TRUE(sets_.empty());
    EXPECT_TRUE(g_is_ad_enable);
}

// Each element is judged against what the one before it stored, not against the values from before
// the list.
TEST_F(RemoteFormats, EachElementIsHandledInDocumentOrder) {
    applyList("<Ads><NativeX>a</NativeX><NativeX></NativeX><NativeX>b</NativeX></Ads>");
    // "a" is new (start), "" replaces it, "b" arrives while the stored id is empty again.
    EXPECT_EQ(starts_, (std::vector<Start>{{AD_NATIVEX, "a", ""}, {AD_NATIVEX, "b", ""}}));
    EXPECT_EQ(sets_, (std::vector<std::string>{"Ad_Native_X \"a\"", "Ad_Native_X \"\"", "Ad_Native_X \"b\""}));
}

TEST_F(RemoteFormats, Utf16ListIsReadAfterEncodingDetection) {
    const std::u16string text = u"\xfeff<Ads><NativeX>\x0438\x0434</NativeX></Ads>";
    // The byte count is passed explicitly because UTF-16 text of this kind is full of zero bytes,
    // which would end a C string early. The leading mark is in the machine's own byte order, so
    // detection works on either kind.
    const std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    applyList(bytes);
    // Ids are handed on as UTF-8: the two Cyrillic letters U+0438 and U+0434 become two bytes
    // each.
    EXPECT_EQ(starts_, (std::vector<Start>{{AD_NATIVEX, "\xd0\xb8\xd0\xb4", ""}}));
}

TEST_F(RemoteFormats, UnparseableListChangesNothing) {
    // The broken files carry the id "id", which differs from old-id, so a NativeX applied before
    // the parse failed would show up as a write.
    storeIds("old-id");
    g_is_ad_enable = false;
    const std::vector<std::string> before = adValues();
    for (const char* bytes : kBrokenFiles) {
        SCOPED_TRACE(bytes);
        applyList(bytes);
    }
    EXPECT_TRUE(starts_.empty());
    EXPECT_TRUE(sets_.empty());
    EXPECT_EQ(adValues(), before);
    EXPECT_FALSE(g_is_ad_enable);
}

// ---- reading the downloaded file ------------------------------------------------------------------

TEST_F(RemoteFormats, ReadingCapsTheFileSize) {
    struct Case {
        std::size_t size;
        bool readable;
    };
    // The limit is inclusive: a file of exactly the maximum is read and one byte more is refused.
    // An empty file is a success, so the return value, not an empty result, tells failure.
    const Case cases[] = {{0, true}, {10, true}, {kRemoteFileMaxBytes, true}, {kRemoteFileMaxBytes + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = dir_.file("f.xml");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(c.size, 'x');
        // Old content shows that the result is replaced on success and emptied on failure, so a
        // caller cannot mistake earlier bytes for the file's.
        std::string out = "stale";
        EXPECT_EQ(readRemoteFile(path, out), c.readable);
        EXPECT_EQ(out.size(), c.readable ? c.size : 0u);
    }
    std::string out = "stale";
    EXPECT_FALSE(readRemoteFile(dir_.file("missing.xml"), out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
