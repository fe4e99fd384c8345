// Two sets of settings that the writer alternates between, a file that the
// program does not take.
#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

#include "settings/Preferences.h"

namespace velmora::prefsfaults {

using Settings = preferences::Settings;

}  // namespace velmora::prefsfaults

namespace velmora::preferences {

inline void PrintTo(const Settings& s, std::ostream* os) {
    *os << "{BBcode " << s.bbcode << ", AutoCut " << s.autoCut << ", URLstate " << s.url << ", AutoQuit " << s.autoQuit
        << ", URLimage " << s.urlImage.left(40).toStdString() << "..., windPos " << s.windPos.toStdString() << "}";
}

}  // namespace velmora::preferences

namespace velmora::prefsfaults {

inline Settings StartValues() { return {}; }

inline Settings SetA() {
    return {.bbcode = false,
            .autoCut = true,
            .autoQuit = false,
            .url = true,
            .urlImage = QStringLiteral("http://a.example/photos/"),
            .windPos = QStringLiteral("1,2,3,4")};
}

// Large enough that a write of it takes a while.
inline Settings SetB() {
    QString url = QStringLiteral("http://b.example/");
    for (int i = 0; i < 4000; ++i) url += QStringLiteral("d%1/").arg(i);
    return {.bbcode = true,
            .autoCut = false,
            .autoQuit = true,
            .url = false,
            .urlImage = url,
            .windPos = QStringLiteral("5,6,7,8")};
}

// A file that the program does not take (a document type), holding the
// user's picture address, large enough that a write of it takes a while.
inline QByteArray NotTaken() {
    return "<!DOCTYPE root><root><URLimage>http://www.example.com/my-photos/</URLimage><!--" + QByteArray(30000, 'c') +
           "--></root>";
}

}  // namespace velmora::prefsfaults
