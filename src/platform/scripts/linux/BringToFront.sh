# BringToFront: brings the window of a target to the front and, given
# --paste first, pastes the clipboard into it with Ctrl+V. The target is
# "file-manager" (the desktop's file manager), "web-browser" (the user's
# default web browser) or "this-program" (the process that runs the script).
# Prints "ok" when it was done, "not on this desktop: ..." when the desktop
# lets no program do it, otherwise what stood in the way.
#
# On X11 it acts through xdotool or wmctrl. Under Wayland a program may
# bring another to the front only where the compositor offers a way: sway's
# IPC (swaymsg) focuses a window by its app id, or its X11 class through
# Xwayland, and wtype's virtual keyboard sends the keystroke; KWin does both
# for the program's helper velmora-kwin.
paste=no
if [ "${1-}" = --paste ]; then
    paste=yes
    shift
fi
target=${1-}
case $target in
    file-manager) what="the file manager" ;;
    web-browser) what="the web browser" ;;
    this-program) what="this program" ;;
    *)
        printf '%s\n' "not done: unknown target '$target'"
        exit 0
        ;;
esac

say() {
    printf '%s\n' "$1"
    exit 0
}
have() { command -v "$1" >/dev/null 2>&1; }

# The desktop entry of the target's application ("firefox-esr.desktop").
default_entry() {
    entry=
    case $target in
        file-manager) entry=$(xdg-mime query default inode/directory 2>/dev/null) ;;
        web-browser)
            entry=$(xdg-settings get default-web-browser 2>/dev/null)
            [ -n "$entry" ] || entry=$(xdg-mime query default x-scheme-handler/http 2>/dev/null)
            ;;
    esac
    printf '%s\n' "$entry"
}
# The file of a desktop entry in the XDG data folders.
entry_file() {
    dirs="${XDG_DATA_HOME:-${HOME-}/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
    saved_ifs=$IFS
    IFS=:
    for dir in $dirs; do
        if [ -n "$dir" ] && [ -f "$dir/applications/$1" ]; then
            IFS=$saved_ifs
            printf '%s\n' "$dir/applications/$1"
            return 0
        fi
    done
    IFS=$saved_ifs
    return 1
}
# The names that a window of an entry's application goes by, one a line:
# the entry's StartupWMClass, the entry's own name ("org.gnome.Nautilus",
# as a rule also the Wayland app id) and its last part ("Nautilus").
entry_names() {
    entry=${1%.desktop}
    [ -n "$entry" ] || return 0
    if file=$(entry_file "$1"); then
        sed -n '/^\[Desktop Entry\]/,/^\[/s/^StartupWMClass[[:space:]]*=[[:space:]]*//p' "$file" | head -n 1
    fi
    printf '%s\n' "$entry"
    if [ "${entry##*.}" != "$entry" ]; then printf '%s\n' "${entry##*.}"; fi
}
# Every name to try for the target, the default application's first.
target_names() {
    entry_names "$(default_entry)"
    case $target in
        file-manager) printf '%s\n' nautilus nemo thunar pcmanfm pcmanfm-qt dolphin caja spacefm ;;
        web-browser) printf '%s\n' firefox-esr firefox chromium google-chrome epiphany falkon konqueror ;;
    esac
}

