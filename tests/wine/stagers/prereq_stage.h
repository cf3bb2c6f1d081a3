// Staging the prerequisite parts of a scenario's machine in Wine's real
// Windows, next to the registry stager (stage.h):
//
// - system_files: the DirectX ladder's files in the system directory. A listed
//   file is a copy of a small program (version_template.dll beside this
//   program) stamped with the scenario's file version through
//   BeginUpdateResourceA / UpdateResourceA / EndUpdateResourceA, or a plain
//   file when it has no version resource; a ladder file not listed is moved
//   aside. Wine reads a stamped copy over its own DLL only with a native
//   override, so staging sets HKCU\Software\Wine\DllOverrides to "native"
//   for its six DirectX DLLs, and checks each stamped version reads back.
// - display: LogPixels under HKCU\Control Panel\Desktop. GDI reads it when a
//   process starts, so a scenario whose density differs from this process's
//   runs in a new process (NeedsNewProcess) after Stage.
// - network: the build's maker site must be http://127.0.0.1:PORT (the Wine
//   build uses a data file that says so); a site that answers is
//   site_server.exe (beside this program, 64-bit whatever this program's
//   width) listening on that port, one that does not is the same port closed.
//   Nothing reaches any other address.
// - folders: local application data and documents through HKCU "User Shell
//   Folders" ("Local AppData", "Personal"), the folder made or removed as the
//   scenario says; program files only where the scenario names the real one;
//   the user's profile folder through ProfileList's "ProfilesDirectory" (the
//   scenario's folder names the directory; Wine names the folder in it after
//   the user, and staging makes that folder).
//
// Reset puts back every file, value and folder it changed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"

namespace wstage {

class PrereqMachine {
public:
    PrereqMachine();
    ~PrereqMachine();
    PrereqMachine(const PrereqMachine&) = delete;
    PrereqMachine& operator=(const PrereqMachine&) = delete;

    // Why this process cannot stage the scenario's machine, or "".
    std::string CannotStage(const scn::Scenario& s) const;
    // True when the scenario needs a process started after Stage (its screen
    // density is not this process's).
    bool NeedsNewProcess(const scn::Scenario& s) const;

    // The ladder's files are staged for the DirectX entries and for any
    // scenario that lists system files; other scenarios leave them alone.
    bool Stage(const scn::Scenario& s);
    void Reset();
    const std::string& Error() const { return error_; }

private:
    struct SavedValue {
        HKEY root;
        std::string key;
        std::string name;
        bool existed;
        DWORD type;
        std::vector<BYTE> data;
    };
    bool StageSystemFiles(const std::vector<scn::SystemFile>& files);
    bool StageFolders(const std::vector<scn::SpecialFolder>& folders);
    bool StageProfile(const std::string& path);
    bool StageNetwork(const scn::Network& network);
    bool StartSite();  // true once the site listens; site_ then holds its process
    bool SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type, const void* data, DWORD size);
    bool Fail(const std::string& what);

    std::string system_dir_;
    int pixels_per_inch_ = 0;           // this process's density
    std::vector<std::string> moved_;    // ladder files moved aside: name
    std::vector<std::string> written_;  // files written into the system directory: full path
    std::vector<SavedValue> saved_;
    std::vector<std::string> folders_;  // folders to remove again (when empty)
    HANDLE site_ = nullptr;             // the process serving the maker's site
    std::string error_;
};

// The port of the build's maker site when it is http://127.0.0.1:PORT, else 0.
int LoopbackSitePort();

// Why a test must not call the entry at all on this build, or "": the two
// Internet entries probe the build's maker site, the page entries open pages
// of both sites, and a test may only reach 127.0.0.1.
std::string WhyNotCallable(const std::string& export_name);

}  // namespace wstage
