// The caption composer: a picture's metadata record and its file name to the
// two-line French caption, plain or in forum BBcode. Pure: the desktop
// program and the companion tool both call it.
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
    bool withUrl = false;  // the "[img]" line (BBcode form only)
    std::string baseUrl;   // UTF-8, joined to the file name unchanged
};

// A picture's caption, or why it has none.
struct Caption {
    // The caption (UTF-8, lines separated by one carriage return), or
    // "Error: " and the read's message.
    std::string text;
    std::optional<metadata::ReadError> error;

    bool Failed() const { return error.has_value(); }
};

// The caption of a record. fileName is the file's name as bytes.
std::string ComposeCaption(const metadata::ExifRecord& record,
                           std::string_view fileName,
                           const CaptionOptions& options);

// The caption of a read: its record's, or the read's error.
Caption CaptionOf(const metadata::ReadResult& read, std::string_view fileName, const CaptionOptions& options);

// Reads the file and gives its caption (or its error).
Caption CaptionForFile(const metadata::FileRef& file, const CaptionOptions& options);

// Trims a number written with a decimal comma whose fraction is zero.
std::string TrimZeroFraction(std::string_view text);

}  // namespace velmora::intake
