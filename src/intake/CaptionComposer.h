// The caption composer: a metadata record and a file name to the two-line
// French caption, plain or in forum BBcode. Pure: the desktop program and
// the companion tool both call it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "metadata/MetadataRecord.h"

namespace velmora::metadata {
class FileRef;
}

namespace velmora::intake {

enum class CaptionForm { Plain, BBcode };

struct CaptionOptions {
    CaptionForm form = CaptionForm::BBcode;
    bool withUrl = false;  // g_ButtURL: the "[img]" line (BBcode form only)
    std::string baseUrl;   // g_URLimage, UTF-8, joined to the file name unchanged
};

// "Error: " + the record's message, or the caption (UTF-8, lines separated
// by one carriage return). fileName is the file's name as bytes.
std::string ComposeCaption(const metadata::Dictionary& record,
                           std::string_view fileName,
                           const CaptionOptions& options);

// Reads the file with ReadExif and composes its caption (or its error).
std::string CaptionForFile(const metadata::FileRef* file, const CaptionOptions& options);

// Trims a number written with a decimal comma whose fraction is zero.
std::string TrimZeroFraction(std::string_view text);

}  // namespace velmora::intake
