// The tool's standard output: one buffer, written out whenever it fills, so
// that the captions of many files cost one system call per buffer and a
// line of any length (a JSON record of huge texts) needs no more memory
// than the buffer. A failed write is kept: nothing is written after it, and
// the tool reports it and exits with status 1, as cat does. The same
// output into memory makes a file's text on a reader thread.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::tool {

class Output {
public:
    // Into memory: the text is taken with Take.
    Output();
    // Writes to file, which the output takes over (and closes in Finish).
    explicit Output(std::FILE* file);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // The pieces of a record are short: they are copied in here, and only a
    // full buffer takes the way out of line. The tool's benchmark shows this
    // paying over appending to a std::string.
    void Append(std::string_view text) {
        if (text.size() < kFlushAt - size_) {
            std::copy(text.begin(), text.end(), buffer_.get() + size_);
            size_ += text.size();
        } else {
            AppendFlushing(text);
        }
    }
    void Put(char c) {
        buffer_[size_++] = c;
        if (size_ == kFlushAt) Flush();
    }
    // Writes out what the buffer holds.
    void Flush();
    // Flushes and closes the file; false when any write failed.
    bool Finish();
    // The text written into memory since the last Take.
    std::string Take();
    // Each write to the file is made through around(write): a line that a
    // progress report keeps on the same terminal makes way for it.
    void WriteAround(std::function<void(const std::function<void()>&)> around) { around_ = std::move(around); }

    // The error of the first failed write, 0 while none failed.
    int Error() const { return error_; }

private:
    // A pipe's capacity: a larger buffer saves no write to a pipe, and costs
    // a short run the time the system takes to give it fresh memory.
    static constexpr std::size_t kFlushAt = std::size_t{1} << 16;
    void AppendFlushing(std::string_view text);
    void Write(std::string_view bytes);

    std::FILE* file_ = nullptr;  // none: into text_
    std::string text_;
    std::function<void(const std::function<void()>&)> around_;
    std::unique_ptr<char[]> buffer_;  // kFlushAt bytes, never full between calls
    std::size_t size_ = 0;
    int error_ = 0;
};

}  // namespace velmora::tool
