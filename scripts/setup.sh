#!/usr/bin/env bash
# Prepares this checkout for building and testing: the Python 2.7 interpreters
# (release and debug) with their headers, and two virtual environments with the
# pinned requirements.  Safe to run any number of times: each step checks first.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
log() { printf '[setup] %s\n' "$*" >&2; }
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

have_python27() {
    [ -x /usr/bin/python2.7 ] && [ -x /usr/bin/python2.7-dbg ] &&
        [ -f /usr/include/python2.7/Python.h ] &&
        [ -f /usr/include/python2.7_d/Python.h ]
}

# The Debian mirror that this machine's own apt sources already use.
debian_mirror() {
    local uri=""
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        uri="$(awk '/^URIs:/ {for (i = 2; i <= NF; i++) print $i}' \
            /etc/apt/sources.list.d/debian.sources | grep -v -- '-security' | head -n1)"
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri="$(awk '$1 == "deb" && $0 !~ /security/ {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' \
            /etc/apt/sources.list)"
    fi
    [ -n "$uri" ] || { log "no Debian mirror found in the apt sources"; exit 1; }
    printf '%s\n' "$uri"
}

install_python27() {
    if have_python27; then
        return
    fi
    local mirror list pin
    mirror="$(debian_mirror)"
    list=/etc/apt/sources.list.d/python27-bullseye.list
    pin=/etc/apt/preferences.d/python27-bullseye
    log "adding the bullseye suite for Python 2.7"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bullseye main" |
        $SUDO tee "$list" >/dev/null
    printf 'Package: *\nPin: release n=bullseye\nPin-Priority: 100\n' | $SUDO tee "$pin" >/dev/null
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq \
        -t bullseye python2.7 python2.7-dev python2.7-dbg >/dev/null
    have_python27 || { log "Python 2.7 is still missing after the install"; exit 1; }
}

# Tools of the host system used to make the environments and to check the code.
install_tools() {
    local missing=()
    command -v clang-format >/dev/null || missing+=(clang-format)
    command -v clang-tidy >/dev/null || missing+=(clang-tidy)
    command -v cppcheck >/dev/null || missing+=(cppcheck)
    command -v valgrind >/dev/null || missing+=(valgrind)
    command -v gcov >/dev/null || missing+=(gcc)
    if [ "${#missing[@]}" -gt 0 ]; then
        log "installing ${missing[*]}"
        $SUDO apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
}

PY3="$(command -v python3)"
VENV_TOOL="$ROOT/.tools/virtualenv"

make_venv_tool() {
    if [ ! -x "$VENV_TOOL/bin/virtualenv" ]; then
        log "creating the tool environment for virtualenv"
        rm -rf "$VENV_TOOL"
        "$PY3" -m venv "$VENV_TOOL"
        "$VENV_TOOL/bin/pip" install -q --disable-pip-version-check -r requirements/tools.txt
    fi
}

# make_env DIR INTERPRETER REQUIREMENTS...
make_env() {
    local dir="$1" interp="$2"
    shift 2
    local stamp="$dir/.requirements-stamp" want
    want="$(cat "$@" | sha256sum | cut -d' ' -f1)"
    if [ -x "$dir/bin/python" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
        return
    fi
    if [ ! -x "$dir/bin/python" ]; then
        log "creating $dir on $interp"
        "$VENV_TOOL/bin/virtualenv" -q -p "$interp" --pip 20.3.4 --setuptools 44.1.1 --wheel 0.37.1 \
            --no-periodic-update "$dir"
    fi
    local req
    for req in "$@"; do
        log "installing $req into $dir"
        "$dir/bin/python" -m pip install -q --disable-pip-version-check --no-warn-script-location -r "$req"
    done
    echo "$want" >"$stamp"
}

install_python27
install_tools
make_venv_tool
make_env .venv27 /usr/bin/python2.7 requirements/release.txt requirements/pruebas.txt requirements/plot.txt
make_env .venv27-dbg /usr/bin/python2.7-dbg requirements/debug.txt requirements/pruebas.txt
log "ready"
