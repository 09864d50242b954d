#!/usr/bin/env bash
# Runs a command on the current X display with a window manager (openbox) that places,
# decorates, stacks and activates its windows, as a desktop does; ends the window manager
# afterwards and gives the command's exit status. When the command fails, says whether the
# window manager was still running and what it wrote.
set -u
listo="$(mktemp -u "${TMPDIR:-/tmp}/openbox-listo-XXXXXX")"
registro="$(mktemp "${TMPDIR:-/tmp}/openbox-XXXXXX.log")"
wm=
terminar() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  rm -f "$listo" "$registro"
}
trap terminar EXIT
# Openbox runs its startup command once it has read its configuration, theme and menus, just
# before it takes in windows: a window shown earlier could wait unmapped on a busy machine.
openbox --sm-disable --startup "touch '$listo'" >"$registro" 2>&1 &
wm=$!
for _ in $(seq 1 600); do
  [ -e "$listo" ] && break
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.05
done
[ -e "$listo" ] || echo "con-openbox: the window manager was not ready after 30 s" >&2
"$@"
status=$?
if [ $status -ne 0 ]; then
  kill -0 "$wm" 2>/dev/null || echo "con-openbox: the window manager had ended" >&2
  if [ -s "$registro" ]; then
    echo "con-openbox: the window manager wrote:" >&2
    cat "$registro" >&2
  fi
fi
exit $status
