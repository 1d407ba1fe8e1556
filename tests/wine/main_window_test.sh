#!/usr/bin/env bash
# The Windows program under Wine, in Xvfb, driven as a user drives it: real
# key and mouse events (xdotool), and the window read back from the outside
# with window_probe.exe. Each scenario runs in a fresh Wine prefix on a
# display of its own that the X server picks, both made and removed here.
#
#   main_window_test.sh SCENARIO MMMIL_EXE PROBE_EXE
#
# SCENARIO: point   typing, Tab, Shift+Tab, clicks and the key mapping under a
#                   "." separator, then Escape
#           comma   the same under a "," separator, then Alt+F4
#           launch  the launcher's show requests, the task-bar entry's
#                   restore, the end of the session
#           dpi     a screen of 120 pixels per inch
#           small   a screen of 640x480, too small for the stored position
#           fields  Undo, which stops at the texts the window opens with,
#                   of a text that a conversion replaced, from the
#                   keyboard and the context menu; results drawn smaller to
#                   fit their field; the tooltip of a text cut even then
#
# With MMMIL_SCREENSHOT_DIR set, screenshots of the window are left there.
set -euo pipefail
scenario=$1
mmmil=$2
probe=$3
source "$(dirname "$0")/wine_session.sh"

title="mm <-> mil"
passed=0
failed=0

