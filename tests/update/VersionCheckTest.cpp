// The version check: which pages offer an update, what the offer says, and
// what answering it does.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include <velmora/Version.h>

#include "FakePlatform.h"
#include "update/VersionCheck.h"
#include "update/VersionCompare.h"

using velmora::testing::FakePlatform;
using velmora::update::VersionCheck;

namespace {

// One row of the table below: the local version's three parts, the page's text as UTF-8 bytes, and
// the text expected back. Both texts are C strings, so a row cannot hold a page with a NUL inside
// it.
struct OfferCase {
    int major, minor, bug;
    const char* page;
    const char* offered;  // "" when nothing is offered
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OfferCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const OfferCase& c, std::ostream* os) {
    *os << c.major << "." << c.minor << "." << c.bug << " against \"" << c.page << "\"";
}

class OfferedVersionTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OfferedVersionTest, JudgesThePage) {
    const OfferCase& c = GetParam();
    // QString compares a null string equal to an empty one, so a row with "" accepts either as "no
    // offer".
    EXPECT_EQ(VersionCheck::OfferedVersion(QString::fromUtf8(c.page), c.major, c.minor, c.bug),
              QString::fromUtf8(c.offered))
        << c.major << "." << c.minor << "." << c.bug << " against [" << c.page << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Versions,
    OfferedVersionTest,
    ::testing::Values(OfferCase{1, 2, 3, "1.2.4", "1.2.4"},
                      OfferCase{1, 2, 3, "1.2.3", ""},
                      OfferCase{1, 2, 3, "1.2.2", ""},
                      OfferCase{1, 2, 3, "1.3.0", "1.3.0"},
                      OfferCase{1, 2, 3, "2.0.0", "2.0.0"},
                      OfferCase{1, 2, 3, "0.9.9", ""},
                      // Numbers, not texts: 10 is greater than 2.
                      OfferCase{1, 2, 3, "1.10.0", "1.10.0"},
                      OfferCase{1, 10, 0, "1.2.0", ""},
                      OfferCase{1, 10, 0, "1.9.99", ""},
                      OfferCase{1, 9, 0, "1.10.0", "1.10.0"},
                      OfferCase{9, 0, 0, "10.0.0", "10.0.0"},
                      OfferCase{10, 0, 0, "9.99.99", ""},
                      // White space around the page's text is not part of the version.
                      OfferCase{1, 2, 3, "1.2.3\n", ""},
                      OfferCase{1, 2, 3, "1.2.4\n", "1.2.4"},
                      OfferCase{1, 2, 3, " \t1.2.4\r\n", "1.2.4"},
                      // Fewer or more parts: a missing part counts as 0.
                      OfferCase{1, 2, 0, "1.2", ""},
                      OfferCase{1, 2, 3, "1.3", "1.3"},
                      OfferCase{1, 2, 3, "1.2.3.0", ""},
                      OfferCase{1, 2, 3, "1.2.3.1", "1.2.3.1"},
                      // Leading zeros and numbers too long for any integer type.
                      OfferCase{1, 2, 3, "01.02.004", "01.02.004"},
                      OfferCase{1, 2, 3, "001.002.003", ""},
                      OfferCase{1, 2, 3, "1.2.99999999999999999999999", "1.2.99999999999999999999999"},
                      OfferCase{2147483647, 0, 0, "2147483648.0.0", "2147483648.0.0"},
                      // Pages that are not a dotted version offer nothing.
                      OfferCase{1, 2, 3, "", ""},
                      OfferCase{1, 2, 3, "   \n", ""},
                      OfferCase{1, 2, 3, "9", ""},
                      OfferCase{1, 2, 3, "v1.2.4", ""},
                      OfferCase{1, 2, 3, "1.2.4beta", ""},
                      OfferCase{1, 2, 3, "1..4", ""},
                      OfferCase{1, 2, 3, "1.2.", ""},
                      OfferCase{1, 2, 3, ".1.2", ""},
                      OfferCase{1, 2, 3, "1.2.-4", ""},
                      OfferCase{1, 2, 3, "1.2.4\n1.2.5", ""},
                      OfferCase{1, 2, 3, "1.2 .4", ""},
                      OfferCase{1, 2, 3, "<html>1.3.0</html>", ""},
                      OfferCase{1, 2, 3, "\xd9\xa2.\xd9\xa3.\xd9\xa4", ""}),  // Arabic-Indic digits
    [](const ::testing::TestParamInfo<OfferCase>& param) {
        // "n_1_2_3_vs_1_10_0": the case number, the local version, the page.
        // Appended piece by piece: GCC 12 at -O3 wrongly warns (-Wrestrict)
        // about "n" + std::string.
        std::string name = "n";
        // GoogleTest demands unique names, and the pages alone do not give them: "1.2 .4" and
        // "1.2.-4", both against 1.2.3, each turn into "1_2__4". The index keeps them apart.
        name += std::to_string(param.index);
        // The parts go into the name as they are, so a row must not use a negative number: its
        // minus sign is not allowed in a test name.
        for (const int part : {param.param.major, param.param.minor, param.param.bug}) {
            name += '_';
            name += std::to_string(part);
        }
        name += "_vs_";
        // Only ASCII letters, digits and underscores may stand in a test name, so every other byte
        // of the page becomes '_'. The cast is needed because isalnum is undefined for the
        // negative values that bytes from 0x80 on have where char is signed.
        for (const char* c = param.param.page; *c != '\0'; ++c)
            name += (std::isalnum(static_cast<unsigned char>(*c)) != 0) ? *c : '_';
        return name;
    });

