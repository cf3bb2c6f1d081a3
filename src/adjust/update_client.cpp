// Settings of the update client: the time of the last update check of one
// application, and the address and version the Presvia theme pack updates from.
//
// The client keeps one key per application below cat::kUpdateAppsKey. These
// entries only write into keys the client made: a key that is not there is
// never created.
#include "frame/application.h"
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/property.h"
#include "frame/registry_value.h"
#include "frame/text.h"
#include "platform/clock.h"

namespace {

const char kMarquelApp[] = "Marquel";
const char kPresviaApp[] = "Presvia Bin Files";

const uint32_t kApplicationIdCapacity = 64;

// The address has no scheme: the maker's update host, then the patch's settings file.
const char kSettingsPath[] = "/downloads/PV2/patches/1577/update.txt";
const char kThemePackVersion[] = "2.02.1577.0";
// A host name holds at most 253 characters (the build data is checked for it).
const uint32_t kSettingsUrlCapacity = 256 + sizeof(kSettingsPath);

// value / divisor for a divisor below 2^24, a byte at a time in 32-bit steps:
// the i686 DLL links no C runtime, so it has no 64-bit division routine.
uint64_t DivideByBytes(uint64_t value, uint32_t divisor) {
    uint64_t quotient = 0;
    uint32_t remainder = 0;
    for (int shift = 56; shift >= 0; shift -= 8) {
        uint32_t part = (remainder << 8) | static_cast<uint32_t>((value >> shift) & 0xFF);
        quotient = (quotient << 8) | (part / divisor);
        remainder = part % divisor;
    }
    return quotient;
}
static_assert(plat::kFileTimePerSecond < (1u << 24), "DivideByBytes takes divisors below 2^24");

// Seconds since 1970-01-01 00:00:00 UTC, truncated to 32 bits (a clock set
// before 1970 counts back from 0).
uint32_t SecondsSince1970() {
    uint64_t now = plat::SystemTimeNow();
    if (now >= plat::kFileTimeOf1970) {
        return static_cast<uint32_t>(DivideByBytes(now - plat::kFileTimeOf1970, plat::kFileTimePerSecond));
    }
    return 0u - static_cast<uint32_t>(DivideByBytes(plat::kFileTimeOf1970 - now, plat::kFileTimePerSecond));
}

// Writes "LastCheck" into HKLM\path when that key opens for writing; the
// write's own result is not looked at.
void StampLastCheck(const char* path) {
    rov::KeyHolder key;
    if (!key.Open(plat::RegRoot::LocalMachine, path, plat::kKeyWrite)) return;
    uint32_t now = SecondsSince1970();
    const unsigned char little_endian[4] = {static_cast<unsigned char>(now), static_cast<unsigned char>(now >> 8),
                                            static_cast<unsigned char>(now >> 16),
                                            static_cast<unsigned char>(now >> 24)};
    plat::SetValue(key.get(), "LastCheck", plat::kRegDword, little_endian, sizeof(little_endian));
}

// The update client's key of the named application. False when it does not
// fit: the path is then empty, and an empty path would name the machine's root key.
bool ApplicationKey(const char* application, char* path) {
    return rov::TextJoin(path, plat::kMaxPath, {cat::kUpdateAppsKey, "\\", application});
}

void StampApplication(const char* application) {
    char path[plat::kMaxPath];
    if (ApplicationKey(application, path)) StampLastCheck(path);
}

void WriteText(plat::RegKey key, const char* name, const char* text) {
    plat::SetValue(key, name, plat::kRegSz, text, rov::TextLength(text) + 1);
}

}  // namespace

uint32_t body::SetWiseUpdateLastCheck(plat::InstallerHandle session) {
    char id[kApplicationIdCapacity];
    if (!rov::ReadProperty(session, rov::reader::SetWiseUpdateLastCheck, "QKAPPLICATION", id, sizeof(id))) return 0;
    const cat::ApplicationInfo* app = rov::FindApplication(id);
    if (app != nullptr) StampApplication(app->update_name);
    return 0;
}

int32_t body::SetWiseUpdateLastCheckMarquel() {
    StampApplication(kMarquelApp);
    return 0;
}

int32_t body::SetWiseUpdateLastCheckWSE(const char* path) {
    // An empty path names the machine's root key itself, not an application's key.
    if (path != nullptr && path[0] != '\0') StampLastCheck(path);
    return 0;
}

uint32_t body::EditWiseUpdateForPV2ThemePack(plat::InstallerHandle) {
    char path[plat::kMaxPath];
    if (!ApplicationKey(kPresviaApp, path)) return 0;
    rov::KeyHolder key;
    if (!key.Open(plat::RegRoot::LocalMachine, path, plat::kKeyWrite)) return 0;

    // Each value is written whatever became of the other.
    char settings_url[kSettingsUrlCapacity];
    if (rov::TextJoin(settings_url, sizeof(settings_url), {cat::kUpdateHost, kSettingsPath})) {
        WriteText(key.get(), "SettingsURL", settings_url);
    }
    WriteText(key.get(), "Version", kThemePackVersion);
    return 0;
}
