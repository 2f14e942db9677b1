#pragma once
// Texts inside album files. Files written here hold UTF-8; files written on Windows hold the
// Windows code page (1252). Stored bytes are kept as they are and only decoded for showing, so
// a text the user does not change goes back to its file unchanged.
#include <string>
#include <string_view>

namespace pv {

// The stored text as UTF-8: itself when it is valid UTF-8, else read as Windows-1252.
std::string StoredTextUtf8(std::string_view stored);

// Takes an edited text (UTF-8) into stored, which keeps its own bytes when the edit reads the
// same as they do.
void UpdateStoredText(std::string& stored, const std::string& edited);

} // namespace pv
