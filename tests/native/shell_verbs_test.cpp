// The player's verbs beyond the shared scenarios: a menu text that cannot be
// written takes its command with it, and a folder ending in a double-byte
// character whose trail byte is a backslash still gets its own backslash.
#include <gtest/gtest.h>

#include "frame/entries.h"
#include "sim/machine.h"

namespace {

const plat::RegRoot HKCR = plat::RegRoot::ClassesRoot;
const std::string kShell = "PowerPoint.Show.12\\shell";

std::string DefaultText(sim::Machine& m, const std::string& key) {
    sim::RegKeyNode* node = m.find_key(HKCR, kShell + "\\" + key);
    if (node == nullptr || node->values.count("") == 0) return "<none>";
    const std::string& data = node->values.at("").data;
    EXPECT_EQ(data.back(), '\0') << "stored with its terminator";
    return data.substr(0, data.size() - 1);
}

TEST(ShellVerbs, AFailedMenuTextSkipsOnlyItsCommand) {
    sim::Machine m;
    m.property("INSTALLDIR", "C:\\M\\").property("ProductVersion", "2.0");
    m.key(HKCR, kShell + "\\Open with Marquel");
    m.find_key(HKCR, kShell + "\\Open with Marquel")->fail_value_writes = true;
    EXPECT_EQ(PowerPointShellExtInstall(m.session()), 0u);
    EXPECT_EQ(m.find_key(HKCR, kShell + "\\Open with Marquel\\command"), nullptr);
    EXPECT_EQ(DefaultText(m, "Run in Marquel"), "Run &in Marquel");
    EXPECT_NE(DefaultText(m, "Run in Marquel\\command"), "<none>");
    EXPECT_EQ(m.open_handles(), 0);
}

TEST(ShellVerbs, FinalBackslashIsJudgedByCharacter) {
    // "\x95\x5C" is one character of code page 932 whose trail byte is 0x5C.
    const std::string folder = "C:\\\x95\x5C\\";
    for (const std::string& given : {folder.substr(0, folder.size() - 1), folder}) {
        sim::Machine m;
        m.code_page(932).key(HKCR, kShell).property("INSTALLDIR", given).property("ProductVersion", "2.0");
        PowerPointShellExtInstall(m.session());
        std::string command = DefaultText(m, "Open with Marquel\\command");
        EXPECT_EQ(command.rfind("\"" + folder + "Bin\\Launcher.exe\" ", 0), 0u) << command;
        EXPECT_NE(command.find(" \"/lh<path=" + folder + "Bin\\>\" "), std::string::npos) << command;
    }
}

}  // namespace
