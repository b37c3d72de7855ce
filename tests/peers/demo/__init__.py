"""The demo world: its world file, its table package and the launcher of its two peers."""