// Only the sign of the result is checked, so CompareVersions may return any negative or positive
// number for an unequal pair.
TEST(VersionCompare, OrdersPartByPart) {
    using velmora::update::CompareVersions;
    const QStringList v123{"1", "2", "3"};
    // Compared as text, "10" would come before "2", since '1' is less than '2'; as numbers the
    // second part decides for the other list. The next line swaps the arguments to see the sign
    // turn round.
    EXPECT_LT(CompareVersions(v123, {"1", "10", "0"}), 0);
    EXPECT_GT(CompareVersions({"1", "10", "0"}, v123), 0);
    EXPECT_EQ(CompareVersions(v123, {"1", "2", "3", "0", "0"}), 0);
    EXPECT_EQ(CompareVersions({"0001"}, {"1"}), 0);
    // The shorter list is read as 0.0.0 here, so the third part, 0 against 1, decides.
    EXPECT_LT(CompareVersions({"0"}, {"0", "0", "1"}), 0);
}

// Feeds pages straight to PageReceived and reads from the fake platform what the user was offered
// and which addresses were opened, so no test here needs a network or a dialog.
class PageReceivedTest : public ::testing::Test {
protected:
    // Sets the answer the fake gives to an offer: true takes the update, false declines it.
    void Use(bool answerUpdate) { platform_.updateAnswer = answerUpdate; }
    // GoogleTest runs this even after a failed ASSERT, so the fake does not stay set for the tests
    // that follow.
    void TearDown() override { velmora::platform::SetPlatform(nullptr); }

    // Built from the program's own version constants, so these tests need no change when the
    // version is raised.
    static QString Local() {
        return QStringLiteral("%1.%2.%3")
            .arg(velmora::version::MajorVersion)
            .arg(velmora::version::MinorVersion)
            .arg(velmora::version::BugVersion);
    }
    // One more in the last part is the smallest step up: for a local 1.2.3 it gives 1.2.4.
    static QString Newer() {
        return QStringLiteral("%1.%2.%3")
            .arg(velmora::version::MajorVersion)
            .arg(velmora::version::MinorVersion)
            .arg(velmora::version::BugVersion + 1);
    }

    // Members are initialised in the order they are declared, so the fake is in use before
    // checker_ is constructed. Keep this one first.
    FakePlatform& platform_ = velmora::testing::UseFakePlatform();
    VersionCheck checker_;
};

TEST_F(PageReceivedTest, OnlyAnAnswerOf200IsJudged) {
    Use(true);
    // The page would be offered and the offer accepted, so the status alone can be what stops it.
    // 201 and 204 show that success codes other than 200 do not count either.
    for (int status : {0, 201, 204, 301, 304, 404, 500, 503})
        checker_.PageReceived(QStringLiteral("http://velmora.example/version"), status, {}, Newer());
    EXPECT_TRUE(platform_.updateOffers.empty());
    EXPECT_TRUE(platform_.openedUrls.empty());
}

TEST_F(PageReceivedTest, TheProgramsOwnVersionOffersNothing) {
    Use(true);
    checker_.PageReceived(QString(), 200, {}, Local());
    checker_.PageReceived(QString(), 200, {}, Local() + QStringLiteral("\n"));
    checker_.PageReceived(QString(), 200, {}, QString());
    checker_.PageReceived(QString(), 200, {}, QStringLiteral("<html>Not found</html>"));
    EXPECT_TRUE(platform_.updateOffers.empty());
    EXPECT_TRUE(platform_.openedUrls.empty());
}

TEST_F(PageReceivedTest, ANewerVersionIsOfferedAndUpdateOpensTheProductPage) {
    Use(true);
    checker_.PageReceived(QString(), 200, {}, Newer() + QStringLiteral("\n"));
    // An ASSERT, since the lines below read element 0, which an empty list does not have.
    ASSERT_EQ(platform_.updateOffers.size(), 1u);
    // The page ended in a line break, yet the message holds the version without it.
    EXPECT_EQ(platform_.updateOffers[0].first,
              QStringLiteral("A new version is available (v.") + Newer() +
                  QStringLiteral("). To download it freely, click on UPDATE button"));
    EXPECT_EQ(platform_.updateOffers[0].second, QStringLiteral("or cancel by clicking 'No'"));
    ASSERT_EQ(platform_.openedUrls.size(), 1u);
    EXPECT_EQ(platform_.openedUrls[0], QUrl(VersionCheck::ProductPageUrl()));
}

TEST_F(PageReceivedTest, NoOpensNothingAndEveryPageIsJudgedAfresh) {
    Use(false);
    checker_.PageReceived(QString(), 200, {}, Newer());
    checker_.PageReceived(QString(), 200, {}, Newer());
    // The same checker gets the same page twice and offers it twice: a "No" is not remembered.
    EXPECT_EQ(platform_.updateOffers.size(), 2u);
    EXPECT_TRUE(platform_.openedUrls.empty());
}

TEST(ProductPage, IsTheSitePlusVelmora) {
    const QString site = QString::fromUtf8(velmora::version::SiteUrl);
    const QString page = VersionCheck::ProductPageUrl();
    EXPECT_TRUE(page.endsWith(QStringLiteral("/velmora"))) << page.toStdString();
    // One slash between the site and the path.
    EXPECT_EQ(page.indexOf(QStringLiteral("//"), page.indexOf(QStringLiteral("://")) + 3), -1) << page.toStdString();
    // A slash at the end of the site is dropped before comparing, so the test holds whether or not
    // SiteUrl is written with one.
    EXPECT_TRUE(page.startsWith(site.endsWith(QLatin1Char('/')) ? site.chopped(1) : site));
    EXPECT_TRUE(QUrl(page).isValid());
}

}  // namespace
