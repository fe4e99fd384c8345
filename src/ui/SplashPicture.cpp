#include "ui/SplashPicture.h"

#include <QImageReader>

namespace velmora::ui::splash {
namespace {

QPixmap& Kept() {
    static QPixmap picture;
    return picture;
}

QString& Source() {
    static QString source;
    return source;
}

}  // namespace

QPixmap SplashPicture() {
    QPixmap& kept = Kept();
    if (kept.isNull()) {
        const QString source = Source().isEmpty() ? QString::fromLatin1(kSplashPicturePath) : Source();
        // The format is named so that no image plugin is loaded to guess it.
        QImageReader reader(source, "png");
        const QImage image = reader.read();
        if (!image.isNull()) kept = QPixmap::fromImage(image);
    }
    return kept;
}

void SetPictureSource(const QString& path) { Source() = path; }

void Forget() { Kept() = QPixmap(); }

}  // namespace velmora::ui::splash
