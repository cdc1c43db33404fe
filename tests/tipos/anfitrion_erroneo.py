"""Calls that a host makes by mistake: both checkers must report each line
marked "# error" against the module's stub, and no other line
(tests/test_tipos.py)."""
from rentabilidadMedidas import formulaVan, funcionTirAproximacion, tir

# A figure that is no number.
tir([600.0], "150", 0.02, [10.0], [20.0])  # error
formulaVan(b"1000")  # error
formulaVan(1000.0, None)  # error
funcionTirAproximacion(1000.0, 150.0, 0.02, 10.0, 20.0, step="0.1")  # error
formulaVan(1000.0, 150.0, 0.02, 10.0, 0.05, [20.0])  # error

# Measures that are no sequences of figures.
tir([[600.0, 400.0]], 150.0, 0.02, [10.0, 5.0], [10.0, 5.0])  # error
tir([600.0], 150.0, 0.02, [10.0], "20")  # error
tir([600.0], 150.0, 0.02, [None], [20.0])  # error
tir(600.0, 150.0, 0.02, [10.0], [20.0])  # error
tir([600.0], 150.0, 0.02, [10.0], (v for v in [20.0]))  # error

# A misspelt keyword, an extra argument.
formulaVan(1000.0, 150.0, tasa=0.05)  # error
tir([600.0], 150.0, 0.02, [10.0], arrayVidaUtiles=[20.0])  # error
formulaVan(1000.0, 150.0, 0.02, 10.0, 0.05, 20.0, 1.0)  # error
funcionTirAproximacion(1000.0, 150.0, 0.02, 10.0, 20.0, 0.0, 1.0, 0.1, 0.0)  # error

# A result unpacked, or used as what it is not.
van, resto = formulaVan(1000.0, 150.0, 0.02, 10.0, 0.05, 20.0)  # error
tasaA, tasaB = tir([600.0], 150.0, 0.02, [10.0], [20.0])  # error
a, b, c = funcionTirAproximacion(1000.0, 150.0, 0.02, 10.0, 20.0)  # error
print(100 * tir([600.0], 150.0, 0.02, [10.0], [20.0]))  # error
texto: str = formulaVan(1000.0)  # error
