// Registry handles carry only the rights they were opened with, and a key tree
// is deleted deepest first from a parent opened for DELETE alone.
#include <gtest/gtest.h>

#include <string>

#include "frame/registry_tree.h"
#include "sim/machine.h"

namespace {

const plat::RegRoot kHkcr = plat::RegRoot::ClassesRoot;

// Opens root\path with the access given; the test fails when it does not open.
plat::RegKey Open(const char* path, uint32_t access) {
    plat::RegKey key = nullptr;
    EXPECT_EQ(plat::OpenKey(kHkcr, path, access, &key), plat::kErrSuccess) << path;
    return key;
}

TEST(RegistryHandle, EachOperationNeedsItsRight) {
    enum Operation { Query, Set, Enumerate, Create };
    struct Case {
        const char* what;
        Operation operation;
        uint32_t access;
        uint32_t result;
    } cases[] = {
        {"query, read", Query, plat::kKeyRead, plat::kErrSuccess},
        {"query, write only", Query, plat::kKeyWrite, plat::kErrAccessDenied},
        {"query, delete only", Query, plat::kKeyDelete, plat::kErrAccessDenied},
        {"set, write", Set, plat::kKeyWrite, plat::kErrSuccess},
        {"set, read only", Set, plat::kKeyRead, plat::kErrAccessDenied},
        {"enumerate, read", Enumerate, plat::kKeyRead, plat::kErrSuccess},
        {"enumerate, query only", Enumerate, plat::kKeyQueryValue, plat::kErrAccessDenied},
        {"enumerate, delete only", Enumerate, plat::kKeyDelete, plat::kErrAccessDenied},
        {"create, write", Create, plat::kKeyWrite, plat::kErrSuccess},
        {"create, read only", Create, plat::kKeyRead, plat::kErrAccessDenied},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.text_value(kHkcr, "Class\\shell\\Open", "", "Open");
        plat::RegKey key = Open("Class\\shell", c.access);
        uint32_t result = 0;
        switch (c.operation) {
            case Query: {
                char data[8];
                uint32_t size = sizeof(data);
                result = plat::QueryValue(key, "Missing", nullptr, data, &size);
                if (result == plat::kErrFileNotFound) result = plat::kErrSuccess;  // the right was there
                break;
            }
            case Set:
                result = plat::SetValue(key, "V", plat::kRegSz, "x", 2);
                break;
            case Enumerate: {
                char name[plat::kMaxKeyName];
                result = plat::EnumSubKey(key, 0, name, sizeof(name));
                if (result == plat::kErrSuccess) {
                    EXPECT_STREQ(name, "Open") << c.what;
                }
                break;
            }
            case Create: {
                plat::RegKey created = nullptr;
                result = plat::CreateKey(key, "New", plat::kKeyRead, &created);
                if (created != nullptr) plat::CloseKey(created);
                break;
            }
        }
        EXPECT_EQ(result, c.result) << c.what;
        plat::CloseKey(key);
        EXPECT_EQ(m.open_keys, 0) << c.what;
    }
}

TEST(RegistryHandle, EnumeratesInOrderUntilNoMoreItems) {
    sim::Machine m;
    m.key(kHkcr, "K\\b").key(kHkcr, "K\\A").key(kHkcr, "K\\c");
    plat::RegKey key = Open("K", plat::kKeyEnumerateSubKeys);
    char name[plat::kMaxKeyName];
    const char* expected[] = {"A", "b", "c"};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(plat::EnumSubKey(key, i, name, sizeof(name)), plat::kErrSuccess);
        EXPECT_STREQ(name, expected[i]);
    }
    EXPECT_EQ(plat::EnumSubKey(key, 3, name, sizeof(name)), plat::kErrNoMoreItems);
    EXPECT_EQ(plat::EnumSubKey(key, 0, name, 1), plat::kErrMoreData);
    plat::CloseKey(key);
}

