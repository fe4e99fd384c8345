// The splash picture (picture 168 of the program's resources), loaded on
// first use and kept for the rest of the run.
#pragma once

#include <QPixmap>
#include <QString>

namespace velmora::ui::splash {

// Where picture 168 is read from: the program's compiled-in resource.
inline constexpr const char* kSplashPicturePath = ":/velmora/pictures/168.png";

// The splash picture: loaded on the first call and kept; later calls return
// the same picture. A null pixmap when it cannot be loaded, and then the
// next call tries again.
QPixmap SplashPicture();

// Reads picture 168 (a PNG file) from another place from the next load on (tests); an
// empty text restores the resource. A picture already kept stays.
void SetPictureSource(const QString& path);
// Forgets the kept picture (tests).
void Forget();

}  // namespace velmora::ui::splash
