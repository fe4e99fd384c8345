// Catches the addresses that Qt hands to the desktop for one scheme while it
// lives (QDesktopServices::openUrl, as the platform services call it).
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace velmora::testing {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QString& scheme);
    ~UrlCatcher() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url);

private:
    QString scheme_;
};

}  // namespace velmora::testing
