#!/usr/bin/env bash
# Whole-process figures of the console program zbk beside zbk-utility and two HEX tools, timed
# from outside with farm-bench (start-up included), several runs side by side; and a production
# run (program, verify, record) of an 8K-word file on the USB-like simulated bus against its
# transfers' ideal time (one 1 ms frame a transfer). Uses the build in build/ (scripts/build.sh).
#
#   scripts/bench-console.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
zbk=$PWD/build/console/zbk
utility=$PWD/build/qt/zbk-utility
for tool in "$zbk" "$utility"; do
  [ -x "$tool" ] || { echo "bench-console: $tool is not built (scripts/build.sh)" >&2; exit 1; }
done
command -v farm-bench >/dev/null || { echo "bench-console: farm-bench is not on PATH" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The largest file the reader takes: 8456 words (program memory, configuration, EEPROM image),
# 16 data bytes a record, CR LF line ends; and 8K words of program memory.
python3 - "$work" <<'PY'
import random, sys
def rec(addr, data, typ=0):
    b = [len(data), addr >> 8, addr & 0xFF, typ] + data
    return ":" + "".join("%02X" % x for x in b) + "%02X" % ((-sum(b)) & 0xFF)
def write(name, words):
    lines, addrs, i = [rec(0, [0, 0], 4)], sorted(words), 0
    while i < len(addrs):
        chunk = [addrs[i]]
        while len(chunk) < 8 and i + len(chunk) < len(addrs) and addrs[i + len(chunk)] == chunk[0] + len(chunk):
            chunk.append(chunk[0] + len(chunk))
        data = []
        for w in chunk:
            data += [words[w] & 0xFF, words[w] >> 8]
        lines.append(rec(chunk[0] * 2, data))
        i += len(chunk)
    lines.append(":00000001FF")
    open(sys.argv[1] + "/" + name, "w", newline="").write("\r\n".join(lines) + "\r\n")
random.seed(1)
big = {a: random.randrange(0x3FFF) for a in list(range(0x2000)) + list(range(0x2000, 0x2008))}
big.update({a: random.randrange(0xFF) for a in range(0x2100, 0x2200)})
write("big.hex", big)
write("8k.hex", {a: random.randrange(0x3FFF) for a in range(0x2000)})
PY
echo "big.hex: $(stat -c %s "$work/big.hex") bytes; $(uptime)"

pair() {
  echo "== $1"
  shift
  farm-bench -n "$runs" --timeout 600 "$@" 2>&1 | grep -E 'wall|cpu s|A/B' || true
}
pair "zbk --version vs objcopy --version" --vs "objcopy --version" -- "$zbk" --version
pair "zbk-utility --version vs objcopy --version" --vs "objcopy --version" -- "$utility" --version
pair "zbk --check-hex vs srec_cat" --vs "srec_cat $work/big.hex -intel -o /dev/null -intel" \
  -- "$zbk" --check-hex "$work/big.hex"
pair "zbk-utility --check-hex vs srec_cat" \
  --vs "srec_cat $work/big.hex -intel -o /dev/null -intel" -- "$utility" --check-hex "$work/big.hex"
pair "zbk --check-hex vs objcopy" --vs "objcopy -I ihex -O binary $work/big.hex /dev/null" \
  -- "$zbk" --check-hex "$work/big.hex"

echo "== production run: program, verify, record; 8K words, USB-like simulated bus"
"$zbk" --simulate --trace "$work/trace.txt" --record "$work/r.jsonl" \
  --batch "program-pic $work/8k.hex; verify-pic $work/8k.hex" >/dev/null
transfers=$(grep -cE '^ *[0-9]+ (out|in) ' "$work/trace.txt")
echo "transfers: $transfers, ideal $transfers ms"
rm -f "$work/r.jsonl"
farm-bench -n 3 --timeout 600 -- "$zbk" --simulate --record "$work/r.jsonl" \
  --batch "program-pic $work/8k.hex; verify-pic $work/8k.hex" 2>&1 | grep -E 'wall|cpu s' || true