pass() {
  echo "ok: $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}
# check REASON COMMAND...: records whether COMMAND succeeds.
check() {
  local reason=$1
  shift
  if "$@"; then pass "$reason"; else fail "$reason"; fi
}

probe() { wine "$probe" "$@" | tr -d '\r'; }

# The value of KEY in the window's state.
state_of() { probe state "$title" | sed -n "s/^$1=//p"; }

# Waits until KEY has VALUE (the program may still be working on the last
# event), for at most MMMIL_WAIT_SECONDS, then records the outcome.
expect() {
  local key=$1 want=$2 reason=$3 got
  local deadline=$((SECONDS + MMMIL_WAIT_SECONDS))
  while :; do
    got=$(state_of "$key" || true)  # empty while the window does not exist yet
    [ "$got" = "$want" ] || [ "$SECONDS" -ge "$deadline" ] && break
    sleep 0.1
  done
  if [ "$got" = "$want" ]; then pass "$reason: $key=$want"; else fail "$reason: $key=$got, want $want"; fi
}

# Both fields and which one has the focus, with its selection.
expect_fields() {
  local mm=$1 mil=$2 focus=$3 selection=$4 reason=$5
  expect child0.text "$mm" "$reason"
  expect child1.text "$mil" "$reason"
  expect focus "$focus" "$reason"
  expect "child$focus.selection" "$selection" "$reason"
}

keys() { xdotool key --delay 60 "$@"; }
type_text() { xdotool type --delay 80 -- "$1"; }

# Clicks the mouse button into the middle of child N of the window.
click_child() {
  local child=$1 button=$2 left top right bottom
  IFS=, read -r left top right bottom < <(state_of "child$child.screen")
  xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click "$button"
}

screenshot() {
  [ -n "${MMMIL_SCREENSHOT_DIR-}" ] && command -v import >/dev/null || return 0
  import -display "$DISPLAY" -window root "$MMMIL_SCREENSHOT_DIR/$1.png" || true
}

# Starts the program the way a user does, in the background; $program_pid.
start_program() {
  wine "$mmmil" &
  program_pid=$!
  probe wait "$title" "$MMMIL_WAIT_SECONDS" >/dev/null || fail "the window did not appear"
}

# Waits for the program to end, for at most MMMIL_WAIT_SECONDS, and checks
# its exit code.
expect_exit() {
  local reason=$1 status=0
  local deadline=$((SECONDS + MMMIL_WAIT_SECONDS))
  while kill -0 "$program_pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "$reason: the program did not end"
      return
    fi
    sleep 0.1
  done
  wait "$program_pid" || status=$?
  if [ "$status" -eq 0 ]; then pass "$reason: exit code 0"; else fail "$reason: exit code $status"; fi
}

set_separator() { wine_reg_set 'HKCU\Control Panel\International' sDecimal "$1"; }

# The window as laid out at 96 pixels per inch, its frame and its owner.
check_layout() {
  local state
  state=$(probe state "$title")
  local line
  for line in "title=mm <-> mil   by the mmmil authors   V2007-10-21." "client=362,163" \
    "owner=1" "owner.title=mmmil" "owner.visible=1" "children=2" "child0.class=Edit" \
    "child0.rect=8,8,293,83" "child1.class=Edit" "child1.rect=8,84,293,159"; do
    if grep -qx -- "$line" <<<"$state"; then pass "layout: $line"; else fail "layout: no $line"; fi
  done
  check "layout: outer corner at 300,322 ($(grep '^window=' <<<"$state"))" \
    grep -q '^window=300,322,' <<<"$state"
  # Where the X server has the window, for comparison when that fails.
  local x_window
  x_window=$(xdotool search --name "^$title" | head -n 1)
  [ -z "$x_window" ] || xwininfo -id "$x_window" | grep -E 'Absolute' || true
  # The labels are static text windows, each created just before the field
  # it names: that names the field to screen readers (MSAA get_accName). The
  # window's client area carries the caption (Wine leaves the frame's own
  # object, OBJID_WINDOW, unimplemented). Roles: 10 ROLE_SYSTEM_CLIENT, 42
  # ROLE_SYSTEM_TEXT.
  local accessible
  accessible=$(probe state "$title"; probe accessible "$title")
  for line in "labels=2" "label0.text=mm" "label1.text=mil" \
    "client.name=mm <-> mil   by the mmmil authors   V2007-10-21." "client.role=10" \
    "child0.name=mm" "child0.role=42" "child1.name=mil" "child1.role=42"; do
    if grep -qx -- "$line" <<<"$accessible"; then pass "accessible: $line"; else fail "accessible: no $line"; fi
  done
  # The owner of zero size carries the task-bar entry.
  local owner
  owner=$(sed -n 's/^owner.window=//p' <<<"$state")
  IFS=, read -r left top right bottom <<<"$owner"
  check "owner of zero size ($owner)" test "$left,$top" = "$right,$bottom"
  # The dialog frame: caption and system menu; no sizing border, no minimise
  # or maximise box; WS_EX_DLGMODALFRAME (no icon in the caption).
  local style exstyle
  style=$(sed -n 's/^style=//p' <<<"$state")
  exstyle=$(sed -n 's/^exstyle=//p' <<<"$state")
  check "frame: caption and system menu only ($style)" \
    test $((style & 0x00CF0000)) -eq $((0x00C80000))
  check "frame: dialog frame ($exstyle)" test $((exstyle & 0x1)) -eq 1
}

# Colours of a rectangle of the client area.
area() { probe area "$title" "$@"; }

check_colors() {
  local colors btnface
  colors=$(probe colors "$title")
  btnface=$(sed -n 's/^btnface=//p' <<<"$colors")
  local line
  # Edit_mil is not focused: silver field, blue text.
  for line in "child1.background=C0C0C0" "child1.ink=0000FF"; do
    if grep -qx -- "$line" <<<"$colors"; then pass "colours: $line"; else fail "colours: no $line"; fi
  done
  # The labels "mm" at 300,28 and "mil" at 300,92: window text over the face
  # colour of the scheme; nothing drawn between and beside them.
  local label
  for label in "300 28 60 40" "300 92 60 40"; do
    # shellcheck disable=SC2086
    colors=$(area $label)
    check "colours: label at ${label% * *} on the face colour" \
      grep -qx "area.background=$btnface" <<<"$colors"
    check "colours: label at ${label% * *} in black" grep -qx "area.ink=000000" <<<"$colors"
    check "colours: label at ${label% * *} drawn" \
      test "$(sed -n 's/^area.ink_pixels=//p' <<<"$colors")" -gt 100
  done
  colors=$(area 296 70 66 16)
  check "colours: nothing drawn between the labels" grep -qx "area.ink_pixels=0" <<<"$colors"
}

scenario_point() {
  set_separator "."
  start_program
  # The first activation focuses Edit_mm with its whole text selected.
  expect_fields "2.54" "100.00" 0 "0,4" "start"
  check_layout
  check_colors
  screenshot start-point

  # A screen reader outside the program hears the focused field's
  # description change when 5 gives the mil field a new text; the field keeps
  # the focus. Wine 8 has no UI Automation notification, so the program takes
  # the MSAA route, and Wine's MSAA gives the field no description back.
  # The probe writes straight to the file (a pipe would hold its lines back
  # until it ends), with Windows line ends.
  local heard=$WINE_SESSION_DIR/heard listener
  wine "$probe" hear "$title" "$MMMIL_WAIT_SECONDS" >"$heard" &
  listener=$!
  x_session_wait_for grep -q "^listening" "$heard" || fail "the listener did not start"
  type_text "5"
  expect_fields "5" "196.85" 0 "1,1" "5 replaces the selection"
  wait "$listener" || true
  check "a description change of Edit_mm is heard ($(tr -d '\r' <"$heard" | sed -n 's/^heard=//p'))" \
    grep -q "^heard=child0" "$heard"
  keys Tab
  # Entering Edit_mil selects its text and re-derives Edit_mm from it.
  expect_fields "5.00" "196.85" 1 "0,6" "Tab"
  local mm_green
  mm_green=$(probe colors "$title" | sed -n 's/^child0.ink=//p')
  check "colours: Edit_mm text green ($mm_green)" test "$mm_green" = "008000"
  keys shift+Tab
  expect_fields "5.00" "196.85" 0 "0,4" "Shift+Tab"
  keys Tab
  expect_fields "5.00" "196.85" 1 "0,6" "Tab again"

  type_text "1,5"
  expect_fields ".04" "1.5" 1 "3,3" "',' typed under '.' gives '.'"
  keys BackSpace BackSpace
  type_text ".25"
  expect_fields ".03" "1.25" 1 "4,4" "'.' typed under '.' stays '.'"
  keys KP_Decimal
  expect_fields "mil hiba!" "1.25." 1 "5,5" "the keypad's decimal key is mapped too"

  # A left click puts the caret where it lands and selects nothing.
  click_child 0 1
  expect focus 0 "left click into Edit_mm"
  expect child1.text "mm hiba!" "entering Edit_mm re-derives Edit_mil"
  local selection
  selection=$(state_of child0.selection)
  check "left click selects nothing ($selection)" test "${selection%,*}" = "${selection#*,}"

  # A right click on the other field enters it with its text selected, then
  # opens the context menu; Escape closes only the menu.
  click_child 1 3
  expect focus 1 "right click into Edit_mil"
  expect child1.selection "0,8" "right click selects the whole text"
  check "the context menu opened" probe popup "$MMMIL_WAIT_SECONDS"
  keys Escape
  check "Escape closes the context menu" probe nopopup "$MMMIL_WAIT_SECONDS"
  # The program goes on taking keys, with the text still selected.
  type_text "2"
  expect_fields ".05" "2" 1 "1,1" "Escape in the context menu closes only the menu"

  keys Escape
  expect_exit "Escape"
}

scenario_comma() {
  set_separator ","
  start_program
  expect_fields "2,54" "100,00" 0 "0,4" "start under ','"
  screenshot start-comma
  type_text "1.5"
  expect_fields "1,5" "59,06" 0 "3,3" "'.' typed under ',' gives ','"
  keys Tab
  # Entering Edit_mil re-derives Edit_mm from 59,06 mils.
  expect_fields "1,50" "59,06" 1 "0,5" "Tab under ','"
  keys alt+F4
  expect_exit "Alt+F4"
}

scenario_launch() {
  set_separator "."
  # The program file carries its icon in 32-bit colour at five sizes, its
  # version with the publisher, and its application manifest.
  local resources
  resources=$(probe resources "$mmmil")
  for line in "icon=16x16x32" "icon=24x24x32" "icon=32x32x32" "icon=48x48x32" "icon=256x256 png" \
    "manifest=1" "version.ProductName=mmmil" "version.OriginalFilename=mmmil.exe" \
    "version.CompanyName=the mmmil authors" \
    "version.LegalCopyright=Copyright (c) the mmmil authors. MIT License."; do
    if grep -qx -- "$line" <<<"$resources"; then pass "resources: $line"; else fail "resources: no $line"; fi
  done

  # Maximised.
  probe run 3 "$mmmil" &
  program_pid=$!
  probe wait "$title" "$MMMIL_WAIT_SECONDS" >/dev/null || fail "the maximised window did not appear"
  expect zoomed 1 "launcher asks for a maximised window"
  expect focus 0 "maximised: Edit_mm focused"
  probe close "$title"
  expect_exit "close request"

  # Minimised without activation: only the minimised task-bar entry, until
  # it is restored.
  probe run 7 "$mmmil" &
  program_pid=$!
  # The program has taken the show request once its task-bar entry is
  # minimised; it shows no window before it is restored.
  expect owner.iconic 1 "the task-bar entry is minimised"
  check "launcher asks for a minimised window: no window shown" test "$(state_of visible)" = 0
  probe restore "$title"
  expect visible 1 "restored from the task bar"
  expect_fields "2.54" "100.00" 0 "0,4" "the first activation after restoring"
  # Minimising hides the window; restoring shows it with the same field
  # focused and enters nothing (an entry would select the whole text).
  type_text "5"
  expect_fields "5" "196.85" 0 "1,1" "typed before minimising"
  probe minimize "$title"
  expect visible 0 "minimised from the task bar: the window is hidden"
  expect owner.iconic 1 "minimised from the task bar: the entry is minimised"
  probe restore "$title"
  expect visible 1 "restored again"
  expect_fields "5" "196.85" 0 "1,1" "restored: no entry"
  probe taskbar-close "$title"
  expect_exit "Close in the task-bar entry's menu"

  # The end of the session: the program agrees and ends with exit code 0.
  start_program
  expect focus 0 "before the end of the session"
  wine wineboot --end-session >/dev/null 2>&1 || true
  expect_exit "end of the session"
}

scenario_dpi() {
  set_separator "."
  # A screen of 120 pixels per inch: the window's font becomes -14, and the
  # layout follows its measured line height H over 13.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null 2>&1
  local measured h
  measured=$(probe lineheight "MS Sans Serif" -14 1)
  h=$(sed -n 's/^lineheight=//p' <<<"$measured")
  check "the prefix has 120 pixels per inch" grep -qx "pixels_per_inch=120" <<<"$measured"
  start_program
  # n * H / 13 to the nearest integer, halves away from zero.
  scaled() { echo $((($1 * h * 2 + 13) / 26)); }
  expect client "$(scaled 362),$(scaled 163)" "client size scaled by H/13 (H=$h)"
  expect child0.rect "$(scaled 8),$(scaled 8),$(scaled 293),$(scaled 83)" "Edit_mm scaled"
  local window
  window=$(state_of window)
  check "position not scaled ($window)" test "${window%,*,*}" = "300,322"
  screenshot start-120dpi
  keys Escape
  expect_exit "Escape at 120 pixels per inch"
}

scenario_small() {
  set_separator "."
  start_program
  # The stored position, 300,322, would put the mil field, the labels and the
  # close button outside the screen: the frame moves the least distance that
  # brings it wholly inside the work area, which puts it in the bottom right
  # corner, and keeps its size.
  local state work frame
  state=$(probe state "$title")
  work=$(sed -n 's/^workarea=//p' <<<"$state")
  frame=$(sed -n 's/^window=//p' <<<"$state")
  IFS=, read -r work_left work_top work_right work_bottom <<<"$work"
  IFS=, read -r left top right bottom <<<"$frame"
  check "the work area lies on the 640x480 screen ($work)" \
    test "$work_left" -ge 0 -a "$work_top" -ge 0 -a "$work_right" -le 640 -a "$work_bottom" -le 480
  check "the frame ($frame) touches the right and bottom edges of the work area ($work)" \
    test "$right,$bottom" = "$work_right,$work_bottom"
  check "the frame ($frame) is wholly inside the work area ($work)" \
    test "$left" -ge "$work_left" -a "$top" -ge "$work_top"
  expect client "362,163" "the size stays"
  screenshot start-640x480
  type_text "5"
  expect_fields "5" "196.85" 0 "1,1" "5 typed on 640x480"
  keys Escape
  expect_exit "Escape on 640x480"
}

# Moves the mouse pointer onto the middle of child N of the window.
hover_child() {
  local child=$1 left top right bottom
  IFS=, read -r left top right bottom < <(state_of "child$child.screen")
  xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2))
}

