// Real installations: a package whose custom actions are the library's
// detection entries is installed by the Windows Installer (msiexec /qn) on a
// machine staged for each case, and the properties the actions wrote are read
// from the installer's verbose log.
//
//   install_check.exe PACKAGE.msi LOGDIR [--demo]
//
// Default: one line per case, "ok"/"FAIL", then "N passed, N failed".
// --demo: the same installations, told as sentences for a reader.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_data.h"
#include "stage.h"

namespace {

const char kVantyxKey[] = "SOFTWARE\\Quenrow\\Vantyx Key";
const char kPackageCode[] = "{0E5A7C00-0000-4000-8000-00000000F001}";

// Everything the package's actions can write; a case names what it expects,
// every other one of these must stay unset.
const char* const kFindings[] = {"QK_INSTALLED", "QKINSTALLED", "QKHAS_PVDEMO", "QKHAS_PV2DEMO", "QKVERSION"};

enum class VantyxKey { absent, present, read_only };

struct Staged {
    cat::Product product;
    int state;
};

struct Case {
    const char* story;                 // the machine, in words
    std::vector<Staged> products;
    VantyxKey vantyx_key;
    const char* properties;            // on the msiexec command line
    const char* entry;                 // the action whose finding the case is about
    std::map<std::string, std::string> expect;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"the Marquel product installed", {{cat::MQ_C, 5}}, VantyxKey::absent,
         "QKAPPLICATION=CLA_MARQUEL", "_GetProductInstallState@4", {{"QK_INSTALLED", "1"}}},
        {"Holtrun HD installed for another user", {{cat::HR_HD, 2}}, VantyxKey::absent,
         "QKAPPLICATION=cla_holtrun_hd", "_GetProductInstallState@4", {{"QK_INSTALLED", "1"}}},
        {"the Marquel product only advertised", {{cat::MQ_C, 1}}, VantyxKey::absent,
         "QKAPPLICATION=CLA_MARQUEL", "_GetProductInstallState@4", {}},
        {"Zolvik Free installed", {{cat::ZV_FREE, 5}}, VantyxKey::absent,
         "QKAPPLICATION=CLA_ZOLVIK", "_GetZolvikFreeInstallState@4", {{"QKINSTALLED", "1"}}},
        {"both Presvia demos installed", {{cat::PV_DEMO1, 5}, {cat::PV_DEMO2, 5}}, VantyxKey::absent,
         "QKAPPLICATION=CLA_PRESVIA", "_GetExistProductPacks@4", {{"QKHAS_PVDEMO", "YES"}}},
        {"the second Presvia demo installed", {{cat::PV_DEMO2, 5}}, VantyxKey::absent,
         "QKAPPLICATION=CLA_PRESVIA", "_GetExistProductPacks@4", {{"QKHAS_PV2DEMO", "YES"}}},
        {"Vantyx Key installed and its registry key present", {{cat::VX_K2, 5}}, VantyxKey::present,
         "QKAPPLICATION=CLA_VANTYX_KEY", "_GetVantyxInstallState@4", {{"QKVERSION", "1"}}},
        {"Vantyx Key installed but its registry key closed to writing", {{cat::VX_K1, 5}},
         VantyxKey::read_only, "QKAPPLICATION=CLA_VANTYX_KEY", "_GetVantyxInstallState@4", {}},
    };
    return cases;
}

std::string DosPath(const std::string& unix_path)
{
    std::string out = unix_path[0] == '/' ? "Z:" : "";
    for (char c : unix_path)
        out += c == '/' ? '\\' : c;
    return out;
}

bool Run(const std::string& command, DWORD* exit_code)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    DWORD waited = WaitForSingleObject(pi.hProcess, 120000);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    GetExitCodeProcess(pi.hProcess, exit_code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return waited == WAIT_OBJECT_0;
}

