#!/usr/bin/env python3
"""The hot paths' ratios from the benchmark results (one JSON file per program), in one table.

Each row: the figure, the counter measured against its reference in the same run, the limit
it must stay within, and the value (the median of the repetitions when there are several).
"""
import functools
import json
import pathlib
import re
import statistics
import sys

# (program, benchmark name pattern, counter, label, limit, at most (True) or at least (False))
ROWS = [
    ("bench_ciphers", r"BM_Scramble/variant:1/bytes:1400/", "x_memcpy", "scrambler base, 1400 B / memcpy", 3.0, True),
    ("bench_ciphers", r"BM_Scramble/variant:1/bytes:1400/", "x_chained", "scrambler base, 1400 B / chained loop", 0.1, True),
    ("bench_ciphers", r"BM_Scramble/variant:1/bytes:65536/", "x_memcpy", "scrambler base, 64 KiB / memcpy", 3.0, True),
    ("bench_ciphers", r"BM_Scramble/variant:1/bytes:65536/", "x_chained", "scrambler base, 64 KiB / chained loop", 0.1, True),
    ("bench_ciphers", r"BM_Scramble/variant:1/bytes:20/", "x_chained", "scrambler base, 20 B / chained loop", 0.5, True),
    ("bench_ciphers", r"BM_Scramble/variant:14/bytes:65536/", "x_memcpy", "scrambler 4 passes, 64 KiB / memcpy", 10.0, True),
    ("bench_ciphers", r"BM_AesEncrypt/bytes:1400/", "x_processdata", "AES-CBC encrypt, 1400 B / ProcessData", 1 / 0.85, True),
    ("bench_ciphers", r"BM_AesEncrypt/bytes:100/", "x_processdata", "AES-CBC encrypt, 100 B / ProcessData", 1 / 0.7, True),
    ("bench_ciphers", r"BM_AesDecrypt/bytes:1400/", "x_processdata", "AES-CBC decrypt, 1400 B / ProcessData", 1 / 0.85, True),
    ("bench_protocol", r"BM_ReadFromByte/22/0/", "x_memcpy", "ReadFromByte, 22 B keyless / memcpy", 20.0, True),
    ("bench_protocol", r"BM_ReadFromByte/22/0/", "allocs", "ReadFromByte, 22 B keyless, allocations", 1.0, True),
    ("bench_protocol", r"BM_ReadFromByte/1432/1/", "x_aes", "ReadFromByte, 1432 B keyed / AES decrypt", 1.3, True),
    ("bench_protocol", r"BM_ToByte/22/1/", "allocs", "ToByte, 22 B keyed, allocations", 1.0, True),
    ("bench_protocol", r"BM_Backlog/1/", "x_64k", "receive backlog, 10 MB / 64 KB per frame", 1.2, True),
    ("bench_olk_calls", r"BM_BoundConstMethod/manual", "x_raw", "bound const method / raw lua_CFunction", 2.0, True),
    ("bench_olk_calls", r"BM_BoundConstMethodFloor/", "x_floor", "bound const method / userdata method floor", 2.0, True),
    ("bench_olk_calls", r"BM_BoundConstMethodChecked/", "x_checked", "bound const method / checked hand-bound method", 2.0, True),
    ("bench_olk_calls", r"BM_PropertyRead/", "x_method", "bound property read / method call", 1.5, True),
    ("bench_demo_idle", r"BM_IdleAtDemoTable/", "cpu_share", "idle client at the demo table, share of a core", 0.01, True),
]


@functools.lru_cache(maxsize=None)
def runs_of(path):
    if not path.exists():
        return ()
    try:
        return tuple(json.loads(path.read_text()).get("benchmarks", []))
    except (OSError, ValueError) as error:
        # A program still running, or one that stopped half-way, leaves a partial file.
        print(f"{path}: unreadable ({error}); its rows count as not run", file=sys.stderr)
        return ()


def values(results, program, pattern, counter):
    runs = runs_of(results / f"{program}.json")
    return [r[counter] for r in runs
            if re.match(pattern, r.get("name", "")) and r.get("run_type") != "aggregate" and counter in r]


def main():
    results = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build-bench/results")
    print()
    print(f"{'figure':<48} {'value':>8} {'limit':>8}  runs  ok")
    for program, pattern, counter, label, limit, at_most in ROWS:
        found = values(results, program, pattern, counter)
        if not found:
            print(f"{label:<48} {'-':>8} {limit:>8.2f}     0  not run")
            continue
        value = statistics.median(found)
        ok = value <= limit if at_most else value >= limit
        print(f"{label:<48} {value:>8.3f} {limit:>8.2f} {len(found):>5}  {'yes' if ok else 'NO'}")


if __name__ == "__main__":
    main()
