"""Tests of the room-server test peer process."""
