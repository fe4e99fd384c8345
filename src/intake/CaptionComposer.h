// The caption composer: a picture's metadata record and its file name to a
// two-line caption, plain or with the tags of a forum (BBcode, Markdown or
// HTML), in one of five languages (French by default). Pure: the desktop
// program and the companion tool both call it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/MetadataRecord.h"

namespace velmora::metadata {
class FileRef;
}

namespace velmora::intake {

// Plain text, or the tags of one kind of forum.
enum class CaptionForm { Plain, BBcode, Markdown, Html };

enum class CaptionLanguage { French, English, German, Spanish, Italian };

// The names by which the tool's options and the preferences file give the
// forms ("plain", "bbcode", "markdown", "html") and the languages ("fr",
// "en", "de", "es", "it"); a name is read ignoring the case of its letters.
std::string_view FormName(CaptionForm form);
std::optional<CaptionForm> FormNamed(std::string_view name);
std::string_view LanguageName(CaptionLanguage language);
std::optional<CaptionLanguage> LanguageNamed(std::string_view name);

struct CaptionOptions {
    CaptionForm form = CaptionForm::BBcode;
    bool withUrl = false;  // the picture line (the tagged forms only)
    std::string baseUrl;   // UTF-8, joined to the file name
    CaptionLanguage language = CaptionLanguage::French;
    bool withLens = false;  // the lens piece, when the picture names its lens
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

// Several pictures' captions as one text, in their order, joined by one
// empty line (in HTML an empty line that reads "<br>", after a "<br>" that
// ends the caption before it).
std::string JoinCaptions(const std::vector<std::string>& captions, CaptionForm form);

// Trims a number written with a decimal comma whose fraction is zero.
std::string TrimZeroFraction(std::string_view text);

}  // namespace velmora::intake
