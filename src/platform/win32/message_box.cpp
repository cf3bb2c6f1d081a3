// Message boxes: user32.
#include <windows.h>

#include "platform/message_box.h"

namespace plat {

int32_t ShowMessageBox(const char* text, const char* caption, uint32_t type) {
    return MessageBoxA(nullptr, text, caption, type);
}

}  // namespace plat
