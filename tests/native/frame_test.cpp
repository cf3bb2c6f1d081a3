// The frame's helpers: the installed rule, property buffers, registry texts and
// walking ANSI text by character in a double-byte code page.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/folder_value.h"
#include "frame/product.h"
#include "frame/property.h"
#include "frame/registry_value.h"
#include "frame/text.h"
#include "sim/machine.h"

namespace {

const char kCode[] = "{0E5A7C00-0000-4000-8000-00000000AB01}";

// An entry whose deferred data carries INSTALLDIR and ProductVersion.
const rov::PropertyReader kThing = {"Thing", "INSTALLDIR\0ProductVersion\0"};

TEST(IsProductInstalled, CountsOnlyDefaultAndAbsent) {
    struct Case {
        int32_t state;
        bool installed;
    } cases[] = {{plat::kStateDefault, true},
                 {plat::kStateAbsent, true},
                 {plat::kStateAdvertised, false},
                 {plat::kStateUnknown, false},
                 {plat::kStateInvalidArg, false},
                 {plat::kStateLocal, false},
                 {plat::kStateSource, false},
                 {0, false},
                 {7, false}};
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
    struct Case {
        uint32_t capacity;
        size_t length;
        bool fits;
    } cases[] = {{64, 0, true}, {64, 63, true}, {64, 64, false}, {64, 300, false}, {260, 259, true}, {260, 260, false}};
    for (const Case& c : cases) {
        sim::Machine m;
        std::string value(c.length, 'x');
        m.property("P", value);
        std::vector<char> buffer(c.capacity + 8, '#');
        bool ok = rov::ReadProperty(m.session(), kThing, "P", buffer.data(), c.capacity);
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
    EXPECT_FALSE(rov::ReadProperty(m.session() + 1, kThing, "P", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "");
}

// The installation's INSTALLDIR is C:\Installation\; the data, when it is the
// entry's own, decides instead, whole or not at all.
TEST(ReadProperty, TakesItsOwnDataWholeOrNotAtAll) {
    const std::string fields = "*INSTALLDIR=C:\\Data\\*ProductVersion=1.2";
    const std::string tail = "\\*ProductVersion=1";
    std::string whole = "Thing*INSTALLDIR=C:\\";
    whole += std::string(ROV_DATA_CAPACITY - whole.size() - tail.size(), 'w') + tail;
    struct Case {
        const char* what;
        std::string data;
        const char* property;
        bool ok;
        std::string value;
    } cases[] = {
        {"no data: the installation's", "", "INSTALLDIR", true, "C:\\Installation\\"},
        {"another action's data", "Other" + fields, "INSTALLDIR", true, "C:\\Installation\\"},
        {"data of a name it begins with", "Thingy" + fields, "INSTALLDIR", true, "C:\\Installation\\"},
        {"data of its name in another case", "thing" + fields, "INSTALLDIR", true, "C:\\Installation\\"},
        {"its own", "Thing" + fields, "INSTALLDIR", true, "C:\\Data\\"},
        {"its own, the other field", "Thing" + fields, "ProductVersion", true, "1.2"},
        {"fields in another order", "Thing*ProductVersion=1.2*INSTALLDIR=C:\\Data\\", "INSTALLDIR", true, "C:\\Data\\"},
        {"a value holding =", "Thing*INSTALLDIR=C:\\a=b\\*ProductVersion=1", "INSTALLDIR", true, "C:\\a=b\\"},
        {"an empty value", "Thing*INSTALLDIR=*ProductVersion=1", "INSTALLDIR", true, ""},
        {"a double-byte value", "Thing*INSTALLDIR=C:\\\x95\x5C\\*ProductVersion=1", "INSTALLDIR", true,
         "C:\\\x95\x5C\\"},
        {"the whole capacity", whole, "ProductVersion", true, "1"},
        {"one past the capacity", whole + "0", "ProductVersion", false, ""},
        {"a property not in the data", "Thing" + fields, "UILevel", false, ""},
        {"ProductCode, read directly", "Thing" + fields, "ProductCode", true, kCode},
        {"a field missing", "Thing*INSTALLDIR=C:\\Data\\", "INSTALLDIR", false, ""},
        {"the name alone", "Thing", "INSTALLDIR", false, ""},
        {"a field unknown", "Thing" + fields + "*QKOTHER=1", "INSTALLDIR", false, ""},
        {"a field twice", "Thing" + fields + "*ProductVersion=1.2", "INSTALLDIR", false, ""},
        {"a field without =", "Thing" + fields + "*UILevel", "INSTALLDIR", false, ""},
        {"a field without a name", "Thing" + fields + "*=1", "INSTALLDIR", false, ""},
        {"an empty field", "Thing*" + fields, "INSTALLDIR", false, ""},
        {"a separator at the end", "Thing" + fields + "*", "INSTALLDIR", false, ""},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.code_page(932);
        m.property("INSTALLDIR", "C:\\Installation\\").property("ProductVersion", "9").property("UILevel", "5");
        m.property("ProductCode", kCode).property("CustomActionData", c.data);
        char buffer[plat::kMaxPath] = "junk";
        EXPECT_EQ(rov::ReadProperty(m.session(), kThing, c.property, buffer, sizeof(buffer)), c.ok) << c.what;
        EXPECT_EQ(std::string(buffer), c.value) << c.what;
    }
}

TEST(ReadProperty, RefusesADataValueTooLongForTheBuffer) {
    sim::Machine m;
    m.property("CustomActionData", "Thing*INSTALLDIR=C:\\" + std::string(20, 'x') + "\\*ProductVersion=1");
    char buffer[16];
    EXPECT_FALSE(rov::ReadProperty(m.session(), kThing, "INSTALLDIR", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "");
}

TEST(RunsFromData, OnlyOnDataNamingTheEntry) {
    struct Case {
        std::string data;
        bool own;
    } cases[] = {
        {"", false},
        {"Other*INSTALLDIR=C:\\", false},
        {"Thing*INSTALLDIR=C:\\", true},
        {"Thing", true},
        // Too long to tell whose it is: taken as its own, so nothing is read.
        {"Other*" + std::string(ROV_DATA_CAPACITY, 'x'), true},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.property("CustomActionData", c.data);
        EXPECT_EQ(rov::PropertySource(m.session(), kThing).RunsFromData(), c.own) << c.data.substr(0, 30);
    }
}

// Counts the library's asks for one property.
struct PropertyAsks : sim::Stager {
    explicit PropertyAsks(const char* name) : name(name) {}
    void property(sim::Machine&, const std::string& asked, uint32_t) override { count += asked == name ? 1 : 0; }
    std::string name;
    int count = 0;
};

// An entry that reads more than one property, immediate or deferred, asks the
// installer for CustomActionData once per call, not once per property.
TEST(PropertySource, AsksForTheDataOncePerCall) {
    struct Case {
        const char* what;
        uint32_t (*entry)(plat::InstallerHandle);
        std::string data;
    } cases[] = {
        {"verbs, immediate", PowerPointShellExtInstall, ""},
        {"verbs, deferred", PowerPointShellExtInstall,
         "PowerPointShellExtInstall*INSTALLDIR=C:\\M\\*ProductVersion=2.0"},
        {"cached package kept", RemoveBinFile, ""},
        {"project page", ViewNewUserInfoGeneral, ""},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.property("INSTALLDIR", "C:\\M\\").property("ProductVersion", "2.0").property("UILevel", "3");
        m.property("QK_WISE_PROJECT", cat::kProjectId[cat::WP_VANTYX2BIN_WSI]).property("QKPRODUCT", "PAL");
        m.property("CustomActionData", c.data);
        m.key(plat::RegRoot::ClassesRoot, "PowerPoint.Show.12\\shell");
        // The cached package held open: its delete fails, so the entry goes on
        // to ask whether it runs deferred and which UI level it has.
        m.file("C:\\M\\Bin\\inst\\PVBin.msi");
        m.find_file("C:\\M\\Bin\\inst\\PVBin.msi")->in_use = true;
        PropertyAsks asks("CustomActionData");
        m.stager = &asks;
        c.entry(m.session());
        m.stager = nullptr;
        EXPECT_EQ(asks.count, 1) << c.what;
    }
}

TEST(ReadRegText, BoundsValuesWithAndWithoutTerminator) {
    const plat::RegRoot hklm = plat::RegRoot::LocalMachine;
    struct Case {
        const char* what;
        uint32_t type;
        std::string bytes;
        bool ok;
        const char* text;
    } cases[] = {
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
    EXPECT_EQ(rov::TextFind("\x95"
                            "Bin",
                            "Bin"),
              nullptr)
        << "matched inside a character";
    const char both[] =
        "\x95"
        "BinBin";
    EXPECT_EQ(rov::TextFind(both, "Bin"), both + 4);
    const char path[] = "C:\\\x95\\x";
    EXPECT_EQ(rov::TextFindLast(path, '\\'), path + 2) << "a trail byte taken for a backslash";
    char upper[] = "a\x82\x61z";
    rov::TextUpper(upper);
    EXPECT_STREQ(upper, "A\x82\x61Z");
    EXPECT_FALSE(
        rov::TextEndsWithNoCase("\x82"
                                "MSIEXEC.EXE",
                                "MSIEXEC.EXE"))
        << "suffix began on a trail byte";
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
    struct Case {
        const char* folder;
        bool absolute;
    } cases[] = {
        {"C:\\", true},
        {"c:\\Program Files\\Presvia\\", true},
        {"Z:\\x", true},
        {"\\\\server\\share\\", true},
        {"\\\\server\\share", true},
        {"\\\\s\\h\\dir\\", true},
        {"", false},
        {"Presvia\\", false},
        {".\\Presvia\\", false},
        {"..\\Presvia\\", false},
        {"C:", false},
        {"C:Presvia\\", false},
        {"\\Presvia\\", false},
        {"C:/Presvia/", false},
        {"1:\\x\\", false},
        {":\\x\\", false},
        {"\\\\", false},
        {"\\\\\\\\", false},
        {"\\\\server", false},
        {"\\\\server\\", false},
        {"\\\\server\\\\share\\", false},
        {"\\\\\\share\\", false},
        {"\\\\?\\C:\\x\\", false},
        {"\\\\.\\pipe\\x\\", false},
        {"//server/share/", false},
        // Dot parts lead out of the folder the text seems to name; Win32 reads
        // a slash as a backslash, so "\\?/" and "\\./" are the device prefixes.
        {"C:\\Prod\\..\\Windows\\", false},
        {"C:\\Prod\\.\\", false},
        {"C:\\..\\", false},
        {"C:\\Prod\\..", false},
        {"\\\\server\\share\\..\\x\\", false},
        {"\\\\server\\share\\.", false},
        {"\\\\?/C:\\x\\", false},
        {"\\\\./GLOBALROOT\\Device\\x\\", false},
        {"\\\\?\\C:/x\\", false},
        {"\\\\.\\/x\\", false},
        {"C:\\Prod/Bin\\", false},
        {"C:\\Prod\\/", false},
        {"C:\\Prod..\\x\\", true},
        {"C:\\.Prod\\", true},
        {"C:\\Prod\\\\Bin\\", true},
    };
    for (const Case& c : cases) EXPECT_EQ(rov::IsAbsoluteFolder(c.folder), c.absolute) << "\"" << c.folder << "\"";
    EXPECT_FALSE(rov::IsAbsoluteFolder(nullptr));

    // In code page 932 a trail byte 0x5C is no separator: two backslashes, the
    // character 0x95 0x5C and "\share\" name a server by that one character.
    m.code_page(932);
    EXPECT_TRUE(rov::IsAbsoluteFolder("\\\\\x95\x5C\\share\\"));
    EXPECT_FALSE(rov::IsAbsoluteFolder("\\\\\x95\x5C\\"));
}

// A relative part is appended only to a folder that ends in its backslash:
// "C:\Product" + "Projects\" is a sibling of the folder, not inside it.
TEST(IsAppendableFolder, TakesAbsoluteFoldersEndingInABackslash) {
    sim::Machine m;
    struct Case {
        const char* folder;
        bool appendable;
    } cases[] = {
        {"C:\\", true},
        {"C:\\Product\\", true},
        {"\\\\server\\share\\", true},
        {"C:\\Product", false},
        {"\\\\server\\share", false},
        {"C:", false},
        {"Product\\", false},
        {"", false},
        {"C:\\Product/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(rov::IsAppendableFolder(c.folder), c.appendable) << "\"" << c.folder << "\"";
    EXPECT_FALSE(rov::IsAppendableFolder(nullptr));

    // In code page 932 a final 0x5C may be the trail byte of a character, no backslash.
    m.code_page(932);
    EXPECT_FALSE(rov::IsAppendableFolder("C:\\\x95\x5C"));
    EXPECT_TRUE(rov::IsAppendableFolder("C:\\\x95\x5C\\"));
}

}  // namespace
