// Draws the program's pictures at build time, so that the program itself
// only decodes a small PNG when it first shows one:
//   make_artwork ICON.svg SPLASH.png ICON.argb32
// SPLASH.png is the 700 x 205 splash (picture 168); ICON.argb32 the window
// icon rendered from the scalable icon, as raw premultiplied 32-bit pixels
// (128 x 128, native byte order) that the program uses without decoding.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <cstdio>

namespace {

constexpr int kSplashWidth = 700;
constexpr int kSplashHeight = 205;
constexpr int kIconSide = 128;

QImage RenderIcon(QSvgRenderer& svg, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, side, side));
    return image;
}

QImage DrawSplash(QSvgRenderer& svg) {
    QImage image(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // A dark slate ground, lighter towards the top, so that the white
    // version line at the bottom stays readable.
    QLinearGradient ground(0, 0, 0, kSplashHeight);
    ground.setColorAt(0.0, QColor(0x2f, 0x6d, 0x8c));
    ground.setColorAt(1.0, QColor(0x12, 0x26, 0x33));
    painter.fillRect(image.rect(), ground);

    // A soft glow behind the icon.
    QRadialGradient glow(QPointF(110, 92), 120);
    glow.setColorAt(0.0, QColor(255, 255, 255, 60));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillRect(image.rect(), glow);

    svg.render(&painter, QRectF(40, 22, 140, 140));

    // Caption lines, the way the program's captions sit under a picture.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe9, 0xa2, 0x3b));
    painter.drawRoundedRect(QRectF(214, 120, 300, 9), 4.5, 4.5);
    painter.setBrush(QColor(0xf4, 0xf1, 0xea, 200));
    painter.drawRoundedRect(QRectF(214, 137, 420, 7), 3.5, 3.5);
    painter.drawRoundedRect(QRectF(214, 151, 360, 7), 3.5, 3.5);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(58);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0xf4, 0xf1, 0xea));
    painter.drawText(QRectF(210, 24, 470, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmora"));

    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(18);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xd7, 0xe8, 0xf0));
    painter.drawText(
        QRectF(212, 88, 470, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("EXIF captions for web forums"));

    // A thin band under everything for the version line.
    painter.fillRect(QRect(0, 176, kSplashWidth, 29), QColor(0, 0, 0, 70));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_artwork ICON.svg SPLASH.png ICON.argb32\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "make_artwork: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!DrawSplash(svg).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "make_artwork: cannot write %s\n", argv[2]);
        return 1;
    }
    const QImage icon = RenderIcon(svg, kIconSide);
    QFile raw(QString::fromLocal8Bit(argv[3]));
    const auto size = static_cast<qint64>(icon.sizeInBytes());
    if (!raw.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        raw.write(reinterpret_cast<const char*>(icon.constBits()), size) != size) {
        std::fprintf(stderr, "make_artwork: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
