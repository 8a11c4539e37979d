#!/usr/bin/env bash
# Takes the README's screenshot of yesbox under Wine: builds yesbox.exe and the box driver
# (windows preset), starts a fresh headless Wine session, runs a copy of yesbox.exe as
# C:\yesbox\yesbox.exe so that its console's title reads that short path, shoots the display
# once the driver has found the box and brought it to the front, and crops the shot to the
# console and the box with a small margin of the (black) desktop. The box is then dismissed
# and yesbox must quit with status 0.
#   scripts/yesbox-shot.sh [OUTPUT]      (default docs/yesbox.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/yesbox.png}")
cd "$root"

session=build/yesbox-shot
margin=8
# Debian's Wine 8 never looks for its own fonts (fonts-wine) in /usr/share/wine/fonts;
# without Marlett in the prefix the caption buttons read "0 1 r" instead of their symbols.
marlett=/usr/share/wine/fonts/marlett.ttf

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64)
command -v wine >/dev/null || need+=(wine wine64)
command -v Xvfb >/dev/null || need+=(xvfb)
command -v import >/dev/null || need+=(imagemagick)
[ -f "$marlett" ] || need+=(fonts-wine)
if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "yesbox-shot: missing Debian packages: ${need[*]} (sudo apt-get install ${need[*]})" >&2
        exit 1
    fi
    apt-get install -y -q --no-install-recommends "${need[@]}" </dev/null
fi

cmake --preset windows >/dev/null
cmake --build --preset windows -j4 --target yesbox box_driver >/dev/null
bin=$PWD/build/windows/bin

yesbox=
stop() {
    [ -z "$yesbox" ] || kill "$yesbox" 2>/dev/null || true
    scripts/wine-session.sh stop "$session"
}
trap stop EXIT
scripts/wine-session.sh start "$session" >/dev/null 2>&1 ||
    { echo "yesbox-shot: the Wine session did not start" >&2; exit 1; }
# shellcheck disable=SC1091
. "$session/wine-env.sh"

mkdir -p "$WINEPREFIX/drive_c/yesbox"
cp "$bin/yesbox.exe" "$WINEPREFIX/drive_c/yesbox/"
cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
(cd "$WINEPREFIX/drive_c/yesbox" && exec wine 'C:\yesbox\yesbox.exe' </dev/null >/dev/null 2>&1) &
yesbox=$!

read -r width height left top < <(wine "$bin/box_driver.exe" show </dev/null)
import -window root "$session/display.png"
wine "$bin/box_driver.exe" finish ok </dev/null
status=0
wait "$yesbox" || status=$?
yesbox=
[ "$status" -eq 0 ] || { echo "yesbox-shot: yesbox.exe exited with status $status" >&2; exit 1; }

# A black pixel of border first: -trim takes its colour from the corners, and the
# console sits in the display's top left corner.
mkdir -p "$(dirname "$out")"
convert "$session/display.png" -bordercolor black -border 1 -trim +repage \
    -bordercolor black -border "$margin" -strip PNG8:"$out"
read -r shotWidth shotHeight < <(identify -format '%w %h\n' "$out")
# The crop holds the box, and far less than the whole display.
if [ "$shotWidth" -lt $((width + 2 * margin)) ] || [ "$shotHeight" -lt $((height + 2 * margin)) ] ||
   [ "$shotWidth" -ge 1024 ] || [ "$shotHeight" -ge 768 ]; then
    echo "yesbox-shot: unexpected crop ${shotWidth}x$shotHeight (box ${width}x$height+$left+$top)" >&2
    exit 1
fi
echo "yesbox-shot: wrote $out (${shotWidth}x$shotHeight)"
