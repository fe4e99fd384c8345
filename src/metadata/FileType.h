// File type detection by signature, name extension and type code.
#pragma once

#include <string>
#include <string_view>

namespace velmora::metadata {

class BinaryStream;
class FileRef;

// The file's four-character type code ("JPEG", "TIFF", "8BPS", "EPSF",
// "SGI ", ...), told from a stream open on its data (the reader's own, so
// the file is opened once), else from its name or its own type code; "Error"
// when a read fails, else the empty text. The stream is left at position 0,
// its byte order as it was. fromData, when given, tells whether the file's
// bytes decided (the signature tests).
std::string DetectFileType(BinaryStream& stream, const FileRef& file, bool* fromData = nullptr);

// Hexadecimal text to the bytes it spells ("4D4D002A" -> 4D 4D 00 2A,
// "ABC" -> AB 0C).
std::string HexToBytes(std::string_view hex);

}  // namespace velmora::metadata
