#include "metadata/MetadataRecord.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ScratchFolder.h"

namespace velmora::metadata {
namespace {

const std::vector<std::string> kExpectedKeys = {
    "Model",
    "Manufacturer",
    "Software",
    "Artist",
    "Copyright",
    "Date Time",
    "Date Time Original",
    "Date Time Digitized",
    "Horizontal Resolution",
    "Vertical Resolution",
    "Resolution Unit",
    "Orientation",
    "Width",
    "Height",
    "Shutter Speed",
    "Aperture",
    "Exposure Program",
    "Metering Mode",
    "Focal Length",
    "Subject Distance",
    "Light Source",
    "Flash",
    "ISO Rating",
    "Brightness",
    "Exposure Bias",
    "Maximum Aperture",
    "Horizontal CCD Resolution",
    "Vertical CCD Resolution",
    "CCD Resolution Unit",
    "Image Sensor Type",
    "Compressed Bits Per Pixel",
    "Color Space",
    "Version",
    "Flash Pix Version",
};

TEST(RecordKeysTest, TheThirtyFourKeysInOrder) {
    const auto& keys = RecordKeys();
    ASSERT_EQ(keys.size(), 34u);
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], kExpectedKeys[i]) << "key " << i + 1;
}

TEST(InitEXIFInfoDictionaryTest, ResetHoldsTheKeysEmptyAndNoError) {
    ResetRecord();
    const Record record = Info();
    ASSERT_NE(record, nullptr);
    const auto& entries = record->Entries();
    ASSERT_EQ(entries.size(), 34u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first, kExpectedKeys[i]);
        ASSERT_TRUE(std::holds_alternative<std::string>(entries[i].second)) << entries[i].first;
        EXPECT_EQ(std::get<std::string>(entries[i].second), "");
    }
    EXPECT_FALSE(record->HasKey("Error"));
    EXPECT_FALSE(record->HasKey("error"));
}

TEST(InitEXIFInfoDictionaryTest, ResetMakesANewDictionaryAndLeavesTheOldOne) {
    ResetRecord();
    const Record first = Info();
    first->Set("Model", std::string("Canon EOS 40D"));
    first->Set("Error", std::string("File does not contain EXIF info"));
    ResetRecord();
    const Record second = Info();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->Text("Model"), "Canon EOS 40D");
    EXPECT_TRUE(first->HasKey("Error"));
    EXPECT_EQ(second->Text("Model"), "");
    EXPECT_FALSE(second->HasKey("Error"));
    EXPECT_EQ(second->Entries().size(), 34u);
}

// A record that nobody else holds may be reused by the reset: it must still
// read exactly as a fresh one.
TEST(InitEXIFInfoDictionaryTest, ResetOfAnUnheldRecordReadsAsNew) {
    ResetRecord();
    Info()->Set("Model", std::string(40, 'M'));
    Info()->Set("Width", 640.0);
    Info()->Set("flash", 7.0);
    Info()->Set("Error", std::string("Error reading EXIF info"));
    Info()->Set("Later Key", std::string("x"));
    ResetRecord();
    const auto& entries = Info()->Entries();
    ASSERT_EQ(entries.size(), 34u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first, kExpectedKeys[i]);
        ASSERT_TRUE(std::holds_alternative<std::string>(entries[i].second)) << entries[i].first;
        EXPECT_EQ(std::get<std::string>(entries[i].second), "");
    }
    EXPECT_FALSE(Info()->HasKey("Error"));
    EXPECT_FALSE(Info()->HasKey("Later Key"));
    // Filled again in any order, it behaves as any record.
    Info()->Set("Flash", std::string("No"));
    Info()->Set("Model", std::string("D70"));
    EXPECT_EQ(Info()->Text("model"), "D70");
    EXPECT_EQ(Info()->Entries()[21].first, "Flash");
    EXPECT_EQ(Info()->Text("FLASH"), "No");
    EXPECT_EQ(Info()->Entries().size(), 34u);
}

TEST(DictionaryTest, KeysIgnoreLetterCase) {
    Dictionary d;
    d.Set("ISO Rating", 400.0);
    d.Set("Error", std::string("Can't get folder info"));
    struct Probe {
        const char* key;
        bool present;
    };
    for (const Probe& p : {Probe{"ISO Rating", true},
                           Probe{"ISO rating", true},
                           Probe{"iso RATING", true},
                           Probe{"ISORating", false},
                           Probe{"ISO Rating ", false},
                           Probe{"error", true},
                           Probe{"ERROR", true},
                           Probe{"Errors", false},
                           Probe{"", false}}) {
        SCOPED_TRACE(p.key);
        EXPECT_EQ(d.HasKey(p.key), p.present);
        EXPECT_EQ(d.Lookup(p.key) != nullptr, p.present);
    }
    EXPECT_EQ(d.Number("iso rating"), 400.0);
    EXPECT_EQ(d.Text("error"), "Can't get folder info");
}

