# The prologue that every script of scripts/ sources first:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
#
# It stops the script at the first failing command (set -euo pipefail), keeps
# the folder it was called from in LLAMADOR and moves to the checkout's root
# (ROOT), and gives the script:
# - log MESSAGE: one line on standard error, prefixed with the script's name;
# - SUDO: "sudo" unless running as root;
# - PIP_FLAGS: pip's options for every command (pip's own notices, the end
#   of Python 2.7 or a newer pip, say nothing about this checkout), and
#   PIP_INSTALL, pip's install command with them;
# - ENTORNOS: every environment of the checkout, and entornos_presentes, the
#   ones that exist;
# - python_de ENV: the interpreter of an environment.
set -euo pipefail

LLAMADOR="$PWD"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

GUION="$(basename "${BASH_SOURCE[1]:-$0}" .sh)"
log() { printf '[%s] %s\n' "$GUION" "$*" >&2; }

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

PIP_FLAGS=(-q --disable-pip-version-check --no-python-version-warning)
PIP_INSTALL=(-m pip install "${PIP_FLAGS[@]}" --no-warn-script-location)

# The release and debug environments of Python 2.7, those of Python 3.11
# (NumPy 1.26, NumPy 2, debug), then those of Python 3.12 and 3.13 (NumPy 2;
# release, and debug on 3.13), and the free-threaded 3.13.
ENTORNOS=(.venv27 .venv27-dbg .venv311 .venv311-np2 .venv311-dbg .venv312 .venv313 .venv313-dbg .venv313t)

python_de() { printf '%s/bin/python\n' "$1"; }

# The environments of ENTORNOS that exist, one per line.
entornos_presentes() {
    local env
    for env in "${ENTORNOS[@]}"; do
        [ -x "$(python_de "$env")" ] && printf '%s\n' "$env"
    done
    return 0
}
