#!/usr/bin/env bash
# Drives the Windows program's window under Wine and Xvfb with the test
# driver (tools/wingui-driver) in a throw-away Wine prefix, and turns the
# driver's screenshots into PNG files in build/win/screenshots. The user's
# guide shows four of them (docs/guide); to refresh its pictures, copy
#   main-window.png calendar.png import-range.png run-progress.png
# from there into docs/guide after a run, and main-window.png into docs/.
# The pictures are taken at 96 pixels per inch, where the driver measures
# every text of the main window and the import range dialog against its
# control; then the prefix is switched to each resolution in VZ_TEXT_DPIS
# (default 144; empty: none) and the driver only measures the texts (some
# seconds each). VZ_WINDOW_FULL=0 skips the full run and its pictures: with
# LC_ALL=ru_RU.UTF-8 VZ_TEXT_DPIS="96 120 144" it tries a Russian desktop
# at three resolutions.
#   scripts/wine-window.sh [BUILD_DIR]     (default build/win, already built)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/win}"
exe="$build/app/vuzuz-archive-creator.exe"
driver="$build/tools/wingui-driver.exe"
shots="$build/screenshots"
[ -f "$exe" ] && [ -f "$driver" ] || { echo "build $exe and $driver first" >&2; exit 2; }
# The face the window asks for, "MS Sans Serif", is one of Wine's own fonts
# (package fonts-wine). Debian's Wine looks for them under a path it cannot
# open and falls back to DejaVu Sans, which is wider and cut the labels: the
# prefix gets them in C:\windows\Fonts, where a Windows desktop has its own.
# VZ_WINE_FONTS=0 leaves them out, as the old pictures were taken: the
# check of the texts then fails on every cut one.
wine_fonts=/usr/share/wine/fonts
[ "${VZ_WINE_FONTS:-1}" = 0 ] && wine_fonts=
[ -z "$wine_fonts" ] || [ -f "$wine_fonts/sserife.fon" ] ||
  { echo "install fonts-wine first (no $wine_fonts/sserife.fon)" >&2; exit 2; }
full="${VZ_WINDOW_FULL:-1}"
text_dpis="${VZ_TEXT_DPIS-144}"

prefix="$(mktemp -d /tmp/vz-wineprefix-window.XXXXXX)"
work="$(mktemp -d /tmp/vz-window-work.XXXXXX)"
# Let the prefix's wineserver save and exit before the prefix goes.
trap 'WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true;
      WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w 2>/dev/null || true; rm -rf "$prefix" "$work"' EXIT
rm -rf "$shots" && mkdir -p "$shots"

# One X server for the whole session, so every Wine process shares it.
status=0
xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$prefix" "$exe" "$driver" "$work" "$shots" "$full" "$text_dpis" \
  "$wine_fonts" <<'INNER' || status=1
set -euo pipefail
prefix="$1" exe="$2" driver="$3" work="$4" shots="$5" full="$6" text_dpis="$7" wine_fonts="$8"
wine() { WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 "$@"; }
# Without a window manager, every hide or destroy of a captioned window
# stalls about 2 s unless Wine manages no windows itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
[ -z "$wine_fonts" ] || ln -sf "$wine_fonts"/* "$prefix/drive_c/windows/Fonts/"
winpath() { echo "Z:${1//\//\\}"; }
status=0
# A new prefix is at 96 pixels per inch.
if [ "$full" = 1 ]; then
  wine "$driver" "$(winpath "$exe")" "$(winpath "$work")" "$(winpath "$shots")" || status=1
fi
# Each process reads the resolution when it starts: the same prefix serves.
for dpi in $text_dpis; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  wine "$driver" --texts "$(winpath "$exe")" "$(winpath "$work")" || status=1
done
exit $status
INNER

for bmp in "$shots"/*.bmp; do
  [ -e "$bmp" ] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
echo "Screenshots: $(ls "$shots" | tr '\n' ' ')"
if [ "$full" = 1 ]; then
  for picture in main-window calendar import-range run-progress; do
    [ -f "$shots/$picture.png" ] || { echo "missing screenshot for the guide: $picture.png" >&2; status=1; }
  done
fi
exit $status