# The text of the tooltip that the program shows within SECONDS, or nothing.
shown_tip() { probe tip "$title" "$1" | sed -n 's/^tip=//p' || true; }

scenario_fields() {
  set_separator "."
  start_program
  expect_fields "2.54" "100.00" 0 "0,4" "start"

  # The texts the window opens with are the bottom of the fields' undo:
  # Ctrl+Z at the start changes nothing. The entry that Tab makes is seen
  # only after the Ctrl+Z has been handled.
  keys ctrl+z Tab
  expect_fields "2.54" "100.00" 1 "0,6" "Ctrl+Z at the start, then Tab"
  # 5 typed into the mil field, Tab, Ctrl+Z twice: the control's one level
  # of undo takes the millimetres back to the seed and forward again, and
  # never empties a field.
  type_text "5"
  expect_fields ".13" "5" 1 "1,1" "5 typed into the mil field"
  keys Tab
  expect_fields ".13" "5.12" 0 "0,3" "Tab after 5"
  keys ctrl+z
  expect child0.text "2.54" "the first Ctrl+Z"
  expect child1.text "100.00" "the first Ctrl+Z"
  keys ctrl+z
  expect child0.text ".13" "the second Ctrl+Z"
  expect child1.text "5.12" "the second Ctrl+Z"
  keys Tab shift+Tab
  expect_fields ".13" "5.12" 0 "0,3" "Tab and Shift+Tab"

  # Entering the mil field re-derives the millimetres from the rounded mils;
  # Undo in the millimetre field brings back what was typed, and converts it.
  type_text "0.001"
  expect_fields "0.001" ".04" 0 "5,5" "0.001 typed"
  keys Tab
  expect_fields ".00" ".04" 1 "0,3" "Tab re-derives the millimetres"
  keys shift+Tab
  expect_fields ".00" ".00" 0 "0,3" "Shift+Tab"
  keys ctrl+z
  expect child0.text "0.001" "Ctrl+Z brings back the millimetres typed"
  expect child1.text ".04" "Ctrl+Z converts them again"

  # The same through the context menu: a right click enters the millimetre
  # field (which converts .00 again) and opens the menu; U chooses Undo.
  keys Tab
  expect_fields ".00" ".04" 1 "0,3" "Tab again"
  click_child 0 3
  check "the context menu opened" probe popup "$MMMIL_WAIT_SECONDS"
  expect child1.text ".00" "the right click entered the millimetre field"
  keys u
  check "Undo closed the context menu" probe nopopup "$MMMIL_WAIT_SECONDS"
  expect child0.text "0.001" "Undo in the context menu brings back the millimetres typed"
  expect child1.text ".04" "Undo in the context menu converts them again"

  # Results wider than the field at its stored size are drawn smaller: the
  # field's own positions of the first character and of the end of the text
  # lie inside its client area. Each result ends in two digits, which are
  # equally wide: the last one ends as far after its start as the one before
  # it. None is cut, so there is no tooltip.
  local value extents first last end width tools
  for value in 10000 1e7 1e20 -1e21; do
    keys ctrl+a
    type_text "$value"
    expect child0.text "$value" "$value typed"
    extents=$(probe extents "$title")
    first=$(sed -n 's/^child1.first=//p' <<<"$extents")
    last=$(sed -n 's/^child1.last=//p' <<<"$extents")
    end=$((2 * last - $(sed -n 's/^child1.before_last=//p' <<<"$extents")))
    width=$(sed -n 's/^child1.client=//p' <<<"$extents")
    width=${width%,*}
    check "$value mm: every character of $(state_of child1.text) inside the mil field ($first to $end of $width)" \
      test "$first" -ge 0 -a "$end" -le "$width"
    [ "$value" = 1e7 ] && screenshot fit-1e7
  done
  tools=$(probe tools "$title")
  check "no tooltip tool while every text fits ($tools)" test "$tools" = "tools=0"

  # A text too wide even at the smallest size is cut: its tooltip shows it
  # whole.
  keys ctrl+a
  local typed=1000000000000000000000000000000000000000000000
  type_text "$typed"
  expect child0.text "$typed" "a long number typed"
  local tip
  hover_child 0
  tip=$(shown_tip "$MMMIL_WAIT_SECONDS")
  check "the millimetre field's tooltip shows its whole text (tip $tip)" test "$tip" = "$typed"
  # The tooltip takes no keys: typing goes on into the focused field.
  type_text "5"
  expect child0.text "${typed}5" "typed while the tooltip is shown"
  keys BackSpace
  expect child0.text "$typed" "Backspace while the tooltip is shown"
  # The tooltip hides once the pointer has left the millimetre field. A text
  # that fits has no tooltip: the millimetre field is the one tool of the
  # program's tooltips, so that none can show over the mil field.
  hover_child 1
  check "the tooltip hides when the pointer leaves the millimetre field" \
    probe notip "$title" "$MMMIL_WAIT_SECONDS"
  tools=$(probe tools "$title")
  check "the millimetre field is the only tooltip tool ($tools)" test "$tools" = "tools=1"
  # Tab and Shift+Tab move the focus out of a field with a tooltip too.
  keys Tab
  expect focus 1 "Tab out of the millimetre field, which has a tooltip"
  keys Tab
  expect focus 0 "Tab into the millimetre field"
  screenshot fields

  # A text drawn smaller lies in the middle of the field's height: the
  # caret, which the field makes as high as its line, is centred in the
  # field's frame to a pixel.
  keys ctrl+a
  type_text "123456789012345"
  expect child0.text "123456789012345" "a number wider than the field typed"
  local caret top bottom frame_top frame_bottom
  caret=$(probe caret "$title")
  IFS=, read -r _ top _ bottom < <(sed -n 's/^caret=//p' <<<"$caret")
  IFS=, read -r _ frame_top _ frame_bottom < <(sed -n 's/^caret.window=//p' <<<"$caret")
  # Twice the distance between the middles.
  local offset=$(((top + bottom) - (frame_top + frame_bottom)))
  check "the smaller text's line ($top to $bottom) is centred in its field ($frame_top to $frame_bottom)" \
    test "${offset#-}" -le 2
  screenshot smaller

  # The tooltip of a pasted page of digits is broken into several lines,
  # each no wider than the tooltip, which lies inside the work area.
  local page
  page=$(printf '7%.0s' $(seq 2000))
  printf '%s' "$page" | xclip -selection clipboard
  keys ctrl+a ctrl+v
  expect child0.text "$page" "2,000 digits pasted"
  hover_child 1
  check "the tooltip hides over the mil field" probe notip "$title" "$MMMIL_WAIT_SECONDS"
  hover_child 0
  local shown lines widest left right work_left work_right
  shown=$(probe tip "$title" "$MMMIL_WAIT_SECONDS" || true)
  lines=$(grep -c '^tip=' <<<"$shown" || true)
  widest=$(sed -n 's/^tip.widest=//p' <<<"$shown")
  IFS=, read -r left top right bottom < <(sed -n 's/^tip.window=//p' <<<"$shown")
  IFS=, read -r work_left work_top work_right work_bottom < <(sed -n 's/^workarea=//p' <<<"$shown")
  check "the tooltip of 2,000 digits has several lines ($lines)" test "$lines" -ge 2
  check "each line ($widest pixels at most) fits the tooltip ($left to $right)" \
    test -n "$widest" -a "$widest" -le "$((right - left))"
  check "the tooltip ($left,$top to $right,$bottom) lies in the work area ($work_left,$work_top to $work_right,$work_bottom)" \
    test "$left" -ge "$work_left" -a "$right" -le "$work_right" -a "$top" -ge "$work_top" -a \
    "$bottom" -le "$work_bottom"
  screenshot tooltip

  keys Escape
  expect_exit "Escape"
}

# The small scenario's own screen.
[ "$scenario" != small ] || export X_SESSION_SCREEN=640x480
wine_session_start display
# The metric twin of Arial, as a user without Arial would set it.
wine_reg_set 'HKCU\Software\Wine\Fonts\Replacements' Arial "Liberation Sans"

"scenario_$scenario"

echo "$scenario: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
