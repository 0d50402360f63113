#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Flushes to disk per note when a whole folder is encrypted or decrypted.

Runs `vellu-cli encrypt FOLDER` and `vellu-cli decrypt FOLDER` as whole processes on a
folder of notes under strace and counts every fsync, fdatasync, sync_file_range and
syncfs, split by what was flushed: note files, folders of the note store, and the rest
(the settings database). The same runs on a folder with one note more give the cost of
each additional note; over 2 flushes per note is MISSED. Wall times (without strace,
interleaved, medians) are printed beside the counts.

    bench/flushes.py [--cli build/vellu-cli] [--base-cli OLD] [--notes 1000] [--runs 3]

--base-cli adds the same measurements for another build (the before of a change).
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from compare import note_text, vocabulary  # noqa: E402  (the note generator of the benchmarks)

FLUSH = re.compile(r"^\d+\s+(fsync|fdatasync|sync_file_range|syncfs)\((\d+)<([^>]*)>")
TARGET = 2.0


def make_folder(path, count):
    rng = random.Random(count)
    words = vocabulary(rng)
    os.makedirs(path)
    for i in range(count):
        with open(os.path.join(path, "note %05d.txt" % i), "wb") as f:
            f.write(("Note %05d " % i).encode() + note_text(rng, words))


def password_fd():
    r, w = os.pipe()
    os.write(w, b"benchmark password\n")
    os.close(w)
    return r


def run(cli, root, verb, env, strace_out=None):
    """One whole `vellu-cli VERB Folder`; wall seconds."""
    fd = password_fd()
    argv = [cli, "--root", root, "--password-fd", str(fd), verb, "Folder"]
    if strace_out:
        argv = ["strace", "-f", "-y", "-qq", "-e", "trace=fsync,fdatasync,sync_file_range,syncfs",
                "-o", strace_out] + argv
    start = time.perf_counter()
    proc = subprocess.run(argv, env=env, pass_fds=(fd,), stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    os.close(fd)
    if proc.returncode != 0:
        raise RuntimeError("%s exited %d: %s" % (" ".join(argv), proc.returncode,
                                                 proc.stderr.decode(errors="replace")[:300]))
    return elapsed


def count(trace, root):
    notes = folders = other = 0
    with open(trace) as f:
        for line in f:
            m = FLUSH.match(line)
            if not m:
                continue
            path = m.group(3)
            if not path.startswith(root + "/") and path != root:
                other += 1
            elif os.path.isdir(path):
                folders += 1
            else:
                notes += 1
    return notes, folders, other


class Build:
    def __init__(self, label, cli):
        self.label, self.cli = label, cli
        self.times = {"encrypt": [], "decrypt": []}
        self.counts = {}


def prepare(work, label, masters, size, verb, cli, env):
    """A fresh root holding the folder in the state `verb` starts from."""
    root = os.path.join(work, "root-" + label)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    folder = os.path.join(root, "Folder")
    shutil.copytree(masters[size], folder)
    if verb == "decrypt":
        run(cli, root, "encrypt", env)
    return root


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cli", default=os.path.join(ROOT, "build/vellu-cli"))
    p.add_argument("--base-cli")
    p.add_argument("--notes", type=int, default=1000)
    p.add_argument("--runs", type=int, default=3)
    args = p.parse_args()
    if not shutil.which("strace"):
        sys.exit("missing strace (scripts/setup.sh installs it)")
    builds = [Build("vellu", args.cli)]
    if args.base_cli:
        builds.append(Build("before", args.base_cli))
    work = tempfile.mkdtemp(prefix="vellu-bench-flushes-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "config"), LC_ALL="C.UTF-8")
    failed = False
    try:
        sizes = (args.notes, args.notes + 1)
        masters = {}
        for n in sizes:
            masters[n] = os.path.join(work, "master-%d" % n)
            make_folder(masters[n], n)
        # The settings are created by a first run; the counts are of later ones.
        for b in builds:
            run(b.cli, prepare(work, b.label, masters, args.notes + 1, "encrypt", b.cli, env),
                "encrypt", env)
        # Counts: one traced run per build, verb and size.
        for b in builds:
            for verb in ("encrypt", "decrypt"):
                for n in sizes:
                    root = prepare(work, b.label, masters, n, verb, b.cli, env)
                    trace = os.path.join(work, "trace")
                    run(b.cli, root, verb, env, trace)
                    b.counts[verb, n] = count(trace, os.path.realpath(root))
        # Times: interleaved, untraced.
        for _ in range(args.runs):
            for verb in ("encrypt", "decrypt"):
                for b in builds:
                    root = prepare(work, b.label, masters, args.notes, verb, b.cli, env)
                    b.times[verb].append(run(b.cli, root, verb, env))
        n = args.notes
        for verb in ("encrypt", "decrypt"):
            for b in builds:
                notes, folders, other = b.counts[verb, n]
                total = notes + folders + other
                more = sum(b.counts[verb, n + 1]) - total
                missed = more > TARGET
                failed |= missed and b.label == "vellu"
                print("%-7s %s a folder of %d notes: %d flushes (%.3f per note: note files %d, "
                      "folders %d, settings %d) | each further note %d (target <= %.0f)%s | "
                      "%.0f ms median" % (b.label, verb, n, total, total / n, notes, folders, other,
                                          more, TARGET, " MISSED" if missed else "",
                                          statistics.median(b.times[verb]) * 1000), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
