// Installer session of the simulated machine, with msi.dll's contract:
// properties are case-sensitive names, an unset one reads as "", a value that
// does not fit fails with ERROR_MORE_DATA; product codes must be braced GUIDs.
// A deferred session reads three properties and writes none.
// Each call binds msi.dll for the call first; without it the call fails as the
// Win32 side fails it.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/installer.h"
#include "sim/machine.h"

namespace plat {

namespace {

bool IsBracedGuid(const char* code) {
    if (code == nullptr || std::strlen(code) != 38 || code[0] != '{' || code[37] != '}') return false;
    for (int i = 1; i < 37; ++i) {
        char c = code[i];
        bool dash = (i == 9 || i == 14 || i == 19 || i == 24);
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

uint32_t CopyOut(const std::string& value, char* buffer, uint32_t* count) {
    uint32_t capacity = *count;
    *count = static_cast<uint32_t>(value.size());
    if (buffer == nullptr) return value.empty() ? kErrSuccess : kErrMoreData;
    if (value.size() >= capacity) {
        // Windows leaves a truncated copy behind: callers must not use it.
        if (capacity > 0) {
            std::memcpy(buffer, value.data(), capacity - 1);
            buffer[capacity - 1] = '\0';
        }
        return kErrMoreData;
    }
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return kErrSuccess;
}

const uint32_t kErrProcNotFound = 127;
const uint32_t kErrFunctionFailed = 1627;

bool Bound(const char* function) { return sim::current().bind("msi.dll", function); }

}  // namespace

uint32_t GetProperty(InstallerHandle session, const char* name, char* buffer, uint32_t* count) {
    if (!Bound("MsiGetPropertyA")) return kErrProcNotFound;
    sim::Machine& m = sim::current();
    if (session != m.session()) return kErrInvalidHandle;
    if (name == nullptr || count == nullptr) return kErrInvalidParameter;
    if (m.stager != nullptr) m.stager->property(m, name, buffer == nullptr ? 0 : *count);
    if (m.deferred && !sim::Machine::ReadableDeferred(name)) return CopyOut("", buffer, count);
    return CopyOut(m.property(name), buffer, count);
}

uint32_t SetProperty(InstallerHandle session, const char* name, const char* value) {
    if (!Bound("MsiSetPropertyA")) return kErrProcNotFound;
    sim::Machine& m = sim::current();
    if (session != m.session()) return kErrInvalidHandle;
    if (name == nullptr || name[0] == '\0') return kErrInvalidParameter;
    if (m.deferred) {
        m.refused_property_writes.push_back(name);
        return kErrFunctionFailed;
    }
    if (value == nullptr || value[0] == '\0') {
        m.property_writes.emplace_back(name, std::nullopt);
        m.property(name, "");
    } else {
        m.property_writes.emplace_back(name, std::string(value));
        m.property(name, value);
    }
    return kErrSuccess;
}

}  // namespace plat

bool sim::Machine::ReadableDeferred(const std::string& name) {
    return name == "CustomActionData" || name == "ProductCode" || name == "UserSID";
}

namespace plat {

int32_t ProductState(const char* product_code) {
    if (!Bound("MsiQueryProductStateA")) return kStateUnknown;
    sim::Machine& m = sim::current();
    m.product_queries.push_back(product_code == nullptr ? "(null)" : product_code);
    if (!IsBracedGuid(product_code)) return kStateInvalidArg;
    if (m.stager != nullptr) m.stager->product(m, product_code);
    auto it = m.products.find(product_code);
    return it == m.products.end() ? kStateUnknown : it->second;
}

int32_t FeatureState(const char* product_code, const char* feature) {
    if (!Bound("MsiQueryFeatureStateA")) return kStateUnknown;
    sim::Machine& m = sim::current();
    ++m.feature_queries;
    if (!IsBracedGuid(product_code) || feature == nullptr || feature[0] == '\0') return kStateInvalidArg;
    if (m.stager != nullptr) m.stager->feature(m, product_code, feature);
    auto it = m.features.find({sim::Upper(product_code), feature});
    return it == m.features.end() ? kStateUnknown : it->second;
}

uint32_t FileVersionText(const char* path, char* buffer, uint32_t* count) {
    if (!Bound("MsiGetFileVersionA")) return kErrProcNotFound;
    const uint32_t kFileInvalid = 1006;  // ERROR_FILE_INVALID: no version resource
    sim::FileNode* node = sim::current().find_file(path);
    if (node == nullptr || node->IsDirectory()) return kErrFileNotFound;
    std::string text;
    if (node->file_version_text) {
        text = *node->file_version_text;
    } else if (node->fixed) {
        char formatted[64];
        std::snprintf(formatted, sizeof(formatted), "%u.%u.%u.%u", node->fixed->file_ms >> 16,
                      node->fixed->file_ms & 0xFFFF, node->fixed->file_ls >> 16, node->fixed->file_ls & 0xFFFF);
        text = formatted;
    } else {
        return kFileInvalid;
    }
    return CopyOut(text, buffer, count);
}

}  // namespace plat
