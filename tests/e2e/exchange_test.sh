#!/usr/bin/env bash
# The command line's import and export on a contacts folder of its own: several cards a file and
# every vCard version come in one file each, a UID that is there already is skipped, a malformed
# card is named by its line, and an export imported into an empty folder gives the same cards,
# which khard lists as it lists the first folder.
# Usage: exchange_test.sh PROGRAM
set -euo pipefail

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*"
    exit 1
}

run() {
    local contacts=$1
    shift
    XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data \
        XDG_RUNTIME_DIR=$work/runtime PELICARDIA_CONTACTS=$contacts "$program" "$@"
}

mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
printf 'BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller;J=C3=BCrgen\r\nTEL;CELL:+49 171 555\r\nEND:VCARD\r\n' >"$work/old.vcf"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:anna\r\nN:Berg;Anna;;;\r\nFN:Anna Berg\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Broken\r\nno property here\r\nEND:VCARD\r\nBEGIN:VCARD\nVERSION:4.0\nUID:carl\nFN:Carl Ames\nN:Ames;Carl;;;\nEND:VCARD\n' >"$work/several.vcf"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:anna\r\nFN:Anna Again\r\nEND:VCARD\r\n' >"$work/again.vcf"

status=0
run "$work/book" --import "$work/old.vcf" "$work/several.vcf" "$work/again.vcf" \
    >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "an import with a malformed card ended with $status"
grep -qx '3 added, 1 skipped (their UID is in the address book)' "$work/out" ||
    fail "the report says: $(cat "$work/out")"
grep -q "several.vcf line 10: not a vCard property" "$work/err" ||
    fail "the malformed card was not named: $(cat "$work/err")"
[ "$(find "$work/book" -name '*.vcf' | wc -l)" = 3 ] || fail "not one file per card"
cmp -s "$work/book/anna.vcf" <(head -c 77 "$work/several.vcf") ||
    fail "the card's lines changed: $(cat "$work/book/anna.vcf")"

run "$work/book" --import "$work/again.vcf" >"$work/out" || fail "a second import failed"
grep -qx '0 added, 1 skipped (their UID is in the address book)' "$work/out" ||
    fail "the second report says: $(cat "$work/out")"

run "$work/book" --export "$work/all.vcf" || fail "the export failed"
[ "$(grep -c '^BEGIN:VCARD' "$work/all.vcf")" = 3 ] || fail "the export lacks cards"
run "$work/copy" --import "$work/all.vcf" >"$work/out" || fail "importing the export failed"
grep -qx '3 added, 0 skipped (their UID is in the address book)' "$work/out" ||
    fail "importing the export says: $(cat "$work/out")"

if command -v khard >/dev/null; then
    for book in book copy; do
        printf '[addressbooks]\n[[cards]]\npath = %s\n[general]\neditor = true\nmerge_editor = true\n' \
            "$work/$book" >"$work/khard-$book.conf"
        HOME=$work khard -c "$work/khard-$book.conf" list --parsable 2>/dev/null |
            cut -f 2 | sort >"$work/$book.names"
    done
    cmp -s "$work/book.names" "$work/copy.names" ||
        fail "khard lists other cards: $(cat "$work/book.names") / $(cat "$work/copy.names")"
    # khard leaves out the 2.1 card: it has no UID.
    [ "$(wc -l <"$work/book.names")" = 2 ] || fail "khard lists $(cat "$work/book.names")"
fi

status=0
run "$work/book" --export "$work/missing/all.vcf" 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "an export that cannot be written ended with $status"
echo "exchange test passed"
