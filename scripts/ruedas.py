"""Checks that wheels install where the shipped ones are promised to: on
every glibc of the manylinux tag given, or older.  Run with the Python of the
tool environment that holds auditwheel (comun.sh's AUDITWHEEL):

    python scripts/ruedas.py TAG PLACE...

TAG is a manylinux tag (manylinux_2_17_x86_64); each PLACE a wheel, or a
folder that holds one wheel (dist/venv311, as scripts/build.sh leaves it).
For each wheel, both what its file name claims and what ``auditwheel show``
finds in its libraries (the newest symbol versions they need) must be that
tag or an older one of the same architecture.  One line per wheel; the
status is 1 when any is not, 2 when a PLACE has no wheel or auditwheel
cannot read it.
"""
from __future__ import print_function

import glob
import os
import re
import subprocess
import sys

# The names that the manylinux tags had before they were named by the glibc
# version (PEP 600's aliases).
ALIAS = {"manylinux1": (2, 5), "manylinux2010": (2, 12), "manylinux2014": (2, 17)}
# What `auditwheel show` says of the most compatible tag it finds.
CONSISTENTE = re.compile(r'consistent\s+with\s+the\s+following\s+platform\s+tag:\s+"([^"]+)"')


def glibc(plataforma):
    """The glibc version and architecture of a platform tag, or None for a
    tag that is not manylinux (linux_x86_64)."""
    m = re.match(r"manylinux_(\d+)_(\d+)_(\w+)$", plataforma)
    if m:
        return (int(m.group(1)), int(m.group(2))), m.group(3)
    nombre, _, arquitectura = plataforma.partition("_")
    if nombre in ALIAS and arquitectura:
        return ALIAS[nombre], arquitectura
    return None


def rueda_de(lugar):
    if lugar.endswith(".whl") and os.path.isfile(lugar):
        return lugar
    ruedas = sorted(glob.glob(os.path.join(lugar, "*.whl")))
    if len(ruedas) != 1:
        raise ValueError("%s: %s wheels where one is expected (scripts/build.sh leaves it)" % (lugar, len(ruedas)))
    return ruedas[0]


def mostrar(rueda):
    """What `auditwheel show` finds: the tag, and the lines that say why."""
    proceso = subprocess.Popen([sys.executable, "-m", "auditwheel", "show", rueda],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    salida = proceso.communicate()[0]
    texto = " ".join(salida.split())
    m = CONSISTENTE.search(texto)
    if proceso.returncode != 0 or not m:
        ultima = [l for l in salida.splitlines() if l.strip()][-1:] or ["no output"]
        raise ValueError("%s: auditwheel show cannot read it: %s" % (rueda, ultima[0].strip()))
    por_que = texto[m.end():].split(" This constrains", 1)[0].strip(" .")
    return m.group(1), por_que


def comprobar(limite, rueda):
    """The line of the wheel, and whether it is within ``limite``."""
    tope, arquitectura = glibc(limite)

    def dentro(tag):
        leido = glibc(tag)
        return leido is not None and leido[1] == arquitectura and leido[0] <= tope
    nombre = os.path.basename(rueda)[:-len(".whl")]
    fallos = ["its name claims %s" % t for t in nombre.split("-")[-1].split(".") if not dentro(t)]
    tag, por_que = mostrar(rueda)
    if not dentro(tag):
        fallos.append("auditwheel show finds %s (%s)" % (tag, por_que))
    if fallos:
        return "%s: not %s or older: %s" % (rueda, limite, "; ".join(fallos)), False
    return "%s: %s or older (auditwheel show: %s)" % (rueda, limite, tag), True


def main(argv):
    if len(argv) < 2 or glibc(argv[0]) is None:
        sys.exit(__doc__)
    estado = 0
    for lugar in argv[1:]:
        try:
            linea, bien = comprobar(argv[0], rueda_de(lugar))
        except (OSError, ValueError) as e:
            print(e)
            estado = 2
            continue
        print(linea)
        if not bien:
            estado = max(estado, 1)
    sys.exit(estado)


if __name__ == "__main__":
    main(sys.argv[1:])
