// The shipped header compiles as C++ too, and declares what the entry list says.
#include "rovendal.h"

#include <type_traits>

static_assert(std::is_same<decltype(&GetProductInstallState), unsigned int(ROVENDAL_CALL*)(unsigned long)>::value,
              "a custom action takes the installer handle and returns a status");
static_assert(std::is_same<decltype(&VANTYXFeatureCheck), int(ROVENDAL_CALL*)(const char*, const char*)>::value,
              "a plain entry takes its texts");
static_assert(std::is_same<decltype(&CheckPresviaVersion), short(ROVENDAL_CALL*)()>::value, "16-bit result");
static_assert(std::is_same<decltype(&GetUserAppDir), const char*(ROVENDAL_CALL*)(const char*)>::value, "text result");
