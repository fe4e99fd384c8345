// Two sets of settings that the writer alternates between, a file that the
// program does not take, and the settings as a value to compare.
#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

#include "settings/Preferences.h"

namespace velmora::prefsfaults {

struct Settings {
    bool bbcode = true;
    bool autoCut = true;
    bool url = false;
    bool autoQuit = false;
    QString urlImage;
    QString windPos = QStringLiteral("24,48,0,0");

    bool operator==(const Settings&) const = default;

    void Assign() const {
        namespace p = preferences;
        p::g_ButtBBcode = bbcode;
        p::g_ButtAutoCut = autoCut;
        p::g_ButtURL = url;
        p::g_autoQuit = autoQuit;
        p::g_URLimage = urlImage;
        p::g_windPos = windPos;
    }
    static Settings Current() {
        namespace p = preferences;
        return {p::g_ButtBBcode, p::g_ButtAutoCut, p::g_ButtURL, p::g_autoQuit, p::g_URLimage, p::g_windPos};
    }
};

inline void PrintTo(const Settings& s, std::ostream* os) {
    *os << "{BBcode " << s.bbcode << ", AutoCut " << s.autoCut << ", URLstate " << s.url << ", AutoQuit " << s.autoQuit
        << ", URLimage " << s.urlImage.left(40).toStdString() << "..., windPos " << s.windPos.toStdString() << "}";
}

inline Settings StartValues() { return {}; }

inline Settings SetA() {
    return {false, true, true, false, QStringLiteral("http://a.example/photos/"), QStringLiteral("1,2,3,4")};
}

// Large enough that a write of it takes a while.
inline Settings SetB() {
    QString url = QStringLiteral("http://b.example/");
    for (int i = 0; i < 4000; ++i) url += QStringLiteral("d%1/").arg(i);
    return {true, false, false, true, url, QStringLiteral("5,6,7,8")};
}

// A file that the program does not take (a document type), holding the
// user's picture address, large enough that a write of it takes a while.
inline QByteArray NotTaken() {
    return "<!DOCTYPE root><root><URLimage>http://www.example.com/my-photos/</URLimage><!--" + QByteArray(30000, 'c') +
           "--></root>";
}

}  // namespace velmora::prefsfaults
