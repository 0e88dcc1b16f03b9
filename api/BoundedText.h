// Bounded copies of ANSI text into fixed fields.
#pragma once

// Copies text into out, at most size - 1 bytes without splitting a double-byte character of the
// ANSI code page, and ends it with a NUL. size is at least 1.
void CopyTextBounded(char* out, unsigned int size, const char* text);
