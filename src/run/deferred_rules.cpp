#include "run/deferred_rules.h"

#include <msi.h>
#include <msiquery.h>

#include <cstring>

#include "host/import_recorder.h"

namespace run {

namespace {

bool g_deferred = false;
std::vector<std::string> g_reads;
std::vector<std::string> g_refused;

std::string Shown(const char* s) { return s ? "\"" + std::string(s) + "\"" : "(null)"; }

bool IsInstallerModule(HMODULE module) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    const char* name = std::strrchr(path, '\\');
    return _stricmp(name ? name + 1 : path, "msi.dll") == 0;
}

UINT WINAPI WatchedGetProperty(MSIHANDLE session, LPCSTR name, LPSTR buffer, LPDWORD count) {
    if (name) {
        bool seen = false;
        for (const std::string& r : g_reads) seen = seen || r == name;
        if (!seen) g_reads.push_back(name);
    }
    if (g_deferred && (!name || !ReadableDeferred(name))) {
        if (!count) return ERROR_INVALID_PARAMETER;
        if (buffer && *count > 0) buffer[0] = '\0';
        *count = 0;
        return ERROR_SUCCESS;
    }
    return MsiGetPropertyA(session, name, buffer, count);
}

UINT WINAPI WatchedSetProperty(MSIHANDLE session, LPCSTR name, LPCSTR value) {
    if (!g_deferred) return MsiSetPropertyA(session, name, value);
    g_refused.push_back("set " + std::string(name ? name : "(null)") + " = " + Shown(value) +
                        " (a deferred action sets no property)");
    return ERROR_FUNCTION_FAILED;
}

int WINAPI WatchedMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!g_deferred) return MessageBoxA(owner, text, caption, type);
    g_refused.push_back("message box " + Shown(caption) + ": " + Shown(text) +
                        " (a deferred action reaches no user; it fails with 0)");
    return 0;
}

// What the library's GetProcAddress reached before it was watched: another
// recorder's stand-in (the change record's, for ntdll) or the system's.
typedef FARPROC(WINAPI* GetProc)(HMODULE, LPCSTR);
GetProc g_next_get_proc = nullptr;

FARPROC WINAPI WatchedGetProcAddress(HMODULE module, LPCSTR name) {
    // A name below 64 Ki is an ordinal, not a text.
    if (reinterpret_cast<ULONG_PTR>(name) > 0xFFFF && IsInstallerModule(module)) {
        void* stand_in = nullptr;
        if (std::strcmp(name, "MsiGetPropertyA") == 0) stand_in = reinterpret_cast<void*>(&WatchedGetProperty);
        if (std::strcmp(name, "MsiSetPropertyA") == 0) stand_in = reinterpret_cast<void*>(&WatchedSetProperty);
        if (stand_in) return reinterpret_cast<FARPROC>(stand_in);
    }
    return g_next_get_proc ? g_next_get_proc(module, name) : GetProcAddress(module, name);
}

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == at) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// Why data that names the entry gives it no value, or "" when it is the
// entry's data: exactly its fields, each once.
std::string WhyNoValue(const rov::EntryInfo& e, const std::vector<std::string>& fields) {
    std::vector<std::string> wanted = e.data[0] ? Split(e.data, ',') : std::vector<std::string>();
    std::vector<bool> seen(wanted.size(), false);
    for (size_t i = 1; i < fields.size(); ++i) {
        size_t eq = fields[i].find(ROV_DATA_SPLIT);
        if (eq == std::string::npos || eq == 0) return "the field \"" + fields[i] + "\" is not NAME=value";
        const std::string name = fields[i].substr(0, eq);
        size_t k = 0;
        while (k < wanted.size() && wanted[k] != name) ++k;
        if (k == wanted.size()) return "it takes no field " + name;
        if (seen[k]) return name + " is given twice";
        seen[k] = true;
    }
    for (size_t k = 0; k < wanted.size(); ++k)
        if (!seen[k]) return "the field " + wanted[k] + " is missing";
    return "";
}

}  // namespace

bool ReadableDeferred(const std::string& name) {
    return name == "CustomActionData" || name == "ProductCode" || name == "UserSID";
}

void WatchInstallerCalls(HMODULE library, bool deferred) {
    g_deferred = deferred;
    g_next_get_proc = reinterpret_cast<GetProc>(rov::RecordImport(
        library, "kernel32.dll", "GetProcAddress", reinterpret_cast<const void*>(&WatchedGetProcAddress)));
    rov::RecordImport(library, "user32.dll", "MessageBoxA", reinterpret_cast<const void*>(&WatchedMessageBox));
}

const std::vector<std::string>& PropertiesRead() { return g_reads; }

const std::vector<std::string>& Refused() { return g_refused; }

std::string DataVerdict(const rov::EntryInfo& e, const std::string& data) {
    bool read_data = false;
    std::string elsewhere;  // what it read from the installation instead
    for (const std::string& r : g_reads) {
        if (r == "CustomActionData")
            read_data = true;
        else if (r != "ProductCode")
            elsewhere += (elsewhere.empty() ? "" : ", ") + r;
    }
    if (!read_data) return data.empty() ? "" : "not read: the entry returned without asking for its data";
    // Data too long to read whole cannot be told from the entry's own.
    if (data.size() > ROV_DATA_CAPACITY)
        return "gives no value (longer than " + std::to_string(ROV_DATA_CAPACITY) +
               " characters, whatever it names): the entry changes nothing";
    const std::vector<std::string> fields = Split(data, ROV_DATA_SEPARATOR);
    if (fields[0] != e.name) {
        std::string verdict = "not its own (" +
                              (data.empty() ? std::string("empty") : "it names " + Shown(fields[0].c_str())) +
                              "): the entry read the installation's properties as its immediate form does";
        if (!elsewhere.empty()) verdict += ": " + elsewhere;
        return verdict;
    }
    const std::string why = WhyNoValue(e, fields);
    if (!why.empty()) return "names the entry but gives no value (" + why + "): the entry changes nothing";
    std::string taken;
    for (size_t i = 1; i < fields.size(); ++i) {
        size_t eq = fields[i].find(ROV_DATA_SPLIT);
        taken += (taken.empty() ? "" : "; ") + fields[i].substr(0, eq) + " = " + Shown(fields[i].c_str() + eq + 1);
    }
    return "its own, taken" + (taken.empty() ? std::string() : ": " + taken);
}

}  // namespace run
