#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a man page against the program's --help: the usage line, every command and option
# entry of the help appear in the page, the page lists no command and names no option that the
# help does not have, and groff formats the page without a warning. With --run-examples, every
# example of the page is run (in an empty folder) and must not be a usage error.
# Usage: check_man_page.sh PROGRAM MAN_PAGE [--run-examples]
set -euo pipefail
source "$(dirname "$0")/common.sh"
program=$1
page=$2
run_examples=${3:-}
need_tool groff groff-base

warnings=$(groff -t -man -ww -z "$page" 2>&1) || fail "groff cannot format $page: $warnings"
[[ -z $warnings ]] || fail "groff warns about $page: $warnings"

help=$("$program" --help) || fail "$program --help failed"
# One line per paragraph, no hyphenation, no bold or underline: the page as plain text.
text=$(groff -t -man -Tascii -rLL=1000n -rHY=0 -P-c -P-b -P-o -P-u "$page" 2>/dev/null)

# A man page section's body, by its heading.
section() { awk -v h="$1" '/^[A-Z]/ { on = ($0 == h) } on && !/^[A-Z]/' <<<"$text"; }
# Option names standing as words, e.g. "-o" or "--output" (not the "-" inside "kestrova-cli").
options() { { grep -oE '(^|[][ (,|])--?[a-z][a-z-]*' || true; } | sed -E 's/^[][ (,|]//' | sort -u; }

usage=$(sed -n 's/^Usage: //p' <<<"$help")
[[ -n $usage ]] || fail "no usage line in --help"
grep -qF -- "$usage" <<<"$text" || fail "usage '$usage' is not in $page"

# Entries of the help are lines indented by two spaces, their descriptions start in one
# column: that of the continuation lines, or else the first after a wide gap. An entry too
# long for that column has its description on the next line.
entries=$(awk '
  { line[NR] = $0 }
  match($0, /^   +[^ ]/) { c = RLENGTH - 1; if (!col || c < col) col = c }
  END {
    for (i = 1; !col && i <= NR; ++i)
      if (line[i] ~ /^  [^ ]/ && match(line[i], /[^ ]  +[^ ]/)) col = RSTART + RLENGTH - 2
    for (i = 1; i <= NR; ++i) {
      if (line[i] !~ /^  [^ ]/) continue
      e = (length(line[i]) > col && substr(line[i], col, 1) == " ") ? substr(line[i], 3, col - 2) \
                                                                   : substr(line[i], 3)
      sub(/ +$/, "", e)
      print e
    }
  }' <<<"$help")
[[ -n $entries ]] || fail "no entries found in --help"
while IFS= read -r entry; do
  grep -qF -- "$entry" <<<"$text" || fail "help entry '$entry' is not in $page"
done <<<"$entries"

help_options=$(options <<<"$help")
# Options anywhere but in the examples, which may show other programs' options.
page_options=$(awk '/^[A-Z]/ { skip = ($0 == "EXAMPLES") } !skip' <<<"$text" | options)
[[ $help_options == "$page_options" ]] ||
  fail "options differ (< --help, > $page):"$'\n'"$(diff <(echo "$help_options") <(echo "$page_options"))"

help_commands=$(awk '/^Commands:/ {on = 1; next} /^$/ {on = 0} on && /^  [a-z]/ {print $1}' \
                  <<<"$help" | sort)
page_commands=$(section COMMANDS | awk '/^       [a-z]/ {print $1}' | sort)
[[ $help_commands == "$page_commands" ]] ||
  fail "commands differ (< --help, > $page):"$'\n'"$(diff <(echo "$help_commands") <(echo "$page_commands"))"

[[ $run_examples == --run-examples ]] || { echo "$page agrees with $program --help"; exit 0; }
# Every example runs into a missing file at worst, never into a usage error (status 2).
name=$(basename "$program")
grep -qE "(^| )$name " <<<"$(section EXAMPLES)" || fail "no example of $name in $page"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# An example that records does so in the scratch folder, never in the user's history.
export KESTROVA_HISTORY="$scratch/history.sqlite" XDG_DATA_HOME="$scratch/data"
while IFS= read -r example; do
  read -ra args <<<"$(sed -E "s/.*$name //; s/[|>].*//" <<<"$example")"
  # A live source would wait for its server: without reconnecting, a refused connection
  # ends it at once, and the time bound ends a server that happens to listen.
  [[ "${args[*]}" == *tcp://* ]] && args+=(--no-reconnect)
  status=0
  # An example that reads standard input ("-") gets an empty one.
  (cd "$scratch" && timeout 20 "$program" "${args[@]}" </dev/null >/dev/null 2>"$scratch/err") ||
    status=$?
  [[ $status -ne 2 ]] || fail "example '$example' is a usage error: $(cat "$scratch/err")"
done < <(section EXAMPLES | grep -E "(^| )$name ")
echo "$page agrees with $program --help"
