import os
import sys

# The tests import the module installed in the running environment, and the
# pure-Python reference and helpers beside them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
