/*
 * Registers the object as Qt's handler for its scheme; Qt finds the slot by the name "open".
 */
#include "UrlCatcher.h"

#include <QDesktopServices>

namespace velmora::testing {

UrlCatcher::UrlCatcher(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "open");
}

UrlCatcher::~UrlCatcher() { QDesktopServices::unsetUrlHandler(scheme_); }

void UrlCatcher::open(const QUrl& url) { urls << url; }

}  // namespace velmora::testing
