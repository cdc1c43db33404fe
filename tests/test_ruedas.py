"""The check of the shipped wheels' tags (scripts/ruedas.py, the stage
"wheels"), on small wheels made here: a library that calls libm's pow, built
with or without marco/libm.h, in a wheel named manylinux2014 or linux.  A
library that asks for pow at glibc 2.29's version is refused whatever its
name says; so is a wheel named linux; the pinned library in a manylinux2014
wheel passes."""
import os
import subprocess
import sys
import zipfile

import pytest

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The Python of the tool environment with auditwheel, which the set-up makes
# on the machine (comun.sh's AUDITWHEEL); its link leads outside the chroot.
HERRAMIENTA = os.path.join(RAIZ, ".tools", "auditwheel", "bin", "python")
PLATAFORMA = "manylinux_2_17_x86_64"
LIBRERIA = r"""
#include <cmath>
extern "C" __attribute__((visibility("default"))) double potencia(double x, double y) { return std::pow(x, y); }
"""

pytestmark = [
    pytest.mark.skipif(os.environ.get("RM_EN_CHROOT") == "1",
                       reason="auditwheel's tool environment runs on the machine, not in the chroot"),
    pytest.mark.skipif(os.environ.get("RM_SANITIZADORES") == "1", reason="the sanitizer run checks the module only"),
    pytest.mark.skipif(not os.path.exists(HERRAMIENTA), reason="no auditwheel: scripts/setup.sh installs it"),
]


def rueda(carpeta, con_libm, plataforma):
    """A wheel of one library calling pow, built as the module is."""
    fuente = os.path.join(carpeta, "potencia.cpp")
    with open(fuente, "w") as f:
        f.write(('#include "marco/libm.h"\n' if con_libm else "") + LIBRERIA)
    libreria = os.path.join(carpeta, "potencia.so")
    subprocess.check_call([os.environ.get("CXX", "g++"), "-std=c++17", "-O2", "-shared", "-fPIC", "-I", RAIZ,
                           "-o", libreria, fuente])
    nombre = "potencia-1.0-cp311-cp311-%s.whl" % plataforma
    informacion = "potencia-1.0.dist-info/"
    with zipfile.ZipFile(os.path.join(carpeta, nombre), "w") as z:
        z.write(libreria, "potencia.so")
        z.writestr(informacion + "METADATA", "Metadata-Version: 2.1\nName: potencia\nVersion: 1.0\n")
        z.writestr(informacion + "WHEEL", "Wheel-Version: 1.0\nGenerator: tests\nRoot-Is-Purelib: false\n"
                   "Tag: cp311-cp311-%s\n" % plataforma)
        # auditwheel reads the files that the record lists.
        z.writestr(informacion + "RECORD", "potencia.so,,\n%sMETADATA,,\n%sWHEEL,,\n%sRECORD,,\n"
                   % ((informacion,) * 3))
    return os.path.join(carpeta, nombre)


@pytest.mark.parametrize("con_libm, plataforma, estado, dice", [
    (True, "manylinux2014_x86_64.manylinux_2_17_x86_64", 0, "manylinux_2_17_x86_64 or older (auditwheel show: "),
    (False, "manylinux2014_x86_64.manylinux_2_17_x86_64", 1,
     "auditwheel show finds manylinux_2_31_x86_64 (The wheel references external versioned symbols in these "
     "system-provided shared libraries: libm.so.6 with versions {'GLIBC_2.29'}"),
    (True, "linux_x86_64", 1, "not manylinux_2_17_x86_64 or older: its name claims linux_x86_64"),
])
def test_la_etapa_refusa_lo_que_no_instala_en_glibc_2_17(tmpdir, con_libm, plataforma, estado, dice):
    hecha = rueda(str(tmpdir), con_libm, plataforma)
    proceso = subprocess.Popen([HERRAMIENTA, os.path.join(RAIZ, "scripts", "ruedas.py"), PLATAFORMA, hecha],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    salida = proceso.communicate()[0]
    assert (proceso.returncode, salida.count("\n")) == (estado, 1), salida
    assert salida.startswith(hecha + ": ") and dice in salida, salida
