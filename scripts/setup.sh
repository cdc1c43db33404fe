#!/usr/bin/env bash
# Prepares this checkout: the interpreters, their headers and the tools that
# the environments of scripts/entornos.txt need, and those environments with
# their pinned requirements.  Safe to run any number of times: each step
# checks first and does nothing when its part is in place.
#
#   bash scripts/setup.sh [--todo | --pruebas | --principal ENV | ENV:ROLE...]
#
# --todo          every environment of the table, for each of its roles (the
#                 default; scripts/test.sh's full run)
# --pruebas       every environment with the role suite, for it
#                 (scripts/test.sh --rapido)
# --principal ENV ENV for the main job: its interpreter, g++ and its
#                 requirements, none of the checks' (scripts/appraise.sh)
# ENV:ROLE...     each ENV for ROLE (scripts/test.sh sets up the stages it
#                 runs this way)
#
# An environment is set up with its requirements, and with its for-checks
# requirements too when any of the roles asked of it is a check (any but
# main and bench).  Each route of the table (debian11, debian12, pyenv,
# debian13) has its function below, which makes the environment's
# interpreter available; each role's tools (the suites' type checkers, the
# static analysis', valgrind, gcov, clang 14) are installed when a role asks
# for them.  One set-up runs at a time in a checkout: a second one waits for
# the first.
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
# Debian 13's source packages

# CACHE, the cache outside the checkout, is comun.sh's.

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

# ---------------------------------------------------------------------------
# Routes: each makes the interpreter of an environment available, by the
# table's route and interpreter, and sets INTERPRETE_DE to its path.

# debian11: Python 2.7 from Debian 11's packages (python27_packages above):
# python2.7 (with python2.7-dev, its headers) or python2.7-dbg, the debug
# interpreter with sys.gettotalrefcount and its headers.
ruta_debian11() {
    local interp="$1" cabecera paquetes
    case "$interp" in
        python2.7) cabecera=/usr/include/python2.7/Python.h paquetes=(python2.7 python2.7-dev) ;;
        python2.7-dbg) cabecera=/usr/include/python2.7_d/Python.h paquetes=(python2.7-dbg) ;;
        *) log "the route debian11 has no interpreter $interp (python2.7, python2.7-dbg)"; exit 1 ;;
    esac
    if [ ! -x "/usr/bin/$interp" ] || [ ! -f "$cabecera" ]; then
        python27_packages "${paquetes[@]}"
        [ -f "$cabecera" ] || { log "$interp is still missing after the install"; exit 1; }
    fi
    INTERPRETE_DE="/usr/bin/$interp"
}

# debian12: Debian 12's own Python 3, python3.X (with python3.X-dev and
# python3.X-venv) or python3.Xd, the debug interpreter of python3.X-dbg
# (Debian's name for it; python3.X-dbg is a link).  For the main job this is
# the machine's own Python 3, not whatever python3 comes first on the PATH.
ruta_debian12() {
    local interp="$1" version cabecera paquetes
    case "$interp" in
        python3.*d) version="${interp%d}" cabecera="/usr/include/${interp}/Python.h" ;;
        python3.*) version="$interp" cabecera="/usr/include/${interp}/Python.h" ;;
        *) log "the route debian12 has no interpreter $interp (python3.X, python3.Xd)"; exit 1 ;;
    esac
    paquetes=("$version" "$version-dev" "$version-venv")
    [ "$interp" = "$version" ] || paquetes+=("$version-dbg")
    system_packages "${paquetes[@]}"
    { [ -x "/usr/bin/$interp" ] && [ -f "$cabecera" ] && "/usr/bin/$interp" -c 'import ensurepip, venv' 2>/dev/null; } ||
        { log "Debian's $interp with its headers and venv module is still missing after the install"; exit 1; }
    INTERPRETE_DE="/usr/bin/$interp"
}

