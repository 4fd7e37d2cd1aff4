#!/usr/bin/env bash
# Installs the Debian packages Vurk/2 needs that are not installed yet.
#   scripts/install-deps.sh          build and run the editor
#   scripts/install-deps.sh --test   also everything the tests use
set -euo pipefail

build_pkgs=(g++ cmake make pkg-config qt6-base-dev libfreetype-dev libfontconfig-dev
            libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2 fonts-urw-base35
            libcairo2-dev zlib1g-dev nlohmann-json3-dev
            libharfbuzz-dev fonts-lmodern fonts-texgyre-math)
# libharfbuzz-dev reads the OpenType MATH table of the Math style's fonts
# (fonts-lmodern: Latin Modern Math, fonts-texgyre-math: the TeX Gyre ones;
# TeX Gyre Termes Math also draws the Classic style's signs beyond its five
# faces). texlive-luatex and texlive-latex-extra (unicode-math) set the
# reference pictures the Math style is measured against.
# strace: the font-cache test sees which files a warm start opens; libx11-dev:
# bench/compare.sh builds its window watcher; x11-utils: xprop reads what the
# window manager is told about the windows' sizes; openbox: the window tests
# run under a window manager (frames, placement and focus as on a desktop).
test_pkgs=(ghostscript texlive-latex-base imagemagick xvfb xauth xdotool xclip x11-apps x11-utils
           desktop-file-utils man-db dpkg-dev file clang libclang-rt-14-dev dvipng librsvg2-bin
           poppler-utils libxml2-utils chromium lintian appstream
           strace libx11-dev texlive-luatex texlive-latex-extra openbox)

pkgs=("${build_pkgs[@]}")
if [[ ${1:-} == --test ]]; then pkgs+=("${test_pkgs[@]}"); fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
