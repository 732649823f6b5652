#!/bin/bash
# Every option the programs' help lists is in their manual page, and the
# pages render without a warning.
# Usage: manual_pages_check.sh VORLAN2 VORLAN2_CLI MAN_DIR
set -u
vorlan2=$1
cli=$2
man_dir=$3
status=0

# The long options of a help text, one per line, without their dashes.
long_options() {
    sed -n 's/^  \(-[A-Za-z0-9?], \)*--\([a-z0-9-]*\).*/\2/p'
}

# page: the manual page; the help text on standard input (not a pipe: the
# status must stay in this shell).
check_options() {
    local page=$1 option
    while read -r option; do
        if ! grep -qF -- "\\-\\-${option//-/\\-}" "$page"; then
            echo "$(basename "$page"): --$option is missing" >&2
            status=1
        fi
    done < <(long_options)
}

check_options "$man_dir/vorlan2.1" < <(QT_QPA_PLATFORM=offscreen "$vorlan2" --help)
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z]*\) .*/\1/p')
if [ -z "$commands" ]; then
    echo "vorlan2-cli --help lists no commands" >&2
    status=1
fi
for command in $commands; do
    if ! grep -q "^\\.SY \"vorlan2-cli $command\"" "$man_dir/vorlan2-cli.1"; then
        echo "vorlan2-cli.1: no synopsis of $command" >&2
        status=1
    fi
    check_options "$man_dir/vorlan2-cli.1" < <("$cli" help "$command")
done

if command -v groff >/dev/null; then
    for page in "$man_dir/vorlan2.1" "$man_dir/vorlan2-cli.1"; do
        warnings=$(groff -man -ww -z "$page" 2>&1)
        if [ -n "$warnings" ]; then
            echo "$warnings" >&2
            status=1
        fi
    done
fi
exit $status
