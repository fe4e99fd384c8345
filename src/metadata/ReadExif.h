// The TIFF/EXIF directory reader: a picture file to its metadata record.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "metadata/FileRef.h"
#include "metadata/MetadataRecord.h"

namespace velmora::metadata {

class BinaryStream;

// The five messages of a failed read, under the key "Error".
inline constexpr std::string_view kErrFileNotFound = "File wasn't found";
inline constexpr std::string_view kErrFolder = "Can't get folder info";
inline constexpr std::string_view kErrAlias = "Can't get alias file info";
inline constexpr std::string_view kErrNoExif = "File does not contain EXIF info";
inline constexpr std::string_view kErrReading = "Error reading EXIF info";

// Reads the file (none: "File wasn't found") and returns the module's
// current record (Info), never none. The early checks (no file, a folder, an
// alias) add their error to the current record, a fresh reset when there is
// none; every other read replaces it: by the values read, or by the reset
// and the error.
Record ReadExif(const FileRef* file);
inline Record ReadExif(const std::optional<FileRef>& file) { return ReadExif(file ? &*file : nullptr); }

// Position of the TIFF header counted from 1, or -1. Sets the stream's byte
// order when it finds the header by search.
std::int64_t FindTiffHeader(BinaryStream& stream, std::string_view fileType);
// A rational at the stream's position: numerator / denominator when the
// denominator is greater than 0, else 0. Always reads 8 bytes.
double ReadRational(BinaryStream& stream);

}  // namespace velmora::metadata
