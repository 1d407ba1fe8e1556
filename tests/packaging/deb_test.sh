#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh wrote: lintian
# --pedantic -I finds no tag on the package or the source package; the
# package holds exactly the expected files, depends on Qt and recommends Qt's
# translations and its Wayland platform; the desktop entry and the AppStream
# metadata validate as installed and name each other, the program and the
# icon; every icon has the size its directory says. Then the program unpacked from the package (dpkg-deb -x)
# runs in an X session of its own (tests/x_session.sh): its window appears,
# converts 5 mm (read back through the clipboard), is photographed once the
# conversion is drawn (the screenshot of the README and the metadata) and
# ends on Escape with exit code 0.
#
# Usage: deb_test.sh PACKAGE.deb SOURCE.dsc VERSION SCREENSHOT.png
set -euo pipefail

deb=$1
dsc=$2
version=$3
screenshot=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
program_pid=''

# shellcheck source=tests/session_helpers.sh
source "$here/../session_helpers.sh"

trap session_cleanup EXIT

# --- lintian ------------------------------------------------------------------
# Every tag, pedantic and informational ones included, fails, except those
# that debian/source/lintian-overrides or debian/mmmil.lintian-overrides
# overrides with its reason; the tags, overridden ones too, are listed.
# With --show-overrides lintian counts the overridden tags as failures too, so
# the list and the verdict come from two runs.
for package in "$deb" "$dsc"; do
  lintian --pedantic -I --show-overrides "$package" 2>&1 |
    sed "s|^|lintian $(basename "$package"): |"
  lintian --pedantic -I --fail-on error,warning,info,pedantic "$package" >"$work/lintian.txt" 2>&1 ||
    fail "lintian reports tags on $(basename "$package"): $(cat "$work/lintian.txt")"
  ok "lintian --pedantic -I $(basename "$package"): no tag that is not overridden"
done

# --- Control fields and contents ---------------------------------------------
expect_equal "Package" "$(dpkg-deb -f "$deb" Package)" mmmil
expect_equal "Version" "$(dpkg-deb -f "$deb" Version)" "$version"
expect_equal "Architecture" "$(dpkg-deb -f "$deb" Architecture)" "$(dpkg --print-architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -q "\\b$library\\b" <<<"$depends" || fail "Depends has no $library: $depends"
done
ok "Depends: $depends"
# Qt's translations, from which Qt's own texts (the fields' context menu)
# follow the user's language; the program runs without them, in English. Qt's
# Wayland platform, without which a Wayland session has no window or only
# one through Xwayland; an X11 session does without it.
expect_equal "Recommends" "$(dpkg-deb -f "$deb" Recommends)" "qt6-translations-l10n, qt6-wayland"

expected_files=(
  ./usr/bin/mmmil
  ./usr/libexec/mmmil/mmmil
  ./usr/share/applications/org.mmmil.mmmil.desktop
  ./usr/share/doc/mmmil/changelog.Debian.gz
  ./usr/share/doc/mmmil/copyright
)
for size in 16 22 24 32 48 64 128 256; do
  expected_files+=("./usr/share/icons/hicolor/${size}x${size}/apps/mmmil.png")
done
expected_files+=(
  ./usr/share/icons/hicolor/scalable/apps/mmmil.svg
  ./usr/share/lintian/overrides/mmmil
  ./usr/share/man/man1/mmmil.1.gz
  ./usr/share/metainfo/org.mmmil.mmmil.metainfo.xml
)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/files"
printf '%s\n' "${expected_files[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the expected ones"
ok "the package holds the ${#expected_files[@]} expected files"
dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' >"$work/modes"
if grep -v -E '^(drwxr-xr-x|-rw-r--r--) root/root ' "$work/modes" | grep -v -q -E '^-rwxr-xr-x root/root ./usr/(bin|libexec/mmmil)/mmmil$'; then
  fail "unexpected owner or mode: $(grep -v -E '^(drwxr-xr-x|-rw-r--r--) root/root ' "$work/modes")"
fi
ok "files owned by root, readable by all, only the two programs executable"

# --- The files as installed ---------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
# Debian's hardening, as readelf sees it in the program: a position-independent
# executable, relocations read-only after start and bound at once, the stack
# protector.
program=$root/usr/bin/mmmil
readelf -d "$program" >"$work/dynamic"
readelf -l "$program" >"$work/segments"
grep -q 'FLAGS_1.*PIE' "$work/dynamic" || fail "the program is not position-independent"
grep -q 'BIND_NOW' "$work/dynamic" || fail "the program is not linked with -z now"
grep -q 'GNU_RELRO' "$work/segments" || fail "the program is not linked with -z relro"
nm -D "$program" | grep -q ' U __stack_chk_fail' || fail "the program has no stack protector"
ok "hardening: PIE, relro, bindnow, stack protector"
desktop=$root/usr/share/applications/org.mmmil.mmmil.desktop
metainfo=$root/usr/share/metainfo/org.mmmil.mmmil.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate"
ok "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
ok "appstreamcli validate --no-net"
grep -q "Copyright: .* the mmmil authors" "$root/usr/share/doc/mmmil/copyright" ||
  fail "copyright names no holder"
grep -q "^License: Expat" "$root/usr/share/doc/mmmil/copyright" || fail "copyright: no Expat licence"