TEST(RegistryHandle, DeleteKeyRefusesAKeyWithSubKeys) {
    sim::Machine m;
    m.key(kHkcr, "K\\Full\\Child").key(kHkcr, "K\\Empty");
    plat::RegKey parent = Open("K", plat::kKeyDelete);
    EXPECT_EQ(plat::DeleteKey(parent, "Full"), plat::kErrAccessDenied);
    EXPECT_EQ(plat::DeleteKey(parent, "Empty"), plat::kErrSuccess);
    EXPECT_EQ(plat::DeleteKey(parent, "Empty"), plat::kErrFileNotFound);
    plat::CloseKey(parent);
    EXPECT_NE(m.find_key(kHkcr, "K\\Full\\Child"), nullptr);
}

TEST(DeleteKeyTree, DeletesEverythingBelowFromADeleteOnlyParent) {
    sim::Machine m;
    m.text_value(kHkcr, "Class\\shell\\Open\\command", "", "run.exe \"%1\"")
        .text_value(kHkcr, "Class\\shell\\Open\\ddeexec\\Application", "", "run")
        .text_value(kHkcr, "Class\\shell\\Open\\ddeexec\\Topic", "", "System")
        .key(kHkcr, "Class\\shell\\Open\\Empty")
        .key(kHkcr, "Class\\shell\\Print\\command");
    plat::RegKey parent = Open("Class\\shell", plat::kKeyDelete);
    EXPECT_EQ(rov::DeleteKeyTree(parent, "Open"), plat::kErrSuccess);
    EXPECT_EQ(rov::DeleteKeyTree(parent, "Open"), plat::kErrFileNotFound);
    plat::CloseKey(parent);
    EXPECT_EQ(m.find_key(kHkcr, "Class\\shell\\Open"), nullptr);
    EXPECT_NE(m.find_key(kHkcr, "Class\\shell\\Print\\command"), nullptr) << "a sibling went too";
    EXPECT_EQ(m.open_keys, 0);
}

// A key that will not go keeps itself and the keys above it; everything else,
// before and after it in the listing, is deleted.
TEST(DeleteKeyTree, AKeyThatRefusesIsPassedOver) {
    sim::Machine m;
    m.key(kHkcr, "Class\\shell\\Open\\a\\inner")
        .key(kHkcr, "Class\\shell\\Open\\b\\Locked", true)
        .key(kHkcr, "Class\\shell\\Open\\b\\Locked\\below")
        .key(kHkcr, "Class\\shell\\Open\\b\\z")
        .key(kHkcr, "Class\\shell\\Open\\c");
    plat::RegKey parent = Open("Class\\shell", plat::kKeyDelete);
    EXPECT_EQ(rov::DeleteKeyTree(parent, "Open"), plat::kErrAccessDenied);
    plat::CloseKey(parent);
    EXPECT_EQ(m.open_keys, 0);
    const char* kept[] = {"Class\\shell\\Open", "Class\\shell\\Open\\b", "Class\\shell\\Open\\b\\Locked"};
    for (const char* path : kept) EXPECT_NE(m.find_key(kHkcr, path), nullptr) << path;
    const char* gone[] = {"Class\\shell\\Open\\a", "Class\\shell\\Open\\b\\Locked\\below", "Class\\shell\\Open\\b\\z",
                          "Class\\shell\\Open\\c"};
    for (const char* path : gone) EXPECT_EQ(m.find_key(kHkcr, path), nullptr) << path;
}

// Deeper than Windows allows: the walk stops opening at its depth bound, fails
// on the keys it cannot empty, and ends with every key closed.
TEST(DeleteKeyTree, StopsAtItsDepthBound) {
    sim::Machine m;
    std::string deepest = "Deep";
    for (int i = 0; i < 600; ++i) deepest += "\\k";
    m.key(kHkcr, deepest);
    plat::RegKey root = Open("", plat::kKeyDelete);
    EXPECT_EQ(rov::DeleteKeyTree(root, "Deep"), plat::kErrAccessDenied);
    plat::CloseKey(root);
    EXPECT_EQ(m.open_keys, 0);
    EXPECT_NE(m.find_key(kHkcr, "Deep"), nullptr);
}

}  // namespace
