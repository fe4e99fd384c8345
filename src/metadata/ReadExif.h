// The TIFF/EXIF directory reader: a picture file to its metadata record.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "metadata/FileRef.h"
#include "metadata/MetadataRecord.h"

namespace velmora::metadata {

class BinaryStream;

// Reads the file: its values, or why it has none. A read depends on the
// file alone, so different files may be read on several threads at once
// (each with its own FileRef).
ReadResult ReadExif(const FileRef& file);

// Offset of the TIFF header from the stream's start, or none. Sets the
// stream's byte order when it finds the header by search.
std::optional<std::int64_t> FindTiffHeader(BinaryStream& stream, std::string_view fileType);
// A rational at the stream's position: numerator / denominator when the
// denominator is greater than 0, else 0. Always reads 8 bytes.
double ReadRational(BinaryStream& stream);

}  // namespace velmora::metadata