# sway: a command on the windows that match the criteria; swaymsg fails
# when none does.
sway_focus() { swaymsg -- "$1 focus" >/dev/null 2>&1; }
sway_front() {
    if [ "$target" = this-program ]; then
        sway_focus "[pid=$PPID]"
        return
    fi
    target_names | {
        while IFS= read -r name; do
            # The criteria are regular expressions: the name matches whole,
            # its letters in either case, its other characters as written.
            case $name in '' | *[]\[\\\"^]*) continue ;; esac
            pattern=$(printf '%s' "$name" | sed 's/[.+*?(){}|$]/[&]/g')
            sway_focus "[app_id=\"(?i)^$pattern\$\"]" && exit 0
            sway_focus "[class=\"(?i)^$pattern\$\"]" && exit 0
        done
        exit 1
    }
}

# KDE Plasma under Wayland: KWin brings a window to the front from a KWin
# script and types through its fake input; the program's helper
# velmora-kwin, installed beside it, asks both of KWin. Its exit status: 0
# done, 1 no such window, 2 not offered here (KWin does not answer).
kwin_helper=
exe=$(readlink "/proc/$PPID/exe" 2>/dev/null) && [ -x "${exe%/*}/velmora-kwin" ] && kwin_helper=${exe%/*}/velmora-kwin
kwin_front() {
    if [ "$target" = this-program ]; then
        "$kwin_helper" activate-process "$PPID" >/dev/null 2>&1
        return
    fi
    # The names on the command line, the default application's first.
    set --
    while IFS= read -r name; do
        [ -n "$name" ] && set -- "$@" "$name"
    done <<EOF_NAMES
$(target_names)
EOF_NAMES
    "$kwin_helper" activate "$@" >/dev/null 2>&1
}

# X11: brings one window (an X window id) to the front.
x11_activate_window() {
    xdotool windowactivate "$1" >/dev/null 2>&1 && return 0
    # Without a window manager that knows _NET_ACTIVE_WINDOW.
    xdotool windowraise "$1" windowfocus "$1" >/dev/null 2>&1
}
x11_activate_class() {
    [ -n "$1" ] || return 1
    if have xdotool; then
        wid=$(xdotool search --onlyvisible --class "$1" 2>/dev/null | head -n 1)
        if [ -n "$wid" ] && x11_activate_window "$wid"; then return 0; fi
    fi
    if have wmctrl; then
        wmctrl -x -a "$1" >/dev/null 2>&1 && return 0
    fi
    return 1
}
x11_activate_self() {
    if have xdotool; then
        wid=$(xdotool search --onlyvisible --pid "$PPID" 2>/dev/null | head -n 1)
        if [ -n "$wid" ] && x11_activate_window "$wid"; then return 0; fi
    fi
    if have wmctrl; then
        wid=$(wmctrl -lp 2>/dev/null | awk -v p="$PPID" '$3 == p { print $1; exit }')
        if [ -n "$wid" ] && wmctrl -i -a "$wid" >/dev/null 2>&1; then return 0; fi
    fi
    x11_activate_class velmora
}
x11_front() {
    if [ "$target" = this-program ]; then
        x11_activate_self
        return
    fi
    target_names | {
        while IFS= read -r name; do
            x11_activate_class "$name" && exit 0
        done
        exit 1
    }
}

if [ -n "${SWAYSOCK-}" ] && have swaymsg; then
    sway_front || say "not done: no window of $what"
    [ "$paste" = yes ] || say ok
    have wtype || say "not done: wtype is needed to send the paste keystroke"
    # A new virtual keyboard loses its first keys until the compositor has
    # its keymap: the pause lets it settle.
    wtype -s 300 -M ctrl -k v -m ctrl >/dev/null 2>&1 || say "not done: the paste keystroke could not be sent"
    say ok
fi
if [ -n "$kwin_helper" ] && [ -n "${WAYLAND_DISPLAY-}" ]; then
    kwin_front
    status=$?
    if [ "$status" -ne 2 ]; then
        [ "$status" -eq 0 ] || say "not done: no window of $what"
        [ "$paste" = yes ] || say ok
        # An X11 window takes the focus once Xwayland has it.
        sleep 0.2
        "$kwin_helper" paste >/dev/null 2>&1 || say "not done: KWin did not take the paste keystroke"
        say ok
    fi
fi
if [ -n "${WAYLAND_DISPLAY-}" ] || [ "${XDG_SESSION_TYPE-}" = wayland ]; then
    say "not on this desktop: this Wayland compositor lets no program bring another one to the front"
fi
[ -n "${DISPLAY-}" ] || say "not done: no X display"
if ! have xdotool && ! have wmctrl; then say "not done: neither xdotool nor wmctrl is installed"; fi

x11_front || say "not done: no window of $what"
[ "$paste" = yes ] || say ok
have xdotool || say "not done: xdotool is needed to send the paste keystroke"
# Give the window a moment to take the keyboard focus.
sleep 0.2
xdotool key --clearmodifiers ctrl+v >/dev/null 2>&1 || say "not done: the paste keystroke could not be sent"
say ok
