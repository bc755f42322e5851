#pragma once
// UTF-8 <-> UTF-16 conversion for strings that cross into Java. Java strings are UTF-16; the JNI
// "UTF" functions take *modified* UTF-8 (no 4-byte sequences, NUL as two bytes), which standard
// UTF-8 text from the game or from a remote file is not. Converting ourselves and handing UTF-16
// to NewString keeps every valid string intact and never feeds the VM malformed bytes.
// Pure functions; any thread.
#include <string>
#include <string_view>

namespace eng {
namespace jni {

// Decodes standard UTF-8. Each maximal ill-formed subsequence (stray continuation byte, truncated
// sequence, overlong form, encoded surrogate, value above U+10FFFF, bytes F5..FF) becomes one
// U+FFFD; NUL bytes are kept as U+0000. Characters above the BMP become surrogate pairs.
std::u16string utf8ToUtf16(std::string_view utf8);

// Encodes UTF-16 as standard UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// The UTF-8 text that Java will see for these bytes (invalid parts replaced by U+FFFD).
inline std::string sanitizeUtf8(std::string_view utf8) { return utf16ToUtf8(utf8ToUtf16(utf8)); }

}  // namespace jni
}  // namespace eng
