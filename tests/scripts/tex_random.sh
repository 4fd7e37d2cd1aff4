#!/usr/bin/env bash
# Seeded random key scripts through the batch converter, each LaTeX fragment
# compiled by latex (nonstop, halting on the first error) in an article with
# amsmath and amssymb: every one must compile. The scripts mix typed text
# (LaTeX specials, control bytes and Latin-1 bytes included), every structure,
# cursor keys, faces, sizes, palettes and macros. VURK2_TEX_RANDOM_COUNT sets
# the number of scripts (default 300), VURK2_TEX_RANDOM_SEED the first seed.
set -uo pipefail
bin="${VURK2_BUILD_DIR:?}/shell/vurk2-batch"
count=${VURK2_TEX_RANDOM_COUNT:-300}
seed0=${VURK2_TEX_RANDOM_SEED:-1}
command -v latex >/dev/null || { echo "FAIL: latex is not installed (texlive-latex-base)"; exit 1; }
[ -x "$bin" ] || { echo "FAIL: $bin not built"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vurk2-tex-random.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Appends one random token to $script (no subshell: thousands of scripts).
typed='abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-=*/.,;:!?|()[]@"`'"'"'#$%&^{}~_\ '
token() {
  local r=$((RANDOM % 100))
  if ((r < 40)); then
    script+="${typed:RANDOM % ${#typed}:1}"
  elif ((r < 46)); then
    local t
    printf -v t '<0x%02X>' $((RANDOM % 256))
    script+=$t
  elif ((r < 60)); then
    local keys=(F2 F3 F4 F5 F6 F7 F8 lim sum prod root int)
    script+="<${keys[RANDOM % ${#keys[@]}]}>"
  elif ((r < 75)); then
    local keys=(Left Right Up Down Home End Del BS Right Right Enter C-Home C-End)
    script+="<${keys[RANDOM % ${#keys[@]}]}>"
  elif ((r < 80)); then
    local br='()[]{}|<>/'
    if ((RANDOM % 2)); then script+="<paren ${br:RANDOM % ${#br}:1}>"; else script+="<sparen ${br:RANDOM % ${#br}:1}>"; fi
  elif ((r < 84)); then
    if ((RANDOM % 2)); then script+="<acc $((RANDOM % 4 + 1))>"; else script+="<iacc $((RANDOM % 2 + 5))>"; fi
  elif ((r < 86)); then
    script+="<matrix $((RANDOM % 3 + 2)) $((RANDOM % 3 + 1))>"
  elif ((r < 92)); then
    script+="<font $((RANDOM % 5))>"
  elif ((r < 94)); then
    script+="<size $((RANDOM % 4))>"
  elif ((r < 99)); then
    script+="<pal $((RANDOM % 4 + 1)) $((RANDOM % 30))>"
  else
    script+="<macro $((RANDOM % 18))>"
  fi
}

fail=0
for ((n = 0; n < count; n++)); do
  seed=$((seed0 + n))
  RANDOM=$seed
  script=""
  len=$((RANDOM % 60 + 5))
  for ((k = 0; k < len; k++)); do token; done
  printf '%s' "$script" >"s$seed.keys"
  if ! "$bin" --keys "$script" --tex "f$seed.tex" 2>"s$seed.err"; then
    # A script the converter refuses (a bad token) is a fault of this generator.
    echo "FAIL: seed $seed: vurk2-batch failed: $(cat "s$seed.err")"; fail=1; continue
  fi
  printf '%s\n' '\documentclass{article}' '\usepackage{amsmath,amssymb}' '\begin{document}' \
    "\\input{f$seed.tex}" '\end{document}' >"d$seed.tex"
done
[ $fail = 0 ] || exit 1

# Compile every document, eight at a time; list the seeds that fail.
ls d*.tex | xargs -P 8 -I{} sh -c 'latex -interaction=nonstopmode -halt-on-error {} >/dev/null 2>&1 || echo {}' >failed.txt
nfail=$(wc -l <failed.txt)
for d in $(head -5 failed.txt); do
  seed=${d#d}; seed=${seed%.tex}
  echo "FAIL: seed $seed: latex stopped; keys: $(cat "s$seed.keys")"
  grep -A4 '^!' "d$seed.log" | head -8
  grep '\\\[' "f$seed.tex" | head -3
done
echo "$((count - nfail)) of $count random fragments compiled"
[ "$nfail" = 0 ]
