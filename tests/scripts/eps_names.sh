#!/bin/bash
# The font family and the output path go into the EPS header and prolog only
# as safe characters: a family with PostScript delimiters or a comment sign,
# and a path with a line break, still give an EPS that Ghostscript renders
# without a message, with the family reduced to a plain name and the path's
# line break removed from its comment line.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
command -v gs >/dev/null || fail "gs is missing (scripts/install-deps.sh)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

render() { # EPS: gs renders it with nothing on its output
  local out
  out=$(gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pngmono -r72 -sOutputFile="$tmp/out.png" "$1" 2>&1) ||
    fail "gs failed on $1: $out"
  [ -z "$out" ] || fail "gs complained on $1: $out"
}

# family as given | the name written
while IFS='|' read -r given name; do
  # A family that cannot be loaded gives status 1, the file written with the fallback face.
  "$B" --keys 'x+1' --font "$given" --eps "$tmp/f.eps" 2>/dev/null; st=$?
  want=1; [ "$given" = "Times New Roman" ] && want=0
  [ "$st" = "$want" ] || fail "--font '$given': status $st, not $want"
  render "$tmp/f.eps"
  grep -qxF "%%DocumentFonts: $name" "$tmp/f.eps" || fail "--font '$given': $(grep -a DocumentFonts "$tmp/f.eps")"
  grep -qxF "/$name /F1 ISOLatin1Encoding ReENCODE" "$tmp/f.eps" || fail "--font '$given': no plain F1 line"
  grep -qxF "/$name-BoldItalic /F4 ISOLatin1Encoding ReENCODE" "$tmp/f.eps" || fail "--font '$given': no plain F4 line"
done <<'CASES'
Times New Roman|TimesNewRoman
a(b|ab
a%b|ab
x)y/z<q>[r]{s}|xyzqrs
tab	here|tabhere
CASES

# A path with a line break, a bracket and a comment sign.
p="$tmp/a
showpage (b%c).eps"
"$B" --keys 'x' --eps "$p" || fail "path with a line break: status $?"
render "$p"
grep -qxF "%%Title: $tmp/ashowpage (b%c).eps" "$p" || fail "title: $(grep -a Title "$p")"
[ "$(grep -c '^showpage' "$p")" = 0 ] || fail "path text became a program line"
echo ok
