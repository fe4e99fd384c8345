#include "Output.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace velmora::tool {

Output::Output() : buffer_(new char[kFlushAt]) {}

Output::Output(std::FILE* file) : file_(file), buffer_(new char[kFlushAt]) {
    // The buffer here is the only one: each write reaches the system at
    // once, and its error with it.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

void Output::AppendFlushing(std::string_view text) {
    Flush();
    if (text.size() < kFlushAt) {
        std::copy(text.begin(), text.end(), buffer_.get());
        size_ = text.size();
    } else {
        Write(text);  // a long piece goes out as it is, without a copy
    }
}

void Output::Flush() {
    Write(std::string_view(buffer_.get(), size_));
    size_ = 0;
}

void Output::Write(std::string_view bytes) {
    if (bytes.empty() || error_ != 0) return;
    if (file_ == nullptr) {
        text_.append(bytes);
        return;
    }
    const auto write = [&] {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) error_ = errno != 0 ? errno : EIO;
    };
    if (around_) {
        around_(write);
    } else {
        write();
    }
}

std::string Output::Take() {
    Flush();
    return std::exchange(text_, {});
}

bool Output::Finish() {
    Flush();
    if (file_ == nullptr) return true;
    errno = 0;
    // A standard output that was closed from the start fails here with
    // EBADF; had anything been written, that write would have failed.
    if (std::fclose(file_) != 0 && error_ == 0 && errno != EBADF) error_ = errno != 0 ? errno : EIO;
    return error_ == 0;
}

}  // namespace velmora::tool
