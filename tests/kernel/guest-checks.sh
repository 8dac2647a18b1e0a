#!/usr/bin/env bash
# The real-kernel checks, run as root inside the test guest (scripts/test-kernel.sh), where the
# kernel's hid, hid-generic and uhid drivers serve zbk-virtual-board's boards as /dev/hidrawN.
# One line a check ("ok NAME", "FAIL NAME" with what it saw, "skipped NAME: needs ..."), then
# "N passed, M failed".
#
#   guest-checks.sh BUILD_DIR [CHECK...]     (default: every check)
#
# A check is a function named check_NAME, listed in `checks` below. It fails by calling `fail`
# (or by any command failing: each runs under `set -e` in a subshell), and is skipped by calling
# `skip WHY`.
set -uo pipefail
build=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
utility=$build/qt/zbk-utility
vboard=$build/tools/virtual_board/zbk-virtual-board
work=$(mktemp -d)
board_pids=()

fail() {
  echo "    $*"
  exit 1
}
skip() {
  echo "$*" >"$work/skip-reason"
  exit 77
}

# Plugs in boards: plug LOG [OPTION]...; waits until every board has its node when asked to
# (plug_wait LOG N), leaving the nodes in `nodes`.
plug() {
  local log=$1
  shift
  "$vboard" "$@" >"$log" 2>&1 &
  board_pids+=($!)
}
plug_wait() {
  local log=$1 count=$2
  for _ in $(seq 100); do
    if [ "$(grep -c '^board [0-9]*: /dev/hidraw' "$log")" -ge "$count" ]; then
      # In the order discovery lists them.
      mapfile -t nodes < <(sed -n 's/^board [0-9]*: \(\/dev\/hidraw[0-9]*\)$/\1/p' "$log" | sort -V)
      return 0
    fi
    sleep 0.05
  done
  fail "no board came up: $(cat "$log")"
}
unplug_all() {
  local pid
  for pid in "${board_pids[@]}"; do
    kill "$pid" 2>/dev/null || true  # a board whose every device was unplugged is gone already
    wait "$pid" 2>/dev/null || true
  done
  board_pids=()
  # The kernel removes the nodes once the devices are destroyed.
  for _ in $(seq 100); do
    ls /dev/hidraw* >/dev/null 2>&1 || return 0
    sleep 0.02
  done
}

# run NAME [ARG]...: the utility with its output in $work/NAME.out and .err, its status in
# $status and its time in $elapsed_ms. Every batch goes without an operator once the utility
# knows how.
batch_options() {
  local a
  for a in "$@"; do
    case $a in --batch | --batch=* | --batch-file | --batch-file=*) echo "$operator" && return ;; esac
  done
}
run() {
  local name=$1
  shift
  local start end
  start=$(date +%s%N)
  status=0
  "$utility" $(batch_options "$@") "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  end=$(date +%s%N)
  elapsed_ms=$(((end - start) / 1000000))
}
show() {
  sed 's/^/    | /' "$work/$1.out" "$work/$1.err"
}
expect_status() {  # expect_status NAME STATUS
  [ "$status" -eq "$2" ] || { show "$1"; fail "$1: exit $status, expected $2"; }
}
expect_text() {  # expect_text NAME TEXT: TEXT in the standard output or error of run NAME
  grep -qF -- "$2" "$work/$1.out" "$work/$1.err" || { show "$1"; fail "$1: no \"$2\""; }
}
expect_no_text() {
  ! grep -qF -- "$2" "$work/$1.out" "$work/$1.err" || { show "$1"; fail "$1: \"$2\" shown"; }
}

# A PIC program's words as srec_cat decodes them, "ADDR WORD" a line, without the words an erased
# chip holds (which save-pic leaves out), in the bits the PIC keeps.
pic_words() {
  srec_cat "$1" -intel -o - -vmem 8 | awk '
    function hex(t,   v, i) {
      v = 0
      for (i = 1; i <= length(t); i++) v = v * 16 + index("0123456789ABCDEF", toupper(substr(t, i, 1))) - 1
      return v
    }
    /^@/ {
      at = hex(substr($1, 2))
      for (i = 2; i <= NF; i++) bytes[at++] = hex($i)
    }
    END {
      for (b in bytes) {
        b += 0
        if (b % 2) continue
        w = bytes[b] + 256 * bytes[b + 1]
        if (b >= 16896) { w %= 256; if (w == 255) continue }  # the EEPROM image, 0x2100 on
        else { w %= 16384; if (w == 16383) continue }
        printf "%04X %04X\n", b / 2, w
      }
    }' | sort
}