# pyenv: the newest release build of CPython X.Y among pyenv's versions, with
# its headers and shared library, which this kind of machine has in its
# image and nothing else here can give: Debian 12 has no such Python, the
# newer suites' binaries need a newer C library, and no source of it is
# served.
ruta_pyenv() {
    local minor="$1" raiz dir
    raiz="$(pyenv root 2>/dev/null || echo "${PYENV_ROOT:-$HOME/.pyenv}")"
    # Release builds only: 3.12.1, not 3.12.1t (free-threaded) nor
    # 3.12.1-debug.
    dir="$(find "$raiz/versions" -mindepth 1 -maxdepth 1 -name "$minor.*" 2>/dev/null |
        grep -E "/$minor\.[0-9]+\$" | sort -V | tail -n 1 || true)"
    if [ -z "$dir" ] || [ ! -x "$dir/bin/python$minor" ] || [ ! -f "$dir/include/python$minor/Python.h" ] ||
        [ ! -e "$dir/lib/libpython$minor.so" ]; then
        log "no pyenv build of CPython $minor (with headers and shared library) under $raiz/versions: this machine's image must bring it, nothing else here can"
        exit 1
    fi
    INTERPRETE_DE="$dir/bin/python$minor"
}

# chroot: Debian testing's own CPython (python3.X, or python3.Xd, the debug
# interpreter of python3.X-dbg), in a chroot of Debian testing made with
# debootstrap in the cache, from the machine's own mirror.  Debian 12 has
# neither 3.14 nor 3.15, their sources are not served here, and testing's
# binaries need a newer C library than Debian 12's: installed on the machine
# itself they would break it, inside the chroot they run on their own.  The
# chroot is made once (about a minute and 1.5 GB) with every package that
# the table's chroot environments need, and reused: a package that a new row
# asks for is installed into it then.  It keeps the versions of the day it
# was made; testing moves on, so a new machine may get newer patch releases,
# and the day testing drops a version the set-up says so in one line
# (remove $CHROOT to make it anew).  debootstrap runs in a mount namespace
# of its own, as every program in the chroot (comun.sh's en_chroot), so no
# mount is left behind, however it ends.
CHROOT_LISTO=""
ruta_chroot() {
    local interp="$1" env paquetes=(g++ make pkg-config ninja-build ca-certificates) falta=() p cerrojo
    case "$interp" in
        python3.*d) paquetes+=("${interp%d}-dbg") ;;
        python3.*) ;;
        *) log "the route chroot has no interpreter $interp (python3.X, python3.Xd)"; exit 1 ;;
    esac
    INTERPRETE_DE="/usr/bin/$interp"
    [ -z "$CHROOT_LISTO" ] || [ ! -x "$CHROOT$INTERPRETE_DE" ] || return 0
    for env in "${ENTORNOS[@]}"; do
        [ "${RUTA[$env]}" = chroot ] || continue
        p="${INTERPRETE[$env]%d}"
        paquetes+=("$p" "$p-dev" "$p-venv")
        [ "$p" = "${INTERPRETE[$env]}" ] || paquetes+=("$p-dbg")
    done
    mkdir -p "$CACHE/chroot"
    exec {cerrojo}>"$CACHE/.cerrojo"
    if ! flock -n "$cerrojo"; then
        log "waiting for another set-up that is making the chroot or compiling in $CACHE"
        flock "$cerrojo"
    fi
    if [ ! -f "$CHROOT/.hecho" ]; then
        system_commands debootstrap:debootstrap unshare:util-linux
        local mirror
        mirror="$(debian_mirror)"
        log "making a chroot of Debian testing in $CHROOT (debootstrap, about a minute), for its CPython"
        rm -rf "$CHROOT.obra"
        if ! unshare --mount --propagation private -- debootstrap --variant=minbase \
            --include="$(IFS=,; echo "${paquetes[*]}")" testing "$CHROOT.obra" "$mirror" \
            /usr/share/debootstrap/scripts/sid >"$CACHE/chroot/debootstrap.log" 2>&1; then
            log "debootstrap failed (Debian testing may no longer serve one of ${paquetes[*]}): see $CACHE/chroot/debootstrap.log"
            exit 1
        fi
        mv "$CHROOT.obra" "$CHROOT"
        date -u +%Y-%m-%d >"$CHROOT/.hecho"
    fi
    for p in "${paquetes[@]}"; do
        [ -e "$CHROOT/var/lib/dpkg/info/$p.list" ] || [ -e "$CHROOT/var/lib/dpkg/info/$p:amd64.list" ] || falta+=("$p")
    done
    if [ "${#falta[@]}" -gt 0 ]; then
        log "installing ${falta[*]} into the chroot $CHROOT"
        en_chroot / apt-get -qq update && DEBIAN_FRONTEND=noninteractive en_chroot / apt-get install -y -qq "${falta[@]}" >/dev/null ||
            { log "Debian testing does not serve ${falta[*]} today"; exit 1; }
    fi
    exec {cerrojo}>&-
    [ -x "$CHROOT$INTERPRETE_DE" ] || { log "the chroot $CHROOT has no $INTERPRETE_DE"; exit 1; }
    CHROOT_LISTO=1
}

