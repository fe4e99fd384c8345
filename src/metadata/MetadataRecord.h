// The metadata record: a dictionary with text keys compared without regard
// to letter case, insertion order kept, values texts (raw bytes) or doubles.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::metadata {

using Value = std::variant<std::string, double>;

class Dictionary {
public:
    bool HasKey(std::string_view key) const;
    // The value under key, or nullptr.
    const Value* Lookup(std::string_view key) const;
    // Replaces the value of an existing key in place (its position and
    // spelling stay), or appends a new entry.
    void Set(std::string_view key, Value value);
    // Replace the value of the entry at index (less than the entry count),
    // its key kept: a store whose place is known needs no key search. A text
    // is copied into the text already there, whose memory serves again.
    void SetTextAt(std::size_t index, std::string_view text);
    void SetNumberAt(std::size_t index, double number);

    // Convenience reads: an absent key or the empty text reads as "" / 0.
    std::string Text(std::string_view key) const;
    double Number(std::string_view key) const;

    const std::vector<std::pair<std::string, Value>>& Entries() const { return entries_; }
    // Room for that many entries without moving the ones held.
    void Reserve(std::size_t count);

private:
    friend void InitEXIFInfoDictionary();

    // Index of the entry under key, or the entry count when there is none.
    std::size_t Find(std::string_view key) const;

    std::vector<std::pair<std::string, Value>> entries_;
    std::size_t nextSet_ = 0;  // where Set looks first
    // True when the first entries are the 34 keys in their order, as the
    // reset enters them. Keys are never renamed or removed but by the reset,
    // so a copy of such a dictionary is one too; a dictionary moved from
    // holds nothing and loses the mark.
    class Mark {
    public:
        Mark() = default;
        Mark(const Mark&) = default;
        Mark& operator=(const Mark&) = default;
        Mark(Mark&& other) noexcept : set_(std::exchange(other.set_, false)) {}
        Mark& operator=(Mark&& other) noexcept {
            set_ = std::exchange(other.set_, false);
            return *this;
        }
        ~Mark() = default;
        explicit operator bool() const { return set_; }
        void Set() { set_ = true; }

    private:
        bool set_ = false;
    };
    Mark recordKeys_;
};

using Record = std::shared_ptr<Dictionary>;

// The 34 keys in their order.
const std::vector<std::string_view>& RecordKeys();

// The reader module's current record (none before the first read).
Record& Info();
// Replaces Info by a new dictionary holding the 34 keys, each the empty text.
void InitEXIFInfoDictionary();

// Text of a value: a text as it is; a number in its shortest round-trip form.
std::string ValueText(const Value& value);
// Number of a value: a number as it is; a text's leading decimal number, 0
// when it starts with none.
double ValueNumber(const Value& value);

}  // namespace velmora::metadata
