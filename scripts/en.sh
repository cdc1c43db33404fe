#!/usr/bin/env bash
# Runs a program of an environment of scripts/entornos.txt:
#
#   bash scripts/en.sh ENV PROGRAM [ARGS...]
#
# PROGRAM is a program of ENV/bin (python, pip, pytest...), run in the
# folder this is called from, e.g.
#   bash scripts/en.sh .venv314 python -c 'import sys; print(sys.version)'
# For an environment whose route is the chroot of Debian testing, it runs
# inside the chroot, with the checkout at the same path (comun.sh's
# en_chroot: the mounts live and die with the program).  Arguments, standard
# streams, the exit status and the variables pass through.
. "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
[ "$#" -ge 2 ] || { log "usage: $0 ENV PROGRAM [ARGS...]"; exit 2; }
conocido "${1%/}"
env="${1%/}" programa="$2"
shift 2
existe "$env" || { log "$env is missing: run scripts/setup.sh"; exit 1; }
cd "$LLAMADOR"
en "$env" "$programa" "$@"
