// Top-level windows of the simulated machine. Look-ups, title reads and posted
// messages are recorded; a window's handle is its index plus one. Titles and
// class names match without regard to (ASCII) letter case, as FindWindow's do;
// an ANSI title is compared with the wide one character by character (the
// titles the tests use are ASCII in the ANSI calls).
#include "platform/top_windows.h"
#include "sim/machine.h"

namespace plat {

namespace {

char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

std::u16string Widen(const char* text) {
    std::u16string out;
    for (; *text != '\0'; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

Window Handle(size_t index) { return reinterpret_cast<Window>(index + 1); }

size_t Index(Window window) { return reinterpret_cast<uintptr_t>(window) - 1; }

void StageWindows(sim::Machine& m) {
    if (m.stager != nullptr) m.stager->windows(m);
}

template <typename Match>
Window First(Match match) {
    sim::Machine& m = sim::current();
    StageWindows(m);
    for (size_t i = 0; i < m.windows.size(); ++i) {
        if (m.window_open(i) && match(m.windows[i])) return Handle(i);
    }
    return nullptr;
}

}  // namespace

Window FindTopWindowByClass(const char* class_name) {
    sim::current().window_lookups.push_back(std::string("class ") + class_name);
    std::u16string wanted = Widen(class_name);
    return First([&](const sim::Window& w) { return SameNoCase(Widen(w.class_name.c_str()), wanted); });
}

Window FindTopWindowByTitle(const char* title) {
    sim::current().window_lookups.push_back(std::string("title ") + title);
    std::u16string wanted = Widen(title);
    return First([&](const sim::Window& w) { return SameNoCase(w.title, wanted); });
}

Window FindTopWindowByWideTitle(const WideChar* title) {
    std::u16string wanted(title);
    sim::current().window_lookups.push_back("wide title " + Narrow(wanted));
    return First([&](const sim::Window& w) { return SameNoCase(w.title, wanted); });
}

void EnumerateTopWindows(WindowVisitor visit, void* context) {
    sim::Machine& m = sim::current();
    StageWindows(m);
    ++m.window_enumerations;
    for (size_t i = 0; i < m.windows.size(); ++i) {
        if (m.window_open(i) && !visit(Handle(i), context)) return;
    }
}

// WM_GETTEXT copies at most room - 1 characters and a terminator. A hung
// window costs the whole time-out on the clock.
bool ReadWideTitle(Window window, WideChar* buffer, uint32_t capacity, uint32_t timeout_ms) {
    sim::Machine& m = sim::current();
    m.title_read_timeouts.push_back(timeout_ms);
    m.title_read_rooms.push_back(capacity);
    const sim::Window& w = m.windows.at(Index(window));
    if (w.hung) {
        m.clock += static_cast<uint64_t>(timeout_ms) * 10000u;
        return false;
    }
    if (capacity == 0) return true;
    size_t n = w.title.size() < capacity - 1 ? w.title.size() : capacity - 1;
    for (size_t i = 0; i < n; ++i) buffer[i] = w.title[i];
    buffer[n] = 0;
    return true;
}

// The stored caption is there whether or not the window's thread answers, and
// reading it takes no time.
void ReadStoredWideTitle(Window window, WideChar* buffer, uint32_t capacity) {
    sim::Machine& m = sim::current();
    m.caption_read_rooms.push_back(capacity);
    if (capacity == 0) return;
    const sim::Window& w = m.windows.at(Index(window));
    size_t n = w.title.size() < capacity - 1 ? w.title.size() : capacity - 1;
    for (size_t i = 0; i < n; ++i) buffer[i] = w.title[i];
    buffer[n] = 0;
}

// A hung window's thread never gets to what is posted: it stays queued.
bool PostWindowMessage(Window window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    sim::Machine& m = sim::current();
    size_t index = Index(window);
    if (index >= m.windows.size() || !m.window_open(index)) return false;
    m.posted.push_back({index, message, wparam, lparam});
    sim::Window& w = m.windows[index];
    if (message == kWmClose && !w.hung) {
        ++w.close_requests;
        if (!w.ignores_close) w.gone_at = m.clock;
    }
    return true;
}

}  // namespace plat