# What compiling CPython needs beyond gcc: make, and the libraries of the
# modules that pip and NumPy's build use (ssl, zlib, lzma, bz2, ctypes).
CPYTHON_BUILD_PACKAGES=(make libssl-dev zlib1g-dev liblzma-dev libbz2-dev libffi-dev xz-utils)

# debian13 PACKAGE [CONFIGURE_FLAG...]: a CPython compiled from Debian 13's
# source package PACKAGE (python3.13) with the configure flags given
# (--with-pydebug, --disable-gil...), into its own folder of the cache,
# named after the package and the flags.  A folder that already holds a
# build of the same Debian version with the same flags is reused; otherwise
# it is built afresh (about a minute and a half on 12 cores).  One build at
# a time per cache: the fetch and the build hold a lock there, so that
# checkouts set up side by side wait for each other.
ruta_debian13() {
    local paquete="$1" dest sello quiere python cerrojo bandera
    shift
    dest="$CACHE/cpython/$paquete"
    for bandera in "$@"; do dest="$dest-${bandera#--}"; done
    mkdir -p "$CACHE"
    exec {cerrojo}>"$CACHE/.cerrojo"
    if ! flock -n "$cerrojo"; then
        log "waiting for another set-up that is fetching or compiling an interpreter in $CACHE"
        flock "$cerrojo"
    fi
    fuente_debian13 "$paquete"
    quiere="$paquete $FUENTE_VERSION $*"
    sello="$dest/.compilado"
    if [ ! -f "$sello" ] || [ "$(cat "$sello")" != "$quiere" ]; then
        system_packages "${CPYTHON_BUILD_PACKAGES[@]}"
        log "compiling CPython from $paquete $FUENTE_VERSION${*:+ with $*} into $dest"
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
    python="$(find "$dest/bin" -maxdepth 1 -name "$paquete*" -type f ! -name '*-config' | sort | tail -n 1)"
    TSAN_OPTIONS=report_bugs=0 "$python" -c 'import ssl, zlib, lzma, bz2, ctypes' 2>/dev/null ||
        { log "the CPython compiled into $dest lacks a module that pip or NumPy needs (ssl, zlib, lzma, bz2, ctypes)"; exit 1; }
    INTERPRETE_DE="$python"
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

# The tools that a role needs beyond the compiler: the suites' type checkers
# (tipos_tools below), the static analysis' clang-tidy, clang-format and
# cppcheck, valgrind, gcov, and the fuzzer's clang 14 with its runtime
# libraries (libFuzzer and the sanitizers among them; Debian 12's clang-14
# and libclang-rt-14-dev).  The sanitizers' and
# ThreadSanitizer's runtimes come with g++.
herramientas_de() {
    case "$1" in
        suite) tipos_tools ;;
        analysis) system_commands clang-format:clang-format clang-tidy:clang-tidy cppcheck:cppcheck ;;
        memcheck) system_commands valgrind:valgrind ;;
        coverage) system_commands gcov:gcc ;;
        fuzzing) system_packages clang-14 libclang-rt-14-dev ;;
    esac
}

