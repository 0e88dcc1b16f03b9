// Walks over text of the ANSI code page, character by character, so that the trail byte of a
// double-byte character is never taken for the single-byte character it happens to equal.
#pragma once

#include <windows.h>

namespace win32 {

// The last backslash of text; null when there is none.
inline char* LastBackslash(char* text) {
    char* last = nullptr;
    for (char* p = text; *p; p = CharNextA(p)) {
        if (*p == '\\') last = p;
    }
    return last;
}

}  // namespace win32
