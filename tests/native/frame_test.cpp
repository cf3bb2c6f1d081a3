// The frame's helpers: the installed rule, property buffers, registry texts and
// walking ANSI text by character in a double-byte code page.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/folder_value.h"
#include "frame/product.h"
#include "frame/property.h"
#include "frame/registry_value.h"
#include "frame/text.h"
#include "sim/machine.h"

namespace {

const char kCode[] = "{0E5A7C00-0000-4000-8000-00000000AB01}";

TEST(IsProductInstalled, CountsOnlyDefaultAndAbsent) {
    struct Case { int32_t state; bool installed; } cases[] = {
        {plat::kStateDefault, true}, {plat::kStateAbsent, true}, {plat::kStateAdvertised, false},
        {plat::kStateUnknown, false}, {plat::kStateInvalidArg, false}, {plat::kStateLocal, false},
        {plat::kStateSource, false}, {0, false}, {7, false}};
    for (const Case& c : cases) {
        sim::Machine m;
        m.product(kCode, c.state);
        EXPECT_EQ(rov::IsProductInstalled(kCode), c.installed) << "state " << c.state;
    }
}

TEST(IsProductInstalled, MalformedOrEmptyCodeIsNotInstalled) {
    sim::Machine m;
    m.product("", plat::kStateDefault).product("{nonsense}", plat::kStateDefault);
    EXPECT_FALSE(rov::IsProductInstalled(""));
    EXPECT_FALSE(rov::IsProductInstalled("{nonsense}"));
}

TEST(ReadProperty, TakesOnlyValuesThatFitWhole) {
    struct Case { uint32_t capacity; size_t length; bool fits; } cases[] = {
        {64, 0, true}, {64, 63, true}, {64, 64, false}, {64, 300, false}, {260, 259, true}, {260, 260, false}};
    for (const Case& c : cases) {
        sim::Machine m;
        std::string value(c.length, 'x');
        m.property("P", value);
        std::vector<char> buffer(c.capacity + 8, '#');
        bool ok = rov::ReadProperty(m.session(), "P", buffer.data(), c.capacity);
        EXPECT_EQ(ok, c.fits) << c.length << " in " << c.capacity;
        // A value that does not fit leaves nothing usable behind, never a truncated copy.
        EXPECT_STREQ(buffer.data(), c.fits ? value.c_str() : "");
        EXPECT_EQ(buffer[c.capacity], '#') << "written past the buffer";
    }
}

TEST(ReadProperty, FailsOnAForeignHandle) {
    sim::Machine m;
    m.property("P", "v");
    char buffer[16] = "junk";
    EXPECT_FALSE(rov::ReadProperty(m.session() + 1, "P", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "");
}

TEST(ReadRegText, BoundsValuesWithAndWithoutTerminator) {
    const plat::RegRoot hklm = plat::RegRoot::LocalMachine;
    struct Case { const char* what; uint32_t type; std::string bytes; bool ok; const char* text; } cases[] = {
        {"terminated text", plat::kRegSz, std::string("ABC\0", 4), true, "ABC"},
        {"unterminated text", plat::kRegSz, "ABC", true, "ABC"},
        {"text filling the buffer with its terminator", plat::kRegSz, std::string(7, 'x') + '\0', true, "xxxxxxx"},
        {"unterminated text filling the buffer", plat::kRegSz, std::string(8, 'x'), false, ""},
        {"longer than the buffer", plat::kRegSz, std::string(20, 'x') + '\0', false, ""},
        {"a number read as text", plat::kRegDword, std::string("\x31\x00\x00\x00", 4), true, "1"},
        {"empty binary", plat::kRegBinary, "", true, ""},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.value(hklm, "SOFTWARE\\T", "V", c.type, c.bytes);
        rov::KeyHolder key;
        ASSERT_TRUE(key.Open(hklm, "software\\t", plat::kKeyRead));
        char buffer[8 + 4];
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(rov::ReadRegText(key.get(), "V", buffer, 8), c.ok) << c.what;
        EXPECT_STREQ(buffer, c.text) << c.what;
        EXPECT_EQ(buffer[8], '#') << c.what << ": written past the buffer";
    }
}

TEST(KeyHolder, ClosesOnScopeExitAndHonoursWriteRefusal) {
    sim::Machine m;
    m.key(plat::RegRoot::LocalMachine, "SOFTWARE\\Locked", true);
    {
        rov::KeyHolder key;
        EXPECT_FALSE(key.Open(plat::RegRoot::LocalMachine, "SOFTWARE\\Locked", plat::kKeyRead | plat::kKeyWrite));
        EXPECT_TRUE(key.Open(plat::RegRoot::LocalMachine, "SOFTWARE\\Locked", plat::kKeyRead));
        EXPECT_TRUE(key.Open(plat::RegRoot::LocalMachine, "SOFTWARE\\Locked", plat::kKeyRead));
        EXPECT_EQ(m.open_keys, 1);
    }
    EXPECT_EQ(m.open_keys, 0);
}

// In code page 932, 0x95 0x5C is one character whose trail byte is a backslash,
// and 0x82 0x61 / 0x82 0x41 are two different characters with letter trail bytes.
TEST(Text, WalksDoubleByteCharactersWhole) {
    sim::Machine m;
    m.code_page(932);
    EXPECT_FALSE(rov::TextEqualNoCase("\x82\x61", "\x82\x41")) << "a trail byte was folded";
    EXPECT_TRUE(rov::TextEqualNoCase("ab\x82\x61", "AB\x82\x61"));
    EXPECT_EQ(rov::TextFind("\x95" "Bin", "Bin"), nullptr) << "matched inside a character";
    const char both[] = "\x95" "BinBin";
    EXPECT_EQ(rov::TextFind(both, "Bin"), both + 4);
    const char path[] = "C:\\\x95\\x";
    EXPECT_EQ(rov::TextFindLast(path, '\\'), path + 2) << "a trail byte taken for a backslash";
    char upper[] = "a\x82\x61z";
    rov::TextUpper(upper);
    EXPECT_STREQ(upper, "A\x82\x61Z");
    EXPECT_FALSE(rov::TextEndsWithNoCase("\x82" "MSIEXEC.EXE", "MSIEXEC.EXE")) << "suffix began on a trail byte";
    EXPECT_TRUE(rov::TextEndsWithNoCase("\x82\x61msiexec.exe", "MSIEXEC.EXE"));
    EXPECT_EQ(rov::TextFitLength("\x82\x61\x82\x61", 3), 2u) << "a character was split";
    EXPECT_EQ(rov::TextFitLength("ab", 5), 2u);
    char lone[] = "ab\x82";  // a lead byte at the end stands alone
    rov::TextUpper(lone);
    EXPECT_STREQ(lone, "AB\x82");

    m.code_page(1252);
    EXPECT_TRUE(rov::TextEqualNoCase("\x82\x61", "\x82\x41")) << "single-byte code page folds both";
    EXPECT_TRUE(rov::TextEqualNoCase("\xE9t\xE9", "\xC9T\xC9"));
}

TEST(Text, CopiesAndAppendsWithinCapacity) {
    sim::Machine m;
    char buffer[8 + 1];
    buffer[8] = '#';
    EXPECT_TRUE(rov::TextCopy(buffer, 8, "1234567"));
    EXPECT_FALSE(rov::TextAppend(buffer, 8, "8"));
    EXPECT_STREQ(buffer, "") << "a text that does not fit is refused whole";
    EXPECT_TRUE(rov::TextCopy(buffer, 8, "1234"));
    EXPECT_TRUE(rov::TextAppend(buffer, 8, "567"));
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_FALSE(rov::TextCopy(buffer, 8, "12345678"));
    EXPECT_EQ(buffer[8], '#');
}

// Folder values are used only when they name their place by themselves.
TEST(IsAbsoluteFolder, TakesDrivesAndUncSharesOnly) {
    sim::Machine m;
    struct Case { const char* folder; bool absolute; } cases[] = {
        {"C:\\", true}, {"c:\\Program Files\\Presvia\\", true}, {"Z:\\x", true},
        {"\\\\server\\share\\", true}, {"\\\\server\\share", true}, {"\\\\s\\h\\dir\\", true},
        {"", false}, {"Presvia\\", false}, {".\\Presvia\\", false}, {"..\\Presvia\\", false},
        {"C:", false}, {"C:Presvia\\", false}, {"\\Presvia\\", false}, {"C:/Presvia/", false},
        {"1:\\x\\", false}, {":\\x\\", false},
        {"\\\\", false}, {"\\\\\\\\", false}, {"\\\\server", false}, {"\\\\server\\", false},
        {"\\\\server\\\\share\\", false}, {"\\\\\\share\\", false},
        {"\\\\?\\C:\\x\\", false}, {"\\\\.\\pipe\\x\\", false}, {"//server/share/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(rov::IsAbsoluteFolder(c.folder), c.absolute) << "\"" << c.folder << "\"";
    EXPECT_FALSE(rov::IsAbsoluteFolder(nullptr));

    // In code page 932 a trail byte 0x5C is no separator: two backslashes, the
    // character 0x95 0x5C and "\share\" name a server by that one character.
    m.code_page(932);
    EXPECT_TRUE(rov::IsAbsoluteFolder("\\\\\x95\x5C\\share\\"));
    EXPECT_FALSE(rov::IsAbsoluteFolder("\\\\\x95\x5C\\"));
}

}  // namespace
