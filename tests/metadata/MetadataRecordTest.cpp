/*
 * Checks the messages of five read errors, when a read result counts as failed, and how a number
 * is taken from the start of a text. The number parsing runs over a table of texts, and on systems
 * other than Windows also under a locale with a decimal comma.
 */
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
#include "metadata/AsciiText.h"

namespace velmora::metadata {
namespace {

TEST(ReadErrorTest, FiveMessages) {
    EXPECT_EQ(Message(ReadError::FileNotFound), "File wasn't found");
    EXPECT_EQ(Message(ReadError::Folder), "Can't get folder info");
    EXPECT_EQ(Message(ReadError::Alias), "Can't get alias file info");
    EXPECT_EQ(Message(ReadError::NoExif), "File does not contain EXIF info");
    EXPECT_EQ(Message(ReadError::Reading), "Error reading EXIF info");
    EXPECT_FALSE(ReadResult{}.Failed());
    // The error alone decides: the first member is left empty in both results.
    EXPECT_TRUE((ReadResult{{}, ReadError::NoExif}.Failed()));
}

TEST(LeadingNumberTest, IndependentOfTheLocale) {
#if defined(_WIN32)
    GTEST_SKIP() << "the locale is built with glibc's localedef";
#else
    // fr_FR.UTF-8 built into a folder of the test's own from the system's
    // locale sources, so that the test does not depend on the locales that
    // the machine has generated.
    testing::ScratchFolder locales;
    const std::string build =
        "localedef -i fr_FR -f UTF-8 '" + (locales.Path() / "fr_FR.UTF-8").string() + "' 2>/dev/null";
    // localedef can return non-zero after mere warnings, so the test is skipped only if the output
    // is absent too.
    if (std::system(build.c_str()) != 0 && !std::filesystem::exists(locales.Path() / "fr_FR.UTF-8")) {
        GTEST_SKIP() << "localedef cannot build fr_FR.UTF-8 here";
    }
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the text that the pointer refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    ::setenv("LOCPATH", locales.Path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr);
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");  // the locale really has a decimal comma
    EXPECT_EQ(LeadingNumber("5.6"), 5.6);
    // Parsing stops at the comma even though this locale treats it as the decimal sign.
    EXPECT_EQ(LeadingNumber("5,6"), 5.0);
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_ALL, saved.c_str());
    ::unsetenv("LOCPATH");
#endif
}

TEST(LeadingNumberTest, LeadingDecimalNumberOfATextElseZero) {
    struct Case {
        std::string text;
        double number;
    };
    // A leading zero does not mean octal, and the words inf and nan are not numbers here.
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
        EXPECT_EQ(LeadingNumber(c.text), c.number);
    }
    // Overflow gives infinity, while underflow gives zero.
    EXPECT_EQ(LeadingNumber("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber("1e-999"), 0.0);
}

}  // namespace
}  // namespace velmora::metadata
