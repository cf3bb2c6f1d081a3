// Closing the maker's running applications before their files are replaced:
// one close request to the main window, then a bounded wait for it to go.
// Nothing is ended by force, and the caller is not told whether it went.
#include "apps/close_wait.h"
#include "frame/application.h"
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/property.h"
#include "frame/text.h"
#include "platform/message_box.h"

namespace {

const uint32_t kApplicationIdCapacity = 64;

// Titles are read with room for 255 wide characters into 256.
const uint32_t kTitleCapacity = 256;
const uint32_t kTitleRoom = 255;
// A window whose thread is busy or stuck must not hold up the search for ever:
// it gets this long to answer, then its stored caption is read instead.
const uint32_t kTitleReadTimeoutMs = 1000;
const plat::WideChar kHoltrunMark[] = u" - Holtrun";

// The prompt is built in 256 characters; the product name appears twice.
const uint32_t kPromptCapacity = 256;
const char kPromptMiddle[] = " must closed in order to continue with patch process.\nWould you like to close ";
const char kPromptEnd[] = " now?\n";
const uint32_t kNameRoom = (kPromptCapacity - 1 - (sizeof(kPromptMiddle) - 1) - (sizeof(kPromptEnd) - 1)) / 2;

const int16_t kNoWindow = 0;
const int16_t kCancelled = -1;
const int16_t kCloseAttempted = 1;

bool WideContains(const plat::WideChar* text, const plat::WideChar* part) {
    for (; *text != 0; ++text) {
        uint32_t i = 0;
        while (part[i] != 0 && text[i] == part[i]) ++i;
        if (part[i] == 0) return true;
    }
    return false;
}

struct TitleSearch {
    plat::WideChar captured[kTitleCapacity];
    bool found;
};

bool TakeHoltrunTitle(plat::Window window, void* context) {
    TitleSearch* search = static_cast<TitleSearch*>(context);
    plat::WideChar title[kTitleCapacity] = {};
    // The window is asked first, as a window may answer with a title other
    // than its stored caption; one that does not answer in time is still known
    // by the caption the system keeps for it, read without asking it, in the
    // same room.
    if (!plat::ReadWideTitle(window, title, kTitleRoom, kTitleReadTimeoutMs)) {
        plat::ReadStoredWideTitle(window, title, kTitleRoom);
    }
    title[kTitleCapacity - 1] = 0;
    if (!WideContains(title, kHoltrunMark)) return true;
    for (uint32_t i = 0; i < kTitleCapacity; ++i) search->captured[i] = title[i];
    search->found = true;
    return false;
}

// "<name> must closed ... close <name> now?\n", the name shortened by whole
// characters so the text fits; the name is never read as a format.
void BuildPrompt(const char* name, char* prompt) {
    char shown[kPromptCapacity];
    rov::TextCopyPrefix(shown, sizeof(shown), name, rov::TextFitLength(name, kNameRoom));
    rov::TextCopy(prompt, kPromptCapacity, shown);
    rov::TextAppend(prompt, kPromptCapacity, kPromptMiddle);
    rov::TextAppend(prompt, kPromptCapacity, shown);
    rov::TextAppend(prompt, kPromptCapacity, kPromptEnd);
}

}  // namespace

uint32_t body::CloseApplication(plat::InstallerHandle session) {
    char app[kApplicationIdCapacity];
    if (!rov::ReadProperty(session, rov::reader::CloseApplication, "QKAPPLICATION", app, sizeof(app))) return 0;
    const cat::ApplicationInfo* info = rov::FindApplication(app);
    if (info == nullptr) return 0;
    const cat::MainWindow& main = info->main_window;
    if (main.by == cat::MainWindowBy::Class) {
        rov::CloseAndWait(rov::WindowCriterion::Class(cat::kWindowClassName[main.window_class]));
    } else if (main.by == cat::MainWindowBy::Title) {
        rov::CloseAndWait(rov::WindowCriterion::Title(main.title));
    }
    return 0;
}

int16_t body::CloseApplication_VantyxKeyToVANTYX_Patch() {
    rov::CloseAndWait(rov::WindowCriterion::Class(cat::kWindowClassName[cat::WC_VANTYX]));
    return 0;
}

int16_t body::CloseHoltrunPatch(const char* product_name) {
    TitleSearch search = {};
    plat::EnumerateTopWindows(TakeHoltrunTitle, &search);
    if (!search.found) return kNoWindow;

    const char* name = product_name != nullptr ? product_name : "";
    char prompt[kPromptCapacity];
    BuildPrompt(name, prompt);
    if (plat::ShowMessageBox(prompt, name, plat::kMbOkCancel) == plat::kIdCancel) return kCancelled;

    // The window is looked for again by the title it had: a window renamed
    // meanwhile is not found, and nothing is asked of it.
    rov::CloseAndWait(rov::WindowCriterion::WideTitle(search.captured));
    return kCloseAttempted;
}
