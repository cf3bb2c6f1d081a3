// _ReadDiscId@4: from which distribution disc the installation runs.
//
// A marker file "DiscId" + one or two characters + ".txt" in the source folder
// names the disc; without one, the GUID Presvia's key recorded when it was
// installed does. QKDISCID is written on every path, an empty text included.
#include "detect/disc_id.h"

#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/property.h"
#include "frame/registry_value.h"
#include "frame/text.h"
#include "platform/files.h"

namespace {

// Appended unchanged to SourceDir, which ends in a backslash: the second pattern
// therefore puts a doubled separator before the name, which the file system
// reads as one. The one-character pattern is searched first.
const char* const kMarkerPatterns[] = {"DiscId?.txt", "\\DiscId??.txt"};

// The Presvia key's default value (the installed disc's GUID) is read into 64 bytes.
const uint32_t kDiscGuidCapacity = 64;

// Searches SourceDir + pattern; on a match, the first entry's name gives the
// identifier. A pattern that does not fit the path limit finds nothing.
bool FindMarker(const char* source_dir, const char* pattern, char* id, uint32_t capacity) {
    char search_path[plat::kMaxPath];
    if (!rov::TextCopy(search_path, sizeof(search_path), source_dir) ||
        !rov::TextAppend(search_path, sizeof(search_path), pattern)) {
        return false;
    }
    plat::FindHandle search = nullptr;
    plat::FindEntry entry;
    if (!plat::FindFirst(search_path, &search, &entry)) return false;
    bool found = rov::DiscIdFromMarker(entry.name, id, capacity);
    plat::FindClose(search);
    return found;
}

// The identifier of the disc whose GUID Presvia's key holds as its default
// value, compared exactly with the seven disc GUIDs in catalogue order.
bool DiscFromRegistry(char* id, uint32_t capacity) {
    rov::KeyHolder key;
    if (!key.Open(plat::RegRoot::LocalMachine, cat::kPresviaKey, plat::kKeyRead)) return false;
    char guid[kDiscGuidCapacity];
    if (!rov::ReadRegText(key.get(), nullptr, guid, sizeof(guid))) return false;
    for (unsigned disc = 0; disc < cat::kDiscCount; ++disc) {
        if (rov::TextEqual(guid, cat::kDiscGuid[disc])) return rov::TextCopy(id, capacity, cat::kDiscId[disc]);
    }
    return false;
}

}  // namespace

namespace rov {

bool DiscIdFromMarker(const char* file_name, char* id, uint32_t capacity) {
    if (!TextCopy(id, capacity, file_name)) return false;
    char* dot = TextFindLast(id, '.');
    if (dot != nullptr) *dot = '\0';
    TextUpper(id);
    return true;
}

}  // namespace rov

uint32_t body::ReadDiscId(plat::InstallerHandle session) {
    char id[plat::kMaxPath] = "";

    char source_dir[plat::kMaxPath];
    if (rov::ReadProperty(session, rov::reader::ReadDiscId, "SourceDir", source_dir, sizeof(source_dir)) &&
        source_dir[0] != '\0') {
        for (const char* pattern : kMarkerPatterns) {
            if (FindMarker(source_dir, pattern, id, sizeof(id))) break;
        }
    }
    if (id[0] == '\0') DiscFromRegistry(id, sizeof(id));

    rov::WriteProperty(session, "QKDISCID", id);
    return 0;
}
