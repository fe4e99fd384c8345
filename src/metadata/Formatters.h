// Code-to-word formatters of the metadata record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::metadata {

// Maps codes read from a picture to display words, and version bytes to numbers. A code without
// words gives the empty text and an unmatched version gives 0, so callers need no check
// beforehand.
std::string EXIFOrientation(std::int32_t code);
std::string EXIFResUnit(std::int32_t code);
std::string EXIFCCDResUnit(std::int32_t code);
std::string EXIFExProgram(std::int32_t code);
std::string EXIFMeteringMode(std::int32_t code);
std::string EXIFLightSource(std::int32_t code);
std::string EXIFFlash(std::int32_t code);
std::string EXIFColorSpace(std::int32_t code);
std::string EXIFImageSensor(std::int32_t code);
double EXIFVersion(std::string_view fourBytes);
double EXIFFlashVersion(std::string_view fourBytes);

}  // namespace velmora::metadata
