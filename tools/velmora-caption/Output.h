// The tool's standard output: one buffer, written out whenever it fills, so
// that the captions of many files cost one system call per buffer and a
// line of any length (a JSON record of huge texts) needs no more memory
// than the buffer. A failed write is kept: nothing is written after it, and
// the tool reports it and exits with status 1, as cat does.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace velmora::tool {

class Output {
public:
    // Writes to file, which the output takes over (and closes in Finish).
    explicit Output(std::FILE* file);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Append(std::string_view text);
    void Put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= kFlushAt) Flush();
    }
    // Writes out what the buffer holds.
    void Flush();
    // Flushes and closes the file; false when any write failed.
    bool Finish();

    // The error of the first failed write, 0 while none failed.
    int Error() const { return error_; }

private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 18;
    void Write(std::string_view bytes);

    std::FILE* file_;
    std::string buffer_;
    int error_ = 0;
};

}  // namespace velmora::tool
