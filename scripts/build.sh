#!/usr/bin/env bash
# Builds the module and installs it into both environments of the checkout.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
for env in .venv27 .venv27-dbg; do
    "$env/bin/python" -m pip install -q --disable-pip-version-check --no-deps --no-build-isolation \
        --force-reinstall . >/dev/null
done
