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
// The data's format, shared with the packages that write it (entry_list.h).
const char kSeparator = ROV_DATA_SEPARATOR;
const char kSplit = ROV_DATA_SPLIT;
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

// The index of name among the entry's data fields, or -1.
int FieldIndex(const PropertyReader& entry, const char* name) {
    int index = 0;
    for (const char* f = entry.data_fields; *f != '\0'; f += TextLength(f) + 1, ++index) {
        if (TextEqual(f, name)) return index;
    }
    return -1;
}

// The entry's own data cut into its fields in place, each value into
// values; false, values left null, when the data is not exactly the entry's
// fields, each once.
bool CutFields(char* data, const PropertyReader& entry, const char** values) {
    const char* found[PropertySource::kMostFields] = {};
    uint32_t seen = 0;
    char* p = data + TextLength(entry.name);
    while (*p == kSeparator) {
        *p++ = '\0';
        char* field = p;
        char* split = nullptr;
        for (; *p != '\0' && *p != kSeparator; ++p) {
            if (*p == kSplit && split == nullptr) split = p;
        }
        if (split == nullptr || split == field) return false;
        *split = '\0';
        const int index = FieldIndex(entry, field);
        if (index < 0 || index >= static_cast<int>(PropertySource::kMostFields) || (seen & (1u << index)) != 0)
            return false;
        seen |= 1u << index;
        found[index] = split + 1;
    }
    for (const char* f = entry.data_fields; *f != '\0'; f += TextLength(f) + 1, seen >>= 1) {
        if ((seen & 1u) == 0) return false;
    }
    for (uint32_t i = 0; i < PropertySource::kMostFields; ++i) values[i] = found[i];
    return true;
}

}  // namespace

// CustomActionData into data_, and whose it is. Data too long to read whole
// cannot be told from this entry's: it gives no value rather than letting the
// properties of the installation stand in for it.
void PropertySource::Load() {
    uint32_t count = kDataBuffer;
    uint32_t result = plat::GetProperty(session_, kDataProperty, data_, &count);
    if (result == plat::kErrMoreData || (result == plat::kErrSuccess && count >= kDataBuffer)) {
        source_ = Source::kNoValue;
        return;
    }
    if (result != plat::kErrSuccess) {
        source_ = Source::kInstallation;
        return;
    }
    data_[count] = '\0';
    char* end = data_;
    while (*end != '\0' && *end != kSeparator) ++end;
    char kept = *end;
    *end = '\0';
    bool own = data_[0] != '\0' && TextEqual(data_, entry_.name);
    *end = kept;
    source_ = own ? Source::kData : Source::kInstallation;
    if (own) CutFields(data_, entry_, values_);
}

bool PropertySource::Read(const char* name, char* buffer, uint32_t capacity) {
    if (capacity == 0) return false;
    if (TextEqual(name, kDirectProperty)) return ReadWhole(session_, name, buffer, capacity);
    if (source_ == Source::kUnread) Load();
    if (source_ == Source::kInstallation) return ReadWhole(session_, name, buffer, capacity);
    const int index = source_ == Source::kData ? FieldIndex(entry_, name) : -1;
    const char* value = index >= 0 && index < static_cast<int>(kMostFields) ? values_[index] : nullptr;
    if (value == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    // A value that does not fit is refused whole, as a property read refuses it.
    return TextCopy(buffer, capacity, value);
}

bool PropertySource::RunsFromData() {
    if (source_ == Source::kUnread) Load();
    return source_ != Source::kInstallation;
}

bool ReadProperty(plat::InstallerHandle session, const PropertyReader& entry, const char* name, char* buffer,
                  uint32_t capacity) {
    return PropertySource(session, entry).Read(name, buffer, capacity);
}

void WriteProperty(plat::InstallerHandle session, const char* name, const char* value) {
    plat::SetProperty(session, name, value);
}

void RemoveProperty(plat::InstallerHandle session, const char* name) { plat::SetProperty(session, name, nullptr); }

}  // namespace rov
