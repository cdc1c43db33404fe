#!/usr/bin/env bash
# Benchmark of the module against its pure-Python reference: sets up the
# machine and the environments when needed, builds and installs the module,
# builds the native lower bound (bench/cota) into build/bench, and runs
# bench/bench.py on the release interpreter.  Arguments go to bench.py:
#   --json FILE   also write the figures to FILE
#   --check       exit non-zero when a target is not met
# The whole run takes about one and a half minutes.  The environment is left
# as it is (OPENBLAS_CORETYPE included; the table's machine line shows it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LLAMADOR="$PWD"
cd "$ROOT"
bash scripts/setup.sh
bash scripts/build.sh
.venv27/bin/python bench/cota/construir.py build/bench
# From the caller's folder, so that a relative --json FILE lands there.
cd "$LLAMADOR"
exec "$ROOT/.venv27/bin/python" "$ROOT/bench/bench.py" "$@"
