"""python3 -m peers.roomserver: the room-server test peer (see server.py)."""

import sys

from .server import main

sys.exit(main())
