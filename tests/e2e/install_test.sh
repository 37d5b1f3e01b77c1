#!/usr/bin/env bash
# Installs the build into a temporary prefix: the program folder with the build's skins and
# language files, a launcher on the PATH, the menu entry and its icon; then the installed program,
# its folder read-only as below /usr, runs a short script through the launcher, started from
# another folder: it makes a favorite with the keypad and leaves, and both the favorite and the
# settings must have been saved.
# Usage: install_test.sh CMAKE BUILD_DIR PROGRAM_DIR INSTALL_DIR (the last one below the prefix).
set -euo pipefail

cmake=$1
build=$2
program=$3
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
demo=$(cd "$(dirname "$0")/../../data/demo" && pwd)
prefix=$work/prefix
folder=$prefix/$4

fail() {
    echo "FAILED: $*"
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install: $(cat "$work/install.log")"

[ -x "$folder/pelicardia" ] || fail "no executable in $folder"
while read -r file; do
    cmp -s "$program/$file" "$folder/$file" || fail "$file of the program folder is not installed"
done < <(cd "$program" && find . -maxdepth 1 -name '*.lng' -type f && find skins -type f 2>/dev/null)
[ ! -e "$folder/favorites.xml" ] || fail "favorites of the build folder were installed"

entry=$prefix/share/applications/pelicardia.desktop
[ -f "$entry" ] || fail "no menu entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "the menu entry does not validate"
else
    echo "desktop-file-validate is not installed: the menu entry's syntax is not checked"
fi
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$prefix/bin/$command" ] || fail "the menu entry starts \"$command\", which is not in bin/"
icon=$prefix/share/icons/hicolor/scalable/apps/$(sed -n 's/^Icon=//p' "$entry").svg
[ -f "$icon" ] || fail "the menu entry's icon $icon is not installed"
if command -v rsvg-convert >/dev/null; then
    rsvg-convert "$icon" -o "$work/icon.png" || fail "the icon does not render"
fi

for name in config state data runtime; do mkdir -p "$work/$name"; done
chmod 700 "$work/runtime"
cp -r "$demo/contacts" "$work/contacts"
chmod -R a-w "$folder"
# On the keypad layout: Enter opens the first contact's card, * ticks its favorite box, the right
# soft key goes back.
printf '%s\n' 'wait 1' 'key Enter' 'wait 1' 'key *' 'wait 0.5' 'key SOFT_RIGHT' 'wait 1' 'quit' \
    >"$work/script.txt"
status=0
(cd "$work" && PATH="$prefix/bin:$PATH" XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state \
    XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime PELICARDIA_DISPLAY=headless \
    PELICARDIA_SCREEN=176x220 PELICARDIA_KEYPAD=1 PELICARDIA_CONTACTS=$work/contacts \
    PELICARDIA_CALLS=$work/none.db PELICARDIA_SCRIPT=$work/script.txt timeout 60 "$command") \
    >"$work/run.log" 2>&1 || status=$?
[ "$status" = 0 ] || fail "the installed program ended with $status: $(cat "$work/run.log")"
# The contacts folder's favorites live in the user's data folder.
grep -qs '<f id=' "$work"/data/pelicardia/favorites/*.xml ||
    fail "the favorite was not saved in $work/data/pelicardia/favorites"
grep -q '"Sorting"' "$work/config/pelicardia/registry.reg" 2>/dev/null ||
    fail "the settings were not saved"
echo "install test passed"
