#!/bin/sh
# Runs a test program with the system's fonts out of sight: fontconfig is given a
# configuration without font folders, and in a private mount namespace an empty folder
# covers the font folders, so not even a font file path can be opened.
#   without_system_fonts.sh <empty-fontconfig> <program> [arguments...]
set -eu
config="$1"; shift
empty="$(mktemp -d)"
trap 'rmdir "$empty"' EXIT
if ! unshare -m --propagation private true 2>/dev/null; then
  echo "SKIPPED: no private mount namespace here (unshare -m is refused), so the system fonts cannot be hidden"
  exit 0
fi
FONTCONFIG_FILE="$config" STORVELLA_SYSTEM_FONTS_HIDDEN=1 \
  unshare -m --propagation private sh -c '
    empty="$1"; shift
    for folder in /usr/share/fonts /usr/local/share/fonts; do
      [ -d "$folder" ] && mount --bind "$empty" "$folder"
    done
    exec "$@"' sh "$empty" "$@"