check_discovery() {
  plug "$work/board.log"
  plug_wait "$work/board.log" 1
  local node=${nodes[0]}
  local sys=/sys/class/hidraw/${node#/dev/}/device
  # What the kernel made of the board, as the log's proof that a real kernel served the checks.
  sed 's/^/    uevent: /' "$sys/uevent"
  echo "    device: $(readlink -f "$sys")"
  echo "    report_descriptor: $(wc -c <"$sys/report_descriptor") bytes"
  ls -l "$node" | sed 's/^/    node: /'
  grep -qx 'HID_ID=0003:000003EB:0000201D' "$sys/uevent" || fail "the kernel's HID_ID differs"
  run list --list-devices
  expect_status list 0
  expect_text list "$node  output 65 bytes, input 65 bytes, opens, version \"ZBK 2.1\""
}

check_parameters_and_cut() {
  plug "$work/board.log"
  plug_wait "$work/board.log" 1
  run program --batch "connect; status; set step-duration 20; set dir-delay 6; set timer 50; program-zbk; set steps 40; cut-forward"
  expect_status program 0
  expect_text program "Timer 100, ProtocolV2 1, TempoStep 10, TempoDir 0, BRAXO mode 0"
  expect_text program "Done: "
  # A new run reads back from the board what the last one stored.
  run readback --batch "connect; show"
  expect_status readback 0
  expect_text readback "step-duration = 20"
  expect_text readback "dir-delay = 6"
  expect_text readback "timer = 50"
}

check_program_pic() {
  plug "$work/board.log"
  plug_wait "$work/board.log" 1
  (cd "$work" && gpasm -o counter.hex "$repo/tests/data/pic/counter_16f877a.asm" >/dev/null) ||
    fail "gpasm failed"
  run pic --batch "connect; program-pic $work/counter.hex; verify-pic $work/counter.hex; save-pic $work/saved.hex"
  expect_status pic 0
  expect_text pic "Verify PIC: all 82 words equal"
  pic_words "$work/counter.hex" >"$work/programmed.words"
  pic_words "$work/saved.hex" >"$work/saved.words"
  [ -s "$work/programmed.words" ] || fail "srec_cat decoded no words"
  diff "$work/programmed.words" "$work/saved.words" | sed 's/^/    /' | head -n 20
  cmp -s "$work/programmed.words" "$work/saved.words" || fail "the saved file differs"
}

check_unplug_during_program_pic() {
  (cd "$work" && gpasm -o counter.hex "$repo/tests/data/pic/counter_16f877a.asm" >/dev/null) ||
    fail "gpasm failed"
  # Connect and the dummy reads take 12 reports, each record a header and a data report: the
  # 21st is record 5's data, which the board takes and never answers, gone at once.
  plug "$work/board.log" --unplug-after 21
  plug_wait "$work/board.log" 1
  run unplug --trace "$work/unplug.trace" --batch "connect; program-pic $work/counter.hex; status"
  tail -n 3 "$work/unplug.trace" | cut -c 1-60 | sed 's/^/    trace: /'
  grep -q '^board 1: unplugged$' "$work/board.log" || fail "the board was not unplugged"
  expect_status unplug 1
  # A closed link is named as such, with the record and what the PIC now holds, not blamed on
  # the PIC revision; the batch stops there.
  expect_text unplug "the link to the board closed at record 5 of 16"
  expect_text unplug "the PIC holds part of counter.hex: the first 4 of 16 records; the batch stops here"
  expect_no_text unplug "Verify PIC revision"
  expect_no_text unplug "Programmation successful"
  # The next command does not get to wait for a board that is gone.
  expect_no_text unplug "command 3"
  # The last report's write or read fails as the device goes, not after the 6 s read time-out:
  # the trace ends there, with no time-out in it.
  expect_trace_end "$work/unplug.trace"
}

expect_trace_end() {
  ! grep -q 'no reply within' "$1" || fail "a read waited for its time-out"
  local last
  last=$(tail -n 1 "$1")
  case $last in
    *"(no reply: the read failed)" | *"(not sent: the write failed or the link is closed)") ;;
    *) fail "the trace does not end in a failed transfer: $last" ;;
  esac
  # From the last report written to the failure: microseconds in the trace's first column.
  local gap
  gap=$(tail -n 2 "$1" | awk 'NR == 1 { a = $1 } NR == 2 { print $1 - a }')
  [ "$gap" -lt 1000000 ] || fail "the failure came $gap us after the last report"
}