python3 - "$root" "${version%-*}" <<'EOF' || fail "the installed metadata do not fit together"
import os, struct, sys, xml.etree.ElementTree as ET

root, version = sys.argv[1], sys.argv[2]
failures = []
meta = ET.parse(root + "/usr/share/metainfo/org.mmmil.mmmil.metainfo.xml").getroot()
component_id = meta.findtext("id")
desktop_name = component_id + ".desktop"
if not os.path.exists(root + "/usr/share/applications/" + desktop_name):
    failures.append("no desktop entry named after the id " + component_id)
if meta.findtext("launchable") != desktop_name:
    failures.append("launchable %r is not %r" % (meta.findtext("launchable"), desktop_name))
if meta.findtext("project_license") != "MIT":
    failures.append("project_license is not MIT")
binary = meta.findtext("provides/binary")
if not os.access(root + "/usr/bin/" + binary, os.X_OK):
    failures.append("provides a binary %r that the package lacks" % binary)
release = meta.find("releases/release")
if release is None or release.get("version") != version or not release.get("date"):
    failures.append("the release is not %s with a date" % version)
if not meta.findtext("screenshots/screenshot/image", "").endswith("/screenshot.png"):
    failures.append("the screenshot is not the project's screenshot.png")

entry = dict(line.split("=", 1) for line in
             open(root + "/usr/share/applications/" + desktop_name) if "=" in line)
icon = entry["Icon"].strip()
if entry["Exec"].split()[0] != binary:
    failures.append("Exec runs %r, not %r" % (entry["Exec"], binary))
if entry.get("StartupWMClass", "").strip() != component_id:
    failures.append("StartupWMClass %r is not the id" % entry.get("StartupWMClass"))
icons = root + "/usr/share/icons/hicolor/"
for name in sorted(os.listdir(icons)):
    path = icons + name + "/apps/" + icon + (".svg" if name == "scalable" else ".png")
    if not os.path.exists(path):
        failures.append("no icon %s in %s" % (icon, name))
    elif name != "scalable":
        data = open(path, "rb").read(24)
        width, height = struct.unpack(">II", data[16:24])
        if data[:8] != b"\x89PNG\r\n\x1a\n" or "%dx%d" % (width, height) != name:
            failures.append("%s is %dx%d" % (path, width, height))
print("\n".join("FAIL: " + f for f in failures) or
      "ok: id, desktop entry, launchable, binary, release %s and %d icon sizes agree"
      % (version, len(os.listdir(icons))))
sys.exit(1 if failures else 0)
EOF

# --- The program from the package ----------------------------------------------
# The window's outer rectangle, frame included: "X Y WIDTH HEIGHT".
outer_rectangle() {
  local extents left right top bottom x y
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"$extents"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
  echo "$((x - left)) $((y - top)) $((WIDTH + left + right)) $((HEIGHT + top + bottom))"
}

# The pixels of the mil field (8,84 to 293,159 in the window) as a PNG: $1.
mil_field_png() {
  local x y
  x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
  xwd -root -silent >"$work/field.xwd"
  python3 "$here/xwd_to_png.py" "$work/field.xwd" "$1" $((x + 8)) $((y + 84)) 285 75
}
mil_field_redrawn() {
  mil_field_png "$work/mil-after.png" && ! cmp -s "$work/mil-before.png" "$work/mil-after.png"
}

window_focused() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }


expect_equal "mmmil --mm 5 with no display" \
  "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/mmmil" --mm 5)" "196.85"
x_session_start window-manager
env -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$root/usr/bin/mmmil" \
  >"$work/program.log" 2>&1 &
program_pid=$!
window=$(timeout "$MMMIL_WAIT_SECONDS" xdotool search --sync --onlyvisible --pid "$program_pid" \
  --name 'mm <-> mil' | head -n 1) || fail "no window: $(cat "$work/program.log")"
x_session_wait_for window_focused || fail "the window has no focus"
ok "the window is shown and focused"
# Desktops find the window's icon and entry by its class, the entry's name.
expect_equal "the window's class" "$(xprop -id "$window" WM_CLASS | sed 's/.*, //')" \
  "\"$(basename "$desktop" .desktop)\""

# The seed is selected: 5 replaces it, and the mil field shows 196.85. The
# screenshot is taken once the mil field has been drawn anew; the texts are
# read after it, since reading them selects them.
mil_field_png "$work/mil-before.png"
xdotool type --delay 60 5
x_session_wait_for mil_field_redrawn || fail "the mil field was not drawn anew after typing 5"
read -r x y width height < <(outer_rectangle "$window")
xwd -root -silent >"$work/screen.xwd"
python3 "$here/xwd_to_png.py" "$work/screen.xwd" "$screenshot" "$x" "$y" "$width" "$height"
ok "screenshot of the window (${width}x${height}) in $screenshot"
expect_equal "the millimetre field after typing 5" "$(focused_text)" 5
# Entering the mil field selects its whole text.
xdotool key Tab
expect_equal "the mil field after 5 mm" "$(focused_text)" 196.85

xdotool key Escape
x_session_wait_for program_ended || fail "Escape did not end the program"
code=0
wait "$program_pid" || code=$?
program_pid=''
expect_equal "exit code after Escape" "$code" 0
