// DirectX release detection: the file versions of a fixed list of DirectX files
// in the system directory, walked through a ladder of thresholds from 1.0 up to
// 9.0c. Read-only: no registry key, no file written, nothing shown.
#include "prereq/directx.h"

#include "frame/entries.h"
#include "frame/file_version.h"
#include "frame/property.h"
#include "frame/text.h"
#include "platform/files.h"

namespace rov {

namespace {

enum class Rule : unsigned char {
    AtLeast,      // the whole version against one threshold, whatever its first number
    ByFileMajor,  // file major 4: the first threshold; 5: the second; any other: fails
    AnyVersion,   // any readable version passes
};

// The letter of the last row comes from the file's revision.
const char kLetterByRevision = '?';

struct LadderRow {
    const char* file;
    Rule rule;
    VersionNumbers threshold;         // AtLeast; ByFileMajor: for file major 4
    VersionNumbers major5_threshold;  // ByFileMajor: for file major 5
    uint32_t major;
    uint32_t minor;
    char letter;
};

const VersionNumbers kNone = {0, 0, 0, 0};

// Walked in this order. Every row that passes overwrites the result, so the
// last one that passes gives the release, whatever an earlier row gave: rows are
// not taken as a rising scale. Consecutive rows naming the same file (1-3, 5-7,
// 12-13) share one reading of it; ddraw.dll is read afresh for each block.
const LadderRow kLadder[] = {
    // file            rule                 threshold            major 5 threshold      result
    {"ddraw.dll", Rule::AtLeast, {4, 2, 0, 95}, kNone, 1, 0, ' '},
    {"ddraw.dll", Rule::AtLeast, {4, 3, 0, 1096}, kNone, 2, 0, ' '},
    {"ddraw.dll", Rule::AtLeast, {4, 4, 0, 68}, kNone, 3, 0, ' '},
    {"d3drg8x.dll", Rule::AtLeast, {4, 4, 0, 70}, kNone, 3, 0, 'a'},
    {"ddraw.dll", Rule::AtLeast, {4, 5, 0, 155}, kNone, 5, 0, ' '},
    {"ddraw.dll", Rule::AtLeast, {4, 6, 0, 318}, kNone, 6, 0, ' '},
    {"ddraw.dll", Rule::AtLeast, {4, 6, 0, 436}, kNone, 6, 1, ' '},
    {"dplayx.dll", Rule::AtLeast, {4, 6, 3, 518}, kNone, 6, 1, 'a'},
    {"ddraw.dll", Rule::AtLeast, {4, 7, 0, 700}, kNone, 7, 0, ' '},
    {"dinput.dll", Rule::AtLeast, {4, 7, 0, 716}, kNone, 7, 0, 'a'},
    {"ddraw.dll", Rule::ByFileMajor, {4, 8, 0, 400}, {5, 1, 2258, 400}, 8, 0, ' '},
    {"d3d8.dll", Rule::ByFileMajor, {4, 8, 1, 881}, {5, 1, 2600, 881}, 8, 1, ' '},
    {"d3d8.dll", Rule::ByFileMajor, {4, 8, 1, 901}, {5, 1, 2600, 901}, 8, 1, 'a'},
    {"mpg2splt.ax", Rule::AtLeast, {6, 3, 1, 885}, kNone, 8, 1, 'b'},
    {"dpnet.dll", Rule::ByFileMajor, {4, 9, 0, 134}, {5, 2, 3677, 134}, 8, 2, ' '},
    {"d3d9.dll", Rule::AnyVersion, kNone, kNone, 9, 0, kLetterByRevision},
};

// The system directory as the ladder reads it: a 260-character buffer whose
// last character is always the terminator. A directory that does not fit the
// buffer counts as a failure like no directory at all: the buffer then holds
// nothing usable.
bool GetSystemDir(char* dir) {
    uint32_t length = plat::SystemDirectory(dir, plat::kMaxPath);
    dir[plat::kMaxPath - 1] = '\0';
    return length != 0 && length < plat::kMaxPath;
}

// "system directory\name" in a 512-character buffer: the directory is at most
// 259 characters, so no name of the ladder overflows it. Such a long path may
// pass the path limit, and the file is then simply not found.
const uint32_t kSystemFilePathCapacity = 512;

bool SystemFilePath(const char* dir, const char* file, char* path) {
    return TextCopy(path, kSystemFilePathCapacity, dir) && TextAppend(path, kSystemFilePathCapacity, "\\") &&
           TextAppend(path, kSystemFilePathCapacity, file);
}

char LetterOfRevision(uint32_t revision) {
    if (revision == 901) return 'a';
    if (revision == 902) return 'b';
    if (revision >= 903) return 'c';
    return ' ';
}

bool Passes(const LadderRow& row, const VersionNumbers& version) {
    switch (row.rule) {
        case Rule::AtLeast:
            return CompareVersions(version, row.threshold) >= 0;
        case Rule::ByFileMajor:
            if (version.major == 4) return CompareVersions(version, row.threshold) >= 0;
            if (version.major == 5) return CompareVersions(version, row.major5_threshold) >= 0;
            return false;
        case Rule::AnyVersion:
            return true;
    }
    return false;
}

}  // namespace

void DetectDirectXVersion(DirectXVersion* found) {
    found->major = 0;
    found->minor = 0;
    found->letter = ' ';

    char dir[plat::kMaxPath];
    if (!GetSystemDir(dir)) return;

    const char* read_file = nullptr;  // the file of the current reading
    bool readable = false;
    VersionNumbers version = kNone;
    for (const LadderRow& row : kLadder) {
        if (read_file == nullptr || !TextEqual(read_file, row.file)) {
            char path[kSystemFilePathCapacity];
            plat::FixedVersion record;
            readable = SystemFilePath(dir, row.file, path) && ReadFixedVersion(path, &record);
            if (readable) version = FileNumbers(record);
            read_file = row.file;
        }
        if (!readable || !Passes(row, version)) continue;
        found->major = row.major;
        found->minor = row.minor;
        found->letter = row.letter == kLetterByRevision ? LetterOfRevision(version.revision) : row.letter;
    }
}

}  // namespace rov

uint32_t body::IsDX9Installed(plat::InstallerHandle session) {
    rov::DirectXVersion found;
    rov::DetectDirectXVersion(&found);
    // 9.0c or later; 9.0, 9.0a and 9.0b do not count. A negative finding leaves
    // QKDirectX as it was.
    bool dx9c =
        found.major > 9 || (found.major == 9 && found.letter != ' ' && found.letter != 'a' && found.letter != 'b');
    if (dx9c) rov::WriteProperty(session, "QKDirectX", "9");
    return 0;
}

int16_t body::IsDX9Exists() {
    char dir[plat::kMaxPath];
    char path[rov::kSystemFilePathCapacity];
    if (!rov::GetSystemDir(dir) || !rov::SystemFilePath(dir, "d3d9.dll", path)) return 0;
    // Existence only, folder or file, versioned or not.
    return plat::GetAttributes(path) != plat::kInvalidAttributes ? 1 : 0;
}
