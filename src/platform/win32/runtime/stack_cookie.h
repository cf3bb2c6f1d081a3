// The stack cookie (stack_cookie.c): the value every protected frame checks,
// and its seeding, which the library entry does at load, once per process.
// The Windows DLL only.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uintptr_t __stack_chk_guard;

void rov_seed_stack_cookie(void);

#ifdef __cplusplus
}
#endif
