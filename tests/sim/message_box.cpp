// Message boxes of the simulated machine: each is recorded with its exact text,
// caption and type, and answered from the test's list (IDOK once it runs out);
// while it is open the machine may change as the test says.
#include "platform/message_box.h"
#include "sim/machine.h"

namespace plat {

int32_t ShowMessageBox(const char* text, const char* caption, uint32_t type) {
    sim::Machine& m = sim::current();
    m.message_boxes.push_back({text == nullptr ? "" : text, caption == nullptr ? "" : caption, type});
    if (m.deferred) return kIdCancel;
    if (m.while_message_box) m.while_message_box(m);
    size_t answered = m.message_boxes.size() - 1;
    return answered < m.message_box_answers.size() ? m.message_box_answers[answered] : kIdOk;
}

}  // namespace plat
