"""The differential fuzzer's inputs in the ordinary suite, on every
environment: every input of its corpus (tests/fuzz/corpus/) and every input
that ever made it fail (tests/fuzz/fallos/) is decoded into its call
(tests/diferencial.py) and judged against the reference (by the judge of
tests/juez.py); inputs written from calls decode into those calls; and a
planted change in a copy of the reference is found by the same judgement."""
import glob
import os
import textwrap

import pytest

import diferencial
import variantes
from oraculo import REFERENCIA

CARPETA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fuzz")


def _entradas(carpeta):
    return sorted(glob.glob(os.path.join(CARPETA, carpeta, "*")))


@pytest.mark.parametrize("carpeta", ["corpus", "fallos"])
def test_entradas_guardadas(carpeta):
    """Each kept input's call agrees with the reference (or is beyond the
    bounds), in the surroundings it names."""
    desacuerdos = []
    for ruta in _entradas(carpeta):
        with open(ruta, "rb") as f:
            fallo = diferencial.juzgar(f.read())
        if fallo:
            desacuerdos.append("%s: %s" % (os.path.basename(ruta), fallo))
    assert not desacuerdos, "\n".join(desacuerdos[:5])


@pytest.mark.parametrize("funcion, args, kwds, entorno", [
    ("formulaVan", (), None, 0),
    ("formulaVan", (2 ** 53 + 3, 100.0, 0.0, 0.0, 0.05, 0.5), {}, 2),
    ("funcionTirAproximacion", (1400.0, 150), {"step": 0.05, "vidaUtil": 10}, 0x17),
    ("tir", ([600, 400], 150, 0.02), {"arrayCostesMantenimientoAnual": (10, 5), "arrayVidaUtil": [10, 5]}, 0x3F),
    ("tir", ([-(2 ** 70), 1e308, float("nan"), -0.0],), {}, 0),
])
def test_una_entrada_vuelve_a_su_llamada(funcion, args, kwds, entorno):
    """An input written from a call decodes into that call (its keywords
    in binding order), in the same surroundings."""
    caso = diferencial.decodificar(diferencial.codificar(funcion, args, kwds, entorno))
    f, a, k = caso.llamada()
    def claves(d):
        return None if d is None else repr(sorted(d.items()))
    assert (f, repr(a), claves(k), caso.entorno.byte()) == (funcion, repr(args), claves(kwds), entorno)


def test_cualquier_entrada_es_una_llamada():
    """Arbitrary bytes, the empty input and inputs cut short all decode into
    a call."""
    for datos in [b"", b"\x00", b"\xff" * 64, bytes(bytearray(range(256)))] + [
            diferencial.codificar("tir", ([600, 400], 150, 0.02, [10, 5], [10, 5]))[:n] for n in range(12)]:
        assert diferencial.decodificar(datos).llamada()[0] in ("formulaVan", "funcionTirAproximacion", "tir")


def test_una_referencia_cambiada_se_descubre(monkeypatch, tmpdir):
    """With RM_REFERENCIA naming a copy of the reference whose sum of the
    maintenance costs starts at 1, the corpus's replay finds disagreements.
    The copy is the test's own: the suites of other environments, running
    side by side, write theirs at the same time."""
    with open(REFERENCIA) as f:
        texto = f.read()
    cambiado = texto.replace("suma(arrayCostesMantenimientoAnual)", "1 + suma(arrayCostesMantenimientoAnual)")
    assert cambiado != texto
    ruta = str(tmpdir.join("referencia.py"))
    with open(ruta, "w") as f:
        f.write(cambiado)
    monkeypatch.setenv("RM_REFERENCIA", ruta)
    rc, out, err = variantes.correr(textwrap.dedent(r"""
        import glob, os, diferencial
        rutas = sorted(glob.glob(os.path.join(%r, "corpus", "*")))
        print(sum(1 for r in rutas if diferencial.juzgar(open(r, "rb").read())))
    """ % CARPETA))
    assert rc == 0, err
    assert int(out.split()[-1]) > 0, out
