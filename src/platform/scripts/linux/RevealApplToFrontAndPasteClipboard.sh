# RevealApplToFrontAndPasteClipboard: brings the application named by the
# first parameter to the front of the X11 desktop, as RevealApplToFront does,
# then sends it the paste keystroke (Ctrl+V), so that it receives the
# clipboard's text. "Safari" stands for the user's default web browser.
# Prints "ok" when the keystroke was sent, otherwise what stood in the way.
name=${1-}

if [ -n "${WAYLAND_DISPLAY-}" ] || [ "${XDG_SESSION_TYPE-}" = wayland ]; then
    printf '%s\n' "not done: under Wayland no program may bring another one to the front"
    exit 0
fi
if [ -z "${DISPLAY-}" ]; then
    printf '%s\n' "not done: no X display"
    exit 0
fi
have() { command -v "$1" >/dev/null 2>&1; }
if ! have xdotool && ! have wmctrl; then
    printf '%s\n' "not done: neither xdotool nor wmctrl is installed"
    exit 0
fi

# Brings one window (an X window id) to the front.
activate_window() {
    xdotool windowactivate "$1" >/dev/null 2>&1 && return 0
    # Without a window manager that knows _NET_ACTIVE_WINDOW.
    xdotool windowraise "$1" windowfocus "$1" >/dev/null 2>&1
}
activate_class() {
    [ -n "$1" ] || return 1
    if have xdotool; then
        wid=$(xdotool search --onlyvisible --class "$1" 2>/dev/null | head -n 1)
        if [ -n "$wid" ] && activate_window "$wid"; then return 0; fi
    fi
    if have wmctrl; then
        wmctrl -x -a "$1" >/dev/null 2>&1 && return 0
    fi
    return 1
}
activate_self() {
    if have xdotool; then
        wid=$(xdotool search --onlyvisible --pid "$PPID" 2>/dev/null | head -n 1)
        if [ -n "$wid" ] && activate_window "$wid"; then return 0; fi
    fi
    if have wmctrl; then
        wid=$(wmctrl -lp 2>/dev/null | awk -v p="$PPID" '$3 == p { print $1; exit }')
        if [ -n "$wid" ] && wmctrl -i -a "$wid" >/dev/null 2>&1; then return 0; fi
    fi
    activate_class velmora
}
# The desktop entry "org.gnome.Nautilus.desktop" names the class
# "org.gnome.Nautilus"; its last part is often the class too.
activate_entry() {
    entry=${1%.desktop}
    [ -n "$entry" ] || return 1
    activate_class "$entry" && return 0
    [ "${entry##*.}" != "$entry" ] && activate_class "${entry##*.}"
}
activate_any() {
    for class in "$@"; do
        activate_class "$class" && return 0
    done
    return 1
}

lower=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')
case $lower in
    finder)
        activate_entry "$(xdg-mime query default inode/directory 2>/dev/null)" ||
            activate_any nautilus nemo thunar pcmanfm pcmanfm-qt dolphin caja spacefm
        ;;
    safari)
        activate_entry "$(xdg-settings get default-web-browser 2>/dev/null)" ||
            activate_any firefox-esr firefox chromium google-chrome epiphany falkon konqueror
        ;;
    velmora)
        activate_self
        ;;
    *)
        activate_class "$name"
        ;;
esac
status=$?

if [ "$status" -ne 0 ]; then
    printf '%s\n' "not done: no window of $name"
    exit 0
fi
if ! have xdotool; then
    printf '%s\n' "not done: xdotool is needed to send the paste keystroke"
    exit 0
fi
# Give the window a moment to take the keyboard focus.
sleep 0.2
if xdotool key --clearmodifiers ctrl+v >/dev/null 2>&1; then
    printf '%s\n' ok
else
    printf '%s\n' "not done: the paste keystroke could not be sent"
fi
