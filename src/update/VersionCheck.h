// The version check: judges a received version document against the
// program's own version and offers the product page. Kept though quiet: the
// start-up makes one (App::Open) and sends no request, so no page arrives yet.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace velmora::update {

class VersionCheck : public QObject {
    Q_OBJECT
public:
    explicit VersionCheck(QObject* parent = nullptr);

    // The page-received event: status, content and the rest of the page.
    void PageReceived(const QString& url,
                      int httpStatus,
                      const QList<QPair<QByteArray, QByteArray>>& headers,
                      const QString& content);

    // The product page: the maker's site address (a build setting) + "/velmora".
    static QString ProductPageUrl();

    // The published version that a page of content offers over the given
    // local version (major, minor, bug-fix): the page's text without the white
    // space around it when that is a dotted version newer than the local one,
    // else empty.
    static QString OfferedVersion(const QString& content, int major, int minor, int bug);
};

}  // namespace velmora::update
