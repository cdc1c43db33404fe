# -*- coding: utf-8 -*-
"""Import of rentabilidadMedidas: the interpreter version check, the import
of NumPy and the cached builtins with their failures, the module's
attributes and docstrings, and the import from inside a package tree.

Whatever concerns the import itself runs in a new interpreter of the running
kind; the build with the test hooks lets the version check read another
version string."""
import os
import re
import shutil
import sys
import textwrap
import types

import numpy
import pytest

from compat import PY3, builtins
import rentabilidadMedidas
import variantes
from oraculo import DEFECTOS, FUNCIONES, MODULO, PARAMETROS, fn
from variantes import correr, salida

AQUI = os.path.dirname(os.path.abspath(__file__))
INIT = "init " + MODULO
# What the host gives every module (on 3 the import system adds __loader__
# and __spec__), and the attributes of a module whose initialisation stopped
# before NumPy was imported.  On 2.7 such a module stays in sys.modules; on 3
# the import system keeps only the modules whose initialisation succeeded.
ATRIBUTOS_DEL_ANFITRION = ["__doc__", "__name__", "__package__"] + (["__loader__", "__spec__"] if PY3 else [])
ATRIBUTOS_TRAS_UN_FALLO = None if PY3 else sorted(ATRIBUTOS_DEL_ANFITRION + ["__builtins__"])
# The import error of a NumPy that is None in sys.modules, in the running
# interpreter's words.
SIN_NUMPY = (("ModuleNotFoundError", "import of numpy halted; None in sys.modules") if PY3
             else ("ImportError", "No module named numpy"))


def aviso(version):
    return "compiletime version %s of module '%s' does not match runtime version %s" % (PROPIA, MODULO, version)


# ---------------------------------------------------------------------------
# Version check

CODIGO_AVISOS = textwrap.dedent("""\
    import sys, warnings
    import numpy
    with warnings.catch_warnings(record=True) as avisos:
        warnings.simplefilter("always")
        import rentabilidadMedidas
    # The importing statement's file: 2.7 names a program run with -c by
    # sys.argv[0], Python 3 by its code's file name.
    propio = (sys.argv[0], sys._getframe().f_code.co_filename)
    print(repr(([(a.category.__name__, str(a.message), a.filename in propio, a.lineno) for a in avisos],
                rentabilidadMedidas.formulaVan(150, 100, 0, 10, 1, 3))))
    """)
LINEA_DEL_IMPORT = 5


PROPIA = "%d.%d" % sys.version_info[:2]


@pytest.mark.parametrize("version, ejecutada", [
    (None, None),  # the released build, which reads the interpreter's own version
    (PROPIA + ".18", None),
    (PROPIA, None),
    (PROPIA + "+ (default)", None),
    ("2+7", "2"),  # the whole major.minor takes part
    (PROPIA + "1.2", PROPIA + "1"),
    ("2.6.9", "2.6"),
    ("3.7.1", "3.7"),
    ("3.1.5", "3.1"),
])
def test_comprobacion_de_version(version, ejecutada):
    """A different version only warns, from the importing statement (stack
    level 1), and the import goes on."""
    if version is None:
        resultado = correr(CODIGO_AVISOS)
    else:
        resultado = variantes.ejecutar("pruebas", CODIGO_AVISOS, env={"RM_VERSION_PRUEBA": version})
    avisos, van = salida(*resultado)
    if ejecutada is None:
        assert avisos == []
    else:
        assert avisos == [("RuntimeWarning", aviso(ejecutada), True, LINEA_DEL_IMPORT)]
    assert van == -93


CODIGO_AVISO_COMO_ERROR = textwrap.dedent("""\
    import sys
    import numpy
    import oraculo
    try:
        import rentabilidadMedidas
    except Exception:
        info = sys.exc_info()
        print(repr((info[0].__name__, str(info[1]), oraculo.entradas(info), "rentabilidadMedidas" in sys.modules)))
    else:
        print(repr("importado"))
    """)


@pytest.mark.parametrize("version, ejecutada", [("2.6.9", "2.6"), ("3.7.1", "3.7")])
def test_aviso_convertido_en_error_impide_la_importacion(version, ejecutada):
    """With warnings turned into errors the warning is the import's
    exception, raised before the module exists: no traceback entry of the
    module and no module left behind."""
    resultado = variantes.ejecutar("pruebas", CODIGO_AVISO_COMO_ERROR, env={"RM_VERSION_PRUEBA": version},
                                   args=["-W", "error"])
    assert salida(*resultado) == ("RuntimeWarning", aviso(ejecutada), [], False)


