#!/usr/bin/env bash
# The Python 3.11 part of the set-up: the interpreters (release and debug) with
# their headers from Debian 12's own packages, and the three 3.11 virtual
# environments with the pinned requirements.  scripts/setup.sh sources this
# file and calls its functions; run directly, it does the whole 3.11 part on
# its own.  Safe to run any number of times: each step checks first.

PY311=/usr/bin/python3.11
# Debian names its debug interpreter python3.11d (python3.11-dbg is a link).
PY311_DBG=/usr/bin/python3.11d

# Debian packages of the 3.11 part: the interpreters, their headers, the venv
# module, and ninja and pkg-config for the source build of NumPy.
PY311_PACKAGES=(python3.11 python3.11-dev python3.11-dbg python3.11-venv ninja-build pkg-config)

if ! declare -F log >/dev/null; then
    log() { printf '[setup] %s\n' "$*" >&2; }
fi
SUDO="${SUDO-}"
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

have_python311() {
    local pkg
    for pkg in "${PY311_PACKAGES[@]}"; do
        [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null)" = "ii " ] || return 1
    done
    [ -x "$PY311" ] && [ -x "$PY311_DBG" ] &&
        [ -f /usr/include/python3.11/Python.h ] &&
        [ -f /usr/include/python3.11d/Python.h ]
}

install_python311() {
    if ! have_python311; then
        log "installing ${PY311_PACKAGES[*]} from Debian"
        $SUDO apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${PY311_PACKAGES[@]}" >/dev/null
        have_python311 || { log "Python 3.11 is still missing after the install"; exit 1; }
    fi
    # The debug interpreter is what the reference-count checks rely on.
    "$PY311_DBG" -c 'import sys; sys.exit(not hasattr(sys, "gettotalrefcount"))' ||
        { log "$PY311_DBG has no sys.gettotalrefcount"; exit 1; }
    "$PY311" -c 'import sys; sys.exit(hasattr(sys, "gettotalrefcount"))' ||
        { log "$PY311 is a debug interpreter"; exit 1; }
}

# make_env311 DIR INTERPRETER REQUIREMENTS...
# Creates DIR with INTERPRETER's venv module, pins its pip and setuptools
# (requirements/venv311.txt), then installs each requirements file in turn.
# Nothing is built in an isolated environment: a source build (NumPy's in the
# debug environment) uses the pinned build tools installed before it, found on
# the path that the environment's bin/ leads.  The stamp holds the hash of the
# interpreter's path and of the files' contents.
make_env311() {
    local dir="$1" interp="$2"
    shift 2
    local base=requirements/venv311.txt
    local stamp="$dir/.requirements-stamp" want
    want="$({ echo "$interp"; cat "$base" "$@"; } | sha256sum | cut -d' ' -f1)"
    if [ -x "$dir/bin/python" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
        return
    fi
    # An environment on another interpreter is made anew.
    if [ -x "$dir/bin/python" ] &&
        [ "$("$dir/bin/python" -c 'import sys; print(sys._base_executable)')" != "$(readlink -f "$interp")" ]; then
        log "$dir is on another interpreter: making it anew"
        rm -rf "$dir"
    fi
    if [ ! -x "$dir/bin/python" ]; then
        log "creating $dir on $interp"
        rm -rf "$dir"
        "$interp" -m venv "$dir"
    fi
    # The environment's own tools come first on the path, as when it is
    # activated: meson looks for cython there.
    local bin
    bin="$(cd "$dir/bin" && pwd)"
    local pip=(env PATH="$bin:$PATH" "$bin/python" -m pip install -q --disable-pip-version-check
        --no-warn-script-location)
    log "installing $base into $dir"
    "${pip[@]}" -r "$base"
    local req
    for req in "$@"; do
        log "installing $req into $dir"
        "${pip[@]}" --no-build-isolation -r "$req"
    done
    "$dir/bin/python" -m pip check --disable-pip-version-check >/dev/null ||
        { "$dir/bin/python" -m pip check; log "$dir has conflicting requirements"; exit 1; }
    echo "$want" >"$stamp"
}

# The three 3.11 environments.
make_envs311() {
    make_env311 .venv311 "$PY311" \
        requirements/release311.txt requirements/pruebas311.txt requirements/plot311.txt
    make_env311 .venv311-np2 "$PY311" \
        requirements/release311-np2.txt requirements/pruebas311.txt
    make_env311 .venv311-dbg "$PY311_DBG" \
        requirements/debug311-build.txt requirements/debug311.txt requirements/pruebas311.txt
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    cd "$ROOT"
    install_python311
    make_envs311
    log "ready (Python 3.11)"
fi
