// What the library entry does at load: seed the stack cookie, once per process
// (src/frame/image_guards.c). The Windows DLL only.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void rov_seed_stack_cookie(void);

#ifdef __cplusplus
}
#endif
