#include "frame/registry_tree.h"

namespace rov {

namespace {

// Windows nests keys at most 512 levels deep, so one open key per level covers
// any tree. A deeper key is only tried for deletion, never opened.
const uint32_t kMaxTreeDepth = 512;

// One key being emptied: its handle, opened to list its sub-keys, and how many
// of them were passed over because they would not go. The sub-keys before that
// index stay, so the next one to try is always at it.
struct Level {
    plat::RegKey key;
    uint32_t passed_over;
};

}  // namespace

uint32_t DeleteKeyTree(plat::RegKey parent, const char* subkey) {
    if (parent == nullptr) return plat::kErrInvalidHandle;
    Level levels[kMaxTreeDepth];
    uint32_t depth = 0;
    // A key that cannot be listed may still hold nothing: it is only deleted.
    plat::RegKey top = nullptr;
    if (plat::OpenSubKey(parent, subkey, plat::kKeyEnumerateSubKeys, &top) == plat::kErrSuccess) {
        levels[depth++] = Level{top, 0};
    }

    char name[plat::kMaxKeyName];
    while (depth > 0) {
        Level& level = levels[depth - 1];
        uint32_t listed = plat::EnumSubKey(level.key, level.passed_over, name, sizeof(name));
        if (listed == plat::kErrSuccess) {
            plat::RegKey child = nullptr;
            if (depth < kMaxTreeDepth &&
                plat::OpenSubKey(level.key, name, plat::kKeyEnumerateSubKeys, &child) == plat::kErrSuccess) {
                levels[depth++] = Level{child, 0};
            } else if (plat::DeleteKey(level.key, name) != plat::kErrSuccess) {
                ++level.passed_over;
            }
            continue;
        }
        // A name too long for any key cannot be deleted by name: pass it over.
        if (listed == plat::kErrMoreData) {
            ++level.passed_over;
            continue;
        }

        // This key is as empty as it will get: close it, then delete it from
        // the key above, whose list has not changed since it was opened.
        plat::CloseKey(level.key);
        --depth;
        if (depth == 0) break;
        Level& above = levels[depth - 1];
        if (plat::EnumSubKey(above.key, above.passed_over, name, sizeof(name)) != plat::kErrSuccess ||
            plat::DeleteKey(above.key, name) != plat::kErrSuccess) {
            ++above.passed_over;
        }
    }
    return plat::DeleteKey(parent, subkey);
}

}  // namespace rov