// "Property(S): NAME = value" lines of a verbose log (8-bit or UTF-16); the last wins.
std::map<std::string, std::string> LogProperties(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (char c : raw)
        if (c != 0)
            text += c;
    std::map<std::string, std::string> props;
    std::istringstream lines(text);
    std::string l;
    const std::string tag = "Property(S): ";
    while (std::getline(lines, l)) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        size_t at = l.find(tag);
        if (at == std::string::npos)
            continue;
        size_t eq = l.find(" = ", at);
        if (eq == std::string::npos)
            continue;
        props[l.substr(at + tag.size(), eq - at - tag.size())] = l.substr(eq + 3);
    }
    return props;
}

}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 3) {
        std::printf("usage: install_check PACKAGE.msi LOGDIR [--demo]\n");
        return 2;
    }
    const std::string package = DosPath(argv[1]);
    const std::string logdir = DosPath(argv[2]);
    const bool demo = argc > 3 && std::string(argv[3]) == "--demo";
    CreateDirectoryA(logdir.c_str(), nullptr);

    int passed = 0, failed = 0, n = 0;
    wstage::Machine machine;
    for (const Case& c : Cases()) {
        ++n;
        machine.Reset();
        bool staged = true;
        for (const Staged& s : c.products)
            staged = staged && machine.Product(cat::kProductCode[s.product], s.state);
        if (c.vantyx_key == VantyxKey::present)
            staged = staged && machine.Key(HKEY_LOCAL_MACHINE, kVantyxKey);
        if (c.vantyx_key == VantyxKey::read_only)
            staged = staged && machine.DenyWrite(HKEY_LOCAL_MACHINE, kVantyxKey);
        if (!staged) {
            std::printf("FAIL case %d (%s): cannot stage: %s\n", n, c.story, machine.Error().c_str());
            ++failed;
            continue;
        }

        const std::string log = logdir + "\\case" + std::to_string(n) + ".log";
        DeleteFileA(log.c_str());
        DWORD rc = 0;
        bool finished = Run("msiexec.exe /i \"" + package + "\" /qn /l*v \"" + log + "\" " + c.properties, &rc);
        std::map<std::string, std::string> got = LogProperties(log);
        DWORD unused;
        Run(std::string("msiexec.exe /x ") + kPackageCode + " /qn", &unused);

        std::string wrong;
        if (!finished)
            wrong = "msiexec did not finish within 120 s";
        else if (rc != 0)
            wrong = "msiexec ended with " + std::to_string(rc);
        else if (got.empty())
            wrong = "the log has no properties";
        for (const char* name : kFindings) {
            auto want = c.expect.find(name);
            auto have = got.find(name);
            std::string w = want == c.expect.end() ? "" : want->second;
            std::string h = have == got.end() ? "" : have->second;
            if (wrong.empty() && w != h)
                wrong = std::string(name) + " is \"" + h + "\", expected \"" + (w.empty() ? "(unset)" : w) + "\"";
        }

        if (demo) {
            std::string found;
            for (const char* name : kFindings) {
                auto have = got.find(name);
                if (have != got.end() && !have->second.empty())
                    found += (found.empty() ? "" : ", ") + std::string(name) + " = " + have->second;
            }
            if (found.empty())
                found = "nothing written";
            std::printf("%s after %s with %s and %s%s\n", found.c_str(), c.entry, c.properties, c.story,
                        wrong.empty() ? "" : ("  -- NOT AS EXPECTED: " + wrong).c_str());
        } else if (wrong.empty()) {
            std::printf("ok install %d: %s, %s: %s\n", n, c.entry, c.properties, c.story);
        } else {
            std::printf("FAIL install %d: %s, %s: %s: %s (log %s)\n", n, c.entry, c.properties, c.story,
                        wrong.c_str(), log.c_str());
        }
        (wrong.empty() ? passed : failed)++;
    }
    machine.Reset();
    if (!demo)
        std::printf("install: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