def test_version_igual_con_avisos_como_errores():
    resultado = variantes.ejecutar("pruebas", CODIGO_AVISO_COMO_ERROR, env={"RM_VERSION_PRUEBA": PROPIA + ".18"},
                                   args=["-W", "error"])
    assert salida(*resultado) == "importado"


# ---------------------------------------------------------------------------
# Failures of the initialisation

CODIGO_FALLO = textwrap.dedent("""\
    import sys, traceback
    from compat import PY3, builtins
    import oraculo
    {preparar}
    try:
        import rentabilidadMedidas
    except Exception:
        info = sys.exc_info()
        {restaurar}
        m = sys.modules.get("rentabilidadMedidas")
        print(repr((info[0].__name__, str(info[1]), oraculo.entradas(info),
                    [nombre for _, _, nombre, _ in traceback.extract_tb(info[2])],
                    sorted(vars(m)) if m is not None else None)))
    else:
        print(repr("importado"))
    """)


def test_sin_numpy():
    """NumPy's import error is the import's error, with the entry of the
    initialisation at line 7 and none of the functions bound."""
    codigo = CODIGO_FALLO.format(preparar='sys.modules["numpy"] = None', restaurar="pass")
    assert salida(*correr(codigo)) == SIN_NUMPY + ([(INIT, 7)], ["<module>", INIT], ATRIBUTOS_TRAS_UN_FALLO)


def test_numpy_que_falla_al_importarse(tmpdir):
    """Whatever NumPy's own import raises passes unchanged; NumPy's frames
    lie inside the entry of the initialisation."""
    tmpdir.mkdir("numpy").join("__init__.py").write('raise ValueError("numpy no disponible")\n')
    codigo = CODIGO_FALLO.format(preparar="pass", restaurar="pass")
    assert salida(*correr(codigo, rutas=[str(tmpdir)])) == (
        "ValueError", "numpy no disponible", [(INIT, 7)], ["<module>", INIT, "<module>"], ATRIBUTOS_TRAS_UN_FALLO)


@pytest.mark.parametrize("nombre, linea", [("range", 31), ("max", 90), ("zip", 92), ("sum", 96)])
def test_falta_un_builtin(nombre, linea):
    codigo = CODIGO_FALLO.format(preparar="guardado = builtins.%s; del builtins.%s" % (nombre, nombre),
                                 restaurar="builtins.%s = guardado" % nombre)
    assert salida(*correr(codigo)) == (
        "NameError", "name '%s' is not defined" % nombre, [(INIT, linea)], ["<module>", INIT],
        ATRIBUTOS_TRAS_UN_FALLO)


def test_un_sum_puesto_antes_de_importar_es_el_que_se_llama():
    """Where `sum` is not the host's own builtin when the module is
    imported, tir calls that object, as it calls any replacement, with the
    costs as its one argument."""
    codigo = textwrap.dedent("""\
        from compat import builtins
        llamadas = []

        def sumar(costes):
            llamadas.append(costes)
            return 15

        builtins.sum = sumar
        import rentabilidadMedidas
        del llamadas[:]  # NumPy's import sums too
        costes = [10.5, 4.5]
        tasa = rentabilidadMedidas.tir([600, 400], 150, 0.02, costes, [10, 5])
        print(repr((len(llamadas), llamadas[0] is costes, float.hex(float(tasa)))))
        """)
    tasa = rentabilidadMedidas.tir([600, 400], 150, 0.02, [10, 5], [10, 5])
    assert salida(*correr(codigo)) == (1, True, float.hex(float(tasa)))


