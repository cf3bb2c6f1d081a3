// The version checks beyond their findings: failures the Wine tier cannot stage
// (no memory, a resource without fixed record, odd version texts), "Bin" in a
// double-byte folder name.
#include <gtest/gtest.h>

#include "frame/entries.h"
#include "platform/installer.h"
#include "sim/machine.h"

namespace {

const plat::RegRoot HKLM = plat::RegRoot::LocalMachine;
const char kPresviaKey[] = "SOFTWARE\\Quenrow\\Presvia";
const char kVantyxKey[] = "SOFTWARE\\Quenrow\\Vantyx Key";
const char kProgram[] = "C:\\P\\Bin\\Presvia.exe";

// Failures of the version read in the entries: nothing written, nothing held.
TEST(VersionChecks, NoMemoryOrNoFixedRecordMeansNoFinding) {
    for (bool no_memory : {true, false}) {
        sim::Machine m;
        m.text_value(HKLM, kPresviaKey, "AppDir", "C:\\P\\Bin").text_value(HKLM, kVantyxKey, "InstallDir", "C:\\V\\");
        if (no_memory) {
            m.versioned_file(kProgram, sim::Version("2.0.1500.0"));
            m.versioned_file("C:\\V\\Bin\\VANTYX.exe", sim::Version("2.0.2300.0"));
            m.fail_allocations(true);
        } else {
            m.unversioned_resource(kProgram);
            m.unversioned_resource("C:\\V\\Bin\\VANTYX.exe");
        }
        EXPECT_EQ(CheckPV2VersionNumber(m.session()), 0u);
        EXPECT_EQ(CheckPV2VersionNumberWSE(), 0);
        EXPECT_EQ(CheckVANTYXVersionNumber(m.session()), 0u);
        EXPECT_TRUE(m.property_writes.empty()) << (no_memory ? "no memory" : "no fixed record");
        EXPECT_EQ(m.open_handles(), 0);
    }
}

TEST(VersionChecks, Vantyx2InstalledAsksNothingElse) {
    sim::Machine m;
    m.product(cat::VX2, plat::kStateDefault).fail_allocations(true);
    CheckVANTYXVersionNumber(m.session());
    EXPECT_EQ(m.property("QK_ALLOW_DIR"), "true");
    EXPECT_EQ(m.product_queries, std::vector<std::string>{cat::kProductCode[cat::VX2]});
}

// The single-character test on texts the Wine tier cannot stage (the real
// installer always answers four numbers).
TEST(CheckAppVersion, ReadsSingleCharactersOfTheText) {
    struct Case {
        const char* text;
        bool plus;
    } cases[] = {
        {"2", true},      {"1", false}, {"1.", false}, {"1.6", true},  {"1x7", true},
        {"1.5.6", false}, {"", false},  {"16", false}, {"21.0", true}, {" 2.0", false},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.text_value(HKLM, kPresviaKey, "AppDir", "C:\\P\\Bin").file_version_text(kProgram, c.text);
        EXPECT_EQ(CheckAppVersion(m.session()), 0u);
        EXPECT_EQ(m.property("QKPVVersion6Plus"), c.plus ? "1" : "") << '"' << c.text << '"';
        EXPECT_EQ(m.property("QKInstallDir"), "C:\\P\\") << '"' << c.text << '"';
        EXPECT_EQ(m.open_handles(), 0);
    }
}

TEST(CheckAppVersion, VersionTextThatDoesNotFitIsNoVersion) {
    sim::Machine m;
    m.text_value(HKLM, kPresviaKey, "AppDir", "C:\\P\\Bin").file_version_text(kProgram, "2" + std::string(300, '0'));
    CheckAppVersion(m.session());
    EXPECT_FALSE(m.has_property("QKPVVersion6Plus"));
}

// Code page 932: 0x95 0x42 is one character whose trail byte is "B"; the "Bin"
// that starts inside it is not a "Bin".
TEST(CheckAppVersion, BinFoundOnACharacterBoundary) {
    sim::Machine m;
    m.code_page(932);
    std::string dir =
        "C:\\X\x95"
        "Bin\\Bin";
    m.text_value(HKLM, kPresviaKey, "AppDir", dir).versioned_file(dir + "\\Presvia.exe", sim::Version("2.0.0.0"));
    CheckAppVersion(m.session());
    EXPECT_EQ(m.property("QKInstallDir"),
              "C:\\X\x95"
              "Bin\\");
    EXPECT_EQ(m.property("QKPVVersion6Plus"), "1");
}

TEST(CheckAppVersion, BinAtTheStartWritesAnEmptyFolder) {
    // Literally "the text before that occurrence": empty, which removes the property.
    sim::Machine m;
    m.property("QKInstallDir", "C:\\Earlier\\").text_value(HKLM, kPresviaKey, "AppDir", "Bin");
    CheckAppVersion(m.session());
    ASSERT_EQ(m.property_writes.size(), 1u);
    EXPECT_EQ(m.property_writes[0].first, "QKInstallDir");
    EXPECT_FALSE(m.property_writes[0].second.has_value());
}

TEST(VANTYX2TypeSelected, ClosesTheKeyOnEveryPath) {
    for (const char* mode : {"PAL", "NTSC", ""}) {
        sim::Machine m;
        m.key(HKLM, kVantyxKey);
        if (mode[0] != '\0') m.text_value(HKLM, kVantyxKey, "JackMode", mode);
        VANTYX2TypeSelected(m.session());
        EXPECT_EQ(m.open_keys, 0) << mode;
    }
}

}  // namespace
