"""Room-server test peer (the codec lives in the ``codec`` subpackage)."""
