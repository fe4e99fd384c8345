/*
 * Gives the two toolbar extension arrows an icon whose engine at first keeps only the style and
 * the icon's number. Painting, pixmap and size requests go through Resolved(), which fetches the
 * real icon and keeps it. Other standard icons come straight from QProxyStyle.
 */
#include "ui/AppStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace velmora::ui {
namespace {

// An icon that asks the style for the real one on first use.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Resolved().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Resolved().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Resolved().actualSize(size, mode, state);
    }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }
    QString key() const override { return QStringLiteral("VelmoraDeferred"); }

private:
    QIcon Resolved() {
        // A style destroyed before the first fetch clears the QPointer: icon_ then stays null and
        // nothing is drawn.
        if (!resolved_ && style_) {
            icon_ = style_->standardIcon(which_);
            resolved_ = true;
        }
        return icon_;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    QIcon icon_;
    bool resolved_ = false;
};

}  // namespace

AppStyle::AppStyle() = default;

QIcon AppStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const {
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
    // The engine gets baseStyle(), not this: Resolved() would otherwise receive another deferred
    // icon and recurse without end.
    case SP_ToolBarVerticalExtensionButton: return QIcon(new DeferredIconEngine(baseStyle(), standardIcon));
    default: return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

}  // namespace velmora::ui
