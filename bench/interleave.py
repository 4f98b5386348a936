"""Times whole commands run by run in turn: each round runs every command once, in an order
that rotates from round to round, so that a machine that slows down or speeds up during the
measurement weighs on every command alike. Writes hyperfine's JSON layout for summary.py.

Usage: interleave.py --runs N --warmup N --export-json FILE NAME COMMAND [NAME COMMAND ...]
A command is split on spaces; its output is discarded and a failure stops the measurement.
With --fresh SOURCE COPY, COPY is replaced by a copy of the folder SOURCE before each run (for
runs that change their input in place), and the copy is flushed to storage, so that neither the
copying nor its write-back is timed."""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("--runs", type=int, required=True)
parser.add_argument("--warmup", type=int, default=3)
parser.add_argument("--export-json", required=True)
parser.add_argument("--fresh", nargs=2, metavar=("SOURCE", "COPY"))
parser.add_argument("pairs", nargs="+")
options = parser.parse_args()
if len(options.pairs) % 2:
    sys.exit("interleave.py: each command needs a name")
names = options.pairs[0::2]
commands = [c.split(" ") for c in options.pairs[1::2]]
devnull = os.open(os.devnull, os.O_WRONLY)


def run(argv):
    if options.fresh:
        source, copy = options.fresh
        subprocess.run(["rm", "-rf", copy], check=True)
        subprocess.run(["cp", "-a", source, copy], check=True)
        os.sync()
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"interleave.py: failed: {' '.join(argv)}")
    return elapsed


times = [[] for _ in commands]
for round_ in range(options.warmup + options.runs):
    for k in range(len(commands)):
        i = (round_ + k) % len(commands)
        elapsed = run(commands[i])
        if round_ >= options.warmup:
            times[i].append(elapsed)
results = [{"command": name, "median": statistics.median(t), "times": t}
           for name, t in zip(names, times)]
with open(options.export_json, "w") as out:
    json.dump({"results": results}, out)
