// Character classes of the system's ANSI code page.
//
// Texts are 8-bit in the ANSI code page, which may be a double-byte one (932,
// 936, 949, 950): a lead byte starts a two-byte character whose trail byte may
// look like a backslash or a letter. The library walks texts with these two
// operations and never folds or splits a trail byte.
#pragma once

#include "platform/types.h"

namespace plat {

// True when c starts a double-byte character (IsDBCSLeadByte).
bool IsLeadByte(unsigned char c);

// Upper case of one single-byte character in the ANSI code page (CharUpperBuffA
// on one byte); characters without case come back unchanged.
unsigned char UpperChar(unsigned char c);

}  // namespace plat
