# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers shared by the package tests (sourced, not run).

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A tool the check cannot do without: a missing one fails the test, naming its Debian package.
need_tool() {
  command -v "$1" >/dev/null ||
    fail "$1 not found; install the Debian package $2 (scripts/install-deps --test)"
}

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() {
  sed -n "/^\[Desktop Entry\]/,/^\[/{s/^$2=//p}" "$1"
}