# ---------------------------------------------------------------------------
# Environments

PY3="$(command -v python3 || true)"
VENV_TOOL="$ROOT/.tools/virtualenv"

# entorno_herramientas DIR REQUIREMENTS: a Python 3 environment of tools
# in DIR, on the machine's python3, with REQUIREMENTS installed, again
# whenever the file changed (a stamp in DIR).  Debian's python3 makes
# environments only with its python3-venv package, which is installed when
# `python3 -m venv` fails.
entorno_herramientas() {
    local dir="$1" req="$2" want
    want="$(sha256sum "$req" | cut -d' ' -f1)"
    [ "$(cat "$dir/.stamp" 2>/dev/null)" = "$want" ] && return
    if [ ! -x "$dir/bin/pip" ]; then
        log "creating the tool environment $dir"
        rm -rf "$dir"
        if [ -z "$PY3" ] || ! "$PY3" -m venv "$dir" >/dev/null 2>&1; then
            rm -rf "$dir"
            log "\`python3 -m venv\` cannot make environments here: installing Debian's python3-venv"
            apt_update
            apt_install python3-venv
            PY3=/usr/bin/python3
            "$PY3" -m venv "$dir"
        fi
    fi
    log "installing $req into $dir"
    "$dir/bin/pip" install -q --disable-pip-version-check -r "$req"
    echo "$want" >"$dir/.stamp"
}

# virtualenv, the tool that makes the Python 2.7 environments.
env_tool() {
    [ -x "$VENV_TOOL/bin/virtualenv" ] || entorno_herramientas "$VENV_TOOL" requirements/tools.txt
}

