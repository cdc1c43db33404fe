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
# - the table of environments, scripts/entornos.txt, as scripts/entornos.py
#   declares it: ENTORNOS, every environment in the table's order; RUTA,
#   INTERPRETE, CONFIGURE, REQUISITOS, PARA_PRUEBAS and ROLES by name;
#   CON_ROL by role.  The machine's python3 reads it; a table that cannot be
#   read stops the script with entornos.py's one line;
# - con_rol ROLE: the environments that have ROLE, one per line;
# - conocido ENV: stops the script in one line unless ENV is in the table;
# - entornos_presentes: the environments that exist, one per line;
# - depuracion ENV: whether its interpreter is a debug build;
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

command -v python3 >/dev/null || { log "no python3 on this machine: install Debian's python3"; exit 1; }
declaraciones="$(python3 scripts/entornos.py shell)" || exit 2
eval "$declaraciones"
unset declaraciones

con_rol() {
    local env
    for env in ${CON_ROL[$1]}; do printf '%s\n' "$env"; done
}

conocido() {
    [ -n "${RUTA[$1]+x}" ] && return 0
    log "unknown environment '$1' (scripts/entornos.txt declares: ${ENTORNOS[*]})"
    exit 2
}

python_de() { printf '%s/bin/python\n' "$1"; }

entornos_presentes() {
    local env
    for env in "${ENTORNOS[@]}"; do
        [ -x "$(python_de "$env")" ] && printf '%s\n' "$env"
    done
    return 0
}

# depuracion ENV: whether ENV's interpreter is a debug build (Debian's
# python2.7-dbg and python3.Xd, or compiled --with-pydebug).
depuracion() {
    case "${INTERPRETE[$1]} ${CONFIGURE[$1]}" in
        *-dbg\ * | python3.*d\ * | *--with-pydebug*) return 0 ;;
        *) return 1 ;;
    esac
}
