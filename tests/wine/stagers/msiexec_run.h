// Running programs and the Windows Installer from a test program (install_check,
// package_install, nsis_check; scenario_runner starts its children here): msiexec started and waited for, its verbose log
// read, and installer processes left behind ended.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace wstage {

// An installation may take this long on a busy machine (one takes about a
// second; a 32-bit custom-action server, started under qemu, a few).
const DWORD kInstallMs = 120000;

// Runs a command line and waits up to limit_ms for it (then ends it):
// false when it could not start (*exit_code untouched) or did not finish,
// else *exit_code is its exit code. inherit_handles hands the program this
// one's inheritable handles (its standard output, for a child that prints
// its own line).
bool RunProgram(const std::string& command, DWORD limit_ms, DWORD* exit_code, bool inherit_handles = false);

// An installation: RunProgram with kInstallMs.
inline bool Run(const std::string& command, DWORD* exit_code) { return RunProgram(command, kInstallMs, exit_code); }

// The 64-bit installer client, also from a 32-bit program (which the system
// would otherwise hand the 32-bit one, slow to start under qemu), quoted.
std::string Msiexec();

// Ends every installer process left in the prefix (the tests run no other):
// a custom-action server stuck on its way up outlives the client that was
// ended, and would hold the next installation up; and two of them keep
// _InstallerIdle@0 waiting.
void EndInstallers();

// "Property(S): NAME = value" lines of a verbose log (8-bit or UTF-16); the last wins.
std::map<std::string, std::string> LogProperties(const std::string& path);

}  // namespace wstage
