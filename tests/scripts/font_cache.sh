#!/bin/bash
# The font cache: a warm start of vurk2-batch resolves its faces without
# starting fontconfig (strace sees no configuration file opened) and gives
# the same dump, messages included, as the cold start that wrote the cache.
# A cache made stale (a configuration file touched, another FONTCONFIG_FILE),
# a damaged cache and a cache lacking the font asked for are not used: the
# faces are resolved through fontconfig and the cache is written anew. The
# notices for missing faces come out the same from the cache.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
fail() { echo "FAIL: $*"; exit 1; }
for tool in strace fc-match; do command -v $tool >/dev/null || fail "$tool is not installed"; done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
export XDG_CACHE_HOME="$tmp/cache"
cache="$tmp/cache/vurk2/fonts-vurk2-batch"

# Two configurations: the system's (included) and one holding only the
# Liberation fonts with the metric aliases, so that the symbol face is missing.
liberation=$(dirname "$(fc-match -f '%{file}' 'Liberation Serif')")
[ -d "$liberation" ] || fail "no Liberation fonts"
cat >full.conf <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
</fontconfig>
EOF
cat >nosymbol.conf <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$liberation</dir>
  <cachedir>$tmp/fccache</cachedir>
  <include ignore_missing="no">/etc/fonts/conf.d/30-metric-aliases.conf</include>
</fontconfig>
EOF

# run NAME ARGS...: the dump and stderr of a run go to NAME.json and NAME.err;
# NAME.started tells whether fontconfig read a configuration file.
run() {
  local name=$1
  shift
  # LeakSanitizer cannot run under ptrace; the plain runs below check leaks.
  # A --font family that cannot be loaded ends with status 1 after writing the dump.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -e trace=open,openat -o "$name.trace" "$B" "$@" --dump "$name.json" 2>"$name.err" ||
    { [ $? = 1 ] && grep -q "^vurk2-batch: the font family '.*' cannot be loaded\$" "$name.err"; } ||
    fail "$name: vurk2-batch $* failed: $(cat "$name.err")"
  if grep -q -e '\.conf"' -e '/etc/fonts' "$name.trace"; then echo yes >"$name.started"; else echo no >"$name.started"; fi
}
started() { [ "$(cat "$1.started")" = "$2" ] || fail "$1: fontconfig started '$(cat "$1.started")', wanted '$2'"; }
same() { cmp -s "$1.json" "$2.json" && cmp -s "$1.err" "$2.err" || fail "$1 and $2 differ: $(diff "$1.json" "$2.json" | head -3)"; }

# ---- cold, warm, stale, damaged ------------------------------------------
export FONTCONFIG_FILE="$tmp/full.conf"
keys='<macro 17><font 1>b<font 2>i<font 3>j<pal 1 0>'
# Without strace (leak checks in the sanitizer build): a cold and a warm run.
for plain in plain-cold plain-warm; do
  XDG_CACHE_HOME="$tmp/plain" "$B" --keys "$keys" --dump $plain.json 2>$plain.err || fail "$plain: $(cat $plain.err)"
done
cmp -s plain-cold.json plain-warm.json || fail "plain cold and warm runs differ"
run cold --keys "$keys"
started cold yes
[ -s "$cache" ] || fail "the cold start wrote no cache"
grep -q "^face 1 1 1 0 Symbol Set	/" "$cache" || fail "the cache lacks the symbol face: $(grep ^face "$cache")"
run warm --keys "$keys"
started warm no
same cold warm

touch -d '2000-01-01' full.conf
run stale --keys "$keys"
started stale yes
same cold stale
run warm2 --keys "$keys"
started warm2 no

for damage in cut garbage empty; do
  case $damage in
    cut) head -c 700 "$cache" >cut && mv cut "$cache" ;;
    garbage) printf 'vurk2 font cache 1\nnonsense\n' >"$cache" ;;
    empty) : >"$cache" ;;
  esac
  run "$damage" --keys "$keys"
  started "$damage" yes
  same cold "$damage"
  run "$damage-again" --keys "$keys"
  started "$damage-again" no
done

# ---- another font name -----------------------------------------------------
run sans --font 'Liberation Sans' --keys "$keys"
started sans yes
XDG_CACHE_HOME="$tmp/fresh" run sans-nocache --font 'Liberation Sans' --keys "$keys"
same sans sans-nocache
run sans-warm --font 'Liberation Sans' --keys "$keys"
started sans-warm no
same sans sans-warm
run times-warm --keys "$keys"
started times-warm no
same cold times-warm

# ---- missing faces, and a cache of another configuration ------------------
# The cache of full.conf must not answer for nosymbol.conf.
export FONTCONFIG_FILE="$tmp/nosymbol.conf"
XDG_CACHE_HOME="$tmp/fresh2" run missing-nocache --font 'No Such Family' --keys x
run missing --font 'No Such Family' --keys x
started missing yes
same missing-nocache missing
run missing-warm --font 'No Such Family' --keys x
started missing-warm no
same missing missing-warm
want='{"title":"Unable to load current font:","text":"24.Symbol Set"},{"title":"Unable to load current font:","text":"18.Symbol Set"},{"title":"Unable to load current font:","text":"14.Symbol Set"},{"title":"Unable to load current font:","text":"10.Symbol Set"},{"title":"Unable to load current font:","text":"24.No Such Family"}'
grep -qF "\"messages\":[$want" missing-warm.json || fail "notices: $(grep -o '"messages":\[[^]]*' missing-warm.json)"
XDG_CACHE_HOME="$tmp/fresh3" run symbol-nocache --keys "$keys"
run symbol --keys "$keys"
same symbol-nocache symbol
run symbol-warm --keys "$keys"
started symbol-warm no
same symbol-nocache symbol-warm
grep -qF '"text":"24.Symbol Set"' symbol-warm.json || fail "no notice for the missing symbol face"
echo ok