# The type checkers that tests/test_tipos.py runs on the stub, in tool
# folders of the checkout that every Python 3 environment's suite uses:
# mypy in a Python 3 environment of its own, .tools/tipos, with
# requirements/tipos.txt (made anew when that file changes), and pyright,
# npm's package (it runs on Node.js; PyPI's pyright downloads it at run
# time), in .tools/pyright.  Each checks against the environment under test
# (mypy --python-executable, pyright --pythonpath), so neither is installed
# into the environments.
PYRIGHT_VERSION=1.1.414
TIPOS_TOOL="$ROOT/.tools/tipos"
PYRIGHT_TOOL="$ROOT/.tools/pyright"
tipos_tools() {
    entorno_herramientas "$TIPOS_TOOL" requirements/tipos.txt
    if [ "$(cat "$PYRIGHT_TOOL/.stamp-pyright" 2>/dev/null)" != "$PYRIGHT_VERSION" ]; then
        system_commands node:nodejs npm:npm
        log "installing pyright $PYRIGHT_VERSION (npm) into .tools/pyright"
        rm -rf "$PYRIGHT_TOOL"
        mkdir -p "$PYRIGHT_TOOL"
        npm install --prefix "$PYRIGHT_TOOL" --no-save --no-audit --no-fund --loglevel=error \
            "pyright@$PYRIGHT_VERSION" >/dev/null
        "$PYRIGHT_TOOL/node_modules/.bin/pyright" --version >/dev/null ||
            { log "pyright $PYRIGHT_VERSION installed into .tools/pyright does not run"; exit 1; }
        echo "$PYRIGHT_VERSION" >"$PYRIGHT_TOOL/.stamp-pyright"
    fi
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
    local dir="$1" interp="$2" aqui=()
    shift 2
    # The chroot's interpreters run inside it, with the checkout at the same
    # path.
    [ "${RUTA[$dir]:-}" != chroot ] || aqui=(en_chroot "$ROOT")
    local reqs=("$@") aislamiento=()
    case "$interp" in
        *python2.7*) ;;
        *)
            reqs=(requirements/venv3.txt "$@")
            aislamiento=(--no-build-isolation)
            ;;
    esac
    if ! existe "$dir" || ! grep -Eqx "(base-)?executable = $interp" "$dir/pyvenv.cfg" 2>/dev/null; then
        [ -e "$dir" ] && log "$dir is not an environment on $interp: making it anew"
        log "creating $dir on $interp"
        rm -rf "$dir"
        case "$interp" in
            *python2.7*)
                "$VENV_TOOL/bin/virtualenv" -q -p "$interp" --pip 20.3.4 --setuptools 44.1.1 --wheel 0.37.1 \
                    --no-periodic-update "$dir"
                ;;
            *) "${aqui[@]}" "$interp" -m venv "$ROOT/$dir" ;;
        esac
    fi
    local bin req stamp want hecho=""
    bin="$ROOT/$dir/bin"
    for req in "${reqs[@]}"; do
        stamp="$dir/.stamp-$(basename "$req" .txt)"
        want="$(sha256sum "$req" | cut -d' ' -f1)"
        [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && continue
        log "installing $req into $dir"
        PATH="$bin:$PATH" "${aqui[@]}" "$bin/python" "${PIP_INSTALL[@]}" "${aislamiento[@]}" -r "$ROOT/$req"
        echo "$want" >"$stamp"
        hecho=1
    done
    if [ -n "$hecho" ] && ! "${aqui[@]}" "$bin/python" -m pip check "${PIP_FLAGS[@]}" >/dev/null; then
        "${aqui[@]}" "$bin/python" -m pip check
        log "$dir has conflicting requirements"
        exit 1
    fi
}


# interprete ENV: sets INTERPRETE_DE to ENV's interpreter, by its route, and
# checks that a debug interpreter counts references (the reference-count
# checks rely on its sys.gettotalrefcount).
interprete() {
    local env="$1"
    # shellcheck disable=SC2086 # the configure flags, one word each
    "ruta_${RUTA[$env]}" "${INTERPRETE[$env]}" ${CONFIGURE[$env]}
    local aqui=()
    [ "${RUTA[$env]}" != chroot ] || aqui=(en_chroot "$ROOT")
    if depuracion "$env"; then
        "${aqui[@]}" "$INTERPRETE_DE" -c 'import sys; sys.exit(not hasattr(sys, "gettotalrefcount"))' ||
            { log "$INTERPRETE_DE, the debug interpreter of $env, has no sys.gettotalrefcount"; exit 1; }
    fi
}

# prestar ENV LENDER: ENV without packages of its own, a .pth file putting
# LENDER's on its path (the interpreters share their ABI).  So pip never
# runs on ENV: on the interpreter built with ThreadSanitizer it takes
# minutes, and the interpreter's own reports would fail it.
prestar() {
    local dir="$1" lender="$2" paquetes pth
    if [ ! -x "$dir/bin/python" ] || ! grep -Eqx "(base-)?executable = $INTERPRETE_DE" "$dir/pyvenv.cfg" 2>/dev/null; then
        [ -e "$dir" ] && log "$dir is not an environment on $INTERPRETE_DE: making it anew"
        log "creating $dir on $INTERPRETE_DE, with the packages of $lender"
        rm -rf "$dir"
        TSAN_OPTIONS=report_bugs=0 "$INTERPRETE_DE" -m venv --without-pip "$dir"
    fi
    paquetes="$("$(python_de "$lender")" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')"
    pth="$(TSAN_OPTIONS=report_bugs=0 "$dir/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')/${lender#.}.pth"
    if [ "$(cat "$pth" 2>/dev/null)" != "$paquetes" ]; then
        log "putting the packages of $lender on the path of $dir"
        printf '%s\n' "$paquetes" >"$pth"
    fi
}