def test_importacion_repetida_tras_un_fallo():
    """An import that failed for want of range can be made again once range
    is back; the new module's functions then report under their own names,
    also at the lines (10 and 31) where the failed initialisation reported
    its own."""
    codigo = textwrap.dedent("""\
        import sys
        from compat import PY3, builtins
        import oraculo
        guardado = builtins.range
        del builtins.range
        try:
            import rentabilidadMedidas
        except NameError:
            info = sys.exc_info()
        builtins.range = guardado
        primera = oraculo.entradas(info)
        sys.modules.pop("rentabilidadMedidas", None)  # on 3 a failed import leaves none
        import rentabilidadMedidas
        fallos = []
        for kwds in [dict(vidaUtil=None), dict(tasa=1)]:
            try:
                rentabilidadMedidas.formulaVan(**kwds)
            except TypeError:
                fallos.append(oraculo.entradas(sys.exc_info()))
        print(repr((primera, fallos, rentabilidadMedidas.formulaVan(150, 100, 0, 10, 1, 3))))
        """)
    assert salida(*correr(codigo)) == (
        [(INIT, 31)], [[(fn("formulaVan"), 31)], [(fn("formulaVan"), 10)]], -93)


# ---------------------------------------------------------------------------
# The module after a successful import

DOC_FORMULA_VAN = (
    "\n"
    "    Metodo: formulaVan\n"
    "\n"
    "    ARGUMENTOS:\n"
    "        inversionInicial: inversi\xc3\xb3n total. Suma de las inversiones de cada medida\n"
    "        ahorroEconomicoAnual: ahorro economico anual que supone el conjuntoMM\n"
    "        tasaIncrementoPrecioEnergia: tasa del incremento de cada combustible\n"
    "        tasaRetornoInversion: tasa de retorno de la inversi\xc3\xb3n\n"
    "        costesMantenimientoAnual: gastos totales de mantenimiento que supone el nuevo conjunto de medidas\n"
    "        vidaUtil: vida util estimada\n"
    "    Escribimos esta en lugar de poner la de Vum para no calcular todas las veces la vida m\xc3\xa1s longeva,"
    " etc...\n"
    "    "
)
DOC_FUNCION_TIR_APROXIMACION = (
    "\n"
    "    funcionTirAproximacion\n"
    "    Devuelve el tir que da el van+ y el van- m\xc3\xa1s cerca de cero, con el step que le hemos pasado.\n"
    "    "
)
DOC_TIR = (
    "\n"
    "    Devuelve el tir en tanto por uno\n"
    "    Funcion funcionTirAproximacion hace iteracion de calculo del van con los tir que le pasamos,\n"
    "    y distintos step.\n"
    "    Se llama tres veces, uno para step de 1%, 0.1% y 0.01%\n"
    "    Una vez nos hemos acercado a un error del 0.0% se interpola entre el que da el van + y el van -\n"
    "    "
)


def test_atributos_del_modulo():
    assert sorted(vars(rentabilidadMedidas)) == sorted(ATRIBUTOS_DEL_ANFITRION + [
        "__builtins__", "__file__", "numpy", "formulaVan", "funcionTirAproximacion", "tir", "__test__"])
    assert rentabilidadMedidas.__name__ == "rentabilidadMedidas"
    assert rentabilidadMedidas.__builtins__ is builtins
    assert rentabilidadMedidas.numpy is numpy
    assert type(rentabilidadMedidas.__test__) is dict and rentabilidadMedidas.__test__ == {}


def test_docstring_del_modulo():
    doc = rentabilidadMedidas.__doc__
    assert type(doc) is str
    assert re.match(r"\nCreated on 16 de oct\. de 2017\n\n[^\n]*\S[^\n]*\n\Z", doc), doc


def _nativo(doc):
    """A docstring above (its UTF-8 bytes) as the running interpreter holds
    it: the bytes themselves on 2.7, the text they encode on 3."""
    return doc.encode("latin-1").decode("utf-8") if PY3 else doc


@pytest.mark.parametrize("nombre, doc", [
    ("formulaVan", _nativo(DOC_FORMULA_VAN)),
    ("funcionTirAproximacion", _nativo(DOC_FUNCION_TIR_APROXIMACION)),
    ("tir", _nativo(DOC_TIR)),
])
def test_funciones_del_modulo(nombre, doc):
    f = getattr(rentabilidadMedidas, nombre)
    assert type(f) is types.BuiltinFunctionType
    assert f.__name__ == nombre
    assert type(f.__module__) is str and f.__module__ == MODULO
    assert f.__self__ is None
    assert type(f.__doc__) is str and f.__doc__ == doc


