#!/usr/bin/env bash
# Runs every test: sets up the machine and the environments when needed,
# builds the module into both, and runs the whole suite on the release and
# on the debug interpreter.  Exits non-zero when any test fails.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh
bash scripts/build.sh
estado=0
# Static analysis of the C++ sources (clang-tidy and cppcheck).
echo "== static analysis"
bash scripts/analisis.sh || estado=1
for env in .venv27 .venv27-dbg; do
    echo "== tests on $env ($("$env/bin/python" -c 'import sys; print(sys.executable)'))"
    "$env/bin/python" -m pytest -q -p no:cacheprovider tests "$@" || estado=1
done
# The same suite against the AddressSanitizer and UndefinedBehaviorSanitizer
# build, and a short run under valgrind's memcheck.
echo "== sanitizers and memcheck"
bash scripts/sanitizers.sh || estado=1
exit $estado
