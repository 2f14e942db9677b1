#pragma once
// UTF-8, the program's text inside: one reader and one writer of code points for every place
// that needs them (stored album texts, disc names).
#include <string>
#include <string_view>

namespace pv {

// Decodes the sequence at text[i] and moves i past it: the code point, or -1 for a byte that
// starts no valid sequence (overlong forms, surrogates and values past U+10FFFF included);
// i then moves past that one byte only.
long DecodeUtf8(std::string_view text, size_t& i);

bool IsValidUtf8(std::string_view text);

void AppendUtf8(std::string& out, char32_t c);

// Bytes of the Windows code page 1252 (where the program's files were first written) as UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);

} // namespace pv
