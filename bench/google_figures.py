#!/usr/bin/env python3
"""Runs the Google Benchmark programs of a build and prints one line per figure.

    bench/google_figures.py BUILD_DIR
"""
import csv
import io
import subprocess
import sys


def rows(program, *options):
    out = subprocess.run([program, "--benchmark_format=csv", *options], check=True,
                         capture_output=True, text=True).stdout
    return csv.DictReader(io.StringIO(out))


def main():
    build = sys.argv[1]
    for row in rows(build + "/bench/headless_bench", "--benchmark_min_time=1"):
        print("P5 headless throughput, 60-line tape with total and printout: %.0f tapes per second "
              "(%.1f us each)" % (float(row["items_per_second"]), float(row["cpu_time"]) / 1000))
    for row in rows(build + "/bench/roll_bench"):
        print("tape roll, calcmain %s (a roll of %.0f bytes): %.1f ms"
              % (row["label"].strip(), float(row["roll_bytes"]), float(row["cpu_time"])))
    for row in rows(build + "/bench/numbering_bench"):
        print("printing into a folder, %s: %.0f us" % (row["label"].strip(), float(row["real_time"])))
    for row in rows(build + "/bench/numeric_bench"):
        print('numbers, %s of "%s": %.1f ns per call, %s allocations'
              % (row["name"], row["label"].strip(), float(row["cpu_time"]), row["allocs/call"]))


if __name__ == "__main__":
    main()
