#!/bin/sh
# Compiles the locales that the separator tests run under into DIR, so that
# the tests need no locale installed system-wide (only the locale sources of
# Debian's "locales" package): compile_locales.sh DIR [--big-endian]
# (the byte order of the machine that reads them, when it is not the host's)
#   de_DE.UTF-8        radix ","
#   de_DE.ISO-8859-1   radix "," in a single-byte character set
#   ps_AF.UTF-8        radix U+066B ARABIC DECIMAL SEPARATOR, two bytes in UTF-8
# CTest runs it once, as the fixture user_locales, before the tests that set
# LOCPATH to DIR.
set -eu
dir=$1
shift
mkdir -p "$dir"
for locale in de_DE.UTF-8 de_DE.ISO-8859-1 ps_AF.UTF-8; do
  source=${locale%%.*}
  charmap=${locale#*.}
  # localedef exits with 1 on mere warnings: the compiled LC_NUMERIC decides.
  localedef "$@" -i "$source" -f "$charmap" "$dir/$locale" >/dev/null 2>&1 || true
  if [ ! -f "$dir/$locale/LC_NUMERIC" ]; then
    echo "localedef could not compile $locale; scripts/packages.sh installs the locales package" >&2
    exit 1
  fi
done
