# -*- coding: utf-8 -*-
"""Adversarial argument sets for formulaVan, funcionTirAproximacion and tir.

The sets come from the seeded generator of tests/juez.py, which judges each
one too: every set is called on the module and, when it binds, on the
pure-Python reference (tests/referencia.py) with the very same objects, and
the two must agree on the result or on the exception and its traceback
entries, and on the changes of the reference counts of the caller's objects
(juez.py says how).  The run must agree on every set and reach every kind of
outcome (a binding failure, a result, an exception) of every function.  One
more test does the same, in a new process, for float subclasses met before
any NumPy float64 (the module recognises NumPy's float64 type when it first
meets it).

The run is bounded by time: ``RM_ADVERSARIO_SEGUNDOS`` seconds (default 60)
per interpreter.  Set ``k`` is made by ``random.Random(seed * 1000003 + k)``,
so every set can be made again on its own; a failure prints the seed and the
index.

Environment:

- ``RM_SEMILLA``: the seed (default 20171016; read by tests/juez.py).
- ``RM_SOAK=N``: soak mode, exactly N sets and no time bound; progress is
  written to stderr every 10 000 sets (run pytest with ``-s`` to see it), e.g.
  ``RM_SOAK=100000 .venv27/bin/python -m pytest -s tests/test_adversario.py``.
- ``RM_DESDE=k``: start at set k (with ``RM_SOAK=1`` replays one set).
- ``RM_ADVERSARIO_SEGUNDOS``: the time bound of the normal run.
"""
import ast
import collections
import os
import sys
import time
import warnings

import numpy

import variantes
from juez import SEMILLA, comprobar
from oraculo import FUNCIONES

SOAK = int(os.environ.get("RM_SOAK", "0"))
DESDE = int(os.environ.get("RM_DESDE", "0"))
SEGUNDOS = float(os.environ.get("RM_ADVERSARIO_SEGUNDOS", "60"))


def test_modulo_y_referencia_coinciden():
    """Generated sets agree with the reference: the bounded run, or the soak
    when RM_SOAK is set."""
    cuentas = collections.Counter()
    fallos = []
    inicio = time.time()
    indice = DESDE
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with numpy.errstate(all="ignore"):
            while True:
                if SOAK:
                    if indice >= DESDE + SOAK:
                        break
                elif time.time() - inicio > SEGUNDOS:
                    break
                funcion, tipo, fallo = comprobar(indice)
                cuentas[(funcion, tipo)] += 1
                if fallo:
                    fallos.append(fallo)
                    if len(fallos) >= 5:
                        break
                indice += 1
                if SOAK and (indice - DESDE) % 10000 == 0:
                    sys.stderr.write("[adversario] %d sets, %d disagreements, %.0f s\n"
                                     % (indice - DESDE, len(fallos), time.time() - inicio))
    resumen = "seed %d, sets %d to %d (%d sets, %.1f s): %s" % (
        SEMILLA, DESDE, indice - 1, indice - DESDE, time.time() - inicio,
        ", ".join("%s %s %d" % (f, t, n) for (f, t), n in sorted(cuentas.items())))
    sys.stderr.write("[adversario] %s\n" % resumen)
    assert not fallos, "%d disagreements (%s)\n%s" % (len(fallos), resumen, "\n".join(fallos))
    if not SOAK and indice - DESDE >= 3000:
        # The generator must keep reaching every kind of outcome of every
        # function: a run that no longer does is no test.
        faltan = [(f, t) for f in FUNCIONES for t in ("enlace", "resultado", "excepcion")
                  if cuentas[(f, t)] == 0]
        assert not faltan, "no set reached %r (%s)" % (faltan, resumen)


CODIGO_SUBCLASE_PRIMERO = r"""
import numpy, referencia, rentabilidadMedidas
from dobles import Float64Torcido, RealTorcido, SubReal
from oraculo import desenlace
casos = [("formulaVan", (RealTorcido(1000.0), SubReal(150.0), RealTorcido(0.02), 10.0, SubReal(0.05), 6)),
         ("formulaVan", (1000.0, 150.0, 0.02, 10.0, numpy.float64(0.05), 6)),
         ("tir", ([600, 400], Float64Torcido(150.0), 0.02, [10, 5], [10, 5])),
         ("tir", ([600, 400], 150, 0.02, [10, 5], [10, 5]))]
for funcion, args in casos:
    obtenido = desenlace(getattr(rentabilidadMedidas, funcion), args)
    esperado = desenlace(getattr(referencia, funcion), args)
    print(repr((funcion, obtenido == esperado, obtenido[0])))
"""


def test_subclase_de_float_antes_que_float64():
    """In a new process, the first float subtype that the module meets is a
    subclass of float, not NumPy's float64: the subclasses still take the
    generic route, and float64 values met afterwards give the reference's
    results too."""
    rc, out, err = variantes.correr(CODIGO_SUBCLASE_PRIMERO)
    assert rc == 0, err
    assert [ast.literal_eval(l) for l in out.splitlines()] == [
        ("formulaVan", True, "ok"), ("formulaVan", True, "ok"), ("tir", True, "ok"), ("tir", True, "ok")]
