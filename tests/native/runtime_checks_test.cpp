// The runtime, display, network and folder checks beyond their findings: what
// they ask the Internet library and in which order, what they release when a
// step fails, an exception inside the library, and how long folder texts live.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/entries.h"
#include "sim/machine.h"

namespace {

const std::string kCheck = std::string("InternetCheckConnectionA flags=1 ") + cat::kMakerSite;
const std::string kOpen = "InternetOpenA access=1 flags=0x10000000 KTL2";

TEST(SetFontFlag, WithoutADeviceContextWritesNothing) {
    sim::Machine m;
    m.property("LARGEFONTS", "1").display(96, 96);
    m.memory_dc_fails = true;
    EXPECT_EQ(SetFontFlag(m.session()), 0u);
    EXPECT_TRUE(m.property_writes.empty());
    EXPECT_EQ(m.property("LARGEFONTS"), "1");
}

TEST(SetFontFlag, DeletesItsContextOnEitherFinding) {
    for (int32_t dpi : {96, 120}) {
        sim::Machine m;
        m.display(dpi, dpi);
        SetFontFlag(m.session());
        EXPECT_EQ(m.open_dcs, 0) << dpi;
        ASSERT_EQ(m.property_writes.size(), 1u);
        EXPECT_EQ(m.property_writes[0].second.has_value(), dpi == 120) << "removed, not written as \"0\"";
    }
}

TEST(CheckInternetConnection, AsksForTheMakerSiteOnlyWhenConnected) {
    struct Case {
        bool connected;
        std::vector<std::string> calls;
    } cases[] = {
        {true, {"InternetGetConnectedState", kCheck}},
        {false, {"InternetGetConnectedState"}},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.internet_connected = c.connected;
        m.reachable_sites.insert(cat::kMakerSite);
        CheckInternetConnection(m.session());
        EXPECT_EQ(m.internet_calls, c.calls);
        EXPECT_EQ(m.property("QKINTERNET"), c.connected ? "1" : "0");
    }
}

TEST(CheckInternetConnection, OtherSitesAnsweringDoNotCount) {
    sim::Machine m;
    m.internet_connected = true;
    m.reachable_sites.insert("http://elsewhere.example");
    CheckInternetConnection(m.session());
    EXPECT_EQ(m.property("QKINTERNET"), "0");
}

// An access violation inside either Internet call stops at the guard: the
// finding is "0", and the exception never reaches the caller.
TEST(CheckInternetConnection, ExceptionInsideTheLibraryGivesZero) {
    for (sim::InternetRaise where : {sim::InternetRaise::InConnectedState, sim::InternetRaise::InCheckConnection}) {
        sim::Machine m;
        m.property("QKINTERNET", "1");
        m.internet_connected = true;
        m.reachable_sites.insert(cat::kMakerSite);
        m.internet_raise = where;
        EXPECT_NO_THROW(EXPECT_EQ(CheckInternetConnection(m.session()), 0u));
        EXPECT_EQ(m.guarded_exceptions, 1);
        EXPECT_EQ(m.property("QKINTERNET"), "0");
    }
}

TEST(ConnectToInternet, OpensChecksAndClosesInThatOrder) {
    sim::Machine m;
    m.internet_connected = true;
    m.reachable_sites.insert(cat::kMakerSite);
    ConnectToInternet(m.session());
    std::vector<std::string> expected = {kOpen, "InternetGetConnectedState", kCheck, "InternetCloseHandle"};
    EXPECT_EQ(m.internet_calls, expected);
    EXPECT_EQ(m.property("QKINTERNET"), "1");
}

TEST(ConnectToInternet, ClosesItsHandleAfterAnException) {
    sim::Machine m;
    m.internet_connected = true;
    m.internet_raise = sim::InternetRaise::InCheckConnection;
    EXPECT_NO_THROW(ConnectToInternet(m.session()));
    EXPECT_EQ(m.property("QKINTERNET"), "0");
    EXPECT_EQ(m.open_internet_handles, 0);
    EXPECT_EQ(m.internet_calls.back(), "InternetCloseHandle");
}

TEST(ConnectToInternet, WithoutAHandleAsksNothingElse) {
    sim::Machine m;
    m.property("QKINTERNET", "1");
    m.internet_open_fails = true;
    ConnectToInternet(m.session());
    EXPECT_EQ(m.internet_calls, std::vector<std::string>{kOpen});
    EXPECT_TRUE(m.property_writes.empty());
    EXPECT_EQ(m.property("QKINTERNET"), "1");
}

class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        m.special_folder(0x1C, kLocal).special_folder(0x05, kDocs).special_folder(0x26, kProgramFiles);
    }
    sim::Machine m;
    const std::string kLocal = "C:\\Users\\u\\AppData\\Local";
    const std::string kDocs = "C:\\Users\\u\\Documents";
    const std::string kProgramFiles = "C:\\Program Files";
};

// A text stays until its own entry runs again; the other entry never writes there.
TEST_F(Folders, EachEntryKeepsItsOwnText) {
    const char* docs = GetUserAppDir("PERSONAL");
    const char* program_files = GetProgramFilesDir();
    EXPECT_STREQ(docs, kDocs.c_str()) << "overwritten by the program-files entry";
    EXPECT_STREQ(program_files, kProgramFiles.c_str());
    EXPECT_STREQ(GetUserAppDir("LOCAL_APPDATA"), kLocal.c_str());
    EXPECT_STREQ(program_files, kProgramFiles.c_str()) << "overwritten by the user-folder entry";
}

TEST_F(Folders, UnknownNamesGiveAnEmptyTextNeverNull) {
    for (const char* name : {static_cast<const char*>(nullptr), "", "Local_AppData", "personal", "PERSONAL\t"}) {
        GetUserAppDir("PERSONAL");  // leave a text behind first
        const char* text = GetUserAppDir(name);
        ASSERT_NE(text, nullptr) << (name ? name : "(null)");
        EXPECT_STREQ(text, "") << (name ? name : "(null)");
    }
}

TEST(FolderTexts, AMissingFolderIsMade) {
    sim::Machine fresh;
    const std::string path = "C:\\Users\\new\\AppData\\Local";
    fresh.special_folder(0x1C, path, false);
    EXPECT_EQ(fresh.attributes(path), plat::kInvalidAttributes);
    EXPECT_STREQ(GetUserAppDir("LOCAL_APPDATA"), path.c_str());
    EXPECT_NE(fresh.attributes(path) & plat::kAttrDirectory, 0u);
}

TEST(FolderTexts, AFailedQueryHandsOnNothingOfTheShellsBuffer) {
    sim::Machine unknown;  // no special folders at all
    EXPECT_STREQ(GetUserAppDir("LOCAL_APPDATA"), "");
    EXPECT_STREQ(GetProgramFilesDir(), "");
}

TEST(FolderTexts, APathAtThePathLimitComesBackWhole) {
    sim::Machine deep;
    const std::string path = "C:\\" + std::string(256, 'd');  // 259 characters
    deep.special_folder(0x05, path).special_folder(0x26, path);
    EXPECT_EQ(std::string(GetUserAppDir("PERSONAL")), path);
    EXPECT_EQ(std::string(GetProgramFilesDir()), path);
}

}  // namespace
