#!/usr/bin/env bash
# Prepares this checkout: the Python 2.7, 3.11, 3.12 and 3.13 interpreters
# with their headers, a compiler, and the virtual environments with the
# pinned requirements.  Safe to run any number of times: each step checks
# first and does nothing when its part is in place.
#
#   bash scripts/setup.sh [--minimo | --minimo-27 | --pruebas | --todo]
#
# --minimo    what the main job (scripts/appraise.sh) uses: the machine's own
#             Python 3, Debian 12's python3 (3.11), with its headers and venv
#             module (Debian's python3-dev and python3-venv, where missing),
#             g++, and .venv311 with NumPy and matplotlib.
# --minimo-27 what the main job on Python 2.7 (appraise.sh --python 2.7)
#             uses: the release interpreter 2.7 with its headers, g++, and
#             .venv27 with NumPy and matplotlib.
# --pruebas  both, and what the test suites use (scripts/test.sh --rapido):
#            pytest in .venv27; the debug interpreter 2.7 and .venv27-dbg (NumPy
#            compiled from source); Debian's python3.11, python3.11-dev,
#            python3.11-dbg and python3.11-venv, and the three 3.11
#            environments .venv311 (NumPy 1.26), .venv311-np2 (NumPy 2) and
#            .venv311-dbg (debug interpreter, NumPy 1.26 compiled from source,
#            with Debian's ninja and pkg-config); .venv312 and .venv313 on
#            pyenv's release builds of CPython 3.12 and 3.13 (NumPy 2); and
#            .venv313-dbg on a debug CPython 3.13 compiled from Debian 13's
#            python3.13 source package into the cache outside the checkout
#            (NumPy 2 compiled from source); and .venv313t on a free-threaded
#            CPython 3.13 (configured --disable-gil) compiled from the same
#            source package into the cache (NumPy 2's cp313t wheel).
# --todo     also the tools of the checks: clang-format, clang-tidy, cppcheck,
#            valgrind and gcov; .venv313t-tsan on the free-threaded
#            CPython 3.13 compiled with ThreadSanitizer (and no test
#            modules), with .venv313t's
#            packages (scripts/sanitizers.sh tsan); and the fuzzer's tools:
#            clang 14 with its runtime (clang-14, libclang-rt-14-dev) and
#            atheris in .venv311 (scripts/fuzz.sh) (scripts/test.sh; the
#            default).
#
# Each environment has its own function below, and each level lists the
# functions it runs (see "Levels"), so another environment is one more
# function and one more name in the levels that need it.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

# ---------------------------------------------------------------------------
# System packages

# Other engineers' and CI's apt may hold dpkg's lock: wait for it.
APT_GET=(apt-get -o DPkg::Lock::Timeout=600)

apt_install() {
    DEBIAN_FRONTEND=noninteractive $SUDO "${APT_GET[@]}" install -y -qq "$@" >/dev/null
}

