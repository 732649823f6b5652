#!/usr/bin/env bash
# udev_rules_check.sh PYTHON CHECKER RULES
# The shipped rules pass; each edit below (one typical slip per line) fails.
set -uo pipefail
python=$1 checker=$2 rules=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
expect() { # expect PASS|FAIL NAME FILE
    "$python" "$checker" "$3" 2>"$work/err"
    local rc=$?
    if { [ "$1" = PASS ] && [ $rc -eq 0 ]; } || { [ "$1" = FAIL ] && [ $rc -eq 1 ] && [ -s "$work/err" ]; }; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $2: expected $1, exit status $rc"; cat "$work/err"
    fi
}

expect PASS shipped "$rules"
{ echo; echo "# comment"; cat "$rules"; } >"$work/blank-and-comment"
expect PASS blank-and-comment "$work/blank-and-comment"

while IFS='|' read -r name from to; do
    sed "s/$from/$to/" "$rules" >"$work/$name"
    cmp -s "$rules" "$work/$name" && { echo "FAIL $name: edit changed nothing"; failed=$((failed + 1)); continue; }
    expect FAIL "$name" "$work/$name"
done <<'CASES'
world-writable|MODE="0660"|MODE="0666"
world-readable|MODE="0660"|MODE="0664"
mode-not-octal|MODE="0660"|MODE="660"
no-safe-mode|, MODE="0660"|
unknown-key|ATTRS{idVendor}|ATRS{idVendor}
match-as-assignment|ATTRS{idVendor}=="|ATTRS{idVendor}="
assignment-as-match|GROUP="|GROUP=="
missing-attribute|ATTRS{idProduct}|ATTRS
unterminated-value|MODE="0660"|MODE="0660
missing-comma|, GROUP| GROUP
unquoted-value|GROUP="plugdev"|GROUP=plugdev
CASES

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