@pytest.mark.parametrize("nombre", FUNCIONES)
def test_la_firma_de_texto_da_los_parametros_y_deja_el_docstring(nombre):
    """On Python 3, help() and inspect.signature() show each function's
    parameters with their defaults, from the text signature ahead of the
    docstring, which __doc__ leaves out (test_funciones_del_modulo); Python
    2 reads none."""
    f = getattr(rentabilidadMedidas, nombre)
    if not PY3:
        assert not hasattr(f, "__text_signature__")
        return
    import inspect
    import pydoc
    texto = "(%s)" % ", ".join("%s=%r" % p for p in zip(PARAMETROS[nombre], DEFECTOS[nombre]))
    assert f.__text_signature__ == texto
    parametros = list(inspect.signature(f).parameters.values())
    assert [(p.name, p.kind) for p in parametros] == [(n, inspect.Parameter.POSITIONAL_OR_KEYWORD)
                                                      for n in PARAMETROS[nombre]]
    assert [(type(p.default), p.default) for p in parametros] == [(type(d), d) for d in DEFECTOS[nombre]]
    ayuda = pydoc.render_doc(f, renderer=pydoc.plaintext)
    # The signature as the running interpreter's pydoc lays out the same one
    # of the reference's function (3.13 puts one parameter a line).
    import referencia
    firma = pydoc.render_doc(getattr(referencia, nombre), renderer=pydoc.plaintext).split("\n\n", 1)[1]
    assert firma.startswith(nombre + "(")
    assert "\n" + firma in ayuda
    assert f.__doc__.strip().splitlines()[0] in ayuda


def test_range_reasignado_tras_importar_no_cambia_nada():
    """formulaVan calls the range cached at import, whatever the builtins and
    the module's globals bind to that name later."""
    def falso(*args):
        raise AssertionError("range looked up again")

    original = builtins.range
    builtins.range = falso
    rentabilidadMedidas.range = falso
    try:
        van = rentabilidadMedidas.formulaVan(150, 100, 0, 10, 1, 3)
    finally:
        builtins.range = original
        del rentabilidadMedidas.range
    assert van == -93


# ---------------------------------------------------------------------------
# Import from inside a package tree


@pytest.mark.parametrize("numpy_del_paquete", [False, True])
def test_importacion_desde_un_paquete(tmpdir, numpy_del_paquete):
    """Copied into pyx/Trama/librerias/interfazVum_v23415/, the module imports
    under its qualified name and works there.  NumPy is imported as a plain
    import statement of that package would: a numpy module of the package
    itself comes first on 2.7; on 3, where imports are absolute, the
    top-level one."""
    carpeta = tmpdir
    for parte in MODULO.split(".")[:-1]:
        carpeta = carpeta.mkdir(parte)
        carpeta.join("__init__.py").write("")
    biblioteca = rentabilidadMedidas.__file__
    shutil.copy(biblioteca, str(carpeta.join(os.path.basename(biblioteca))))
    if numpy_del_paquete:
        carpeta.join("numpy.py").write("")
    codigo = textwrap.dedent("""\
        import os, sys
        import oraculo
        import pyx.Trama.librerias.interfazVum_v23415.rentabilidadMedidas as m
        try:
            m.formulaVan(vidaUtil=None)
        except TypeError:
            fallo = oraculo.entradas(sys.exc_info())
        print(repr((m.__name__, os.path.realpath(os.path.dirname(m.__file__)), m.numpy.__name__,
                    m.formulaVan(150, 100, 0, 10, 1, 3), m.formulaVan.__module__, fallo,
                    "rentabilidadMedidas" in sys.modules)))
        """)
    paquete = MODULO.rsplit(".", 1)[0]
    assert salida(*correr(codigo, rutas=[str(tmpdir)])) == (
        MODULO, os.path.realpath(str(carpeta)), paquete + ".numpy" if numpy_del_paquete and not PY3 else "numpy",
        -93, MODULO, [(fn("formulaVan"), 31)], False)


# ---------------------------------------------------------------------------
# The type stub


