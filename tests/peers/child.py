"""A peer started as a child process of a self-test, the way the client's tests start it:
as a module of this package, with the package's parent folder on PYTHONPATH."""

import os
import sys
from pathlib import Path

PACKAGE = __name__.rpartition(".")[0]
ROOT = Path(__file__).resolve().parent.parent


def command(module, *arguments):
    """The command line of python3 -m <package>.<module> arguments."""
    return [sys.executable, "-m", "%s.%s" % (PACKAGE, module), *arguments]


def environment():
    """This process's environment with the package's parent first on PYTHONPATH and no
    byte code written."""
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    env["PYTHONPATH"] = os.pathsep.join(p for p in (str(ROOT), os.environ.get("PYTHONPATH")) if p)
    return env
