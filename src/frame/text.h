// Text helpers over fixed buffers, walking ANSI text by character.
//
// Every helper that writes takes the buffer's capacity (terminator included) and
// never writes past it: a text that does not fit is refused (false) and the
// buffer then holds an empty text, so a half-built path is never used.
#pragma once

#include "platform/types.h"

namespace rov {

// Equal without regard to letter case; double-byte characters compare exactly.
bool TextEqualNoCase(const char* a, const char* b);

// Equal byte for byte (case-sensitive).
bool TextEqual(const char* a, const char* b);

// text ends in suffix, compared without regard to letter case, and the suffix
// starts on a character boundary of text (a trail byte never starts it).
bool TextEndsWithNoCase(const char* text, const char* suffix);

// First occurrence of needle that starts on a character boundary, or nullptr.
const char* TextFind(const char* haystack, const char* needle);

// Last occurrence of a single-byte character that is not a trail byte, or nullptr.
const char* TextFindLast(const char* text, char c);
// The same in a text the caller owns, for cutting it at the character found.
inline char* TextFindLast(char* text, char c) {
    return const_cast<char*>(TextFindLast(static_cast<const char*>(text), c));
}

// Upper-cases single-byte characters in place; double-byte characters stay.
void TextUpper(char* text);

uint32_t TextLength(const char* text);

// dest = source / dest += source, within capacity; false (and dest = "") when it does not fit.
bool TextCopy(char* dest, uint32_t capacity, const char* source);
bool TextAppend(char* dest, uint32_t capacity, const char* source);

// dest = the pieces one after another, within capacity; false (and dest = "")
// when the whole does not fit, so a path or command is never used cut short.
bool TextJoin(char* dest, uint32_t capacity, const char* const* pieces, uint32_t count);
template <uint32_t N>
bool TextJoin(char* dest, uint32_t capacity, const char* const (&pieces)[N]) {
    return TextJoin(dest, capacity, pieces, N);
}

// Bytes of the longest start of text made of whole characters and at most limit bytes long.
uint32_t TextFitLength(const char* text, uint32_t limit);

// dest = the first count bytes of source; count must end on a character boundary.
bool TextCopyPrefix(char* dest, uint32_t capacity, const char* source, uint32_t count);

}  // namespace rov
