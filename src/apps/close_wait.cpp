#include "apps/close_wait.h"

#include "platform/clock.h"

namespace rov {

namespace {

plat::Window Find(const WindowCriterion& c) {
    switch (c.kind) {
        case WindowCriterion::ByClass:
            return plat::FindTopWindowByClass(c.text);
        case WindowCriterion::ByTitle:
            return plat::FindTopWindowByTitle(c.text);
        default:
            return plat::FindTopWindowByWideTitle(c.wide);
    }
}

}  // namespace

void CloseAndWait(const WindowCriterion& criterion) {
    bool requested = false;
    // At most kCloseMaxPauses + 1 look-ups (31) with kCloseMaxPauses pauses (30) between them.
    for (uint32_t lookups = 1;; ++lookups) {
        plat::Window window = Find(criterion);
        if (window == nullptr) return;
        // Asked once only: a second window of the same kind is waited for, never asked.
        // Whether the request could be posted changes nothing: the wait is the same.
        if (!requested) {
            plat::PostWindowMessage(window, plat::kWmClose, 0, 0);
            requested = true;
        }
        if (lookups > kCloseMaxPauses) return;
        plat::SleepFor(kClosePauseMs);
    }
}

}  // namespace rov