// A key that is none of the reader's is the dictionary's own: neither the
// text it was set from nor the dictionary it was copied from need outlive it.
TEST(DictionaryTest, KeysOutliveTheTextsTheyWereSetFromAndCopies) {
    std::optional<Dictionary> original(std::in_place);
    {
        std::string key = "A key of the caller's, longer than a short text";
        original->Set(key, 1.0);
        original->Set(std::string("Model"), std::string("D70"));
        key.assign(key.size(), 'x');
    }
    const Dictionary copy = *original;
    original.reset();
    ASSERT_EQ(copy.Entries().size(), 2U);
    EXPECT_EQ(copy.Entries()[0].first, "A key of the caller's, longer than a short text");
    EXPECT_EQ(copy.Number("a KEY of the caller's, longer than a short text"), 1.0);
    EXPECT_EQ(copy.Entries()[1].first, "Model");
    EXPECT_EQ(copy.Text("model"), "D70");
}

TEST(DictionaryTest, NonAsciiBytesInKeysCompareExactly) {
    Dictionary d;
    d.Set("\xC9t\xE9", 1.0);  // Latin-1 bytes: only ASCII letters fold
    EXPECT_TRUE(d.HasKey("\xC9T\xE9"));
    EXPECT_FALSE(d.HasKey("\xE9t\xE9"));
}

TEST(DictionaryTest, SetReplacesInPlaceAndAppendsNewKeys) {
    Dictionary d;
    d.Set("Model", std::string("A"));
    d.Set("Flash", std::string("No"));
    d.Set("Width", 640.0);
    d.Set("MODEL", std::string("B"));  // replaces, keeps position and spelling
    d.Set("flash", 7.0);               // a text may become a number
    d.Set("Error", std::string("Error reading EXIF info"));
    const auto& e = d.Entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].first, "Model");
    EXPECT_EQ(std::get<std::string>(e[0].second), "B");
    EXPECT_EQ(e[1].first, "Flash");
    EXPECT_EQ(std::get<double>(e[1].second), 7.0);
    EXPECT_EQ(e[2].first, "Width");
    EXPECT_EQ(e[3].first, "Error");
}

TEST(DictionaryTest, AbsentKeysReadEmptyAndZero) {
    Dictionary d;
    EXPECT_EQ(d.Text("Model"), "");
    EXPECT_EQ(d.Number("Model"), 0.0);
    d.Set("Model", std::string());
    EXPECT_EQ(d.Number("Model"), 0.0);
}

TEST(ValueTextTest, TextsAsTheyAreNumbersShortestRoundTrip) {
    struct Case {
        Value value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {std::string("Canon\0x", 7), std::string("Canon\0x", 7)},
        {8.0, "8"},
        {5.6, "5.6"},
        {0.00391, "0.00391"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.33, "-0.33"},
        {51200.0, "51200"},
        {0.0, "0"},
        {1e21, "1e+21"},
        {2.1, "2.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValueText(c.value), c.text);
    }
}

TEST(ValueTextTest, IndependentOfTheLocale) {
#if defined(_WIN32)
    GTEST_SKIP() << "the locale is built with glibc's localedef";
#else
    // fr_FR.UTF-8 built into a folder of the test's own from the system's
    // locale sources, so that the test does not depend on the locales that
    // the machine has generated.
    testing::ScratchFolder locales;
    const std::string build =
        "localedef -i fr_FR -f UTF-8 '" + (locales.Path() / "fr_FR.UTF-8").string() + "' 2>/dev/null";
    if (std::system(build.c_str()) != 0 && !std::filesystem::exists(locales.Path() / "fr_FR.UTF-8")) {
        GTEST_SKIP() << "localedef cannot build fr_FR.UTF-8 here";
    }
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    ::setenv("LOCPATH", locales.Path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr);
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");  // the locale really has a decimal comma
    EXPECT_EQ(ValueText(5.6), "5.6");
    EXPECT_EQ(ValueText(0.00391), "0.00391");
    EXPECT_EQ(ValueNumber(std::string("5.6")), 5.6);
    EXPECT_EQ(ValueNumber(std::string("5,6")), 5.0);
    std::setlocale(LC_ALL, saved.c_str());
    ::unsetenv("LOCPATH");
#endif
}

TEST(ValueNumberTest, LeadingDecimalNumberOfATextElseZero) {
    struct Case {
        std::string text;
        double number;
    };
    const std::vector<Case> cases = {
        {"", 0.0},
        {"12", 12.0},
        {"12.5mm", 12.5},
        {"  3.25", 3.25},
        {"-2", -2.0},
        {"+7", 7.0},
        {".5", 0.5},
        {"abc", 0.0},
        {"- 3", 0.0},
        {".", 0.0},
        {"1e3", 1000.0},
        {"0210", 210.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"1,5", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValueNumber(c.text), c.number);
    }
    EXPECT_EQ(ValueNumber(4.5), 4.5);
    EXPECT_EQ(ValueNumber(std::string("1e999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ValueNumber(std::string("1e-999")), 0.0);
}

}  // namespace
}  // namespace velmora::metadata
