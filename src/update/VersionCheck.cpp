/*
 * Turns a received page into an offer to update. PageReceived hands the body to OfferedVersion
 * with the program's own version numbers, and an empty result, whether the text is no version or
 * not a newer one, ends it silently. Otherwise the platform asks the user, and a yes opens
 * ProductPageUrl.
 */
#include "update/VersionCheck.h"

#include <QUrl>

#include <velmora/Version.h>

#include "platform/PlatformServices.h"
#include "update/VersionCompare.h"

namespace velmora::update {

VersionCheck::VersionCheck(QObject* parent) : QObject(parent) {}

QString VersionCheck::ProductPageUrl() {
    // Trailing slashes go first, so that joining the path does not give a doubled slash.
    QString site = QString::fromUtf8(version::SiteUrl);
    while (site.endsWith(QLatin1Char('/'))) site.chop(1);
    return site + QStringLiteral("/velmora");
}

QString VersionCheck::OfferedVersion(const QString& content, int major, int minor, int bug) {
    // The page's whole body is the published version; white space around it
    // (a line end after the number) is not part of it.
    const QString published = content.trimmed();
    const std::optional<QStringList> remote = ParseDottedVersion(published);
    if (!remote) return {};
    // Parts compare as numbers: local 1.9.0 against a page of "1.10" gives 9 < 10, so "1.10" is
    // offered, while "1.9" equals 1.9.0 and gives an empty string.
    const QStringList local{QString::number(major), QString::number(minor), QString::number(bug)};
    return CompareVersions(local, *remote) < 0 ? published : QString();
}

void VersionCheck::PageReceived(const QString& /*url*/,
                                int httpStatus,
                                const QList<QPair<QByteArray, QByteArray>>& /*headers*/,
                                const QString& content) {
    if (httpStatus != 200) return;
    const QString published =
        OfferedVersion(content, version::MajorVersion, version::MinorVersion, version::BugVersion);
    if (published.isEmpty()) return;

    const QString message = QStringLiteral("A new version is available (v.") + published +
                            QStringLiteral("). To download it freely, click on UPDATE button");
    const QString explanation = QStringLiteral("or cancel by clicking 'No'");
    if (platform::Platform().AskToUpdate(message, explanation)) platform::Platform().OpenUrl(QUrl(ProductPageUrl()));
}

}  // namespace velmora::update
