// The simulated machine's file search, where the library's own tests lean on it:
// wildcard patterns built from outside text (an installer's source folder) must
// neither be misread nor take time that grows with every "*".
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "sim/machine.h"

namespace {

bool Found(const std::string& pattern) {
    plat::FindHandle search = nullptr;
    plat::FindEntry entry{};
    bool found = plat::FindFirst(pattern.c_str(), &search, &entry);
    plat::FindClose(search);
    return found;
}

TEST(SimSearch, WildcardsMatchByCharacter) {
    sim::Machine m;
    m.code_page(932)
        .file("C:\\src\\DiscIdW.txt")
        .file(
            "C:\\src\\\x83\x5C"
            "a.txt");
    struct Case {
        const char* pattern;
        bool found;
    };
    const Case cases[] = {
        {"discid?.TXT", true}, {"DiscId*.txt", true}, {"*W*", true},    {"*", true},
        {"DiscId?", false},    {"D*Z*", false},       {"?a.txt", true},  // a double-byte character whose trail byte is a backslash is one character
    };
    for (const Case& c : cases) EXPECT_EQ(Found(std::string("C:\\src\\") + c.pattern), c.found) << c.pattern;
}

TEST(SimSearch, ManyStarsAgainstALongNameFinishAtOnce) {
    sim::Machine m;
    m.file("C:\\src\\" + std::string(200, 'a'));
    // A backtracking matcher tries every way of spreading the name over the "*"s.
    EXPECT_FALSE(Found("C:\\src\\" + std::string(50, '*') + "b"));
    EXPECT_TRUE(Found("C:\\src\\" + std::string(50, '*') + "a"));
}

}  // namespace
