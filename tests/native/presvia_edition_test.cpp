// The edition ladder and disc identification beyond their findings: the order of
// queries, QKDISCID written on every path, and marker names walked by character.
#include <gtest/gtest.h>

#include <cstring>

#include "detect/disc_id.h"
#include "frame/entries.h"
#include "platform/installer.h"
#include "sim/machine.h"

namespace {

const plat::RegRoot HKLM = plat::RegRoot::LocalMachine;
const char kPresviaKey[] = "SOFTWARE\\Quenrow\\Presvia";
const char kSource[] = "C:\\Media\\";

// The ladder as the product line ranks it, step by step.
const cat::Product kSpecLadder[] = {cat::PV_L6A, cat::PV_L6B, cat::PV_L3A, cat::PV_L3B, cat::PV_L3C, cat::PV_L5,
                                    cat::PV_L2A, cat::PV_L2B, cat::PV_L2C, cat::PV_L4,  cat::PV_L1A, cat::PV_L1B};
const int kSpecLevel[] = {6, 6, 3, 3, 3, 5, 2, 2, 2, 4, 1, 1};

std::vector<std::string> FirstCodes(size_t n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back(cat::kProductCode[kSpecLadder[i]]);
    return out;
}

TEST(Ladder, AsksInOrderAndStopsAtTheFirstInstalled) {
    for (size_t i = 0; i < std::size(kSpecLadder); ++i) {
        sim::Machine m;
        // Everything below step i installed too: it must not be asked.
        for (size_t j = i; j < std::size(kSpecLadder); ++j) m.product(kSpecLadder[j], plat::kStateDefault);
        EXPECT_EQ(CheckPresviaVersion(), kSpecLevel[i]) << "step " << i + 1;
        EXPECT_EQ(m.product_queries, FirstCodes(i + 1)) << "step " << i + 1;
    }
    sim::Machine none;
    EXPECT_EQ(CheckPresviaVersion(), 0);
    EXPECT_EQ(none.product_queries, FirstCodes(std::size(kSpecLadder)));
}

TEST(Ladder, CustomActionsRunItAfreshEachCall) {
    sim::Machine m;
    m.product(cat::PV_L4, plat::kStateDefault);
    GetPresviaVersion(m.session());
    EXPECT_EQ(m.property("QKVERSION"), "LIRA");
    m.product(cat::PV_L5, plat::kStateDefault);
    GetPresviaVersion(m.session());
    EXPECT_EQ(m.property("QKVERSION"), "KASTEL");
    GetPresviaPacks(m.session());
    EXPECT_EQ(m.property("QKHAS_KASTEL"), "YES");
    EXPECT_EQ(m.product_queries.size(), 10u + 6u + 6u);
}

TEST(Ladder, AtMostOnePresencePropertyAndNothingCleared) {
    sim::Machine m;
    m.property("QKHAS_MERIDO", "YES").product(cat::PV_L1A, plat::kStateDefault);
    GetPresviaPacks(m.session());
    ASSERT_EQ(m.property_writes.size(), 1u);
    EXPECT_EQ(m.property_writes[0].first, "QKHAS_LIRA");
    EXPECT_EQ(m.property("QKHAS_MERIDO"), "YES");
}

TEST(Ladder, LiranovaTestOpensAndClosesTheKey) {
    sim::Machine m;
    m.product(cat::PV_L1A, plat::kStateDefault).text_value(HKLM, kPresviaKey, "", cat::kDiscGuid[cat::DISC_I]);
    GetPresviaVersion(m.session());
    EXPECT_EQ(m.property("QKVERSION"), "LIRANOVA");
    // LIRA first, then replaced.
    ASSERT_EQ(m.property_writes.size(), 2u);
    EXPECT_EQ(m.property_writes[0].second, "LIRA");
    EXPECT_EQ(m.open_keys, 0);
}

// --- disc identification ---------------------------------------------------

bool WroteDiscId(const sim::Machine& m) {
    for (const auto& w : m.property_writes) {
        if (w.first == "QKDISCID") return true;
    }
    return false;
}

TEST(DiscId, WrittenOnEveryPathEmptyIncluded) {
    struct Case {
        const char* what;
        void (*stage)(sim::Machine&);
    } cases[] = {
        {"nothing at all", [](sim::Machine&) {}},
        {"empty source folder", [](sim::Machine& m) { m.property("SourceDir", kSource).folder(kSource); }},
        {"source folder missing", [](sim::Machine& m) { m.property("SourceDir", kSource); }},
        {"source folder too long", [](sim::Machine& m) { m.property("SourceDir", std::string(300, 'x')); }},
        {"key without default", [](sim::Machine& m) { m.key(HKLM, kPresviaKey); }},
        {"unknown disc", [](sim::Machine& m) { m.text_value(HKLM, kPresviaKey, "", "{nope}"); }},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.property("QKDISCID", "STALE");
        c.stage(m);
        EXPECT_EQ(ReadDiscId(m.session()), 0u);
        EXPECT_TRUE(WroteDiscId(m)) << c.what;
        EXPECT_FALSE(m.has_property("QKDISCID")) << c.what << ": an earlier value must be replaced by the empty one";
        EXPECT_EQ(m.open_handles(), 0) << c.what;
    }
}

TEST(DiscId, DoubledSeparatorOfTheSecondPatternFindsTheFolder) {
    // The folder property ends in a backslash; the two-character pattern brings
    // its own, so the search sees "C:\Media\\DiscId??.txt".
    sim::Machine m;
    m.property("SourceDir", kSource).file("C:\\Media\\DiscIdCQ.txt");
    ReadDiscId(m.session());
    EXPECT_EQ(m.property("QKDISCID"), "DISCIDCQ");
    EXPECT_EQ(m.open_searches, 0);
}

TEST(DiscId, NameCutAtTheLastDotAndUpperCased) {
    sim::Machine m;
    struct Case {
        const char* name;
        const char* id;
    } cases[] = {
        {"DiscIdW.txt", "DISCIDW"},   {"discidcq.txt", "DISCIDCQ"},     {"DiscIdW", "DISCIDW"},
        {"DiscId.W.txt", "DISCID.W"}, {"DiscId\xe9.txt", "DISCID\xc9"}, {".txt", ""},
    };
    for (const Case& c : cases) {
        char id[plat::kMaxPath];
        EXPECT_TRUE(rov::DiscIdFromMarker(c.name, id, sizeof(id))) << c.name;
        EXPECT_STREQ(id, c.id) << c.name;
    }
    char small[8 + 1];
    small[8] = '#';
    EXPECT_FALSE(rov::DiscIdFromMarker("DiscIdCW.txt", small, 8));
    EXPECT_STREQ(small, "");
    EXPECT_EQ(small[8], '#');
}

// Code page 932: 0x82 0x61 is one character (full-width letter) whose trail byte
// looks like "a"; 0x83 0x65 one whose trail byte looks like "e"; 0x95 0x5C one
// whose trail byte is a backslash.
TEST(DiscId, DoubleByteNamesWalkedByCharacter) {
    sim::Machine m;
    m.code_page(932);
    char id[plat::kMaxPath];
    ASSERT_TRUE(rov::DiscIdFromMarker("DiscId\x83\x65.txt", id, sizeof(id)));
    EXPECT_STREQ(id, "DISCID\x83\x65") << "a trail byte was folded";
    ASSERT_TRUE(rov::DiscIdFromMarker("discid\x82\x61w.txt", id, sizeof(id)));
    EXPECT_STREQ(id, "DISCID\x82\x61W");
}

TEST(DiscId, DoubleByteMarkerIsOneCharacterForTheSearch) {
    // One double-byte character matches "DiscId?.txt"; in a single-byte code page
    // the same bytes are two characters and need the second pattern.
    {
        sim::Machine m;
        m.code_page(932).property("SourceDir", kSource).file("C:\\Media\\DiscId\x82\x61.txt");
        ReadDiscId(m.session());
        EXPECT_EQ(m.property("QKDISCID"), "DISCID\x82\x61");
    }
    {
        sim::Machine m;
        m.code_page(1252).property("SourceDir", kSource).file("C:\\Media\\DiscId\x82\x61.txt");
        ReadDiscId(m.session());
        EXPECT_EQ(m.property("QKDISCID"), "DISCID\x82\x41");
    }
    {
        // Seen under Wine in code page 932: DiscId\x95\x5C.txt is found by the
        // one-character pattern and gives DISCID\x95\x5C, its trail byte kept.
        sim::Machine m;
        m.code_page(932).property("SourceDir", kSource).file("C:\\Media\\DiscId\x95\\.txt");
        ReadDiscId(m.session());
        EXPECT_EQ(m.property("QKDISCID"), "DISCID\x95\\");
    }
    {
        sim::Machine m;  // a source folder whose name ends in a trail byte 0x5C
        m.code_page(932).property("SourceDir", "C:\\\x95\\\\").file("C:\\\x95\\\\DiscIdS.txt");
        ReadDiscId(m.session());
        EXPECT_EQ(m.property("QKDISCID"), "DISCIDS");
    }
}

}  // namespace
