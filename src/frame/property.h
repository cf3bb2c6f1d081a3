// Installer properties over fixed buffers.
//
// PropertySource (and ReadProperty, one read) owns the MsiGetPropertyA contract: it is true only when the whole
// value fit into capacity characters (terminator included). A value that does not
// fit, or a failed read, is reported as false with an empty buffer, which the
// entries treat like an absent property.
//
// A deferred action sees only CustomActionData, ProductCode and UserSID, and
// asks nothing else of the installer, so its data says which action it is and
// carries the properties it reads:
//
//   Name*PROPERTY=value*PROPERTY=value
//
// Name is the entry's name as the entry list spells it; each field after it is
// split at its first "=", so a value may hold "=" (never "*": no path or
// identifier holds one). The separators lie below 0x40 and so are never the
// trail byte of a double-byte character. The data is the running entry's when
// it is not empty and its first field is that name; then every property but
// ProductCode comes from it, and data that is not exactly the entry's fields,
// each once, within ROV_DATA_CAPACITY characters, gives no value at all. Any
// other CustomActionData (none, as in an immediate action, or a leftover of
// another action) leaves the property read from the installation.
#pragma once

#include "entry_list.h"
#include "platform/installer.h"

namespace rov {

// A custom action that reads properties: its name and the properties its
// deferred data carries, each ended by a NUL, the list by another (from the
// entry list).
struct PropertyReader {
    const char* name;
    const char* data_fields;
};

// One per reading entry, named as the entry: rov::reader::HideProjectDirectories.
namespace reader {
#define ROV_DECLARE_READER(name, fields) extern const PropertyReader name;
ROV_PROPERTY_READERS(ROV_DECLARE_READER)
#undef ROV_DECLARE_READER
}  // namespace reader

// The properties one call of an entry reads. CustomActionData is asked for
// once, at the first read that needs it, and cut into the entry's fields
// then: an entry that reads two properties, or asks RunsFromData as well,
// does not ask the installer for the data again each time.
class PropertySource {
public:
    PropertySource(plat::InstallerHandle session, const PropertyReader& entry) : session_(session), entry_(entry) {}
    PropertySource(const PropertySource&) = delete;
    PropertySource& operator=(const PropertySource&) = delete;

    bool Read(const char* name, char* buffer, uint32_t capacity);

    // The entry runs from its own data (or from data too long to tell whose
    // it is): a deferred action, which can neither write a property nor
    // reach the user.
    bool RunsFromData();

    // Most fields a reader's data may carry (one bit each while it is checked).
    static const uint32_t kMostFields = 32;

private:
    enum class Source : uint8_t { kUnread, kInstallation, kData, kNoValue };
    void Load();

    plat::InstallerHandle session_;
    const PropertyReader& entry_;
    Source source_ = Source::kUnread;
    // The data's value of each of the entry's fields, in data_fields' order,
    // pointing into data_; all null when the data is not exactly its fields.
    const char* values_[kMostFields] = {};
    char data_[ROV_DATA_CAPACITY + 1];
};

// One property read with a source of its own, for an entry that reads one.
bool ReadProperty(plat::InstallerHandle session, const PropertyReader& entry, const char* name, char* buffer,
                  uint32_t capacity);

// Write a finding. The installer's answer is not examined: a failed write is ignored.
void WriteProperty(plat::InstallerHandle session, const char* name, const char* value);

// Remove a property (set it with no value).
void RemoveProperty(plat::InstallerHandle session, const char* name);

}  // namespace rov
