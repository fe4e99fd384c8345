// The hand-over message, the same on every system.
#include "platform/HandOver.h"

namespace velmora::platform::handover {

// The empty check has to come first, since front() on an empty view is undefined. An empty path
// would also read as the end marker, and a NUL inside one would split it in two.
bool AcceptablePath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathBytes || path.find('\0') != std::string_view::npos) return false;
    return path.front() == '/';
}

// Checks nothing itself, so the paths must already be acceptable and within the limits, as
// Messages sees to. "/a" and "/b" become the header, "/a", NUL, "/b", NUL, NUL; an empty list
// becomes the header and one NUL.
std::string EncodeMessage(const std::vector<std::string>& paths) {
    std::string message(kHeader);
    for (const std::string& path : paths) {
        message += path;
        message += '\0';
    }
    message += '\0';
    return message;
}

bool Complete(std::string_view buffer) {
    // Paths are never empty and hold no NUL, so two NULs in a row (or a NUL
    // right after the header) can only be the end.
    if (buffer.size() <= kHeader.size() || buffer.back() != '\0') return false;
    // The length is given because a plain literal would end at its first NUL.
    return buffer.size() == kHeader.size() + 1 || buffer.ends_with(std::string_view("\0\0", 2));
}

std::optional<std::vector<std::string>> DecodeMessage(std::string_view message) {
    if (message.size() > kMaxMessageBytes || !message.starts_with(kHeader)) return std::nullopt;
    std::vector<std::string> paths;
    std::size_t at = kHeader.size();
    for (;;) {
        const std::size_t end = message.find('\0', at);
        if (end == std::string_view::npos) return std::nullopt;  // no end marker
        // No bytes before this NUL means an empty path, which only the end marker can be.
        if (end == at) {
            // The end marker, which must close the message.
            if (end + 1 != message.size()) return std::nullopt;
            return paths;
        }
        const std::string_view path = message.substr(at, end - at);
        // Counted before the append, so path 1000 is taken and path 1001 refuses the whole
        // message.
        if (!AcceptablePath(path) || paths.size() >= kMaxPaths) return std::nullopt;
        paths.emplace_back(path);
        at = end + 1;
    }
}

std::optional<std::vector<std::string>> Messages(const std::vector<std::string>& paths) {
    std::vector<std::string> messages;
    std::vector<std::string> batch;
    std::size_t bytes = kHeader.size() + 1;
    for (const std::string& path : paths) {
        if (!AcceptablePath(path)) return std::nullopt;
        if (batch.size() == kMaxPaths || bytes + path.size() + 1 > kMaxMessageBytes) {
            messages.push_back(EncodeMessage(batch));
            batch.clear();
            bytes = kHeader.size() + 1;
        }
        batch.push_back(path);
        bytes += path.size() + 1;
    }
    // No paths at all: the one message without any.
    if (!batch.empty() || messages.empty()) messages.push_back(EncodeMessage(batch));
    return messages;
}

}  // namespace velmora::platform::handover
