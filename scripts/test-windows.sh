#!/usr/bin/env bash
# Cross-builds the Windows executables into build-win/ with mingw-w64 and tests them under Wine
# on a virtual display: the core tests, a batch run, the utility's window, whose controls and
# picture are checked against the main dialog's resource table, the version resources, and the
# installer and the portable zip that the build makes.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-win
# Wine, the cross compiler and the display come with the packages: install them before looking.
if [ "${1:-}" != "--in-display" ]; then scripts/install-windows-deps.sh; fi
# Debian keeps the 64-bit Wine programs here (WINE_DIR to look elsewhere first), else the PATH.
wine_dir=${WINE_DIR:-/usr/lib/wine}
wine=$wine_dir/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
wineserver=$wine_dir/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)
if [ -z "$wine" ] || [ -z "$wineserver" ]; then
  echo "test-windows: wine64 (or wine) and wineserver are needed, and not found" >&2
  exit 1
fi
export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The part that needs the display; run inside xvfb-run by the part below.
if [ "${1:-}" = "--in-display" ]; then
  status=0
  echo "== core tests under Wine"
  # The host tests also leave pictures of the progress strip there.
  ZBK_SHOTS_DIR="Z:$PWD/$build/wine-window" \
    timeout 900 "$wine" "$build/tests/core_tests.exe" || status=1

  echo "== zbk-utility.exe --version"
  version=$(timeout 120 "$wine" "$build/win32/zbk-utility.exe" --version | tr -d '\r')
  echo "$version"
  [ "$version" = "zbk-utility 2.5" ] || { echo "unexpected version text"; status=1; }

  echo "== zbk-utility.exe --simulate --batch"
  if ! timeout 120 "$wine" "$build/win32/zbk-utility.exe" --simulate --batch "connect; status" \
      >"$build/wine-window/batch.txt" 2>&1; then
    echo "the batch run failed:"; status=1
  fi
  tr -d '\r' <"$build/wine-window/batch.txt"

  # zbk.exe is a console program: the shell waits for it and sees its output and exit status.
  echo "== zbk.exe, the console program"
  zbk=$build/console/zbk.exe
  zversion=$(timeout 120 "$wine" "$zbk" --version | tr -d '\r')
  echo "$zversion"
  [ "$zversion" = "zbk 2.5" ] || { echo "unexpected zbk version text"; status=1; }
  expect_exit() {
    local want=$1 got=0
    shift
    timeout 120 "$wine" "$zbk" "$@" >"$build/wine-window/zbk.txt" 2>&1 || got=$?
    tr -d '\r' <"$build/wine-window/zbk.txt"
    if [ "$got" != "$want" ]; then echo "zbk.exe $*: exit $got, not $want"; status=1; fi
  }
  expect_exit 0 --simulate --batch "connect; status"
  expect_exit 1 --simulate --batch "erase-pic"
  expect_exit 2 --simulate=none --batch "status"
  expect_exit 3 --simulate --screenshot "$build/wine-window/zbk.png"
  timeout 120 "$wine" "$zbk" --simulate --json --batch "connect; status" \
    >"$build/wine-window/zbk.json" 2>/dev/null || status=1
  python3 -c 'import json, sys
