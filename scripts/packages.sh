# Installs the Debian packages a command needs, when any is missing.
# Sourced by scripts/test.sh and scripts/run.sh.

# Building and testing the core needs these; "locales" brings the locale
# sources from which the separator tests compile their own locales.
CORE_PACKAGES=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev locales)

# The fuzz targets need clang and its runtimes (libFuzzer, the sanitizers).
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# The window needs Qt 6 Widgets (with Qt Test and the offscreen and X11
# platform plugins), the X protocol's event types (libxcb1-dev: the Qt
# backend reads the notice of a window destroyed from outside), the Wayland
# client library found through pkg-config (libwayland-dev, pkgconf: the
# backend asks the compositor whether it draws window frames) and the
# Liberation fonts that stand in for "Arial" and "MS Sans Serif". Its tests
# need Qt's private Gui headers (qt6-base-private-dev), which turn on the
# offscreen platform's accessibility to hear what a screen reader hears.
GUI_PACKAGES=(qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libxcb1-dev libwayland-dev pkgconf
              fonts-liberation)

# The window tests need besides the locale sources for a test locale with a
# decimal comma, and a real X server with a window manager, key events,
# clipboard access, window inspection and a German keyboard layout
# (setxkbmap); the Wayland compositor weston with Qt's wayland platform; a
# D-Bus session with the accessibility bus and registry, read from Debian's
# python3 (python3-pyatspi); the screen reader Orca, whose debug file shows
# what it says of the window; Qt's own translations (qt6-translations-l10n),
# from which the fields' context menu follows the user's language. GNOME's
# compositor mutter, whose screen cast goes through PipeWire (pipewire, its
# session manager wireplumber, and GStreamer's pipewiresrc, videoconvert and
# gst-launch); KDE's compositor KWin (kwin-wayland) with its Breeze frame
# (kwin-style-breeze).
GUI_TEST_PACKAGES=(locales xvfb xauth openbox xdotool xclip x11-utils x11-xkb-utils weston
                   qt6-wayland dbus at-spi2-core python3-pyatspi orca qt6-translations-l10n
                   mutter pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-plugins-base
                   gstreamer1.0-tools kwin-wayland kwin-style-breeze)

# The Windows build needs mingw-w64 and GoogleTest's sources for the cross
# build; Wine (64-bit only), its own fonts and the fonts it maps Arial to, to
# run the programs; Xvfb, a window manager, xprop to see it running and
# xdotool for the window tests, xclip to paste into them.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine fonts-liberation
                  xvfb openbox x11-utils xdotool xclip)

# The page for web browsers (src/web/): Emscripten builds it; its tests
# (tests/web/) drive Chromium headless through chromedriver from Debian's
# Python with Selenium.
WEB_PACKAGES=(emscripten)
WEB_TEST_PACKAGES=(chromium chromium-driver python3-selenium)

# The packages (scripts/package.sh): the Debian package's tools (dpkg-dev,
# debhelper) and its checker, the MSI builder with msibuild (msitools) and
# faketime, which stops the clock for both, zip, and the validators of the
# desktop entry and the AppStream metadata.
PACKAGING_PACKAGES=(dpkg-dev debhelper lintian wixl msitools faketime zip appstream desktop-file-utils)

# The packages' tests (tests/packaging/): an X server with a window manager
# for the program unpacked from the .deb, xwd for the screenshot of its
# window, xclip to read its fields, Python for the checks of the metadata,
# Wine for the MSI, unzip.
PACKAGING_TEST_PACKAGES=(xvfb openbox xdotool xclip x11-utils x11-apps python3 wine wine64 fonts-wine
                         fonts-liberation unzip)

# The command line's benchmark (bench/command_line/run.sh): hyperfine, mawk
# as the usual tool it is measured against, and GNU time for peak sizes.
COMMAND_LINE_BENCH_PACKAGES=(hyperfine mawk time)

# The coverage report of the core (scripts/coverage.sh).
COVERAGE_PACKAGES=(gcovr)

# The other processors (scripts/test_ports.sh): cross compilers for 64-bit
# and 32-bit ARM, 32-bit x86, 64-bit RISC-V, 64-bit POWER and IBM Z,
# qemu-user to run their tests, and GoogleTest's sources to build for them.
CROSS_PACKAGES=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu
                g++-riscv64-linux-gnu g++-powerpc64le-linux-gnu g++-s390x-linux-gnu qemu-user
                googletest)

ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # Another apt-get on the machine (an unattended upgrade, a second build)
  # holds the package lock for a while: wait for it rather than fail.
  local lock=(-o DPkg::Lock::Timeout=900)
  "${sudo[@]}" apt-get "${lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}
