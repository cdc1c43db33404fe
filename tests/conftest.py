import os
import sys

import pytest

# The tests import the module installed in the running environment, and the
# pure-Python reference and helpers beside them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# The cross-build comparison runs every environment's interpreter: it is a
# stage of its own (scripts/test.sh --etapa cross-build, which sets
# RM_CRUCE=1), once, not a part of each environment's suite.
collect_ignore = [] if os.environ.get("RM_CRUCE") == "1" else ["test_cruce.py"]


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
