// Which DirectX release is installed, read from the file versions of DirectX's
// files in the system directory without loading any of them.
#pragma once

#include "platform/types.h"

namespace rov {

struct DirectXVersion {
    uint32_t major;  // 0 when nothing was found, else 1, 2, 3, 5, 6, 7, 8 or 9
    uint32_t minor;  // 0, 1 or 2
    char letter;     // ' ' for none, else 'a', 'b' or 'c'
};

// Walks the release ladder. Every path fills all three fields; a machine without
// a system directory or without any DirectX file gives 0, 0, ' '.
void DetectDirectXVersion(DirectXVersion* found);

}  // namespace rov
