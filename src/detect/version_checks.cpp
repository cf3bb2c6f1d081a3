// Installed-version checks: which version of Presvia or of the Vantyx program is
// installed, and the Vantyx product's video standard.
//
// The custom actions write a property on a positive finding only; the plain
// entry answers 1 or 0. They only read: every key opened is closed and every
// version block freed on every path (KeyHolder, rov::ReadFixedVersion).
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/file_version.h"
#include "frame/product.h"
#include "frame/property.h"
#include "frame/registry_value.h"
#include "frame/text.h"

namespace {

// Where an installed program lies: a folder value of the product's key, and
// what is appended to it to name the program.
struct Program {
    const char* key;
    const char* folder_value;
    const char* relative_path;
};
// "AppDir" is Presvia's program folder, without a trailing backslash.
const Program kPresvia = {cat::kPresviaKey, "AppDir", "\\Presvia.exe"};
// "InstallDir" ends in a backslash: the relative path follows with no separator.
const Program kVantyx = {cat::kVantyxKeyKey, "InstallDir", "Bin\\VANTYX.exe"};

const uint16_t kPresvia2Major = 2;
const uint16_t kPresvia2MinorLimit = 2;  // minor 0 or 1: Presvia 2.0 and 2.1
const uint16_t kPresvia2Build = 1574;    // 0x626
const uint16_t kVantyxBuild = 2230;      // 0x8B6

// The product version of an installed program: key, folder value, program path
// within the path limit (a folder too long for it is a program not found), then
// the version resource's fixed record.
bool ReadProductVersion(const Program& program, rov::VersionNumbers* numbers) {
    rov::KeyHolder key;
    if (!key.Open(plat::RegRoot::LocalMachine, program.key, plat::kKeyRead)) return false;
    char path[plat::kMaxPath];
    if (!rov::ReadRegText(key.get(), program.folder_value, path, sizeof(path))) return false;
    if (!rov::TextAppend(path, sizeof(path), program.relative_path)) return false;
    plat::FixedVersion version;
    if (!rov::ReadFixedVersion(path, &version)) return false;
    *numbers = rov::ProductNumbers(version);
    return true;
}

// Presvia 2.0 or 2.1 (unsigned 16-bit comparisons throughout).
bool IsPresvia2Early(const rov::VersionNumbers& v) {
    return v.major == kPresvia2Major && v.minor < kPresvia2MinorLimit;
}

// The single-character test of a dotted file-version text: every version
// beginning with "2", and "1" whose third character is "6" or "7" (1.6, 1.7,
// 1.6x, 1.7x). 1.5, 1.8 and 10.6 do not count.
bool MarksVersion6Plus(const char* text) {
    if (text[0] == '2') return true;
    return text[0] == '1' && text[1] != '\0' && (text[2] == '6' || text[2] == '7');
}

}  // namespace

uint32_t body::CheckAppVersion(plat::InstallerHandle session) {
    rov::KeyHolder key;
    if (!key.Open(plat::RegRoot::LocalMachine, cat::kPresviaKey, plat::kKeyRead)) return 0;
    char folder[plat::kMaxPath];
    if (!rov::ReadRegText(key.get(), kPresvia.folder_value, folder, sizeof(folder))) return 0;

    // The installation folder is what precedes the first "Bin" (case-sensitive,
    // on a character boundary): "C:\Presvia\Bin" gives "C:\Presvia\".
    if (const char* bin = rov::TextFind(folder, "Bin")) {
        char install_dir[plat::kMaxPath];
        if (rov::TextCopyPrefix(install_dir, sizeof(install_dir), folder, static_cast<uint32_t>(bin - folder))) {
            rov::WriteProperty(session, "QKInstallDir", install_dir);
        }
    }

    // The version test runs on the program in the whole folder, "Bin" or not.
    char path[plat::kMaxPath];
    if (!rov::TextCopy(path, sizeof(path), folder) || !rov::TextAppend(path, sizeof(path), kPresvia.relative_path)) {
        return 0;
    }
    char version[plat::kMaxPath];
    if (rov::ReadFileVersionText(path, version, sizeof(version)) && MarksVersion6Plus(version)) {
        rov::WriteProperty(session, "QKPVVersion6Plus", "1");
    }
    return 0;
}

uint32_t body::CheckPV2VersionNumber(plat::InstallerHandle session) {
    rov::VersionNumbers v;
    if (!ReadProductVersion(kPresvia, &v) || !IsPresvia2Early(v)) return 0;
    if (v.build == kPresvia2Build) {
        rov::WriteProperty(session, "QKUPDATEBIN", "true");
    } else {
        rov::WriteProperty(session, "QKPatchFirst", "1");
    }
    return 0;
}

int32_t body::CheckPV2VersionNumberWSE() {
    // A stricter line than the custom action's: only builds below 1574 count.
    rov::VersionNumbers v;
    if (!ReadProductVersion(kPresvia, &v)) return 0;
    return (IsPresvia2Early(v) && v.build < kPresvia2Build) ? 1 : 0;
}

uint32_t body::CheckVANTYXVersionNumber(plat::InstallerHandle session) {
    // VANTYX 2 installed allows the folder at once; no key or file is read.
    if (rov::IsInstalled(cat::VX2)) {
        rov::WriteProperty(session, "QK_ALLOW_DIR", "true");
        return 0;
    }
    // Otherwise the program's build alone decides; major and minor are not looked at.
    rov::VersionNumbers v;
    if (ReadProductVersion(kVantyx, &v) && v.build >= kVantyxBuild) {
        rov::WriteProperty(session, "QK_ALLOW_DIR", "true");
    }
    return 0;
}

uint32_t body::VANTYX2TypeSelected(plat::InstallerHandle session) {
    char jack_mode[plat::kMaxPath];
    bool read = false;
    {
        rov::KeyHolder key;
        read = key.Open(plat::RegRoot::LocalMachine, cat::kVantyxKeyKey, plat::kKeyRead) &&
               rov::ReadRegText(key.get(), "JackMode", jack_mode, sizeof(jack_mode));
    }  // the key is closed before the finding is written
    if (read && rov::TextEqual(jack_mode, "PAL")) rov::WriteProperty(session, "QKPRODUCT", "PAL");
    return 0;
}
