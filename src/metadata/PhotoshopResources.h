// EXIF data kept as Photoshop image resource 1058: in the image resources of
// a Photoshop document, in the hexadecimal resource block of an EPS file, or
// in a file's resource fork.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::metadata {

class BinaryStream;
class FileRef;

// The offset of resource 1058's first data byte in a Photoshop document, or
// none when a block that is not "8BIM" comes first. Reads most significant
// byte first.
std::optional<std::int64_t> PhotoshopExifPosition(BinaryStream& stream);
// The hexadecimal digits of an EPS file's image resource block, without line
// prefixes and line ends.
std::string EpsResourceBlockHex(BinaryStream& stream);
// The bytes of resource 1058 in that hexadecimal text, or the empty text.
std::string ExifFromResourceBlockHex(std::string_view irbHex);
// The bytes of resource "8BIM" 1058 of the file's resource fork, or empty.
std::string ForkExifResource(const FileRef& file);

}  // namespace velmora::metadata
