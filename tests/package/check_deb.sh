#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from this build tree with CPack, checks its files and control
# fields, unpacks it into a throwaway root and runs the programs from there.
# Usage: check_deb.sh CPACK BUILD_DIR PROJECT_VERSION SAMPLE_KSS BUILT_CLI [BUILT_GUI]
set -euo pipefail
source "$(dirname "$0")/common.sh"
cpack=$1
build=$2
version=$3
sample=$4
built_cli=$5
built_gui=${6:-}
need_tool dpkg-deb dpkg
need_tool dpkg-shlibdeps dpkg-dev
need_tool file file  # CPack looks for ELF files with it before dpkg-shlibdeps
config=$build/CPackConfig.cmake
[[ -f $config ]] || fail "$config not found: the root CMakeLists.txt must include cmake/Install.cmake"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$cpack" --config "$config" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack failed:"$'\n'"$(cat "$scratch/cpack.log")"
arch=$(dpkg --print-architecture)
revision=${version}-1
deb=$scratch/out/kestrova_${revision}_${arch}.deb
[[ -f $deb ]] || fail "no $(basename "$deb"); cpack made: $(cd "$scratch/out" && ls -- *.deb)"

# ---- files ----
listing=$(dpkg-deb -c "$deb")
paths=$(awk '{print $6}' <<<"$listing")
expected=(./usr/bin/kestrova-cli ./usr/share/man/man1/kestrova-cli.1.gz
          ./usr/share/doc/kestrova/examples/demo.kss
          ./usr/share/doc/kestrova/examples/frames.csv
          ./usr/share/doc/kestrova/examples/limits.example.yaml)
if [[ -n $built_gui ]]; then
  expected+=(./usr/bin/kestrova ./usr/share/man/man1/kestrova.1.gz
             ./usr/share/applications/kestrova.desktop
             ./usr/share/mime/packages/kestrova.xml
             ./usr/share/icons/hicolor/scalable/apps/kestrova.svg
             ./usr/share/metainfo/io.github.kestrova.Kestrova.metainfo.xml)
fi
for p in "${expected[@]}"; do
  grep -qxF -- "$p" <<<"$paths" || fail "$p is not in the package:"$'\n'"$listing"
done
stray=$(grep -vE '^\./(usr(/.*)?)?$' <<<"$paths" || true)
[[ -z $stray ]] || fail "files outside /usr:"$'\n'"$stray"
owners=$(awk '$2 != "root/root"' <<<"$listing")
[[ -z $owners ]] || fail "files not owned by root:"$'\n'"$owners"
for program in kestrova-cli ${built_gui:+kestrova}; do
  grep -qE "^-rwxr-xr-x .* \./usr/bin/$program$" <<<"$listing" ||
    fail "usr/bin/$program is not an executable file:"$'\n'"$listing"
done

# ---- control fields ----
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kestrova ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$revision" ]] || fail "Version: $(field Version), expected $revision"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Maintainer) =~ ^The\ Kestrova\ developers\ \<[^@\ ]+@[^@\ ]+\>$ ]] ||
  fail "Maintainer: $(field Maintainer)"
[[ $(field Section) == hamradio ]] || fail "Section: $(field Section)"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
libraries=(libc6 libstdc++6 libsqlite3-0)
[[ -n $built_gui ]] && libraries+=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6)
for lib in "${libraries[@]}"; do
  # Debian 13 names some of them with a t64 suffix.
  grep -qE "(^|, )${lib//+/\\+}(t64)? \(>= " <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# ---- Debian's own checks: licence, changelog, file placement ----
for doc in copyright changelog.Debian.gz; do
  grep -qxF -- "./usr/share/doc/kestrova/$doc" <<<"$paths" || fail "usr/share/doc/kestrova/$doc is missing"
done
if command -v lintian >/dev/null; then
  lintian_report=$(lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges') ||
    fail "lintian reports errors:"$'\n'"$lintian_report"
  [[ -z $lintian_report ]] || echo "lintian: $lintian_report"
else
  [[ -z ${CI:-} ]] || fail "lintian is not installed"
  echo "lintian is not installed: its checks were skipped"
fi

# ---- the programs, run from a throwaway root ----
root=$scratch/root
dpkg -x "$deb" "$root"
[[ $("$root/usr/bin/kestrova-cli" --version) == "kestrova-cli $version" ]] ||
  fail "packaged kestrova-cli --version: $("$root/usr/bin/kestrova-cli" --version 2>&1)"
cmp -s "$sample" "$root/usr/share/doc/kestrova/examples/demo.kss" ||
  fail "the packaged demo recording differs from $sample"
summary=$(LC_ALL=C "$root/usr/bin/kestrova-cli" summary "$sample") ||
  fail "packaged kestrova-cli summary failed: $summary"
grep -qx "files read: 1 of 1" <<<"$summary" || fail "packaged kestrova-cli summary: $summary"
# Stripped and installed, the program must still read the file exactly as the one it was made of.
[[ $summary == "$(LC_ALL=C "$built_cli" summary "$sample")" ]] ||
  fail "packaged and built kestrova-cli disagree on $sample"

if [[ -n $built_gui ]]; then
  [[ $("$root/usr/bin/kestrova" --version) == "kestrova $version" ]] ||
    fail "packaged kestrova --version: $("$root/usr/bin/kestrova" --version 2>&1)"
  # What the desktop entry and the metainfo name must be in the package.
  desktop=$root/usr/share/applications/kestrova.desktop
  exec_program=$(desktop_value "$desktop" Exec | awk '{print $1}')
  [[ -x $root/usr/bin/$exec_program ]] || fail "Exec=$exec_program is not in usr/bin"
  icon=$(desktop_value "$desktop" Icon)
  [[ -f $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "Icon=$icon is not installed"
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' \
                 "$root"/usr/share/metainfo/*.metainfo.xml)
  [[ -f $root/usr/share/applications/$launchable ]] || fail "launchable $launchable is not installed"
fi
echo "$(basename "$deb") built, checked and run; Depends: $depends"
