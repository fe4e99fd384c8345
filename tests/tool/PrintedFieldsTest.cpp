// The table by which the tool prints a record: the 34 labels in their order,
// each over a value of its own and of its kind.
#include "JsonWriter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace velmora::tool {
namespace {

using metadata::ExifRecord;

// The printed label of each value, with the kind of value printed there.
struct ExpectedField {
    const char* label;
    // True where the record holds the value as a std::string, false where it holds a number.
    bool text;
};

const std::vector<ExpectedField> kExpectedFields = {
    {"Model", true},
    {"Manufacturer", true},
    {"Software", true},
    {"Artist", true},
    {"Copyright", true},
    {"Date Time", true},
    {"Date Time Original", true},
    {"Date Time Digitized", true},
    {"Horizontal Resolution", false},
    {"Vertical Resolution", false},
    {"Resolution Unit", true},
    {"Orientation", true},
    {"Width", false},
    {"Height", false},
    {"Shutter Speed", false},
    {"Aperture", false},
    {"Exposure Program", true},
    {"Metering Mode", true},
    {"Focal Length", false},
    {"Subject Distance", false},
    {"Light Source", true},
    {"Flash", true},
    {"ISO Rating", false},
    {"Brightness", false},
    {"Exposure Bias", false},
    {"Maximum Aperture", false},
    {"Horizontal CCD Resolution", false},
    {"Vertical CCD Resolution", false},
    {"CCD Resolution Unit", true},
    {"Image Sensor Type", true},
    {"Compressed Bits Per Pixel", false},
    {"Color Space", true},
    {"Version", false},
    {"Flash Pix Version", false},
};

TEST(PrintedFieldsTest, TheThirtyFourLabelsInOrderWithTheirKinds) {
    // A fatal check, because the loop indexes both tables with one counter and a shorter expected
    // table would be read past its end.
    ASSERT_EQ(kPrintedFields.size(), kExpectedFields.size());
    for (std::size_t i = 0; i < kPrintedFields.size(); ++i) {
        EXPECT_EQ(kPrintedFields[i].label, kExpectedFields[i].label) << "value " << i + 1;
        // The kind is read from the variant itself: a pointer to a std::string member is text, and
        // whatever else it holds counts as a number.
        EXPECT_EQ(std::holds_alternative<std::string ExifRecord::*>(kPrintedFields[i].value), kExpectedFields[i].text)
            << kPrintedFields[i].label;
    }
}

// Each label prints a value of its own: a value set through one label is
// seen under that label alone.
TEST(PrintedFieldsTest, EachLabelPrintsItsOwnValue) {
    for (std::size_t set = 0; set < kPrintedFields.size(); ++set) {
        // A new record for each label, so that the value set in an earlier round cannot be taken
        // for this one's.
        ExifRecord record;
        std::visit(
            [&record](auto member) {
                using Member = decltype(member);
                // The lambda is compiled for each kind of member pointer, so the choice must be
                // made by if constexpr: the assignment of "set" would not compile for a number.
                if constexpr (std::is_same_v<Member, std::string ExifRecord::*>) {
                    record.*member = "set";
                } else {
                    record.*member = 1;
                }
            },
            kPrintedFields[set].value);
        for (std::size_t seen = 0; seen < kPrintedFields.size(); ++seen) {
            // Changed means different from a value-initialised object of the member's type, "" or
            // 0. If "Aperture" pointed at the member of "Shutter Speed", setting index 14 would
            // show at index 15 as well, and that pair would fail.
            const bool changed = std::visit(
                [&record](auto member) { return record.*member != std::remove_cvref_t<decltype(record.*member)>{}; },
                kPrintedFields[seen].value);
            EXPECT_EQ(changed, seen == set) << kPrintedFields[set].label << " and " << kPrintedFields[seen].label;
        }
    }
}

// EachLabelPrintsItsOwnValue rests on this: it takes a member that is neither empty nor zero for
// one that was set.
TEST(ExifRecordTest, StartsWithEveryTextEmptyAndEveryNumberZero) {
    const ExifRecord record;
    for (const PrintedField& field : kPrintedFields) {
        std::visit(
            [&](auto member) {
                using Member = decltype(member);
                if constexpr (std::is_same_v<Member, std::string ExifRecord::*>) {
                    EXPECT_EQ(record.*member, "") << field.label;
                } else {
                    EXPECT_EQ(record.*member, 0.0) << field.label;
                }
            },
            field.value);
    }
}

}  // namespace
}  // namespace velmora::tool
