// Bytes read from files become Unicode text here: bytes that are valid UTF-8
// are read as UTF-8, any other as Latin-1. The one UTF-8 decoder and encoder
// of the program (the desktop program's command line uses them too).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::metadata {

// The length of the well-formed UTF-8 sequence at the start of bytes, with
// its code point in point; 0 when the bytes do not begin with one.
std::size_t Utf8Sequence(std::string_view bytes, char32_t& point);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t point);

bool IsValidUtf8(std::string_view bytes);
// UTF-8 text of the bytes: unchanged when valid UTF-8, else Latin-1 decoded.
std::string BytesToUtf8(std::string_view bytes);

}  // namespace velmora::metadata