objects = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8") if l.strip()]
types = [o["type"] for o in objects]
assert types == ["start", "command", "command", "summary"], types
assert objects[-1]["exit"] == 0
print("zbk.exe --json:", len(objects), "objects")' "$build/wine-window/zbk.json" || status=1

  # The version resource, the installer and the portable zip carry the version --version prints.
  short=${version#zbk-utility }
  echo "== the version resources"
  for pair in "win32/zbk-utility.exe|$short" "console/zbk.exe|${zversion#zbk }"; do
    python3 - "$build/${pair%|*}" "${pair#*|}" <<'PY' || status=1
import json, subprocess, sys
exe, want = sys.argv[1], sys.argv[2]
read = subprocess.run([sys.executable, "scripts/pe-version.py", exe], stdout=subprocess.PIPE,
                      text=True)
if read.returncode:
    sys.exit("FAILED: no version resource read from %s" % exe)
info = json.loads(read.stdout)
s = info["strings"]
bad = [k for k, v in (("ProductName", "ZBK Utility"), ("FileVersion", want),
                      ("ProductVersion", want)) if s.get(k) != v]
for field in ("file_version", "product_version"):
    if not info[field].startswith(want + "."):
        bad.append(field)
print("%s: %s %s, %s" % (exe, s.get("ProductName"), s.get("FileVersion"), info["file_version"]))
if bad:
    print("FAILED: the version resource does not say %s in %s" % (want, ", ".join(bad)))
    sys.exit(1)
PY
  done

  echo "== the installer: silent install and uninstall under Wine"
  setup=$build/zbk-utility-$short-setup.exe
  in_prefix() { "$wine" winepath -u "$("$wine" cmd /c echo "%$1%" | tr -d '\r')\\$2" | tr -d '\r'; }
  install_dir=$(in_prefix LOCALAPPDATA 'Programs\ZBK Utility')
  shortcut=$(in_prefix APPDATA 'Microsoft\Windows\Start Menu\Programs\ZBK Utility.lnk')
  uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZBK Utility'
  settings_root='HKCU\Software\Local AppWizard-Generated Applications'
  failures=0
  fail() { echo "FAILED: $*"; failures=$((failures + 1)); status=1; }
  reg_value() {
    { "$wine" reg query "$1" /v "$2" 2>/dev/null || true; } | tr -d '\r' |
      sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
  }
  has_key() { "$wine" reg query "$1" >/dev/null 2>&1; }
  # The uninstaller copies itself to the temporary folder and runs from there, so that it can
  # delete itself; the process started here ends at once. wineserver -w waits for every process
  # of the prefix, the copy included.
  uninstall() { timeout 120 "$wine" "$install_dir/uninstall.exe" /S || fail "uninstall.exe /S"; "$wineserver" -w || true; }
  if [ ! -f "$setup" ]; then
    fail "no $setup"
  else
    timeout 300 "$wine" "$setup" /S || fail "$setup /S"
    "$wineserver" -w || true
    found=$(cd "$install_dir" 2>/dev/null && LC_ALL=C ls | tr '\n' ' ' || true)
    echo "installed in $install_dir: $found"
    [ "$found" = "uninstall.exe zbk-utility.exe zbk.exe " ] || fail "the installed files"
    if [ -f "$shortcut" ]; then
      python3 -c 'import sys
link, name = open(sys.argv[1], "rb").read().lower(), "zbk utility\\zbk-utility.exe"
sys.exit(name.encode() not in link and name.encode("utf-16-le") not in link)' "$shortcut" ||
        fail "the shortcut does not lead to the installed zbk-utility.exe"
    else
      fail "no Start menu shortcut $shortcut"
    fi
    install_win=$("$wine" winepath -w "$install_dir" | tr -d '\r')
    for check in "DisplayName|ZBK Utility" "DisplayVersion|$short" \
        "UninstallString|\"$install_win\\uninstall.exe\"" \
        "QuietUninstallString|\"$install_win\\uninstall.exe\" /S" \
        "InstallLocation|$install_win"; do
      got=$(reg_value "$uninstall_key" "${check%%|*}")
      [ "$got" = "${check#*|}" ] || fail "uninstall entry ${check%%|*}: '$got', not '${check#*|}'"
    done
    got=$(timeout 120 "$wine" "$install_dir/zbk-utility.exe" --version | tr -d '\r' || true)
    echo "installed zbk-utility.exe --version: $got"
    [ "$got" = "$version" ] || fail "the installed zbk-utility.exe says '$got'"
    got=$(timeout 120 "$wine" "$install_dir/zbk.exe" --version | tr -d '\r' || true)
    [ "$got" = "$zversion" ] || fail "the installed zbk.exe says '$got'"

    # The window's settings go with the program; other programs' keys beside them stay.
    for entry in "ZBK Utility|LastFolder|C:\hex" "ZBK Utility\Recent File List|File1|C:\hex\a.hex" \
        "Other|Kept|yes"; do
      IFS='|' read -r key name data <<<"$entry"
      "$wine" reg add "$settings_root\\$key" /v "$name" /d "$data" /f >/dev/null 2>&1 ||
        fail "reg add $settings_root\\$key"
    done
    uninstall
    [ ! -e "$install_dir" ] || fail "left after uninstall: $install_dir: $(ls -A "$install_dir")"
    [ ! -e "$shortcut" ] || fail "the shortcut is left after uninstall"
    ! has_key "$uninstall_key" || fail "the uninstall entry is left"
    ! has_key "$settings_root\\ZBK Utility" || fail "the settings key is left"
    [ "$(reg_value "$settings_root\\Other" Kept)" = yes ] || fail "another program's key is gone"
    "$wine" reg delete "$settings_root" /f >/dev/null 2>&1 || true

    # While a program of it runs, the uninstaller removes nothing (its file could not go).
    timeout 300 "$wine" "$setup" /S || fail "$setup /S, the second time"
    "$wineserver" -w || true
    running=$build/wine-window/running.txt
    : >"$running"
    "$wine" "$install_dir/zbk.exe" --simulate --batch "wait 15000" >"$running" 2>&1 &
    runner=$!
    for _ in $(seq 300); do grep -q ZBK "$running" && break; sleep 0.1; done
    timeout 120 "$wine" "$install_dir/uninstall.exe" /S || fail "uninstall.exe /S"
    wait "$runner" || fail "zbk.exe --batch 'wait 15000'"
    "$wineserver" -w || true
    found=$(cd "$install_dir" 2>/dev/null && LC_ALL=C ls | tr '\n' ' ' || true)
    [ "$found" = "uninstall.exe zbk-utility.exe zbk.exe " ] ||
      fail "uninstall while zbk.exe runs left '$found'"
    has_key "$uninstall_key" || fail "uninstall while zbk.exe runs took the uninstall entry"

    # It removes what it installed and nothing else: a file of the user's keeps the folder.
    echo notes >"$install_dir/notes.txt" || fail "no $install_dir after the second install"
    uninstall
    found=$(cd "$install_dir" 2>/dev/null && LC_ALL=C ls | tr '\n' ' ' || true)
    [ "$found" = "notes.txt " ] || fail "with a file of the user's, left after uninstall: '$found'"
    rm -rf "$install_dir"
    echo "installer: $failures failed"
  fi

  echo "== zbk-utility.exe --simulate --screenshot under Wine"
  if ! timeout 120 "$wine" "$build/win32/zbk-utility.exe" --simulate \
      --screenshot "$build/wine-window/window.png" --list-controls \
      >"$build/wine-window/controls.txt" 2>"$build/wine-window/stderr.txt"; then
    echo "zbk-utility.exe failed:"; cat "$build/wine-window/stderr.txt"; status=1
  fi

  # High DPI: Wine has one DPI for all its windows; the window at 150 % and 200 %.
  for dpi in 144 192; do
    echo "== zbk-utility.exe --screenshot at $dpi DPI"
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f \
      >/dev/null 2>&1
    "$wineserver" -w || true
    if ! timeout 120 "$wine" "$build/win32/zbk-utility.exe" --simulate \
        --screenshot "$build/wine-window/window-dpi$dpi.png" --list-controls \
        >"$build/wine-window/controls-dpi$dpi.txt" 2>"$build/wine-window/stderr-dpi$dpi.txt"; then
      echo "zbk-utility.exe failed at $dpi DPI:"; cat "$build/wine-window/stderr-dpi$dpi.txt"
      status=1
    fi
  done
  "$wine" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
  "$wineserver" -w || true
  exit $status
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
# The default target: everything the Windows tree holds builds, not only what is run below.
ninja -C "$build" -j"${JOBS:-2}"

# A fresh prefix every run, so that nothing left by an earlier one decides a result. All windows
# go into one Wine desktop, which draws their frames itself: Xvfb has no window manager.
"$wineserver" -k 2>/dev/null || true
rm -rf "$WINEPREFIX" "$build/wine-window"
mkdir -p "$build/wine-window"
timeout 300 "$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 2560x1600 /f >/dev/null 2>&1
"$wineserver" -w || true

status=0
# zbk.exe is shipped beside zbk-utility.exe.
rm -rf "$build/stage"
cmake --install "$build" --prefix "$PWD/$build/stage" >/dev/null
for exe in zbk-utility.exe zbk.exe; do
  [ -f "$build/stage/bin/$exe" ] || { echo "the install has no bin/$exe"; status=1; }
done

# The default target made the installer and the portable zip, and builds nothing again.
# (A dry run would not do: it cannot tell that the globbed folders are unchanged.)
echo "== a second build"
package_times() { stat -c '%Y %n' "$build"/zbk-utility-*-{setup.exe,portable.zip} 2>&1 || true; }
before=$(package_times)
ninja -C "$build" -j"${JOBS:-2}" | tee "$build/wine-window/rebuild.txt"
grep -q "no work to do" "$build/wine-window/rebuild.txt" || { echo "FAILED: it rebuilds"; status=1; }
[ "$before" = "$(package_times)" ] || { echo "FAILED: the installer or the zip was made again"; status=1; }
echo "== the portable zip"
python3 - "$build" <<'PY' || status=1
import glob, os, sys, zipfile
build = sys.argv[1]
zips = glob.glob(os.path.join(build, "zbk-utility-*-portable.zip"))
if len(zips) != 1:
    sys.exit("FAILED: one portable zip in %s, found %r" % (build, zips))
folder = os.path.basename(zips[0])[:-len("-portable.zip")]
with zipfile.ZipFile(zips[0]) as z:
    names = sorted(n for n in z.namelist() if not n.endswith("/"))
    print(zips[0] + ":", " ".join(names))
    want = {folder + "/zbk-utility.exe": "win32/zbk-utility.exe",
            folder + "/zbk.exe": "console/zbk.exe", folder + "/README.txt": None}
    if names != sorted(want):
        sys.exit("FAILED: the zip holds %r, not %r" % (names, sorted(want)))
    for name, built in want.items():
        if built and z.read(name) != open(os.path.join(build, built), "rb").read():
            sys.exit("FAILED: %s is not the built %s" % (name, built))
    if folder.split("-")[-1] not in z.read(folder + "/README.txt").decode():
        sys.exit("FAILED: the README does not name the version")
print("portable zip: passed")
PY
xvfb-run -a -s "-screen 0 2560x1600x24" "$0" --in-display || status=1

echo "== the window against the resource table"
python3 - "$build/wine-window/controls.txt" "$build/wine-window/window.png" <<'EOF' || status=1
import re, struct, sys, zlib
from collections import Counter

listing, png_path = sys.argv[1], sys.argv[2]
passed = failed = 0
def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAILED:", what)

lines = [l.rstrip("\r\n") for l in open(listing, encoding="utf-8", errors="replace")]
head = re.match(r'window (\d+)x(\d+) client (\d+)x(\d+) dpi (\d+) ([\w-]+) "(.*)"', lines[0]) \
    if lines else None
check(head is not None and head.group(7) == "ZBK Utility V2.5", "the main window and its caption")
controls = []
for l in lines[1:]:
    m = re.match(r'control (-?\d+) (\w+) (-?\d+),(-?\d+),(\d+),(\d+) (\w+) (\w+) fit (\S+) "(.*)"$',
                 l)
    check(m is not None, "control line: " + l)
    if m:
        controls.append(dict(id=int(m[1]), cls=m[2].lower(), x=int(m[3]), y=int(m[4]),
                             w=int(m[5]), h=int(m[6]), visible=m[7] == "visible", text=m[10]))
check(len(controls) == 66, "66 controls, found %d" % len(controls))
by_id = {c["id"]: c for c in controls if c["id"] != -1}
# Every addressed control of the main dialog, with its class.
expected = {
    1003: "button", 1006: "button", 1016: "edit", 1012: "button", 1007: "button",
    1017: "button", 1013: "edit", 1015: "button", 1018: "edit", 1011: "edit", 1002: "button",
    1032: "button", 1033: "button", 1034: "button", 1040: "button", 1023: "edit", 1022: "edit",
    1004: "combobox", 1005: "combobox", 1014: "combobox", 1024: "combobox", 1009: "combobox",
    1010: "combobox", 1025: "combobox", 1026: "combobox", 1028: "button", 1: "button",
    1019: "listbox", 1020: "button", 1021: "button", 1029: "button", 1030: "edit",
    1008: "button", 215: "static", 1031: "button", 216: "static", 217: "static", 218: "static",
    219: "static", 220: "static", 221: "static", 222: "static", 223: "static", 1037: "combobox",
    224: "static", 1039: "button", 1038: "combobox", 1041: "combobox", 225: "static",
}
for cid, cls in expected.items():
    check(cid in by_id and by_id[cid]["cls"] == cls, "control %d of class %s" % (cid, cls))
captions = {1003: "Connect ZBK", 1006: "Status", 1007: "Cut For&ward", 1017: "Cut Ba&ck",
            1012: "Motor On", 1015: "Motor Off", 1: "Exit", 1028: "Program ZBK",
            1020: "Read PIC", 1021: "Program PIC", 1008: "Erase PIC", 1002: "Connected",
            1030: "0x0000", 1016: "255", 1013: "96", 1018: "1", 1011: "20"}
for cid, text in captions.items():
    check(by_id.get(cid, {}).get("text") == text, "control %d shows %r" % (cid, text))
check(not by_id.get(1031, {}).get("visible", True), "the test buffer button is hidden")
check(all(c["visible"] for c in controls if c["id"] != 1031), "every other control is visible")
frames = [c["text"] for c in controls if c["cls"] == "button" and c["id"] == -1]
check(len(frames) == 10 and " ZBK Test " in frames, "the ten group boxes")
# The dialog-unit layout: controls further right or lower in the table are so on the screen.
if all(k in by_id for k in (1003, 1006, 1019, 1028)):
    check(by_id[1003]["x"] < by_id[1006]["x"] < by_id[1019]["x"], "columns in table order")
    check(by_id[1003]["y"] < by_id[1028]["y"], "rows in table order")

data = open(png_path, "rb").read()
check(data[:8] == b"\x89PNG\r\n\x1a\n", "a PNG file")
pos, idat, size = 8, b"", None
while pos + 8 <= len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    check(zlib.crc32(kind + body) == struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])[0],
          "CRC of " + kind.decode())
    if kind == b"IHDR":
        size = struct.unpack(">II", body[:8])
    if kind == b"IDAT":
        idat += body
    pos += 12 + n
