// The metadata record: the 34 values that a read of a picture gives, and
// the five ways a read fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::metadata {

// The values of a read, in the order in which the tool prints them. Texts are
// the file's bytes, trimmed; numbers are doubles. A value that the picture
// lacks is 0 or the empty text (a formatted text: the formatter's words for
// 0, for the flash those for -1).
struct ExifRecord {
    std::string model;
    std::string manufacturer;
    std::string software;
    std::string artist;
    std::string copyright;
    std::string dateTime;
    std::string dateTimeOriginal;
    std::string dateTimeDigitized;
    double horizontalResolution = 0;  // rounded to 3 decimals
    double verticalResolution = 0;    // rounded to 3 decimals
    std::string resolutionUnit;
    std::string orientation;
    double width = 0;
    double height = 0;
    double shutterSpeed = 0;  // the exposure in seconds, rounded to 5 decimals
    double aperture = 0;      // the f-number, rounded to 3 decimals
    std::string exposureProgram;
    std::string meteringMode;
    double focalLength = 0;  // millimetres, rounded to 3 decimals
    double subjectDistance = 0;
    std::string lightSource;
    std::string flash;
    double isoRating = 0;
    double brightness = 0;               // rounded to 3 decimals
    double exposureBias = 0;             // exposure steps
    double maximumAperture = 0;          // rounded to 3 decimals
    double horizontalCcdResolution = 0;  // rounded to 3 decimals
    double verticalCcdResolution = 0;    // rounded to 3 decimals
    std::string ccdResolutionUnit;
    std::string imageSensorType;
    double compressedBitsPerPixel = 0;  // rounded to 3 decimals
    std::string colorSpace;
    double version = 0;
    double flashPixVersion = 0;
    // The lens that the picture names (LensModel), trimmed as the model is.
    // No value of the printed record: the tool prints it apart when asked.
    std::string lens;

    friend bool operator==(const ExifRecord&, const ExifRecord&) = default;
};

// Why a read gave no record.
enum class ReadError : std::uint8_t {
    FileNotFound,  // the path names nothing
    Folder,        // the path names a folder
    Alias,         // the path names a macOS alias file
    NoExif,        // no TIFF header, or its main directory points to no EXIF directory
    Reading,       // a file or stream operation failed during the read
};

// The message of a failed read, as the user reads it.
constexpr std::string_view Message(ReadError error) {
    switch (error) {
    case ReadError::FileNotFound: return "File wasn't found";
    case ReadError::Folder: return "Can't get folder info";
    case ReadError::Alias: return "Can't get alias file info";
    case ReadError::NoExif: return "File does not contain EXIF info";
    case ReadError::Reading: return "Error reading EXIF info";
    }
    return {};
}

// What one read of a file gives: the values, or why there are none (then
// every value is 0 or empty).
struct ReadResult {
    ExifRecord values;
    std::optional<ReadError> error;

    bool Failed() const { return error.has_value(); }
};

}  // namespace velmora::metadata
