"""The differential fuzzer's driver: atheris (libFuzzer) feeds inputs to
``TestOneInput``, which decodes each into one call of the module and judges
it against the reference (tests/diferencial.py says how; the judge is that
of tests/juez.py, which the adversarial test shares).  A disagreement
raises, and atheris then writes the input to its artifact folder and stops
with a non-zero status; so does a sanitizer report of the module.

Run by scripts/fuzz.sh, which builds the instrumented module, preloads
libFuzzer with the sanitizer runtime and passes libFuzzer's options:

    python scripts/fuzz.py [libFuzzer options] [CORPUS...]

The feedback is the module's own edges: neither the reference nor NumPy is
instrumented.
"""
import os
import sys

import atheris

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests"))
import diferencial  # noqa: E402 - imports the module, whose counters libFuzzer then sees


def TestOneInput(datos):  # noqa: N802 - atheris's name
    fallo = diferencial.juzgar(datos)
    if fallo:
        raise AssertionError("the module and the reference disagree:\n" + fallo)


if __name__ == "__main__":
    # libFuzzer runs its own first argument through the shell for the child
    # processes of -merge: this interpreter on this file.
    atheris.Setup(["%s %s" % (sys.executable, os.path.abspath(__file__))] + sys.argv[1:], TestOneInput)
    atheris.Fuzz()
