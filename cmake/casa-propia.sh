#!/usr/bin/env bash
# Runs a command in a home of its own: HOME and the XDG folders (settings, data, cache, state,
# runtime) point into a new temporary folder that goes when the command ends. What the command
# and the programs it starts write there stays out of the user's home: the window manager's log,
# and the OpenGL driver's shader cache, which the driver puts under the home of the account's
# password entry, not $HOME, unless XDG_CACHE_HOME is set. Gives the command's exit status.
set -u
casa="$(mktemp -d "${TMPDIR:-/tmp}/bv-casa-XXXXXX")" || exit 1
trap 'rm -rf "$casa"' EXIT
export HOME="$casa"
export XDG_CONFIG_HOME="$casa/.config" XDG_DATA_HOME="$casa/.local/share"
export XDG_CACHE_HOME="$casa/.cache" XDG_STATE_HOME="$casa/.local/state"
export XDG_RUNTIME_DIR="$casa/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
# the toolkit takes a runtime folder only when it is its owner's alone
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$@"
status=$?
exit $status
