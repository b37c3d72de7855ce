"""python3 -m roomserver: the room-server test peer (see server.py)."""

import sys

from .server import main

sys.exit(main())
