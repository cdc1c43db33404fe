#!/usr/bin/env bash
# Prepares this checkout: the Python 2.7 and 3.11 interpreters with their
# headers, a compiler, and the virtual environments with the pinned
# requirements.  Safe to run any number of times: each step checks first and
# does nothing when its part is in place.
#
#   bash scripts/setup.sh [--minimo | --pruebas | --todo]
#
# --minimo   what the main job (scripts/appraise.sh) uses: the release
#            interpreter 2.7 with its headers, g++, and .venv27 with NumPy and
#            matplotlib.
# --pruebas  also what the test suites use (scripts/test.sh --rapido): pytest
#            in .venv27; the debug interpreter 2.7 and .venv27-dbg (NumPy
#            compiled from source); Debian's python3.11, python3.11-dev,
#            python3.11-dbg and python3.11-venv, and the three 3.11
#            environments .venv311 (NumPy 1.26), .venv311-np2 (NumPy 2) and
#            .venv311-dbg (debug interpreter, NumPy 1.26 compiled from source,
#            with Debian's ninja and pkg-config).
# --todo     also the tools of the checks: clang-format, clang-tidy, cppcheck,
#            valgrind and gcov (scripts/test.sh; the default).
#
# Each environment has its own function below, and each level lists the
# functions it runs (see "Levels"), so another environment is one more
# function and one more name in the levels that need it.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

# ---------------------------------------------------------------------------
# System packages

apt_install() {
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$@" >/dev/null
}

APT_UPDATED=""
apt_update() {
    [ -n "$APT_UPDATED" ] && return
    $SUDO apt-get update -qq
    APT_UPDATED=1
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

BULLSEYE_LIST=/etc/apt/sources.list.d/python27-bullseye.list
BULLSEYE_PIN=/etc/apt/preferences.d/python27-bullseye

# python27_packages PACKAGE...: installs Python 2.7 packages.  Debian 12 and
# later no longer ship Python 2.7; its last suite with it, Debian 11
# ("bullseye"), is added to apt at pin priority 100, so that it supplies
# only what is asked from it by name and upgrades nothing else.
python27_packages() {
    if [ ! -f "$BULLSEYE_LIST" ] && apt-cache policy "$1" 2>/dev/null | grep -q 'Candidate: [0-9]'; then
        log "installing $*"
        apt_update
        apt_install "$@"
        return
    fi
    if [ ! -f "$BULLSEYE_LIST" ]; then
        local mirror release
        mirror="$(debian_mirror)"
        release="$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-this system}")"
        log "$release has no Python 2.7: adding Debian 11 (bullseye, main) to apt from the machine's own mirror, pinned at priority 100 so that it changes nothing else, to install $*"
        echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bullseye main" |
            $SUDO tee "$BULLSEYE_LIST" >/dev/null
        printf 'Package: *\nPin: release n=bullseye\nPin-Priority: 100\n' | $SUDO tee "$BULLSEYE_PIN" >/dev/null
        APT_UPDATED=""
    else
        log "installing $* from Debian 11 (bullseye)"
    fi
    apt_update
    apt_install -t bullseye "$@"
}

# The release interpreter with its headers.
system_python27() {
    if [ -x /usr/bin/python2.7 ] && [ -f /usr/include/python2.7/Python.h ]; then
        return
    fi
    python27_packages python2.7 python2.7-dev
    [ -f /usr/include/python2.7/Python.h ] || { log "Python 2.7 is still missing after the install"; exit 1; }
}

# The debug interpreter (with sys.gettotalrefcount) and its headers.
system_python27_dbg() {
    if [ -x /usr/bin/python2.7-dbg ] && [ -f /usr/include/python2.7_d/Python.h ]; then
        return
    fi
    python27_packages python2.7-dbg
    [ -f /usr/include/python2.7_d/Python.h ] || { log "the debug Python 2.7 is still missing after the install"; exit 1; }
}

# Debian 12's Python 3.11: the release and the debug interpreter with their
# headers and the venv module, and ninja and pkg-config for the source build
# of NumPy in .venv311-dbg.
PY311=/usr/bin/python3.11
# Debian names its debug interpreter python3.11d (python3.11-dbg is a link).
PY311_DBG=/usr/bin/python3.11d
PY311_PACKAGES=(python3.11 python3.11-dev python3.11-dbg python3.11-venv ninja-build pkg-config)

have_python311() {
    local pkg
    for pkg in "${PY311_PACKAGES[@]}"; do
        [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null)" = "ii " ] || return 1
    done
    [ -x "$PY311" ] && [ -x "$PY311_DBG" ] &&
        [ -f /usr/include/python3.11/Python.h ] && [ -f /usr/include/python3.11d/Python.h ]
}

system_python311() {
    if ! have_python311; then
        log "installing ${PY311_PACKAGES[*]}"
        apt_update
        apt_install "${PY311_PACKAGES[@]}"
        have_python311 || { log "Python 3.11 is still missing after the install"; exit 1; }
    fi
}

# system_commands COMMAND:PACKAGE...: installs the package of each command
# that is missing.
system_commands() {
    local par missing=()
    for par in "$@"; do
        command -v "${par%%:*}" >/dev/null || missing+=("${par#*:}")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        log "installing ${missing[*]}"
        apt_update
        apt_install "${missing[@]}"
    fi
}

# The C++ compiler of the build (another one through CXX=...).
system_compiler() {
    [ -n "${CXX:-}" ] || system_commands g++:g++
}

# The tools of the checks of scripts/test.sh.
system_check_tools() {
    system_commands clang-format:clang-format clang-tidy:clang-tidy cppcheck:cppcheck valgrind:valgrind gcov:gcc
}

