// The version reader: the record and its two versions, the status of each
// failure with nothing left allocated, and the order of versions.
#include <gtest/gtest.h>

#include "frame/file_version.h"
#include "sim/machine.h"

namespace {

using rov::VersionNumbers;
using rov::VersionStatus;

const char kProgram[] = "C:\\P\\Bin\\Presvia.exe";

TEST(ReadVersionRecord, GivesBothVersionsAndFreesTheBlock) {
    sim::Machine m;
    m.versioned_file(kProgram, sim::Version("2.1.1574.9", "1.2.3.65535"));
    plat::FixedVersion v{};
    ASSERT_EQ(rov::ReadVersionRecord(kProgram, &v), VersionStatus::Success);
    EXPECT_EQ(m.live_blocks, 0);
    VersionNumbers p = rov::ProductNumbers(v);
    EXPECT_EQ(p.major, 2);
    EXPECT_EQ(p.minor, 1);
    EXPECT_EQ(p.build, 1574);
    EXPECT_EQ(p.revision, 9);
    VersionNumbers f = rov::FileNumbers(v);
    EXPECT_EQ(f.major, 1);
    EXPECT_EQ(f.minor, 2);
    EXPECT_EQ(f.build, 3);
    EXPECT_EQ(f.revision, 65535) << "a high number read as signed";
}

TEST(ReadVersionRecord, EachFailureHasItsStatusAndLeavesNothingAllocated) {
    struct Case {
        const char* what;
        void (*stage)(sim::Machine&);
        VersionStatus status;
    } cases[] = {
        {"missing file", [](sim::Machine&) {}, VersionStatus::Failure},
        {"no version resource", [](sim::Machine& m) { m.file(kProgram); }, VersionStatus::Failure},
        {"resource without fixed record", [](sim::Machine& m) { m.unversioned_resource(kProgram); },
         VersionStatus::Failure},
        {"a folder", [](sim::Machine& m) { m.folder(kProgram); }, VersionStatus::Failure},
        {"no memory",
         [](sim::Machine& m) { m.versioned_file(kProgram, sim::Version("2.0.1500.0")).fail_allocations(true); },
         VersionStatus::OutOfMemory},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        c.stage(m);
        plat::FixedVersion v{1, 2, 3, 4};
        EXPECT_EQ(rov::ReadVersionRecord(kProgram, &v), c.status) << c.what;
        EXPECT_FALSE(rov::ReadFixedVersion(kProgram, &v)) << c.what;
        EXPECT_EQ(v.product_ms, 3u) << c.what << ": the record was touched";
        EXPECT_EQ(m.live_blocks, 0) << c.what;
    }
    sim::Machine m;
    m.versioned_file(kProgram, sim::Version("2.0.1500.0"));
    plat::FixedVersion v{};
    EXPECT_EQ(rov::ReadVersionRecord(nullptr, &v), VersionStatus::InvalidArgument);
    EXPECT_EQ(rov::ReadVersionRecord(kProgram, nullptr), VersionStatus::InvalidArgument);
}

// Number by number from major, every number unsigned: the same order as the
// record's two words taken as one unsigned 64-bit number.
TEST(CompareVersions, OrdersFromMajorDownUnsigned) {
    struct Case {
        VersionNumbers a, b;
        int order;
    } cases[] = {
        {{4, 2, 0, 95}, {4, 2, 0, 95}, 0},        {{4, 2, 0, 96}, {4, 2, 0, 95}, 1},
        {{4, 2, 0, 95}, {4, 3, 0, 0}, -1},        {{5, 0, 0, 0}, {4, 65535, 65535, 65535}, 1},
        {{0x8000, 0, 0, 0}, {1, 0, 0, 0}, 1},      // major unsigned
        {{1, 0, 0x8000, 0}, {1, 0, 0, 1}, 1},      // build unsigned
        {{0, 1, 65535, 65535}, {0, 2, 0, 0}, -1},  // minor before build
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rov::CompareVersions(c.a, c.b), c.order) << c.a.major << "." << c.a.minor << "." << c.a.build;
        EXPECT_EQ(rov::CompareVersions(c.b, c.a), -c.order);
    }
}

}  // namespace
