#!/usr/bin/env bash
# Builds the module and installs it (`pip install .`) into the environments
# of the checkout that are named, both when none is:
#
#   bash scripts/build.sh [.venv27] [.venv27-dbg]
#
# An environment whose installed module was built from the sources as they
# are now is left alone: after each install a stamp in the environment keeps
# a hash of what the build reads (the C++ sources and headers, setup.py and
# the compiler named by CXX), and the next run installs again only when that
# hash differs or the library is gone.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
[ "$#" -gt 0 ] || set -- .venv27 .venv27-dbg

huella() {
    {
        printf 'CXX=%s\n' "${CXX:-g++}"
        find modulo marco finanzas -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | LC_ALL=C sort -z |
            xargs -0 sha256sum
        sha256sum setup.py
    } | sha256sum | cut -d' ' -f1
}

want="$(huella)"
for env in "$@"; do
    [ -x "$env/bin/python" ] || { echo "[build] $env is missing: run scripts/setup.sh" >&2; exit 1; }
    stamp="$env/.stamp-build"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] &&
        compgen -G "$env/lib/python2.7/site-packages/rentabilidadMedidas*.so" >/dev/null; then
        continue
    fi
    echo "[build] building the module into $env" >&2
    rm -f "$stamp"
    "$env/bin/python" -m pip install -q --disable-pip-version-check --no-python-version-warning --no-deps \
        --no-build-isolation --force-reinstall . >/dev/null
    echo "$want" >"$stamp"
done
