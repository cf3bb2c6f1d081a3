#include "page_catch.h"

#include <cstring>

#include "entry_calls.h"

namespace wstage {

namespace {

const char* const kSchemes[] = {"http", "https"};

std::string Beside(const char* name) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path = self;
    return path.substr(0, path.rfind('\\') + 1) + name;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsWebAddress(const std::string& text) { return StartsWith(text, "http://") || StartsWith(text, "https://"); }

bool ReadDefault(const std::string& key, std::string* value) {
    char buffer[2048];
    DWORD size = sizeof buffer;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return false;
    *value = buffer;
    return true;
}

bool WriteDefault(const std::string& key, const std::string& value) {
    HKEY k;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

}  // namespace

PageCatcher::PageCatcher() {
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n >= sizeof temp) {
        error_ = "no temporary folder";
        return;
    }
    log_ = std::string(temp) + "rovendal_pages_" + std::to_string(GetCurrentProcessId()) + ".txt";
    const std::string catcher = Beside("catch_page.exe");
    if (GetFileAttributesA(catcher.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error_ = catcher + " is missing";
        return;
    }
    // Writes through HKEY_CLASSES_ROOT land here; Wine shows no per-user classes.
    for (const char* scheme : kSchemes) {
        Saved saved{std::string("Software\\Classes\\") + scheme + "\\shell\\open\\command", false, ""};
        saved.existed = ReadDefault(saved.key, &saved.command);
        saved_.push_back(saved);
        if (!WriteDefault(saved.key, "\"" + catcher + "\" \"" + log_ + "\" \"%1\"")) {
            error_ = "cannot register the catcher for " + std::string(scheme) + " addresses";
            return;
        }
    }
    Clear();
}

PageCatcher::~PageCatcher() {
    for (const Saved& s : saved_) {
        if (s.existed)
            WriteDefault(s.key, s.command);
        else
            RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, s.key.c_str(), nullptr);
    }
    if (!log_.empty()) DeleteFileA(log_.c_str());
}

void PageCatcher::Clear() { DeleteFileA(log_.c_str()); }

std::vector<std::string> PageCatcher::Wait(size_t count, DWORD timeout_ms) const {
    DWORD start = GetTickCount();
    for (;;) {
        std::vector<std::string> caught;
        HANDLE f = CreateFileA(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            std::string text;
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
            CloseHandle(f);
            for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
                caught.push_back(text.substr(at, end - at));
        }
        if ((count > 0 && caught.size() >= count) || caught.size() > count || GetTickCount() - start >= timeout_ms)
            return caught;
        Sleep(50);
    }
}

std::vector<std::string> PageCatcher::WaitFor(const scn::Scenario& s) const {
    size_t count = PageAddresses(s.expect.shell_calls).size();
    const calls::Entry* e = calls::Find(s.call.entry.c_str());
    // Explorer may take a while to start under a loaded Wine.
    return Wait(count, count > 0 ? 30000 : e && calls::StartsPrograms(*e) ? 3000 : 0);
}

std::vector<std::string> PageAddresses(const std::vector<scn::ShellCall>& calls) {
    std::vector<std::string> addresses;
    for (const scn::ShellCall& c : calls) {
        if (scn::IsExplorer(c.file) && c.parameters && IsWebAddress(*c.parameters))
            addresses.push_back(*c.parameters);
        else if (IsWebAddress(c.file))
            addresses.push_back(c.file);
    }
    return addresses;
}

}  // namespace wstage
