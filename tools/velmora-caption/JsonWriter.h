// JSON text for the tool's --json output, written to the output as it is
// made: strings from bytes (UTF-8 where valid, else Latin-1) and numbers in
// their shortest round-trip form.
#pragma once

#include <array>
#include <string_view>
#include <variant>

#include "Output.h"
#include "metadata/MetadataRecord.h"

namespace velmora::tool {

// The record as it is printed: each value under its label, in this order;
// a failed read's record prints every value as the empty text and then its
// message under kErrorLabel.
struct PrintedField {
    std::string_view label;
    std::variant<std::string metadata::ExifRecord::*, double metadata::ExifRecord::*> value;
};

inline constexpr std::string_view kErrorLabel = "Error";

inline constexpr std::array<PrintedField, 34> kPrintedFields{{
    {"Model", &metadata::ExifRecord::model},
    {"Manufacturer", &metadata::ExifRecord::manufacturer},
    {"Software", &metadata::ExifRecord::software},
    {"Artist", &metadata::ExifRecord::artist},
    {"Copyright", &metadata::ExifRecord::copyright},
    {"Date Time", &metadata::ExifRecord::dateTime},
    {"Date Time Original", &metadata::ExifRecord::dateTimeOriginal},
    {"Date Time Digitized", &metadata::ExifRecord::dateTimeDigitized},
    {"Horizontal Resolution", &metadata::ExifRecord::horizontalResolution},
    {"Vertical Resolution", &metadata::ExifRecord::verticalResolution},
    {"Resolution Unit", &metadata::ExifRecord::resolutionUnit},
    {"Orientation", &metadata::ExifRecord::orientation},
    {"Width", &metadata::ExifRecord::width},
    {"Height", &metadata::ExifRecord::height},
    {"Shutter Speed", &metadata::ExifRecord::shutterSpeed},
    {"Aperture", &metadata::ExifRecord::aperture},
    {"Exposure Program", &metadata::ExifRecord::exposureProgram},
    {"Metering Mode", &metadata::ExifRecord::meteringMode},
    {"Focal Length", &metadata::ExifRecord::focalLength},
    {"Subject Distance", &metadata::ExifRecord::subjectDistance},
    {"Light Source", &metadata::ExifRecord::lightSource},
    {"Flash", &metadata::ExifRecord::flash},
    {"ISO Rating", &metadata::ExifRecord::isoRating},
    {"Brightness", &metadata::ExifRecord::brightness},
    {"Exposure Bias", &metadata::ExifRecord::exposureBias},
    {"Maximum Aperture", &metadata::ExifRecord::maximumAperture},
    {"Horizontal CCD Resolution", &metadata::ExifRecord::horizontalCcdResolution},
    {"Vertical CCD Resolution", &metadata::ExifRecord::verticalCcdResolution},
    {"CCD Resolution Unit", &metadata::ExifRecord::ccdResolutionUnit},
    {"Image Sensor Type", &metadata::ExifRecord::imageSensorType},
    {"Compressed Bits Per Pixel", &metadata::ExifRecord::compressedBitsPerPixel},
    {"Color Space", &metadata::ExifRecord::colorSpace},
    {"Version", &metadata::ExifRecord::version},
    {"Flash Pix Version", &metadata::ExifRecord::flashPixVersion},
}};

// A JSON string literal of UTF-8 text, quotes included; the quote, the
// backslash and control characters are escaped.
void WriteJsonString(Output& out, std::string_view utf8);
// A JSON string literal of bytes read from a file: UTF-8 where they are
// valid UTF-8, else Latin-1.
void WriteJsonText(Output& out, std::string_view bytes);
// A JSON number in its shortest round-trip form; null when the number is
// not finite.
void WriteJsonNumber(Output& out, double value);
// The record of a read as a JSON object: its values under their labels, in
// their order; a failed read's values as empty texts, then its message.
void WriteJsonRecord(Output& out, const metadata::ReadResult& read);

}  // namespace velmora::tool
