"""Prints each command of a hyperfine JSON export: median, slowest, runs, and, where a command
named "<baseline>, <what>" exists for a command "<build>, <what>", the ratio of the medians."""
import json
import sys

results = json.load(open(sys.argv[1]))["results"]
baseline = sys.argv[2] if len(sys.argv) > 2 else None
medians = {r["command"]: r["median"] for r in results}
for r in results:
    t = [x * 1000 for x in r["times"]]
    line = "  %-40s median %6.1f ms  slowest %6.1f ms  (%d runs)" % (
        r["command"], r["median"] * 1000, max(t), len(t))
    build, _, what = r["command"].partition(", ")
    base = medians.get(f"{baseline}, {what}")
    if baseline and what and build != baseline and base:
        line += "  %.2fx %s" % (r["median"] / base, baseline)
    print(line)
