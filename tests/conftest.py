import os
import sys

import pytest

# The tests import the module installed in the running environment, and the
# pure-Python reference and helpers beside them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


@pytest.fixture(scope="module")
def nulo():
    """The test-only extension ``nulo`` (tests/extension_prueba), built for
    the running interpreter: a callee that returns NULL without an
    exception, and calls made with a given number of recursion checks
    left."""
    import variantes
    sys.path.insert(0, variantes.extension_prueba())
    try:
        import nulo
    finally:
        del sys.path[0]
    return nulo
