#include "Output.h"

#include <algorithm>
#include <cerrno>

namespace velmora::tool {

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
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) error_ = errno != 0 ? errno : EIO;
}

bool Output::Finish() {
    Flush();
    errno = 0;
    // A standard output that was closed from the start fails here with
    // EBADF; had anything been written, that write would have failed.
    if (std::fclose(file_) != 0 && error_ == 0 && errno != EBADF) error_ = errno != 0 ? errno : EIO;
    return error_ == 0;
}

}  // namespace velmora::tool