check(head is not None and size == (int(head[1]), int(head[2])), "picture of the window's size")
raw = zlib.decompress(idat)
w, h = size
rows = [raw[y * (w * 3 + 1) + 1:(y + 1) * (w * 3 + 1)] for y in range(h)]
def pixel(x, y):
    r = rows[y]
    return r[x * 3], r[x * 3 + 1], r[x * 3 + 2]
face = Counter(pixel(x, y) for y in range(0, h, 4) for x in range(0, w, 4)).most_common(1)[0][0]
check(min(face) > 150 and max(face) - min(face) < 40, "a grey dialog face, found %r" % (face,))
# Client area offset inside the frame: borders left and right, caption on top.
border = (w - int(head[3])) // 2
top = h - int(head[4]) - border
for c in controls:
    if c["cls"] == "button" and c["id"] > 0 and c["visible"] and c["text"]:
        colours = {pixel(border + x, top + y)
                   for y in range(c["y"], c["y"] + c["h"]) for x in range(c["x"], c["x"] + c["w"])}
        check(len(colours) > 2, "button %d drawn with its caption" % c["id"])
print("wine-window: %d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
EOF
echo "== high DPI: the manifest, and the window at 96, 144 and 192 DPI"
python3 scripts/check-wine-dpi.py "$build/win32/zbk-utility.exe" "$build/wine-window" || status=1
"$wineserver" -k 2>/dev/null || true
exit $status
