// The DirectX ladder below its entries: the release each machine gives, how
// often each file is read, and the system directory at its limits.
#include <gtest/gtest.h>

#include "frame/entries.h"
#include "platform/bound_libraries.h"
#include "prereq/directx.h"
#include "sim/machine.h"

namespace {

const char kSys[] = "C:\\WINDOWS\\system32";

std::string Release(const rov::DirectXVersion& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + v.letter;
}

// The ladder runs inside an export's call, which binds the version library
// and releases it; called directly, the test makes the call in its place.
std::string Detect() {
    rov::DirectXVersion v{99, 99, 'x'};
    plat::BeginCall();
    rov::DetectDirectXVersion(&v);
    plat::EndCall();
    return Release(v);
}

TEST(DetectDirectXVersion, WalksTheLadder) {
    typedef std::vector<std::pair<const char*, const char*>> Files;
    struct Case {
        const char* what;
        Files files;
        const char* release;
    } cases[] = {
        {"nothing", {}, "0.0 "},
        {"equality passes", {{"ddraw.dll", "4.2.0.95"}}, "1.0 "},
        {"one below the first row", {{"ddraw.dll", "4.2.0.94"}}, "0.0 "},
        {"rows 1-3 share a reading", {{"ddraw.dll", "4.4.0.68"}}, "3.0 "},
        {"3.0a from its own file", {{"ddraw.dll", "4.2.0.95"}, {"d3drg8x.dll", "4.4.0.70"}}, "3.0a"},
        {"7.0a", {{"ddraw.dll", "4.7.0.700"}, {"dinput.dll", "4.7.0.716"}}, "7.0a"},
        {"a later file below its row keeps the earlier result",
         {{"ddraw.dll", "4.7.0.700"}, {"dinput.dll", "4.7.0.715"}},
         "7.0 "},
        {"a higher major passes single thresholds", {{"dplayx.dll", "5.3.0.0"}}, "6.1a"},
        // Rows with a threshold per file major.
        {"ddraw major 4", {{"ddraw.dll", "4.8.0.400"}}, "8.0 "},
        {"ddraw major 5 at its threshold", {{"ddraw.dll", "5.1.2258.400"}}, "8.0 "},
        {"ddraw major 5 below", {{"ddraw.dll", "5.1.2258.399"}}, "7.0 "},
        {"ddraw major 6 fails the per-major row only", {{"ddraw.dll", "6.0.0.0"}}, "7.0 "},
        {"d3d8 5.1.2600.901: rows 12 and 13", {{"d3d8.dll", "5.1.2600.901"}}, "8.1a"},
        {"d3d8 5.1.2600.900: row 12 only", {{"d3d8.dll", "5.1.2600.900"}}, "8.1 "},
        {"d3d8 4.8.1.881", {{"d3d8.dll", "4.8.1.881"}}, "8.1 "},
        {"d3d8 4.8.1.880 fails both", {{"ddraw.dll", "4.8.0.400"}, {"d3d8.dll", "4.8.1.880"}}, "8.0 "},
        {"d3d8 major 4 above the major-5 threshold still uses its own", {{"d3d8.dll", "4.9.0.0"}}, "8.1a"},
        {"dpnet major 6 fails, mpg2splt 6.6 passes",
         {{"dpnet.dll", "6.0.6000.16386"}, {"mpg2splt.ax", "6.6.6000.16386"}},
         "8.1b"},
        {"dpnet major 5", {{"dpnet.dll", "5.2.3677.134"}}, "8.2 "},
        {"dpnet major 5 below", {{"dpnet.dll", "5.2.3677.133"}}, "0.0 "},
        // The last row: any readable d3d9.dll, letter by revision.
        {"d3d9 900 over dpnet", {{"d3d9.dll", "4.9.0.900"}, {"dpnet.dll", "4.9.0.900"}}, "9.0 "},
        {"d3d9 901", {{"d3d9.dll", "4.9.0.901"}}, "9.0a"},
        {"d3d9 902", {{"d3d9.dll", "4.9.0.902"}}, "9.0b"},
        {"d3d9 903", {{"d3d9.dll", "4.9.0.903"}}, "9.0c"},
        {"d3d9 904", {{"d3d9.dll", "4.9.0.904"}}, "9.0c"},
        {"d3d9 of any major", {{"d3d9.dll", "1.0.0.0"}}, "9.0 "},
        {"d3d9 5.3.2600.2180", {{"d3d9.dll", "5.3.2600.2180"}}, "9.0c"},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        for (const auto& f : c.files) m.system_file(f.first, std::string(f.second));
        EXPECT_EQ(Detect(), c.release) << c.what;
        EXPECT_EQ(m.open_handles(), 0) << c.what;
    }
}

TEST(DetectDirectXVersion, UnreadableD3d9LeavesTheEarlierResult) {
    sim::Machine m;
    m.system_file("ddraw.dll", std::string("4.7.0.700")).system_file("d3d9.dll", std::nullopt);
    EXPECT_EQ(Detect(), "7.0 ");
    IsDX9Installed(m.session());
    EXPECT_FALSE(m.has_property("QKDirectX"));
    EXPECT_EQ(IsDX9Exists(), 1);
}

TEST(DetectDirectXVersion, ReadsEachBlockOnceAndDdrawFourTimes) {
    sim::Machine m;
    for (const char* f :
         {"ddraw.dll", "d3drg8x.dll", "dplayx.dll", "dinput.dll", "d3d8.dll", "mpg2splt.ax", "dpnet.dll", "d3d9.dll"}) {
        m.system_file(f, std::string("5.3.2600.2180"));
    }
    Detect();
    std::vector<std::string> expected;
    for (const char* f : {"ddraw.dll", "d3drg8x.dll", "ddraw.dll", "dplayx.dll", "ddraw.dll", "dinput.dll", "ddraw.dll",
                          "d3d8.dll", "mpg2splt.ax", "dpnet.dll", "d3d9.dll"}) {
        expected.push_back(std::string(kSys) + "\\" + f);
    }
    EXPECT_EQ(m.version_reads, expected);
}

TEST(DetectDirectXVersion, CachesNothingBetweenCalls) {
    sim::Machine m;
    m.system_file("d3d9.dll", std::string("4.9.0.902"));
    EXPECT_EQ(Detect(), "9.0b");
    m.system_file("d3d9.dll", std::string("4.9.0.904"));
    EXPECT_EQ(Detect(), "9.0c");
    m.find_file(std::string(kSys) + "\\d3d9.dll")->has_version_resource = false;
    EXPECT_EQ(Detect(), "0.0 ");
}

TEST(DetectDirectXVersion, AllocationFailureFailsEveryRow) {
    sim::Machine m;
    m.system_file("ddraw.dll", std::string("4.7.0.700")).system_file("d3d9.dll", std::string("4.9.0.904"));
    m.fail_allocations(true);
    EXPECT_EQ(Detect(), "0.0 ");
    EXPECT_EQ(m.live_blocks, 0);
}

// The system directory at its limits: 259 characters fit the 260-character
// buffer but leave no room for a file name within the path limit; a longer one
// does not fit at all, and no directory is none.
TEST(DetectDirectXVersion, SystemDirectoryAtItsLimits) {
    struct Case {
        const char* what;
        std::string dir;
    } cases[] = {
        {"259 characters", "C:\\" + std::string(256, 's')},
        {"260 characters", "C:\\" + std::string(257, 's')},
        {"600 characters", "C:\\" + std::string(597, 's')},
        {"no system directory", ""},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.property("QKDirectX", "old");
        m.system_directory(c.dir);
        EXPECT_EQ(Detect(), "0.0 ") << c.what;
        EXPECT_EQ(IsDX9Installed(m.session()), 0u);
        EXPECT_EQ(m.property("QKDirectX"), "old") << c.what;
        EXPECT_EQ(IsDX9Exists(), 0) << c.what;
    }
}

TEST(IsDX9Exists, AFolderOfThatNameCounts) {
    sim::Machine m;
    m.folder(std::string(kSys) + "\\d3d9.dll");
    EXPECT_EQ(IsDX9Exists(), 1);
    EXPECT_EQ(Detect(), "0.0 ");
}

TEST(IsDX9Exists, ReadsNoVersion) {
    sim::Machine m;
    m.system_file("d3d9.dll", std::string("4.9.0.904"));
    EXPECT_EQ(IsDX9Exists(), 1);
    EXPECT_TRUE(m.version_reads.empty());
}

}  // namespace
