// A guard against structured exceptions (access violations and the like raised
// by system code), for the few calls that must not take the installation down.
#pragma once

#include "platform/types.h"

namespace plat {

typedef int32_t (*GuardedBody)(void* context);

/// Calls body(context) and gives back its result. When a structured exception is
/// raised anywhere inside body (in the body itself or in a system library it calls)
/// and nothing deeper handles it, the exception goes no further: the frames inside
/// body are abandoned, and RunGuarded gives 0. Handlers deeper down still see their
/// own exceptions first, as with __try/__except around the body.
///
/// Abandoned frames run no destructors and release nothing, so a body holds no
/// resource of its own: open handles before RunGuarded and close them after it.
int32_t RunGuarded(GuardedBody body, void* context);

}  // namespace plat
