#!/usr/bin/python3
"""What one user sent the room-server peer about one item, read from the peer's records with
the peers' item codec: the drag check of the demo program reads it.

Start:  python3 -m peers.demo.drag_records --user U --item ID < records.json

records.json is the peer's record list (JSON array). The one output line is JSON:
{"acquires": n, "updates": [[x, y, z, angle], ...], "releases": [[x, y, z, angle], ...],
 "order": ["acquire" | "update" | "release", ...]}: the ASK_ACQUIRE (103) frames from the
user naming the item, then the position property (1) of each ASK_UPDATE_ITEM (112) for
the item and of each ASK_RELEASE (105) record of it, in arrival order (records without
property 1 give null).
"""

import argparse
import json
import sys

from peers import item_records

ASK_ACQUIRE, ASK_RELEASE, ASK_UPDATE_ITEM = 103, 105, 112
PROPERTY_POSITION = 1


def position(record_hex):
    try:
        record = item_records.decode_record(bytes.fromhex(record_hex))
    except (ValueError, item_records.RecordError):
        return None, None
    for entry in record.get("properties", []):
        prop = entry.get("property")
        if entry.get("id") == PROPERTY_POSITION and isinstance(prop, dict):
            return record.get("id"), prop.get("values")
    return record.get("id"), None


def summary(records, user, item):
    out = {"acquires": 0, "updates": [], "releases": [], "order": []}
    for r in records:
        if r.get("event") != "frame" or str(r.get("user")) != str(user):
            continue
        fields = r.get("fields") or {}
        if r.get("type") == ASK_ACQUIRE and item in (fields.get("m_itemsID") or []):
            out["acquires"] += 1
            out["order"].append("acquire")
        elif r.get("type") == ASK_UPDATE_ITEM and fields.get("m_itemID") == item:
            out["updates"].append(position(fields.get("data") or "")[1])
            out["order"].append("update")
        elif r.get("type") == ASK_RELEASE:
            rid, values = position(fields.get("item") or "")
            if rid == item:
                out["releases"].append(values)
                out["order"].append("release")
    return out


def main(argv=None):
    parser = argparse.ArgumentParser(description="One user's requests about one item, from the peer's records")
    parser.add_argument("--user", required=True, help="the user id as the records write it (decimal)")
    parser.add_argument("--item", required=True, type=int)
    options = parser.parse_args(argv)
    try:
        records = json.load(sys.stdin)
    except ValueError as error:
        sys.stderr.write("drag records: not JSON: %s\n" % error)
        return 1
    sys.stdout.write(json.dumps(summary(records, options.user, options.item)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