# ---------------------------------------------------------------------------
# Environments

PY3="$(command -v python3 || true)"
VENV_TOOL="$ROOT/.tools/virtualenv"

# A Python 3 environment with virtualenv, the tool that makes the Python 2.7
# environments.  Debian's python3 makes environments only with its
# python3-venv package, which is installed when `python3 -m venv` fails.
env_tool() {
    [ -x "$VENV_TOOL/bin/virtualenv" ] && return
    log "creating the tool environment for virtualenv"
    rm -rf "$VENV_TOOL"
    if [ -z "$PY3" ] || ! "$PY3" -m venv "$VENV_TOOL" >/dev/null 2>&1; then
        rm -rf "$VENV_TOOL"
        log "\`python3 -m venv\` cannot make environments here: installing Debian's python3-venv"
        apt_update
        apt_install python3-venv
        PY3=/usr/bin/python3
        "$PY3" -m venv "$VENV_TOOL"
    fi
    "$VENV_TOOL/bin/pip" install -q --disable-pip-version-check -r requirements/tools.txt
}

# make_env DIR INTERPRETER REQUIREMENTS...: creates DIR on INTERPRETER when
# it is missing or on another interpreter, and installs each requirements
# file whose contents changed since it was last installed there (one stamp
# per file, so levels that install different files into one environment do
# not undo each other).  The 2.7 environments are made by virtualenv (pip,
# setuptools and wheel of their last releases for 2.7); the 3.11 ones by the
# interpreter's venv module, with their pip and setuptools pinned by
# requirements/venv311.txt before anything else.  Nothing is built in an
# isolated environment on 3.11: a source build (NumPy's in the debug
# environment) uses the pinned build tools installed before it, found on the
# path that the environment's bin/ leads, as when it is activated.
make_env() {
    local dir="$1" interp="$2"
    shift 2
    local reqs=("$@") aislamiento=()
    case "$interp" in
        *python2.7*) ;;
        *)
            reqs=(requirements/venv311.txt "$@")
            aislamiento=(--no-build-isolation)
            ;;
    esac
    if [ ! -x "$dir/bin/python" ] || ! grep -Eqx "(base-)?executable = $interp" "$dir/pyvenv.cfg" 2>/dev/null; then
        [ -e "$dir" ] && log "$dir is not an environment on $interp: making it anew"
        log "creating $dir on $interp"
        rm -rf "$dir"
        case "$interp" in
            *python2.7*)
                "$VENV_TOOL/bin/virtualenv" -q -p "$interp" --pip 20.3.4 --setuptools 44.1.1 --wheel 0.37.1 \
                    --no-periodic-update "$dir"
                ;;
            *) "$interp" -m venv "$dir" ;;
        esac
    fi
    local bin req stamp want hecho=""
    bin="$(cd "$dir/bin" && pwd)"
    for req in "${reqs[@]}"; do
        stamp="$dir/.stamp-$(basename "$req" .txt)"
        want="$(sha256sum "$req" | cut -d' ' -f1)"
        [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && continue
        log "installing $req into $dir"
        PATH="$bin:$PATH" "$bin/python" "${PIP_INSTALL[@]}" "${aislamiento[@]}" -r "$req"
        echo "$want" >"$stamp"
        hecho=1
    done
    if [ -n "$hecho" ] && ! "$bin/python" -m pip check "${PIP_FLAGS[@]}" >/dev/null; then
        "$bin/python" -m pip check
        log "$dir has conflicting requirements"
        exit 1
    fi
}

# The release environment of the main job: NumPy and matplotlib.
env_release() {
    make_env .venv27 /usr/bin/python2.7 requirements/release.txt requirements/plot.txt
}

# pytest in the release environment.
env_release_tests() {
    make_env .venv27 /usr/bin/python2.7 requirements/pruebas.txt
}

# The debug environment: NumPy compiled for the debug interpreter, pytest.
env_debug() {
    make_env .venv27-dbg /usr/bin/python2.7-dbg requirements/debug.txt requirements/pruebas.txt
}

# Python 3.11, release interpreter: NumPy 1.26 (and matplotlib for the
# example's plots), and NumPy 2.
env_311() {
    make_env .venv311 "$PY311" requirements/release311.txt requirements/pruebas311.txt requirements/plot311.txt
}

env_311_np2() {
    make_env .venv311-np2 "$PY311" requirements/release311-np2.txt requirements/pruebas311.txt
}

# Python 3.11, debug interpreter: NumPy 1.26 compiled for it, with the build
# tools pinned before it.  The reference-count checks rely on its
# sys.gettotalrefcount.
env_311_dbg() {
    "$PY311_DBG" -c 'import sys; sys.exit(not hasattr(sys, "gettotalrefcount"))' ||
        { log "$PY311_DBG has no sys.gettotalrefcount"; exit 1; }
    make_env .venv311-dbg "$PY311_DBG" requirements/debug311-build.txt requirements/debug311.txt \
        requirements/pruebas311.txt
}

# ---------------------------------------------------------------------------
# Levels

MINIMO=(system_python27 system_compiler env_tool env_release)
PRUEBAS=("${MINIMO[@]}" system_python27_dbg env_release_tests env_debug
    system_python311 env_311 env_311_np2 env_311_dbg)
TODO=("${PRUEBAS[@]}" system_check_tools)

case "${1:---todo}" in
    --minimo) pasos=("${MINIMO[@]}") ;;
    --pruebas) pasos=("${PRUEBAS[@]}") ;;
    --todo) pasos=("${TODO[@]}") ;;
    *)
        log "usage: $0 [--minimo | --pruebas | --todo]"
        exit 2
        ;;
esac
for paso in "${pasos[@]}"; do
    "$paso"
done
