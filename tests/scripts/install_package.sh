#!/usr/bin/env bash
# Installing like a desktop program: cmake --install into a scratch prefix, the
# installed batch converter writing an EPS that Ghostscript renders, the desktop
# entry, the AppStream metadata (appstreamcli), the compressed manual pages,
# the machine-readable copyright file and the changelog, and the Debian
# package with its contents, Depends, Recommends and maintainer, which
# lintian passes without an error.
set -euo pipefail
build=${VURK2_BUILD_DIR:?}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/vurk2 bin/vurk2-batch share/applications/vurk2.desktop \
         share/icons/hicolor/48x48/apps/vurk2.png share/icons/hicolor/256x256/apps/vurk2.png \
         share/icons/hicolor/scalable/apps/vurk2.svg share/man/man1/vurk2.1.gz share/man/man1/vurk2-batch.1.gz \
         share/doc/vurk2/copyright share/doc/vurk2/changelog.gz share/metainfo/io.github.vurk2.vurk2.metainfo.xml; do
  [[ -e $prefix/$f ]] || fail "not installed: $f"
done
for tool in appstreamcli lintian dpkg-parsechangelog; do
  command -v $tool >/dev/null || fail "$tool is not installed (scripts/install-deps.sh --test installs it)"
done
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.vurk2.vurk2.metainfo.xml" >"$tmp/as.log" 2>&1 \
  || fail "appstreamcli: $(cat "$tmp/as.log")"
grep -q 'vurk2.desktop' "$prefix/share/metainfo/io.github.vurk2.vurk2.metainfo.xml" || fail "metainfo names no desktop entry"
head -1 "$prefix/share/doc/vurk2/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "copyright is not DEP-5"
zcat "$prefix/share/doc/vurk2/changelog.gz" >"$tmp/changelog"
[[ $(dpkg-parsechangelog -l "$tmp/changelog" -S Version) == $("$prefix/bin/vurk2-batch" --version | cut -d' ' -f2) ]] \
  || fail "the changelog's version is not the program's"
version=$("$prefix/bin/vurk2-batch" --version | cut -d' ' -f2)
[[ $("$prefix/bin/vurk2" --version) == "vurk2 $version" ]] || fail "vurk2 and vurk2-batch differ in version"
for page in vurk2.1.gz vurk2-batch.1.gz; do
  gzip -t "$prefix/share/man/man1/$page" || fail "$page is no gzip file"
  zcat "$prefix/share/man/man1/$page" | head -1 | grep -q "\"Vurk/2 $version\"" || fail "$page is not of version $version"
done
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/io.github.vurk2.vurk2.metainfo.xml" ||
  fail "the metadata's release is not version $version"
identify -format '%w %h' "$prefix/share/icons/hicolor/48x48/apps/vurk2.png" | grep -qx '48 48' || fail "48 px icon size"
identify -format '%w %h' "$prefix/share/icons/hicolor/256x256/apps/vurk2.png" | grep -qx '256 256' || fail "256 px icon size"

# The installed batch converter works from its prefix.
(cd "$tmp" && "$prefix/bin/vurk2-batch" --keys '<macro 17>' --eps light.eps) || fail "installed vurk2-batch"
gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pngmono -r72 -sOutputFile="$tmp/light.png" "$tmp/light.eps" \
  || fail "Ghostscript rejects the EPS"
[[ -s $tmp/light.png ]] || fail "no raster from Ghostscript"
# (Through a file: grep -q ending the pipe early would fail it under pipefail.)
"$prefix/bin/vurk2-batch" --help >"$tmp/help.txt" && grep -q -- '--keys' "$tmp/help.txt" || fail "--help lists the options"
"$prefix/bin/vurk2-batch" --version | grep -q '[0-9]\.[0-9]' || fail "--version"

desktop-file-validate "$prefix/share/applications/vurk2.desktop" || fail "desktop entry"
grep -qx 'Name=Vurk/2' "$prefix/share/applications/vurk2.desktop" || fail "desktop entry name"
grep -qx 'GenericName=Formula Editor' "$prefix/share/applications/vurk2.desktop" || fail "desktop entry generic name"

for page in vurk2.1.gz vurk2-batch.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man $page: $warnings"
  MANWIDTH=80 man -l "$prefix/share/man/man1/$page" 2>/dev/null | grep -q 'vurk2.cfg\|--keys' || fail "man $page content"
done

# The Debian package.
(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >/dev/null) || fail "cpack"
deb=$(ls "$tmp"/pkg/*.deb)
contents=$(dpkg-deb --contents "$deb")
for f in ./usr/bin/vurk2 ./usr/bin/vurk2-batch ./usr/share/applications/vurk2.desktop \
         ./usr/share/icons/hicolor/48x48/apps/vurk2.png ./usr/share/icons/hicolor/256x256/apps/vurk2.png \
         ./usr/share/icons/hicolor/scalable/apps/vurk2.svg ./usr/share/man/man1/vurk2.1.gz \
         ./usr/share/man/man1/vurk2-batch.1.gz ./usr/share/doc/vurk2/copyright ./usr/share/doc/vurk2/changelog.gz \
         ./usr/share/metainfo/io.github.vurk2.vurk2.metainfo.xml; do
  grep -q " $f\$" <<<"$contents" || fail "package lacks $f"
done
[[ $(dpkg-deb --field "$deb" Recommends) == *qt6-wayland* ]] || fail "Recommends lacks qt6-wayland"
maintainer=$(dpkg-deb --field "$deb" Maintainer)
[[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\.[a-z]+\>$ && $maintainer != *localhost* ]] || fail "maintainer '$maintainer'"
# lintian exits 0 when it found no error (warnings are shown, not fatal).
if lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1; then rc=0; else rc=$?; fi
grep -v 'root privileges' "$tmp/lintian.log" >"$tmp/tags" || true
[[ $rc == 0 ]] && ! grep -q '^E: ' "$tmp/tags" || fail "lintian ($rc): $(cat "$tmp/tags")"
[[ -s $tmp/tags ]] && echo "lintian: $(tr '\n' ' ' <"$tmp/tags")"
depends=$(dpkg-deb --field "$deb" Depends)
for dep in libqt6widgets6 libqt6gui6 libqt6core6 libfreetype6 libfontconfig1 fonts-liberation2 fonts-urw-base35 fonts-texgyre-math; do
  grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
echo "install and package: ok"
