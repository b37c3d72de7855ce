"""The client's test peers, one package: the fake back end (backend), the room-server peer
(roomserver, with its codec), the HTTP CONNECT and SOCKS 5 proxy (proxy), the item codec
(item_records) and the cross-check against the client's codec (crosscheck).

Each program runs as a module of this package, with the folder above it (tests/) as the
working directory or on PYTHONPATH, and PYTHONDONTWRITEBYTECODE=1 so that no byte code
lands in the source tree:

    python3 -m peers.backend --dir D
    python3 -m peers.proxy --dir D [--mode socks5] [--user U --password P] [--map H:P=H2:P2]
    python3 -m peers.roomserver [--channels 0,1,2,4] ...
    python3 -m peers.item_records batch
    python3 -m peers.crosscheck --probe PATH/codec_probe
    python3 -m unittest peers.test_backend peers.test_proxy peers.test_item_records
"""
