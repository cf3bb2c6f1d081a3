// Fuzz runs of the library's entries against the simulated machine.
//
// One input is one call: its first byte chooses the entry among those of the
// target's kinds (taken from the entry list, so new entries join by themselves),
// its second byte the machine's settings, and the rest is drawn, in the order the
// entry asks, by a stager that invents whatever the entry reads on the surfaces
// the target opens. What is not opened stays absent from the machine.
//
// After the call the run stops with a message (a finding) when the entry left a
// key, search, block, device context or Internet handle open, a custom action
// returned other than 0, a text entry handed back no text, a structured
// exception got past the guard, or an entry kept waiting after the machine had
// ended everything it could wait for.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace fuzz {

// Input surfaces a target opens.
enum Surface : unsigned {
    kProperties = 1u << 0,  // installer property values
    kArguments = 1u << 1,   // text arguments of the plain entries
    kRegistry = 1u << 2,    // registry keys and values
    kFiles = 1u << 3,       // files, folder listings and version records
    kWindows = 1u << 4,     // top-level windows (classes, titles, behaviour) and process names
};

// Entry kinds a target calls.
enum Kinds : unsigned {
    kCustomActions = 1u << 0,
    kPlainWithoutText = 1u << 1,
    kPlainWithTexts = 1u << 2,  // one or two texts
    kAllKinds = kCustomActions | kPlainWithoutText | kPlainWithTexts,
};

// Runs one input; a finding aborts the process (libFuzzer then keeps the input).
void Run(const uint8_t* data, size_t size, unsigned kinds, unsigned surfaces);

}  // namespace fuzz
