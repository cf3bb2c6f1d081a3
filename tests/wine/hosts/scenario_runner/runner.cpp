/*
 * Makes a scenario's call on a library entry and supplies the scripted answers to its message
 * boxes.
 */
#include "runner.h"

#include "host/entry_info.h"
#include "host_util.h"

namespace runner {

std::vector<int32_t> g_box_answers;

// A numeric result is zero-extended, so -1 comes back as 0xFFFFFFFF even in 64 bits.
uintptr_t CallEntry(FARPROC entry, const scn::EntryInfo& e, MSIHANDLE session, const std::vector<const char*>& texts) {
    rov::Result r = rov::Call(reinterpret_cast<void*>(entry), e, session, texts.data(), texts.size());
    return rov::HasTextResult(e) ? reinterpret_cast<uintptr_t>(r.text)
                                 : static_cast<uintptr_t>(static_cast<uint32_t>(r.number));
}

// The pointers borrow the strings inside call, which must outlive them.
std::vector<const char*> Texts(const scn::Call& call) {
    std::vector<const char*> texts;
    for (const auto& a : call.args) texts.push_back(a ? a->c_str() : nullptr);
    return texts;
}

int AnswerBox(const char*, const char*) {
    const size_t n = static_cast<size_t>(host::g_box_count);  // this box included
    // With two answers, box 2 takes index 1 and box 3 gets IDOK.
    return n >= 1 && n - 1 < g_box_answers.size() ? g_box_answers[n - 1] : IDOK;
}

}  // namespace runner