check_permission_denied() {
  plug "$work/board.log"
  plug_wait "$work/board.log" 1
  local node=${nodes[0]}
  # No udev here: the node stays root's only.
  ls -l "$node" | sed 's/^/    /'
  run_as_nobody denied --batch connect
  expect_status denied 2
  expect_text denied "CreateFile: Permission denied"
  expect_text denied "$node"
  expect_text denied "70-zbk.rules"
}
run_as_nobody() {
  local name=$1
  shift
  status=0
  setpriv --reuid=65534 --regid=65534 --clear-groups "$utility" $(batch_options "$@") "$@" \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
}

check_wait_board_late_plug() {
  ls /dev/hidraw* >/dev/null 2>&1 && fail "a node exists before the board is plugged in"
  "$utility" $operator --wait-board 60 --batch "connect; status" >"$work/late.out" \
    2>"$work/late.err" &
  local waiting=$!
  for _ in $(seq 600); do
    grep -q 'Please connect the ZBK interface' "$work/late.err" && break
    sleep 0.05
  done
  grep -q 'Please connect the ZBK interface' "$work/late.err" || fail "the batch did not wait"
  sleep 1  # a few of its polls find nothing
  plug "$work/board.log"
  status=0
  wait "$waiting" || status=$?
  expect_status late 0
  expect_text late "ZBK 2.1"
}

check_two_boards_device() {
  plug "$work/board.log" --boards 2
  plug_wait "$work/board.log" 2
  run list --list-devices
  expect_status list 0
  [ "$(grep -c 'opens, version "ZBK 2.1"' "$work/list.out")" -eq 2 ] || { show list; fail "not two boards"; }
  run second --device "${nodes[1]}" --batch "connect; set step-duration 30; program-zbk"
  expect_status second 0
  run first --device "${nodes[0]}" --batch "connect; show"
  expect_text first "step-duration = 10"
  run second_again --device "${nodes[1]}" --batch "connect; show"
  expect_text second_again "step-duration = 30"
}

check_bad_report_lengths() {
  plug "$work/board.log" --report-lengths 9,9
  plug_wait "$work/board.log" 1
  run bad --batch connect
  expect_status bad 2
  expect_text bad "The ZBK board reports output reports of 9 bytes and input reports of 9 bytes."
  expect_text bad "This program works with output reports of 11 to 256 bytes and input reports of 9 to 256 bytes, so the board is not used."
}

check_slow_replies() {
  plug "$work/board.log" --reply-delay 300
  plug_wait "$work/board.log" 1
  run slow --trace "$work/slow.trace" --batch "connect; status"
  expect_status slow 0
  expect_text slow "ZBK 2.1"
  # Each reply came about 300 ms after the report before it (the trace times a report once its
  # write has returned, a little after the board has it), and none was lost to a time-out.
  awk '$2 == "out" { t = $1 } $2 == "in" { n++; if ($1 - t < 250000) bad = 1 }
       END { exit bad || n < 2 }' "$work/slow.trace" ||
    { sed 's/^/    /' "$work/slow.trace" | cut -c 1-40; fail "replies came early or not at all"; }
}

check_access_granted_late() {
  plug "$work/board.log" --generation granted-late
  plug_wait "$work/board.log" 1
  # The batch waits through the refusals until the node opens to everybody.
  run_as_nobody late --wait-board 30 --batch "connect; status"
  expect_status late 0
  expect_text late "ZBK 2.1"
  [ "$(stat -c %a "${nodes[0]}")" = 666 ] || fail "the node's mode is $(stat -c %a "${nodes[0]}")"
}

