#!/bin/bash
# Random key scripts, seeded: each is replayed by the batch converter to EPS
# and LaTeX; Ghostscript must render every EPS without a message and latex
# must compile every fragment (article with amsmath and amssymb). The scripts
# mix typed characters (the LaTeX and PostScript specials among them), raw
# bytes, palette signs, every structure, cursor movement and deletion.
#   VURK2_RANDOM_SCRIPTS  how many (default 300; thousands by hand)
#   VURK2_RANDOM_SEED     the seed (default 1)
# Prints the failing fraction of each tool and the first failures.
set -u
B="$VURK2_BUILD_DIR/shell/vurk2-batch"
W="$VURK2_BUILD_DIR/test-scratch/random_keys"
count="${VURK2_RANDOM_SCRIPTS:-300}"
seed="${VURK2_RANDOM_SEED:-1}"
fail() { echo "FAIL: $*"; exit 1; }
for tool in gs latex python3 xargs timeout; do command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"; done
rm -rf "$W" && mkdir -p "$W/s" || fail "scratch directory"

# One script per line into $W/scripts.
python3 - "$seed" "$count" >"$W/scripts" <<'EOF' || fail "generator"
import random, sys
rnd = random.Random(int(sys.argv[1]))
typed = list("abcxyzABC0123456789+-=*/()[]{}|.,;:!?'\"#$%&^_~\\@` ")
structures = ["<F2>", "<F3>", "<F4>", "<F5>", "<F6>", "<F7>", "<F8>", "<lim>", "<sum>", "<prod>", "<root>", "<int>"]
moves = ["<Left>", "<Right>", "<Up>", "<Down>", "<Home>", "<End>", "<C-Home>", "<C-End>"]
def token():
    r = rnd.random()
    if r < 0.40: return rnd.choice(typed).replace("<", "<lt>")
    if r < 0.60: return rnd.choice(structures)
    if r < 0.75: return rnd.choice(moves)
    if r < 0.79: return rnd.choice(["<BS>", "<Del>", "<Enter>"])
    if r < 0.84: return "<pal %d %d>" % rnd.choice([(1, rnd.randrange(24)), (2, rnd.randrange(24)), (3, rnd.randrange(27)), (4, rnd.randrange(21))])
    if r < 0.87: return "<0x%02X>" % rnd.choice([rnd.randrange(1, 0x20), 0x7F, rnd.randrange(0x80, 0x100)])
    if r < 0.90: return "<%s %s>" % (rnd.choice(["paren", "sparen"]), rnd.choice("([{|<>)]}x"))
    if r < 0.93: return "<acc %d>" % rnd.randint(1, 4) if rnd.random() < 0.6 else "<iacc %d>" % rnd.randint(5, 6)
    if r < 0.95: return "<matrix %d %d>" % (rnd.randint(2, 4), rnd.randint(1, 4))
    if r < 0.98: return rnd.choice(["<font %d>" % rnd.randint(0, 4), "<size %d>" % rnd.randint(0, 3)])
    return "<macro %d>" % rnd.randrange(18)
for _ in range(int(sys.argv[2])):
    print("".join(token() for _ in range(rnd.randint(1, 40))))
EOF

# Replay: every script must be accepted and exported.
n=0
while IFS= read -r keys; do
  n=$((n + 1))
  "$B" --keys "$keys" --paren --eps "$W/s/$n.eps" --tex "$W/s/$n.tex" >/dev/null 2>"$W/s/$n.err" ||
    fail "script $n: status $?: $(head -c 300 "$W/s/$n.err") (keys: $keys)"
  [ -s "$W/s/$n.eps" ] && [ -s "$W/s/$n.tex" ] || fail "script $n: no EPS or LaTeX file (keys: $keys)"
done <"$W/scripts"
[ "$n" = "$count" ] || fail "replayed $n of $count scripts"

# Ghostscript on every EPS, latex on every fragment, in parallel; each check
# leaves a .bad file when it fails.
cat >"$W/check.sh" <<'EOF'
#!/bin/bash
d=$(dirname "$1"); i=$(basename "$1" .eps)
out=$(timeout 60 gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pngmono -r72 -sOutputFile=/dev/null "$1" 2>&1)
if [ $? != 0 ] || [ -n "$out" ]; then printf '%s\n' "$out" | head -5 >"$d/$i.eps.bad"; fi
{
  printf '\\documentclass{article}\n\\usepackage{amsmath}\n\\usepackage{amssymb}\n\\begin{document}\n'
  cat "$d/$i.tex"
  printf '\\end{document}\n'
} >"$d/doc$i.tex"
(cd "$d" && timeout 60 latex -interaction=nonstopmode -halt-on-error "doc$i.tex" >/dev/null 2>&1)
st=$?
if [ $st = 124 ]; then echo "latex timed out" >"$d/$i.tex.bad";
elif [ $st != 0 ]; then grep -a -m1 -A2 '^!' "$d/doc$i.log" >"$d/$i.tex.bad" || echo "latex status $st" >"$d/$i.tex.bad"; fi
rm -f "$d/doc$i".{aux,dvi,log}
EOF
ls "$W"/s/*.eps | xargs -P "$(nproc)" -n 1 bash "$W/check.sh"

eps_bad=$(ls "$W"/s/*.eps.bad 2>/dev/null | wc -l)
tex_bad=$(ls "$W"/s/*.tex.bad 2>/dev/null | wc -l)
echo "random key scripts (seed $seed): $count replayed; Ghostscript failed on $eps_bad/$count EPS files; latex failed on $tex_bad/$count fragments"
show() { # KIND: the first few failures with their scripts
  for f in $(ls "$W"/s/*."$1".bad 2>/dev/null | sort -V | head -5); do
    i=$(basename "$f" ".$1.bad")
    echo "--- $1 $i: keys $(sed -n "${i}p" "$W/scripts")"
    head -3 "$f"
  done
}
[ "$eps_bad" = 0 ] && [ "$tex_bad" = 0 ] && { echo ok; exit 0; }
show eps
show tex
fail "$eps_bad EPS and $tex_bad LaTeX failures of $count"
