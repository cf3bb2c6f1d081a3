// Every export, made from the entry list: the entry's body inside the call's
// own bindings of the system libraries (platform/bound_libraries.h), released
// as it returns. The bodies return on many paths; this is the one place all of
// them pass.
#include "frame/entries.h"
#include "platform/bound_libraries.h"

#define ROV_ARGS_CA session
#define ROV_ARGS_I16_0
#define ROV_ARGS_I16_1 text
#define ROV_ARGS_I32_0
#define ROV_ARGS_I32_1 text
#define ROV_ARGS_I32_2 text1, text2
#define ROV_ARGS_TXT_0
#define ROV_ARGS_TXT_1 text

#define ROV_DEFINE_EXPORT(name, bytes, kind)           \
    extern "C" ROV_SIGNATURE_##kind(ROV_ENTRY, name) { \
        plat::BeginCall();                             \
        auto result = body::name(ROV_ARGS_##kind);     \
        plat::EndCall();                               \
        return result;                                 \
    }
ROV_ENTRIES(ROV_DEFINE_EXPORT)
