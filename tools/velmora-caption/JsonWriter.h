// JSON text for the tool's --json output: strings from bytes (UTF-8 where
// valid, else Latin-1) and numbers in their shortest round-trip form.
#pragma once

#include <string>
#include <string_view>

#include "metadata/MetadataRecord.h"

namespace velmora::tool {

// Appends a JSON string literal of UTF-8 text, quotes included; the quote,
// the backslash and control characters are escaped.
void AppendJsonString(std::string& out, std::string_view utf8);
// Appends a JSON string literal of bytes read from a file: UTF-8 where
// they are valid UTF-8, else Latin-1.
void AppendJsonText(std::string& out, std::string_view bytes);
// Appends a JSON number in its shortest round-trip form; null when the
// number is not finite.
void AppendJsonNumber(std::string& out, double value);
// Appends the record as a JSON object in the record's own key order.
void AppendJsonRecord(std::string& out, const metadata::Dictionary& record);

}  // namespace velmora::tool
