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

// Bytes up to the next separator or the end.
uint32_t FieldLength(const char* p) {
    uint32_t n = 0;
    while (p[n] != '\0' && p[n] != kSeparator) ++n;
    return n;
}

bool SameBytes(const char* a, const char* b, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// The position of the length bytes at name among the entry's data fields, or -1.
int FieldIndex(const char* fields, const char* name, uint32_t length) {
    int index = 0;
    for (const char* f = fields; *f != '\0'; f += FieldLength(f) + 1, ++index) {
        if (FieldLength(f) == length && SameBytes(f, name, length)) return index;
    }
    return -1;
}

// CustomActionData into data, and whose it is. Data too long to read whole
// cannot be told from this entry's: it gives no value rather than letting the
// properties of the installation stand in for it.
Source ReadData(plat::InstallerHandle session, const PropertyReader& entry, char* data) {
    uint32_t count = kDataBuffer;
    uint32_t result = plat::GetProperty(session, kDataProperty, data, &count);
    if (result == plat::kErrMoreData || (result == plat::kErrSuccess && count >= kDataBuffer)) return Source::kNoValue;
    if (result != plat::kErrSuccess) return Source::kInstallation;
    data[count] = '\0';
    uint32_t n = TextLength(entry.name);
    if (data[0] == '\0' || FieldLength(data) != n || !SameBytes(data, entry.name, n)) return Source::kInstallation;
    return Source::kData;
}

// The value of name in the entry's own data, or nullptr when there is none or
// the data is not exactly the entry's fields, each once.
const char* FindValue(const char* data, const PropertyReader& entry, const char* name, uint32_t* length) {
    const char* found = nullptr;
    uint32_t seen = 0;
    const char* p = data + TextLength(entry.name);
    while (*p == kSeparator) {
        ++p;
        uint32_t n = FieldLength(p);
        uint32_t split = 0;
        while (split < n && p[split] != kSplit) ++split;
        if (split == 0 || split == n) return nullptr;
        int index = FieldIndex(entry.data_fields, p, split);
        if (index < 0 || index >= 32 || (seen & (1u << index)) != 0) return nullptr;
        seen |= 1u << index;
        if (split == TextLength(name) && SameBytes(p, name, split)) {
            found = p + split + 1;
            *length = n - split - 1;
        }
        p += n;
    }
    for (const char* f = entry.data_fields; *f != '\0'; f += FieldLength(f) + 1, seen >>= 1) {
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
    uint32_t length = 0;
    const char* value = source == Source::kData ? FindValue(data, entry, name, &length) : nullptr;
    if (value == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    // A value that does not fit is refused whole, as a property read refuses it.
    return TextCopyPrefix(buffer, capacity, value, length);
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