@pytest.mark.skipif(not PY3, reason="the stub is installed with the Python 3 build")
def test_el_stub_instalado_da_las_firmas_de_las_funciones():
    """The stub beside the installed module names the three functions with
    the reference's parameters, in binding order, and their defaults (a
    list default is written as ...), in every overload of each; and it is
    the checkout's stub."""
    import ast
    import sysconfig
    ruta = os.path.join(sysconfig.get_paths()["purelib"], "rentabilidadMedidas-stubs", "__init__.pyi")
    with open(ruta) as archivo:
        texto = archivo.read()
    firmas = {}
    for f in ast.parse(texto).body:
        if isinstance(f, ast.FunctionDef):
            defectos = tuple(d.value for d in f.args.defaults)
            firmas.setdefault(f.name, set()).add((tuple(a.arg for a in f.args.args), defectos))
    esperadas = dict((nombre, set([(tuple(PARAMETROS[nombre]), tuple(Ellipsis if isinstance(d, list) else d
                                                                    for d in DEFECTOS[nombre]))]))
                     for nombre in FUNCIONES)
    assert firmas == esperadas
    with open(os.path.join(os.path.dirname(AQUI), "rentabilidadMedidas-stubs", "__init__.pyi")) as archivo:
        assert texto == archivo.read()


# ---------------------------------------------------------------------------
# The installed build against the checkout (tests/conftest.py)


def test_la_huella_de_conftest_es_la_de_build_sh():
    """The hash that the suite takes over a stamp's files is the one that
    scripts/build.sh writes, for the default compiler and for one that CXX
    names."""
    import subprocess
    import conftest
    raiz = os.path.dirname(AQUI)
    archivos = ["setup.py", "pyproject.toml", "marco/traza.h", "finanzas/tir.cpp", "rentabilidadMedidas-stubs/__init__.pyi"]
    guion = ('eval "$(sed -n \'/^huella() {/,/^}/p\' scripts/build.sh)"; huella "$@"')
    for cxx in (None, "clang++"):
        entorno = dict((k, v) for k, v in os.environ.items() if k != "CXX")
        if cxx:
            entorno["CXX"] = cxx
        salida = subprocess.Popen(["bash", "-c", guion, "huella"] + archivos, cwd=raiz, env=entorno,
                                  stdout=subprocess.PIPE).communicate()[0]
        assert conftest.huella([a.encode("ascii") for a in archivos], cxx or "g++") == salida.decode("ascii").strip()


@pytest.mark.parametrize("sello, despues, esperado", [
    ("vigente", False, None),
    ("viejo", False, (True, "in .venv was built from other sources than the checkout's: run bash scripts/build.sh .venv")),
    (None, False, (False, "in .venv has no build stamp of scripts/build.sh")),
    ("vigente", True, (False, "in .venv was installed by other means after its last build")),
], ids=["al-dia", "fuente-cambiada", "sin-sello", "instalado-a-mano"])
def test_el_modulo_instalado_frente_al_checkout(tmpdir, monkeypatch, sello, despues, esperado):
    """A stamp whose hash is that of the checkout's files as they are lets
    the run go on in silence; a source changed since stops it; no stamp, or
    a library installed after it, is said in one line and the run goes on.
    The environment here is a folder of the checkout's shape holding a
    library and the stamp."""
    import conftest
    raiz = tmpdir.mkdir("checkout")
    raiz.join("setup.py").write("setup\n")
    raiz.mkdir("marco").join("a.h").write("#define A 1\n")
    monkeypatch.setattr(conftest, "RAIZ", str(raiz))
    paquetes = raiz.mkdir(".venv").mkdir("lib").mkdir("python").mkdir("site-packages")
    modulo = paquetes.join("rentabilidadMedidas.so")
    modulo.write("")
    monkeypatch.setattr(conftest, "_modulo_instalado", lambda: str(modulo))
    monkeypatch.delenv("CXX", raising=False)
    if sello:
        archivos = [b"setup.py", b"marco/a.h"]
        huella = conftest.huella(archivos, "g++").encode("ascii")
        raiz.join(".venv", ".stamp-build").write_binary(b"\n".join([huella] + archivos) + b"\n")
        os.utime(str(modulo), (0, 1e9 + 2 if despues else 1e9))
        os.utime(str(raiz.join(".venv", ".stamp-build")), (0, 1e9 + 1))
        if sello == "viejo":
            raiz.join("marco", "a.h").write("#define A 2\n")
    estado = conftest.estado_de_la_construccion()
    if esperado is None:
        assert estado is None
    else:
        bloquea, texto = estado
        assert (bloquea, esperado[1] in texto, "\n" in texto) == (esperado[0], True, False)
