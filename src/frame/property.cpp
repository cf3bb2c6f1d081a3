#include "frame/property.h"

#include "frame/text.h"

namespace rov {

namespace reader {
#define ROV_DEFINE_READER(name, fields) const PropertyReader name = {#name, fields};
ROV_PROPERTY_READERS(ROV_DEFINE_READER)
#undef ROV_DEFINE_READER
}  // namespace reader

namespace {

const char kDataProperty[] = "CustomActionData";
// Windows hands a deferred action this property itself.
const char kDirectProperty[] = "ProductCode";
const char kSeparator = '*';
const char kSplit = '=';
const uint32_t kDataBuffer = ROV_DATA_CAPACITY + 1;

bool ReadWhole(plat::InstallerHandle session, const char* name, char* buffer, uint32_t capacity) {
    if (capacity == 0) return false;
    uint32_t count = capacity;
    if (plat::GetProperty(session, name, buffer, &count) != plat::kErrSuccess || count >= capacity) {
        buffer[0] = '\0';
        return false;
    }
    buffer[count] = '\0';
    return true;
}

enum class Source { kInstallation, kData, kNoValue };

// CustomActionData into data, and whose it is. Data too long to read whole
// cannot be told from this entry's: it gives no value rather than letting the
// properties of the installation stand in for it.
Source ReadData(plat::InstallerHandle session, const PropertyReader& entry, char* data) {
    uint32_t count = kDataBuffer;
    uint32_t result = plat::GetProperty(session, kDataProperty, data, &count);
    if (result == plat::kErrMoreData || (result == plat::kErrSuccess && count >= kDataBuffer)) return Source::kNoValue;
    if (result != plat::kErrSuccess) return Source::kInstallation;
    data[count] = '\0';
    char* end = data;
    while (*end != '\0' && *end != kSeparator) ++end;
    char kept = *end;
    *end = '\0';
    bool own = data[0] != '\0' && TextEqual(data, entry.name);
    *end = kept;
    return own ? Source::kData : Source::kInstallation;
}

// The value of name in the entry's own data (cut into its fields in place),
// or nullptr when there is none or the data is not exactly the entry's
// fields, each once.
const char* FindValue(char* data, const PropertyReader& entry, const char* name) {
    const char* found = nullptr;
    uint32_t seen = 0;
    char* p = data + TextLength(entry.name);
    while (*p == kSeparator) {
        *p++ = '\0';
        char* field = p;
        char* split = nullptr;
        for (; *p != '\0' && *p != kSeparator; ++p) {
            if (*p == kSplit && split == nullptr) split = p;
        }
        if (split == nullptr || split == field) return nullptr;
        *split = '\0';
        uint32_t bit = 1;
        const char* f = entry.data_fields;
        while (*f != '\0' && !TextEqual(f, field)) {
            f += TextLength(f) + 1;
            bit <<= 1;
        }
        if (*f == '\0' || (seen & bit) != 0) return nullptr;
        seen |= bit;
        if (TextEqual(field, name)) found = split + 1;
    }
    for (const char* f = entry.data_fields; *f != '\0'; f += TextLength(f) + 1, seen >>= 1) {
        if ((seen & 1u) == 0) return nullptr;
    }
    return found;
}

}  // namespace

bool ReadProperty(plat::InstallerHandle session, const PropertyReader& entry, const char* name, char* buffer,
                  uint32_t capacity) {
    if (capacity == 0) return false;
    if (TextEqual(name, kDirectProperty)) return ReadWhole(session, name, buffer, capacity);
    char data[kDataBuffer];
    Source source = ReadData(session, entry, data);
    if (source == Source::kInstallation) return ReadWhole(session, name, buffer, capacity);
    const char* value = source == Source::kData ? FindValue(data, entry, name) : nullptr;
    if (value == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    // A value that does not fit is refused whole, as a property read refuses it.
    return TextCopy(buffer, capacity, value);
}

bool RunsFromData(plat::InstallerHandle session, const PropertyReader& entry) {
    char data[kDataBuffer];
    return ReadData(session, entry, data) != Source::kInstallation;
}

void WriteProperty(plat::InstallerHandle session, const char* name, const char* value) {
    plat::SetProperty(session, name, value);
}

void RemoveProperty(plat::InstallerHandle session, const char* name) {
    plat::SetProperty(session, name, nullptr);
}

}  // namespace rov
