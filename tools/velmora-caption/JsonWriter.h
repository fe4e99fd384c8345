// JSON text for the tool's --json output, written to the output as it is
// made: strings from bytes (UTF-8 where valid, else Latin-1) and numbers in
// their shortest round-trip form.
#pragma once

#include <string_view>

#include "Output.h"
#include "metadata/MetadataRecord.h"

namespace velmora::tool {

// A JSON string literal of UTF-8 text, quotes included; the quote, the
// backslash and control characters are escaped.
void WriteJsonString(Output& out, std::string_view utf8);
// A JSON string literal of bytes read from a file: UTF-8 where they are
// valid UTF-8, else Latin-1.
void WriteJsonText(Output& out, std::string_view bytes);
// A JSON number in its shortest round-trip form; null when the number is
// not finite.
void WriteJsonNumber(Output& out, double value);
// The record as a JSON object in the record's own key order.
void WriteJsonRecord(Output& out, const metadata::Dictionary& record);

}  // namespace velmora::tool
