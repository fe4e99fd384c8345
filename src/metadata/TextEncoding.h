// Bytes read from files become Unicode text here: bytes that are valid UTF-8
// are read as UTF-8, any other as Latin-1.
#pragma once

#include <string>
#include <string_view>

namespace velmora::metadata {

bool IsValidUtf8(std::string_view bytes);
// UTF-8 text of the bytes: unchanged when valid UTF-8, else Latin-1 decoded.
std::string BytesToUtf8(std::string_view bytes);

}  // namespace velmora::metadata
