// Special folders of the simulated machine: each CSIDL the test stages lies at
// its path; with create set a folder not made yet is made in the file system.
// Windows gives no promise about the buffer when the query fails, so the
// simulated shell leaves a marker there that a careless caller would hand on.
#include <cstring>

#include "platform/shell.h"
#include "sim/machine.h"

namespace plat {

namespace {
bool Fail(char* buffer) {
    std::strcpy(buffer, "?failed");
    return false;
}
}  // namespace

bool SpecialFolderPath(int32_t folder, char* buffer, bool create) {
    sim::Machine& m = sim::current();
    auto it = m.special_folders.find(folder);
    if (it == m.special_folders.end() || it->second.size() >= kMaxPath) return Fail(buffer);
    sim::FileNode* node = m.find_file(it->second);
    if (node == nullptr) {
        if (!create) return Fail(buffer);
        m.folder(it->second);
    } else if (!node->IsDirectory()) {
        return Fail(buffer);
    }
    std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    return true;
}

}  // namespace plat

namespace plat {

// Recorded with its exact arguments; nothing is opened.
uintptr_t ShellPerform(const char* verb, const char* file, const char* parameters, const char* directory,
                       int32_t show) {
    auto text = [](const char* p) { return p == nullptr ? std::optional<std::string>() : std::string(p); };
    sim::current().shell_calls.push_back(
        {text(verb), file == nullptr ? std::string() : file, text(parameters), text(directory), show});
    return 42;
}

}  // namespace plat
