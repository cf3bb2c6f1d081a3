// Internet library of the simulated machine: a connected state, the addresses
// that answer, handles that are counted until closed, and a structured
// exception raised from inside a call when the test asks for one. Each call
// binds wininet.dll for the call first; without it there is no connection and
// no handle.
#include <cstdio>

#include "platform/internet.h"
#include "sim/machine.h"

namespace plat {

struct InternetObject {
    int unused;
};

namespace {
const uint32_t kAccessViolation = 0xC0000005;

void RaiseIf(sim::InternetRaise where) {
    if (sim::current().internet_raise == where) throw sim::StructuredException{kAccessViolation};
}
bool Bound(const char* function) { return sim::current().bind("wininet.dll", function); }
}  // namespace

bool BindInternet() { return Bound("InternetGetConnectedState"); }

bool HasConnection() {
    if (!Bound("InternetGetConnectedState")) return false;
    sim::Machine& m = sim::current();
    m.internet_calls.push_back("InternetGetConnectedState");
    RaiseIf(sim::InternetRaise::InConnectedState);
    return m.internet_connected;
}

bool CheckConnection(const char* url, uint32_t flags) {
    if (!Bound("InternetCheckConnectionA")) return false;
    sim::Machine& m = sim::current();
    char call[64];
    std::snprintf(call, sizeof(call), "InternetCheckConnectionA flags=%u ", flags);
    m.internet_calls.push_back(call + std::string(url == nullptr ? "(null)" : url));
    RaiseIf(sim::InternetRaise::InCheckConnection);
    // Without a connection nothing answers.
    return m.internet_connected && url != nullptr && m.reachable_sites.count(url) != 0;
}

InternetHandle OpenInternet(const char* agent, uint32_t access_type, uint32_t flags) {
    if (!Bound("InternetOpenA")) return nullptr;
    sim::Machine& m = sim::current();
    char call[96];
    std::snprintf(call, sizeof(call), "InternetOpenA access=%u flags=0x%X ", access_type, flags);
    m.internet_calls.push_back(call + std::string(agent == nullptr ? "(null)" : agent));
    RaiseIf(sim::InternetRaise::InOpen);
    if (m.internet_open_fails) return nullptr;
    ++m.open_internet_handles;
    return new InternetObject{0};
}

void CloseInternet(InternetHandle handle) {
    if (!Bound("InternetCloseHandle")) return;
    sim::Machine& m = sim::current();
    m.internet_calls.push_back("InternetCloseHandle");
    if (handle == nullptr) return;
    --m.open_internet_handles;
    delete handle;
    RaiseIf(sim::InternetRaise::InClose);
}

}  // namespace plat
