// Scripts for KWin, KDE Plasma's compositor, through its scripting interface
// on the session bus, and a keyboard of its fake input protocol: what the
// program asks of KWin under Wayland, where no common protocol lets a
// program bring another's window to the front, keep its own above the
// others, or type into another.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct org_kde_kwin_fake_input;
struct wl_display;

namespace velmora::kwin {

// Loads a KWin script under pluginName (in place of one loaded before under
// that name), runs it and waits a few seconds for its answer: the script
// calls velmoraAnswer(text), and the text is returned. std::nullopt when
// KWin does not run on the session bus or the script did not answer.
// unload: whether the script goes again once it has answered (a script that
// watches for new windows stays).
std::optional<QString> RunScript(const QString& body, const QString& pluginName, bool unload);

// A text as a JavaScript literal.
QString Literal(const QString& text);

// A keyboard of KWin's fake input protocol, on a Wayland connection of its
// own. KWin offers the protocol only to a program that a desktop entry names
// by its path, with org_kde_kwin_fake_input in X-KDE-Wayland-Interfaces.
class FakeKeyboard {
public:
    FakeKeyboard();
    ~FakeKeyboard();
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    // Whether the compositor offers the protocol with its keys.
    bool Usable() const { return input_ != nullptr; }
    // A key (a Linux input event code) pressed or released.
    void Key(std::uint32_t code, bool pressed);
    // Sends what was asked and waits until the compositor has it.
    bool Flush();

private:
    wl_display* display_ = nullptr;
    org_kde_kwin_fake_input* input_ = nullptr;
};

}  // namespace velmora::kwin
