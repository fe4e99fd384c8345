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
#include <optional>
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

using testing::Value;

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
    std::optional<metadata::ReadError> error;           // none: a successful read
    std::vector<std::pair<std::string, Value>> values;  // overrides of DefaultRecord()
};

inline Expected Success(std::vector<std::pair<std::string, Value>> values = {}) { return {{}, std::move(values)}; }
inline Expected Failure(metadata::ReadError error) { return {error, {}}; }

// The five ways a read fails.
inline const std::vector<metadata::ReadError>& AllErrors() {
    using metadata::ReadError;
    static const std::vector<ReadError> errors = {
        ReadError::FileNotFound, ReadError::Folder, ReadError::Alias, ReadError::NoExif, ReadError::Reading};
    return errors;
}

// A read that ended well, whatever its input: its values, or one of the
// errors (of the given ones, by default any of the five) and no value beside
// it.
inline ::testing::AssertionResult EndsWithARecordOrAMessage(
    const metadata::ReadResult& read, const std::vector<metadata::ReadError>& errors = AllErrors()) {
    if (!read.error) return ::testing::AssertionSuccess();
    if (std::find(errors.begin(), errors.end(), *read.error) == errors.end())
        return ::testing::AssertionFailure() << "message " << ErrorOf(read);
    if (read.values != metadata::ExifRecord{}) {
        return ::testing::AssertionFailure() << "values beside " << ErrorOf(read) << ":\n"
                                             << Dump(metadata::ReadResult{read.values, std::nullopt});
    }
    return ::testing::AssertionSuccess();
}

// Checks a read against what is expected: a failed read gives the expected
// error (and, as every failed read, no values); a successful one every value
// as expected.
inline void ExpectRecord(const metadata::ReadResult& record, const Expected& expected) {
    ASSERT_TRUE(EndsWithARecordOrAMessage(record));
    if (expected.error) {
        EXPECT_EQ(ErrorOf(record), metadata::Message(*expected.error));
        return;
    }
    EXPECT_FALSE(record.Failed()) << ErrorOf(record);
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
        const std::optional<Value> v = PrintedValue(record, key);
        ASSERT_TRUE(v) << key;
        EXPECT_EQ(*v, value) << key << ": " << Describe(*v) << " where " << Describe(value) << " is expected";
    }
}

inline double Round3(double v) { return std::round(v * 1000) / 1000; }
inline double Round5(double v) { return std::round(v * 100000) / 100000; }

}  // namespace velmora::hostile
