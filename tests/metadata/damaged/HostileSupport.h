// What the damaged-input suite shares: the byte builders of the test support
// library, the scratch folder, the ordinary picture, the records that reads
// are expected to give, and the one test that a read ended well: with a
// record or a message.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "../reader/ReaderSupport.h"
#include "Bytes.h"
#include "ForkBuilder.h"
#include "PictureBuilders.h"
#include "ScratchFolder.h"
#include "TiffBuilder.h"
#include "metadata/ReadExif.h"
#include "metadata/MetadataRecord.h"

namespace velmora::hostile {

using namespace velmora::testing;

// ---------------------------------------------------------------------------
// Files

using Scratch = velmora::testing::ScratchFolder;

// ---------------------------------------------------------------------------
// The ordinary picture

// The usual picture: Make, Model, the EXIF pointer; ExposureTime 1/250,
// FNumber 5.6, ISO 200, FocalLength 50.
inline TiffBlock OrdinaryTiff(bool little = true) {
    TiffBlock t(little);
    const auto make = t.Text("Canon");
    const auto model = t.Text("Canon EOS 20D");
    const auto exposure = t.RationalValue(1, 250);
    const auto fnumber = t.RationalValue(56, 10);
    const auto focal = t.RationalValue(50, 1);
    const auto exif = t.Directory(
        {t.RationalAt(33434, exposure), t.RationalAt(33437, fnumber), t.Short(34855, 200), t.RationalAt(37386, focal)});
    t.SetIfd0(t.Directory({t.TextAt(271, 6, make), t.TextAt(272, 14, model), t.ExifPointerAt(exif)}));
    return t;
}

// ---------------------------------------------------------------------------
// Expected records

using metadata::Value;

// The record of a successful read of a picture without any of the tags:
// numbers 0, texts empty (no formatter has words for 0, nor the flash
// formatter for -1).
inline std::vector<std::pair<std::string, Value>> DefaultRecord() {
    return {
        {"Model", std::string()},
        {"Manufacturer", std::string()},
        {"Software", std::string()},
        {"Artist", std::string()},
        {"Copyright", std::string()},
        {"Date Time", std::string()},
        {"Date Time Original", std::string()},
        {"Date Time Digitized", std::string()},
        {"Horizontal Resolution", 0.0},
        {"Vertical Resolution", 0.0},
        {"Resolution Unit", std::string()},
        {"Orientation", std::string()},
        {"Width", 0.0},
        {"Height", 0.0},
        {"Shutter Speed", 0.0},
        {"Aperture", 0.0},
        {"Exposure Program", std::string()},
        {"Metering Mode", std::string()},
        {"Focal Length", 0.0},
        {"Subject Distance", 0.0},
        {"Light Source", std::string()},
        {"Flash", std::string()},
        {"ISO Rating", 0.0},
        {"Brightness", 0.0},
        {"Exposure Bias", 0.0},
        {"Maximum Aperture", 0.0},
        {"Horizontal CCD Resolution", 0.0},
        {"Vertical CCD Resolution", 0.0},
        {"CCD Resolution Unit", std::string()},
        {"Image Sensor Type", std::string()},
        {"Compressed Bits Per Pixel", 0.0},
        {"Color Space", std::string()},
        {"Version", 0.0},
        {"Flash Pix Version", 0.0},
    };
}

struct Expected {
    std::string error;                                  // empty: a successful read
    std::vector<std::pair<std::string, Value>> values;  // overrides of DefaultRecord()
};

inline Expected Success(std::vector<std::pair<std::string, Value>> values = {}) { return {{}, std::move(values)}; }
inline Expected Failure(std::string_view message) { return {std::string(message), {}}; }

inline std::string Describe(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    return metadata::ValueText(v);
}

// The five messages of a failed read.
inline const std::vector<std::string_view>& AllMessages() {
    static const std::vector<std::string_view> messages = {"File wasn't found",
                                                           "Can't get folder info",
                                                           "Can't get alias file info",
                                                           "File does not contain EXIF info",
                                                           "Error reading EXIF info"};
    return messages;
}

// A read that ended well, whatever its input: a record of the 34 keys in
// their order, and either no "Error" or one of the messages (of the given
// ones, by default any of the five) with the 34 entries empty.
inline ::testing::AssertionResult EndsWithARecordOrAMessage(
    const metadata::Record& record, const std::vector<std::string_view>& messages = AllMessages()) {
    if (!record) return ::testing::AssertionFailure() << "no record";
    const auto& keys = metadata::RecordKeys();
    const auto& entries = record->Entries();
    if (entries.size() < keys.size()) return ::testing::AssertionFailure() << entries.size() << " entries";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (entries[i].first != keys[i])
            return ::testing::AssertionFailure() << "key " << i << " is " << entries[i].first;
    }
    if (!record->HasKey("Error")) {
        if (entries.size() != keys.size()) return ::testing::AssertionFailure() << entries.size() << " entries";
        return ::testing::AssertionSuccess();
    }
    const std::string error = record->Text("Error");
    if (std::find(messages.begin(), messages.end(), error) == messages.end())
        return ::testing::AssertionFailure() << "message " << error;
    if (entries.size() != keys.size() + 1) return ::testing::AssertionFailure() << entries.size() << " entries";
    for (const auto& [key, value] : entries) {
        if (key != "Error" && value != Value(std::string()))
            return ::testing::AssertionFailure() << key << " holds " << Describe(value) << " beside " << error;
    }
    return ::testing::AssertionSuccess();
}

// Checks a record against what is expected: a failed read holds the
// expected message (and, as every failed read, its 34 entries empty); a
// successful one holds every entry with its expected value and no "Error".
inline void ExpectRecord(const metadata::Record& record, const Expected& expected) {
    ASSERT_TRUE(EndsWithARecordOrAMessage(record));
    if (!expected.error.empty()) {
        EXPECT_EQ(record->Text("Error"), expected.error);
        return;
    }
    EXPECT_FALSE(record->HasKey("Error")) << record->Text("Error");
    auto values = DefaultRecord();
    for (const auto& [key, value] : expected.values) {
        bool found = false;
        for (auto& entry : values) {
            if (entry.first == key) {
                entry.second = value;
                found = true;
            }
        }
        ASSERT_TRUE(found) << "no such key in the record: " << key;
    }
    for (const auto& [key, value] : values) {
        const Value* v = record->Lookup(key);
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(*v, value) << key << ": " << Describe(*v) << " where " << Describe(value) << " is expected";
    }
}

inline double Round3(double v) { return std::round(v * 1000) / 1000; }
inline double Round5(double v) { return std::round(v * 100000) / 100000; }

}  // namespace velmora::hostile
