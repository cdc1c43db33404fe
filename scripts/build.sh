#!/usr/bin/env bash
# Builds the module and installs it into the environments named, or into
# every environment of scripts/entornos.txt that exists and has packages of
# its own (not one that borrows another's, whose module is the lender's)
# when none is:
#
#   bash scripts/build.sh [ENV...]
#
# Per environment, its interpreter's pip (in the chroot for the chroot's
# environments, scripts/en.sh) builds the wheel of the checkout
# (`pip wheel .`, the very build that `pip install .` makes and installs),
# auditwheel repairs it to the manylinux tag of comun.sh's PLATAFORMA
# (manylinux_2_17_x86_64: glibc 2.17 or later) into dist/ENV/ (dist/venv27/,
# dist/venv311-dbg/, ...), and that repaired wheel is installed: so each
# interpreter gets its own wheel, and the module the tests import is the
# wheel's that ships.  The repair changes only the wheel's tags, not the
# library, and fails when the library needs a symbol version newer than
# the tag allows.
#
# An environment whose installed module was built from the sources as they
# are now is left alone: after each install a stamp in the environment keeps
# a hash of what the build reads (the files that scripts/construccion.py
# lists from setup.py: the C++ sources and headers, setup.py itself,
# pyproject.toml and the type stub; the names in their folders; the compiler
# named by CXX), and the next run installs again only when that hash
# differs, the library or the wheel of the manylinux tag in dist/ENV/ is
# gone, or the library is newer than the stamp (installed since by other
# means).  The stamp also keeps that list of files, so that a run with
# nothing changed checks them without starting setup.py (and setuptools,
# half a second).  tests/conftest.py takes the same hash, so that a pytest
# run by hand refuses a module built from other sources.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"

if [ "$#" -eq 0 ]; then
    presentes=()
    for env in $(entornos_presentes); do
        [ -n "${RUTA[${REQUISITOS[$env]}]+x}" ] || presentes+=("$env")
    done
    [ "${#presentes[@]}" -gt 0 ] || { log "no environment: run scripts/setup.sh"; exit 1; }
    set -- "${presentes[@]}"
fi

# huella FILE...: the hash of the compiler, of the files' contents and of
# the names in their folders below the root (a source added beside them is a
# change too).  tests/conftest.py's huella takes the same hash in Python.
huella() {
    {
        printf 'CXX=%s\n' "${CXX:-g++}"
        sha256sum -- "$@" 2>&1 || true
        local carpeta
        for carpeta in $(for f in "$@"; do dirname "$f"; done | grep -vx '\.' | LC_ALL=C sort -u); do
            printf '%s:\n' "$carpeta"
            LC_ALL=C ls -A "$carpeta" 2>&1 || true
        done
    } | sha256sum | cut -d' ' -f1
}

# The files of the build, as setup.py gives them (once per run).
lista=()
dependencias() {
    [ "${#lista[@]}" -gt 0 ] || mapfile -t lista < <(en "$1" python scripts/construccion.py dependencias)
    [ "${#lista[@]}" -gt 0 ] || { log "scripts/construccion.py listed no sources"; exit 1; }
}

al_dia() {
    local env="$1" stamp="$1/.stamp-build" guardada so
    [ -f "$stamp" ] && compgen -G "$env/lib/python*/site-packages/rentabilidadMedidas*.so" >/dev/null &&
        compgen -G "dist/${env#.}/*$PLATAFORMA*.whl" >/dev/null || return 1
    # A library newer than the stamp was installed by other means after the
    # build (pip by hand): it is not the one the stamp describes.
    for so in "$env"/lib/python*/site-packages/rentabilidadMedidas*.so; do
        [ ! "$so" -nt "$stamp" ] || return 1
    done
    mapfile -t guardada < <(tail -n +2 "$stamp")
    [ "${#guardada[@]}" -gt 0 ] && [ "$(huella "${guardada[@]}")" = "$(head -n 1 "$stamp")" ]
}

for env in "$@"; do
    env="${env%/}"
    conocido "$env"
    existe "$env" || { log "$env is missing: run scripts/setup.sh"; exit 1; }
    al_dia "$env" && continue
    [ -x "$AUDITWHEEL/bin/auditwheel" ] || { log "no auditwheel in $AUDITWHEEL: run scripts/setup.sh"; exit 1; }
    log "building the module's wheel and installing it into $env"
    dependencias "$env"
    want="$(huella "${lista[@]}")"
    rm -f "$env/.stamp-build"
    ruedas="dist/${env#.}" obra="build/ruedas/${env#.}"
    rm -rf "$ruedas" "$obra"
    # What pip builds inside the checkout (Python 3's pip builds there; 2.7's
    # in a copy) goes first: distutils reuses a library it finds newer than
    # the sources, whatever CXX now names.
    rm -rf build/lib.* build/temp.* build/bdist.*
    en "$env" python -m pip wheel "${PIP_FLAGS[@]}" --no-deps --no-build-isolation -w "$obra" . >/dev/null
    rueda=("$obra"/*.whl)
    [ -f "${rueda[0]}" ] || { log "pip made no wheel in $obra"; exit 1; }
    # --only-plat: the tag says glibc 2.17, the oldest that the wheel is
    # promised for, even where its symbols would allow an older one.
    if ! PATH="$AUDITWHEEL/bin:$PATH" auditwheel repair --only-plat --plat "$PLATAFORMA" -w "$ruedas" "${rueda[0]}" \
        >"$obra/auditwheel.log" 2>&1; then
        log "auditwheel cannot tag the wheel of $env as $PLATAFORMA: $(grep -v '^ *$' "$obra/auditwheel.log" | tail -n 1)"
        exit 1
    fi
    rueda=("$ruedas"/*"$PLATAFORMA"*.whl)
    [ -f "${rueda[0]}" ] || { log "auditwheel made no $PLATAFORMA wheel in $ruedas (see $obra/auditwheel.log)"; exit 1; }
    en "$env" python "${PIP_INSTALL[@]}" --no-deps --no-index --force-reinstall "${rueda[0]}" >/dev/null
    printf '%s\n' "$want" "${lista[@]}" >"$env/.stamp-build"
done