declare -A HECHO=()
# preparar ENV CHECKS: ENV on its interpreter with its requirements, and its
# for-checks requirements too when CHECKS is 1.  A requirements file that
# builds a package from its source (--no-binary: NumPy on a debug
# interpreter) needs Debian's ninja-build and pkg-config.
preparar() {
    local env="$1" pruebas="$2" req reqs=() lender=""
    if [ -n "${HECHO[$env]:-}" ] && [ "${HECHO[$env]}" -ge "$pruebas" ]; then return; fi
    for req in ${REQUISITOS[$env]}; do
        if [ -n "${RUTA[$req]+x}" ]; then lender="$req"; else reqs+=("requirements/$req"); fi
    done
    if [ "$pruebas" -eq 1 ]; then
        for req in ${PARA_PRUEBAS[$env]}; do reqs+=("requirements/$req"); done
    fi
    [ -z "$lender" ] || preparar "$lender" "$pruebas"
    interprete "$env"
    if [ -n "$lender" ]; then
        prestar "$env" "$lender"
    else
        [ "${#reqs[@]}" -eq 0 ] || ! grep -qs -- '--no-binary' "${reqs[@]}" || system_packages ninja-build pkg-config
        case "$INTERPRETE_DE" in *python2.7*) env_tool ;; esac
        make_env "$env" "$INTERPRETE_DE" "${reqs[@]}"
    fi
    HECHO[$env]="$pruebas"
}

uso() {
    log "usage: $0 [--todo | --pruebas | --principal ENV | ENV:ROLE...]"
    exit 2
}

# What to set up: PARA[ENV], the roles asked of it.
declare -A PARA=()
case "${1:---todo}" in
    --todo)
        [ "$#" -le 1 ] || uso
        for env in "${ENTORNOS[@]}"; do PARA[$env]="${ROLES[$env]}"; done
        ;;
    --pruebas)
        [ "$#" -le 1 ] || uso
        for env in $(con_rol suite); do PARA[$env]=suite; done
        ;;
    --principal)
        [ "$#" -eq 2 ] || uso
        conocido "$2"
        PARA[$2]=main
        ;;
    -*) uso ;;
    *)
        for par in "$@"; do
            [[ "$par" == *:* ]] || uso
            env="${par%%:*}" rol="${par#*:}"
            conocido "$env"
            [[ " ${ROLES[$env]} " == *" $rol "* ]] ||
                { log "$env has no role '$rol' in scripts/entornos.txt (its roles: ${ROLES[$env]})"; exit 2; }
            PARA[$env]="${PARA[$env]:-} $rol"
        done
        ;;
esac

# One set-up at a time in this checkout: the stamps of make_env and the
# environments themselves are not written by two at once.
mkdir -p build
exec {cerrojo_setup}>build/.cerrojo-setup
if ! flock -n "$cerrojo_setup"; then
    log "waiting for another set-up of this checkout"
    flock "$cerrojo_setup"
fi

[ -n "${CXX:-}" ] || system_commands g++:g++
# auditwheel and patchelf, with which scripts/build.sh tags every wheel it
# builds manylinux (comun.sh's AUDITWHEEL).
entorno_herramientas "$AUDITWHEEL" requirements/auditwheel.txt
declare -A HERRAMIENTAS=()
for env in "${ENTORNOS[@]}"; do
    [ -n "${PARA[$env]:-}" ] || continue
    pruebas=0
    for rol in ${PARA[$env]}; do
        [[ " ${ROLES_SIN_PRUEBAS[*]} " == *" $rol "* ]] || pruebas=1
        [ -n "${HERRAMIENTAS[$rol]:-}" ] || { herramientas_de "$rol"; HERRAMIENTAS[$rol]=1; }
    done
    preparar "$env" "$pruebas"
done