APT_UPDATED=""
apt_update() {
    [ -n "$APT_UPDATED" ] && return
    $SUDO "${APT_GET[@]}" update -qq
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

# The machine's own Python 3, Debian 12's python3, for the main job: the
# release interpreter 3.11 with its headers and its venv module, from
# Debian's python3-dev and python3-venv (which bring python3.11-dev and
# python3.11-venv).  Not whatever python3 comes first on the PATH (a pyenv
# build, say): the main job's environment is the tests' .venv311, on Debian's
# interpreter.
PY3_PACKAGES=(python3-dev python3-venv)

have_python3() {
    [ -x "$PY311" ] && [ -f /usr/include/python3.11/Python.h ] &&
        "$PY311" -c 'import ensurepip, venv' >/dev/null 2>&1
}

system_python3() {
    have_python3 && return
    system_packages "${PY3_PACKAGES[@]}"
    have_python3 || { log "Debian's Python 3.11 with its headers and venv module is still missing after the install"; exit 1; }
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

# system_packages PACKAGE...: installs those of the Debian packages that are
# not installed.
system_packages() {
    local pkg missing=()
    for pkg in "$@"; do
        [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null)" = "ii " ] || missing+=("$pkg")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        log "installing ${missing[*]}"
        apt_update
        apt_install "${missing[@]}"
    fi
}

# ---------------------------------------------------------------------------
# CPython 3.12 and 3.13
#
# Debian 12 has neither, and the newer suites' binaries need a newer C
# library than Debian 12's.  The release interpreters are pyenv's builds,
# which this kind of machine has in its image; the debug 3.13 is compiled
# here from the sources of Debian 13's python3.13 package, into the cache.

# The cache outside the checkout, shared by every checkout of this user:
# apt's own configuration and lists for Debian 13's sources, the source
# packages, and the interpreters compiled from them (RM_CACHE moves it, for
# example to an empty folder to measure a set-up from nothing).
CACHE="${RM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/rentabilidadMedidas}"

# pyenv_python VAR MINOR: sets VAR to the interpreter of the newest release
# build of CPython MINOR (3.12, 3.13) among pyenv's versions, with its
# headers and shared library; fails in one line when there is none.
pyenv_python() {
    local var="$1" minor="$2" raiz dir
    raiz="$(pyenv root 2>/dev/null || echo "${PYENV_ROOT:-$HOME/.pyenv}")"
    # Release builds only: 3.13.0, not 3.13.0t (free-threaded) nor
    # 3.13.0-debug.
    dir="$(find "$raiz/versions" -mindepth 1 -maxdepth 1 -name "$minor.*" 2>/dev/null |
        grep -E "/$minor\.[0-9]+\$" | sort -V | tail -n 1 || true)"
    if [ -z "$dir" ] || [ ! -x "$dir/bin/python$minor" ] || [ ! -f "$dir/include/python$minor/Python.h" ] ||
        [ ! -e "$dir/lib/libpython$minor.so" ]; then
        log "no release build of CPython $minor with headers and shared library under $raiz/versions/$minor.*: install one with pyenv"
        exit 1
    fi
    printf -v "$var" '%s' "$dir/bin/python$minor"
}

# What compiling CPython needs beyond gcc: make, and the libraries of the
# modules that pip and NumPy's build use (ssl, zlib, lzma, bz2, ctypes).
CPYTHON_BUILD_PACKAGES=(make libssl-dev zlib1g-dev liblzma-dev libbz2-dev libffi-dev xz-utils)

# apt's own configuration for Debian 13's source packages: only a deb-src
# entry of Debian 13 ("trixie", main) on the machine's own mirror, its lists
# and downloads under the cache.  The machine's apt sources are not touched.
APT_FUENTES="$CACHE/apt"
apt_fuentes() {
    APT_CONFIG="$APT_FUENTES/apt.conf" "${APT_GET[@]}" "$@"
}
preparar_apt_fuentes() {
    [ -f "$APT_FUENTES/apt.conf" ] && return
    local mirror
    mirror="$(debian_mirror)"
    mkdir -p "$APT_FUENTES"/{lists/partial,archivos/archives/partial,vacio}
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" \
        >"$APT_FUENTES/sources.list"
    cat >"$APT_FUENTES/apt.conf.nuevo" <<EOF
Dir::Etc::SourceList "$APT_FUENTES/sources.list";
Dir::Etc::SourceParts "$APT_FUENTES/vacio";
Dir::Etc::Preferences "$APT_FUENTES/vacio/preferences";
Dir::Etc::PreferencesParts "$APT_FUENTES/vacio";
Dir::State::Lists "$APT_FUENTES/lists";
Dir::State::status "/dev/null";
Dir::Cache "$APT_FUENTES/archivos";
APT::Sandbox::User "root";
EOF
    mv "$APT_FUENTES/apt.conf.nuevo" "$APT_FUENTES/apt.conf"
}

# fuente_debian13 PACKAGE: sets FUENTE to the unpacked upstream sources of
# Debian 13's source package PACKAGE and FUENTE_VERSION to its Debian
# version.  The version is the one that the cached lists name: apt fetches
# them the first time only (remove $CACHE/apt to take a newer release of
# the package).  Each version's files are fetched and unpacked once.
# Debian's own patches are not applied: they fit the interpreter to
# Debian's file layout and packaging (some carry placeholders that Debian's
# build rules fill in), and this one lives in a folder of its own.
fuente_debian13() {
    local paquete="$1" dir
    preparar_apt_fuentes
    if [ ! -s "$APT_FUENTES/version-$paquete" ]; then
        log "fetching the lists of Debian 13's source packages into $APT_FUENTES"
        apt_fuentes update -qq
        APT_CONFIG="$APT_FUENTES/apt.conf" apt-cache showsrc --only-source "$paquete" 2>/dev/null |
            awk '/^Version:/ {print $2; exit}' >"$APT_FUENTES/version-$paquete"
        [ -s "$APT_FUENTES/version-$paquete" ] ||
            { log "Debian 13's mirror serves no source package $paquete"; exit 1; }
    fi
    FUENTE_VERSION="$(cat "$APT_FUENTES/version-$paquete")"
    dir="$CACHE/fuentes/${paquete}_$FUENTE_VERSION"
    if [ ! -f "$dir/.desempaquetada" ]; then
        log "fetching Debian 13's source package $paquete $FUENTE_VERSION into $dir"
        rm -rf "$dir"
        mkdir -p "$dir"
        (cd "$dir" && apt_fuentes -qq source --download-only "$paquete=$FUENTE_VERSION" >/dev/null 2>&1) ||
            { log "Debian 13's mirror no longer serves $paquete $FUENTE_VERSION: remove $APT_FUENTES to take its current release"; exit 1; }
        local orig=("$dir"/*.orig.tar.*)
        [ -f "${orig[0]}" ] || { log "the source package $paquete $FUENTE_VERSION has no upstream tarball"; exit 1; }
        mkdir -p "$dir/fuente"
        tar -xf "${orig[0]}" -C "$dir/fuente" --strip-components=1
        touch "$dir/.desempaquetada"
    fi
    FUENTE="$dir/fuente"
}

# compilar_python313 DEST CONFIGURE_FLAG...: sets PYTHON_COMPILADO to the
# interpreter of a CPython 3.13 compiled from Debian 13's python3.13 source
# package with the configure flags given (--with-pydebug, --disable-gil...)
# and installed into DEST, a folder outside the checkout.  A DEST that
# already holds a build of the same Debian version with the same flags is
# reused; otherwise it is built afresh (about a minute and a half on 12
# cores).  One build at a time per cache: the fetch and the build hold a
# lock there, so that checkouts set up side by side wait for each other.
compilar_python313() {
    local dest="$1" sello quiere python cerrojo
    shift
    mkdir -p "$CACHE"
    exec {cerrojo}>"$CACHE/.cerrojo"
    if ! flock -n "$cerrojo"; then
        log "waiting for another set-up that is fetching or compiling an interpreter in $CACHE"
        flock "$cerrojo"
    fi
    fuente_debian13 python3.13
    quiere="python3.13 $FUENTE_VERSION $*"
    sello="$dest/.compilado"
    if [ ! -f "$sello" ] || [ "$(cat "$sello")" != "$quiere" ]; then
        system_packages "${CPYTHON_BUILD_PACKAGES[@]}"
        log "compiling CPython from python3.13 $FUENTE_VERSION with $* into $dest"
        local obra="$dest.obra"
        rm -rf "$dest" "$obra"
        mkdir -p "$obra"
        # Built outside the sources, so that builds with other flags share
        # one unpacked tree.
        if ! (cd "$obra" && "$FUENTE/configure" -q --prefix="$dest" --with-ensurepip=no "$@" >configure.log 2>&1 &&
            make -s -j "$(nproc)" >make.log 2>&1 && make -s install >install.log 2>&1); then
            log "compiling CPython failed: see $obra/*.log"
            exit 1
        fi
        rm -rf "$obra"
        echo "$quiere" >"$sello"
    fi
    exec {cerrojo}>&-
    python="$(find "$dest/bin" -maxdepth 1 -name 'python3.13*' -type f ! -name '*-config' | sort | tail -n 1)"
    "$python" -c 'import ssl, zlib, lzma, bz2, ctypes' 2>/dev/null ||
        { log "the CPython compiled into $dest lacks a module that pip or NumPy needs (ssl, zlib, lzma, bz2, ctypes)"; exit 1; }
    PYTHON_COMPILADO="$python"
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

# The fuzzer's compiler (scripts/fuzz.sh): Debian 12's clang 14 and its
# runtime libraries, libFuzzer and the sanitizers among them.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
system_fuzz_tools() {
    local pkg missing=()
    for pkg in "${FUZZ_PACKAGES[@]}"; do
        [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null)" = "ii " ] || missing+=("$pkg")
    done
    [ "${#missing[@]}" -gt 0 ] || return 0
    log "installing ${missing[*]} (clang 14 and its libFuzzer and sanitizer runtime, for the fuzzer)"
    apt_update
    apt_install "${missing[@]}"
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
# setuptools and wheel of their last releases for 2.7); the Python 3 ones by the
# interpreter's venv module, with their pip and setuptools pinned by
# requirements/venv3.txt before anything else.  Nothing is built in an
# isolated environment on Python 3: a source build (NumPy's in the debug
# environment) uses the pinned build tools installed before it, found on the
# path that the environment's bin/ leads, as when it is activated.
make_env() {
    local dir="$1" interp="$2"
    shift 2
    local reqs=("$@") aislamiento=()
    case "$interp" in
        *python2.7*) ;;
        *)
            reqs=(requirements/venv3.txt "$@")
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

# The main job's environment on Python 3: NumPy 1.26 and matplotlib.
env_311_main() {
    make_env .venv311 "$PY311" requirements/release311.txt requirements/plot311.txt
}

# Python 3.11, release interpreter: NumPy 1.26 (and matplotlib for the
# example's plots), and NumPy 2.
env_311() {
    make_env .venv311 "$PY311" requirements/release311.txt requirements/pruebas3.txt requirements/plot311.txt
}

env_311_np2() {
    make_env .venv311-np2 "$PY311" requirements/numpy2.txt requirements/pruebas3.txt
}

# Python 3.11, debug interpreter: NumPy 1.26 compiled for it, with the build
# tools pinned before it.  The reference-count checks rely on its
# sys.gettotalrefcount.
env_311_dbg() {
    "$PY311_DBG" -c 'import sys; sys.exit(not hasattr(sys, "gettotalrefcount"))' ||
        { log "$PY311_DBG has no sys.gettotalrefcount"; exit 1; }
    make_env .venv311-dbg "$PY311_DBG" requirements/debug311-build.txt requirements/debug311.txt \
        requirements/pruebas3.txt
}

# Python 3.12 and 3.13, release interpreters (pyenv's builds): NumPy 2.
env_312() {
    pyenv_python PY312 3.12
    make_env .venv312 "$PY312" requirements/numpy2.txt requirements/pruebas3.txt
}

env_313() {
    pyenv_python PY313 3.13
    make_env .venv313 "$PY313" requirements/numpy2.txt requirements/pruebas3.txt
}

# Python 3.13, debug interpreter compiled into the cache: NumPy 2 compiled
# for it, with the build tools pinned before it.
env_313_dbg() {
    compilar_python313 "$CACHE/cpython/3.13-dbg" --with-pydebug
    "$PYTHON_COMPILADO" -c 'import sys; sys.exit(not hasattr(sys, "gettotalrefcount"))' ||
        { log "$PYTHON_COMPILADO has no sys.gettotalrefcount"; exit 1; }
    system_packages ninja-build pkg-config
    make_env .venv313-dbg "$PYTHON_COMPILADO" requirements/debug313-build.txt requirements/debug313.txt \
        requirements/pruebas3.txt
}

# Python 3.13 free-threaded (configured --disable-gil), compiled into the
# cache: NumPy 2 from its cp313t wheel.
env_313t() {
    compilar_python313 "$CACHE/cpython/3.13t" --disable-gil
    make_env .venv313t "$PYTHON_COMPILADO" requirements/numpy2.txt requirements/pruebas3.txt
}

# The same interpreter compiled with ThreadSanitizer, for
# scripts/sanitizers.sh tsan, without CPython's own test package and test
# extension modules, which nothing here runs: the installation compiles the
# bytecode of every module it installs, with the new interpreter under the
# sanitizer, so that with them the build took 9 minutes on two cores, and
# takes 4.5 without.  Its environment has no packages of its own: a .pth
# file puts .venv313t's on its path (NumPy 2, pytest, setuptools; the two
# interpreters share their ABI), so that pip never runs under the sanitizer,
# where it takes minutes and the interpreter's own reports would fail it.
env_313t_tsan() {
    env_313t
    compilar_python313 "$CACHE/cpython/3.13t-tsan" --disable-gil --with-thread-sanitizer --disable-test-modules
    local dir=.venv313t-tsan paquetes pth
    if [ ! -x "$dir/bin/python" ] || ! grep -Eqx "(base-)?executable = $PYTHON_COMPILADO" "$dir/pyvenv.cfg" 2>/dev/null; then
        [ -e "$dir" ] && log "$dir is not an environment on $PYTHON_COMPILADO: making it anew"
        log "creating $dir on $PYTHON_COMPILADO, with the packages of .venv313t"
        rm -rf "$dir"
        TSAN_OPTIONS=report_bugs=0 "$PYTHON_COMPILADO" -m venv --without-pip "$dir"
    fi
    paquetes="$(.venv313t/bin/python -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')"
    pth="$(TSAN_OPTIONS=report_bugs=0 "$dir/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')/venv313t.pth"
    if [ "$(cat "$pth" 2>/dev/null)" != "$paquetes" ]; then
        log "putting the packages of .venv313t on the path of $dir"
        printf '%s\n' "$paquetes" >"$pth"
    fi
}

# atheris, the fuzzer's driver, in the 3.11 release environment.
env_311_fuzz() {
    make_env .venv311 "$PY311" requirements/fuzz311.txt
}

# ---------------------------------------------------------------------------
# Levels

MINIMO=(system_python3 system_compiler env_311_main)
MINIMO27=(system_python27 system_compiler env_tool env_release)
PRUEBAS=("${MINIMO[@]}" "${MINIMO27[@]}" system_python27_dbg env_release_tests env_debug
    system_python311 env_311 env_311_np2 env_311_dbg env_312 env_313 env_313_dbg env_313t)
TODO=("${PRUEBAS[@]}" system_check_tools env_313t_tsan system_fuzz_tools env_311_fuzz)

case "${1:---todo}" in
    --minimo) pasos=("${MINIMO[@]}") ;;
    --minimo-27) pasos=("${MINIMO27[@]}") ;;
    --pruebas) pasos=("${PRUEBAS[@]}") ;;
    --todo) pasos=("${TODO[@]}") ;;
    *)
        log "usage: $0 [--minimo | --minimo-27 | --pruebas | --todo]"
        exit 2
        ;;
esac
for paso in "${pasos[@]}"; do
    "$paso"
done
