// The update client's settings beyond single calls: a later stamp replaces an
// earlier one, the clock's seconds are cut to 32 bits, and the theme pack's two
// values are written independently and the same each time.
#include <gtest/gtest.h>

#include "frame/entries.h"
#include "platform/clock.h"
#include "sim/machine.h"

namespace {

const std::string kMarquelKey = "SOFTWARE\\Wise Solutions\\WiseUpdate\\Apps\\Marquel";
const std::string kPresviaKey = "SOFTWARE\\Wise Solutions\\WiseUpdate\\Apps\\Presvia Bin Files";
const plat::RegRoot HKLM = plat::RegRoot::LocalMachine;

uint32_t StampOf(sim::Machine& m) {
    const sim::RegValue& v = m.find_key(HKLM, kMarquelKey)->values.at("LastCheck");
    EXPECT_EQ(v.type, plat::kRegDword);
    EXPECT_EQ(v.data.size(), 4u);
    uint32_t n = 0;
    for (size_t i = 0; i < v.data.size() && i < 4; ++i)
        n |= static_cast<uint32_t>(static_cast<unsigned char>(v.data[i])) << (8 * i);
    return n;
}

uint64_t FileTimeAt(uint64_t seconds_since_1970) {
    return plat::kFileTimeOf1970 + seconds_since_1970 * plat::kFileTimePerSecond;
}

TEST(UpdateClient, ALaterStampReplacesTheEarlierOne) {
    sim::Machine m;
    m.key(HKLM, kMarquelKey).property("QKAPPLICATION", "CLA_MARQUEL");
    m.clock = FileTimeAt(1609459200) + 9999999;  // a fraction of a second is dropped
    EXPECT_EQ(SetWiseUpdateLastCheck(m.session()), 0u);
    EXPECT_EQ(StampOf(m), 1609459200u);

    plat::SleepFor(5000);  // 1609459205.9999999
    EXPECT_EQ(SetWiseUpdateLastCheckMarquel(), 0);
    EXPECT_EQ(StampOf(m), 1609459205u);
    EXPECT_EQ(m.open_handles(), 0);
}

TEST(UpdateClient, SecondsAreCutToThirtyTwoBits) {
    sim::Machine m;
    m.key(HKLM, kMarquelKey);
    m.clock = FileTimeAt(0x100000000ull + 42);  // early in 2106
    SetWiseUpdateLastCheckWSE(kMarquelKey.c_str());
    EXPECT_EQ(StampOf(m), 42u);
}

TEST(UpdateClient, ThemePackWritesEachValueWhateverBecameOfTheOther) {
    const std::string url = std::string(cat::kUpdateHost) + "/downloads/PV2/patches/1577/update.txt";
    for (const char* failing : {"SettingsURL", "Version"}) {
        sim::Machine m;
        m.key(HKLM, kPresviaKey);
        m.find_key(HKLM, kPresviaKey)->failing_values.insert(failing);
        EditWiseUpdateForPV2ThemePack(m.session());
        const auto& values = m.find_key(HKLM, kPresviaKey)->values;
        EXPECT_EQ(values.size(), 1u) << failing;
        if (std::string(failing) == "Version") {
            EXPECT_EQ(values.at("SettingsURL").data, url + std::string(1, '\0'));
        } else {
            EXPECT_EQ(values.at("Version").data, std::string("2.02.1577.0", 12));
        }
        EXPECT_EQ(m.open_handles(), 0);
    }
}

TEST(UpdateClient, ThemePackTwiceLeavesTheSameValues) {
    sim::Machine m;
    m.key(HKLM, kPresviaKey);
    EditWiseUpdateForPV2ThemePack(m.session());
    auto first = m.find_key(HKLM, kPresviaKey)->values;
    EditWiseUpdateForPV2ThemePack(m.session());
    const auto& second = m.find_key(HKLM, kPresviaKey)->values;
    ASSERT_EQ(second.size(), 2u);
    for (const auto& [name, value] : first) {
        EXPECT_EQ(second.at(name).type, value.type) << name;
        EXPECT_EQ(second.at(name).data, value.data) << name;
    }
}

}  // namespace