# The udev rules give access to the node the kernel makes for a uhid board, and the rule at the
# HID level is the one that does it: a uhid board has no USB parent for the other to match.
check_udev_rules() {
  local udevadm=$build/kernel-test/udev/bin/udevadm
  [ -x "$udevadm" ] || skip "needs udevadm, which scripts/test-kernel.sh fetches"
  plug "$work/board.log"
  plug_wait "$work/board.log" 1
  local node=${nodes[0]} rules variant
  local plugdev
  plugdev=$(getent group plugdev | cut -d: -f3)
  [ -n "$plugdev" ] || fail "no plugdev group on this system"
  mkdir -p /run/udev/rules.d
  # Only these rules: the host's own, shared into the guest, may give access of their own.
  mount -t tmpfs rules /usr/lib/udev/rules.d
  for rules in 70-zbk.rules 70-zbk-plugdev.rules; do
    for variant in whole without-hid-rule; do
      # udev keeps a device's tags in its database from one event to the next, and udevadm test
      # sets the node's owner and mode as it would.
      rm -rf /run/udev/rules.d/* /run/udev/data
      chown root:root "$node"
      chmod 600 "$node"
      if [ $variant = whole ]; then
        cp "$repo/packaging/linux/$rules" /run/udev/rules.d/
      else
        grep -v 'KERNELS==' "$repo/packaging/linux/$rules" >"/run/udev/rules.d/$rules"
      fi
      "$udevadm" test --action=add "/sys/class/hidraw/${node#/dev/}" >"$work/udev.log" 2>&1 || true
      local granted=no
      case $rules in
        70-zbk.rules) grep -q '^CURRENT_TAGS=.*:uaccess:' "$work/udev.log" && granted=yes ;;
        *) grep -q "gid=$plugdev, mode=0660" "$work/udev.log" && granted=yes ;;
      esac
      echo "    $rules ($variant): access given: $granted"
      [ $granted = "$([ $variant = whole ] && echo yes || echo no)" ] ||
        { grep -E 'TAGS=|permissions' "$work/udev.log" | sed 's/^/    | /'; fail "$rules ($variant)"; }
    done
  done
  rm -f /run/udev/rules.d/*
  umount /usr/lib/udev/rules.d
}

# Waits for the operator at the jumper and RESET prompts with a real board, unless told not to.
check_no_operator() {
  [ -n "$operator" ] || skip "needs --no-operator"
  plug "$work/board.log"
  plug_wait "$work/board.log" 1
  (cd "$work" && gpasm -o counter.hex "$repo/tests/data/pic/counter_16f877a.asm" >/dev/null) ||
    fail "gpasm failed"
  run nooperator --batch "connect; program-pic $work/counter.hex; verify-pic $work/counter.hex"
  expect_status nooperator 0
  # Without it, the same batch waits at the first prompt; stdin closed, it may not go on.
  status=0
  timeout 10 "$utility" --batch "connect; program-pic $work/counter.hex" </dev/null \
    >"$work/operator.out" 2>"$work/operator.err" || status=$?
  [ "$status" -ne 0 ] || { show operator; fail "a batch went through the prompts with nobody there"; }
}

# The second program on a board is refused while the first holds it.
check_board_held() {
  grep -qiwE 'lock|locks|locked|in use|holds' <<<"$help" || skip "needs a program to hold its board"
  plug "$work/board.log"
  plug_wait "$work/board.log" 1
  "$utility" $operator --batch "connect; wait 4000" >"$work/holder.out" 2>"$work/holder.err" &
  local holder=$!
  for _ in $(seq 100); do
    grep -q 'ZBK 2.1' "$work/holder.out" && break
    sleep 0.05
  done
  run second --batch "connect; status"
  local holder_status=0
  wait "$holder" || holder_status=$?
  [ "$status" -ne 0 ] || { show second; fail "the second program used the held board"; }
  [ "$holder_status" -eq 0 ] || { show holder; fail "the holder failed: $holder_status"; }
}

help=$("$utility" --help)
operator=""
grep -q -- '--no-operator' <<<"$help" && operator="--no-operator"

checks=(discovery parameters_and_cut program_pic unplug_during_program_pic permission_denied
  wait_board_late_plug two_boards_device bad_report_lengths slow_replies access_granted_late
  udev_rules no_operator board_held)
[ $# -gt 1 ] && checks=("${@:2}")
passed=0
failed=0
skipped=0
for name in "${checks[@]}"; do
  rm -f "$work/skip-reason"
  started=$(date +%s%N)
  (
    set -e
    trap unplug_all EXIT
    "check_$name"
  ) >"$work/check.log" 2>&1
  result=$?
  took="($(( ($(date +%s%N) - started) / 1000000 )) ms)"
  if [ "$result" -eq 0 ]; then
    echo "ok $name $took"
    cat "$work/check.log"
    passed=$((passed + 1))
  elif [ "$result" -eq 77 ]; then
    echo "skipped $name: $(cat "$work/skip-reason")"
    skipped=$((skipped + 1))
  else
    echo "FAIL $name $took"
    cat "$work/check.log"
    failed=$((failed + 1))
  fi
done
rm -rf "$work"
[ "$skipped" -eq 0 ] || echo "$skipped skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
