#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Validates the desktop entry, the AppStream metainfo and the MIME type definition, and checks
# that the three agree with each other and with the project's version.
# Usage: check_desktop_files.sh PACKAGING_DIR PROJECT_VERSION RELEASE_DATE
set -euo pipefail
source "$(dirname "$0")/common.sh"
pkg=$1
version=$2
release_date=$3
desktop=$pkg/kestrova.desktop
mime=$pkg/kestrova.xml
metainfo=$(echo "$pkg"/*.metainfo.xml)
[[ -f $metainfo ]] || fail "expected one metainfo file in $pkg, found: $metainfo"

need_tool desktop-file-validate desktop-file-utils
need_tool appstreamcli appstream
need_tool update-mime-database shared-mime-info

# Warnings count as failures here; hints (suggested extra categories) do not.
report=$(desktop-file-validate --no-hints "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[[ -z $report ]] || fail "desktop-file-validate: $report"

appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"

# The MIME definition must compile and register the *.kss glob.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/packages"
cp "$mime" "$scratch/packages/"
update-mime-database "$scratch" >/dev/null 2>"$scratch/mime.log" ||
  fail "update-mime-database: $(cat "$scratch/mime.log")"
mime_type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime")
[[ -n $mime_type ]] || fail "no mime-type in $mime"
grep -qx "[0-9]*:$mime_type:\*\.kss" "$scratch/globs2" ||
  fail "*.kss is not registered as $mime_type: $(cat "$scratch/globs2")"

# The three files name the same type, program and component.
[[ ";$(desktop_value "$desktop" MimeType)" == *";$mime_type;"* ]] ||
  fail "MimeType= of $desktop does not list $mime_type"
grep -q "<mediatype>$mime_type</mediatype>" "$metainfo" ||
  fail "$metainfo does not provide the media type $mime_type"
id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
[[ $(basename "$metainfo") == "$id.metainfo.xml" ]] ||
  fail "metainfo file $(basename "$metainfo") is not named after its id $id"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  fail "$metainfo does not launch $(basename "$desktop")"
icon=$(desktop_value "$desktop" Icon)
[[ -f $pkg/$icon.svg ]] || fail "Icon=$icon but there is no $pkg/$icon.svg"

# The newest release listed first must be the version being built.
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)
[[ $release == "$version" ]] ||
  fail "newest release in $metainfo is '$release', the project is at $version: add a <release>"
grep -q "<release version=\"$version\" date=\"$release_date\">" "$metainfo" ||
  fail "the release $version in $metainfo is not dated $release_date, as the program says"
echo "desktop entry, metainfo and MIME type valid and consistent"
