#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process comparisons of Vellu against the command-line tools its users have.

Every measurement starts a fresh process (warm file cache: one untimed round first),
the commands of one row run interleaved round by round, and the median wall time, the
ratio to the row's reference tool and the peak resident memory are printed. A row over
its target says MISSED.

    bench/compare.py [--cli build/vellu-cli] [--probe build/bench/bench_tree_search_probe]
                     [--base-cli OLD] [--base-probe OLD] [--sizes 10000,100000] [--runs 5]
                     [--ui-probe build/bench/bench_ui_flat_folder_probe] [--base-ui-probe OLD]
                     [--markdown docs/benchmarks.md] [--only grep,tree,ls,flat,crypt,new]

--base-cli/--base-probe/--base-ui-probe add a column for another build (the before of a change), measured
in the same run. The note trees are generated here, by this script's own rules (not by
the naming code under test), deterministically, and kept in --trees between runs.
"""
import argparse
import os
import shlex
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# ---------------------------------------------------------------- note trees

SYLLABLES = ["ka", "ri", "mo", "len", "tha", "vor", "es", "qui", "lan", "dor", "pe", "sa",
             "ul", "bri", "con", "mar", "ti", "ne", "gal", "ro", "fen", "is", "ba", "wen"]
COMMON = ("the of and to in is that for it as with was on be by this are from at or an "
          "have not but which one all were we when your can there use each she do how their "
          "if will up other about out many then them these so some her would make like him "
          "into time has look two more write go see number no way could people my than first "
          "water been call who oil its now find long down day did get come made may part over "
          "river meeting note budget review harbor lights plan draft").split()


def vocabulary(rng):
    words = list(COMMON)
    while len(words) < 3000:
        words.append("".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 4))))
    return words


def note_text(rng, words, low=1024, high=4096):
    size = rng.randint(low, high)
    lines = []
    total = 0
    while total < size:
        n = rng.randint(4, 14)
        # Zipf-like: common words far more often than the long tail.
        line = " ".join(words[min(int(rng.paretovariate(1.1)) - 1, len(words) - 1)]
                        if rng.random() < 0.7 else rng.choice(words) for _ in range(n))
        line = line[0].upper() + line[1:] + "."
        lines.append(line)
        total += len(line) + 2
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def make_tree(path, count, flat=False, seed=1):
    """count notes of 200 B to 4 KB in 10 x 10 folders two levels deep (or all in one
    folder). The notes are cut at line ends from a corpus of 16 MB made by the rules
    above, so that a million of them are written in a minute."""
    stamp = path + ".complete"  # beside the tree: no tool lists it
    if os.path.exists(stamp):
        return path
    shutil.rmtree(path, ignore_errors=True)
    rng = random.Random(seed * 1000003 + count)
    words = vocabulary(rng)
    corpus = bytearray()
    while len(corpus) < (16 << 20):
        corpus += note_text(rng, words)
    corpus = bytes(corpus)
    made = set()
    for i in range(count):
        folder = path if flat else os.path.join(
            path, "Area %02d" % (i % 10), "Topic %02d" % ((i // 10) % 10))
        if folder not in made:
            os.makedirs(folder, exist_ok=True)
            made.add(folder)
        start = corpus.find(b"\r\n", rng.randrange(len(corpus) - 8192)) + 2
        end = corpus.find(b"\r\n", start + rng.randint(200, 4096) - 2)
        with open(os.path.join(folder, "note %06d.txt" % i), "wb") as f:
            f.write(corpus[start:end + 2])
    open(stamp, "w").close()
    return path


def make_real_tree(path):
    """Real text any Debian machine holds: /usr/share/doc (gzip files decompressed), the
    English manual pages of /usr/share/man/man1..8 (decompressed) and /usr/include,
    each file as NAME.txt in its own folder path. Left out, so that every tool reads the
    same files: links, binary files (a NUL byte), text that is not UTF-8, hidden names
    and files over 4 MB."""
    stamp = path + ".complete"  # beside the tree: no tool lists it
    if os.path.exists(stamp):
        return path
    shutil.rmtree(path, ignore_errors=True)
    import gzip
    sources = [("doc", "/usr/share/doc"), ("include", "/usr/include")]
    sources += [("man/man%d" % n, "/usr/share/man/man%d" % n) for n in range(1, 9)]
    for name, top in sources:
        for folder, dirs, files in os.walk(top):
            dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                             and not os.path.islink(os.path.join(folder, d)))
            for f in sorted(files):
                src = os.path.join(folder, f)
                if f.startswith(".") or os.path.islink(src) or not os.path.isfile(src):
                    continue
                try:
                    with open(src, "rb") as h:
                        data = h.read((4 << 20) + 1)
                    if f.endswith(".gz"):
                        data = gzip.decompress(data)
                        f = f[:-3]
                    data.decode("utf-8")
                except (OSError, EOFError, ValueError, UnicodeDecodeError, gzip.BadGzipFile):
                    continue
                if not data or len(data) > (4 << 20) or b"\0" in data:
                    continue
                out = os.path.join(path, name, os.path.relpath(folder, top))
                os.makedirs(out, exist_ok=True)
                with open(os.path.join(out, f + ".txt"), "wb") as h:
                    h.write(data)
    open(stamp, "w").close()
    return path


# ---------------------------------------------------------------- measuring

def run_once(argv, env, stdin_data=None, pass_fds=(), setup=None, cwd=None, ok=(0, 1)):
    """Wall time and peak resident memory (MB) of one run. The peak comes from GNU time,
    a small parent: a child forked from this interpreter would inherit its high-water
    mark."""
    if setup:
        setup()
    with tempfile.NamedTemporaryFile("r", prefix="vellu-bench-rss-") as rss:
        wrapped = ["/usr/bin/time", "-f", "%M", "-o", rss.name] + argv
        start = time.perf_counter()
        proc = subprocess.Popen(wrapped, stdin=subprocess.PIPE if stdin_data is not None else
                                subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=env, pass_fds=pass_fds, cwd=cwd)
        if stdin_data is not None:
            try:
                proc.stdin.write(stdin_data)
            except BrokenPipeError:
                pass
            proc.stdin.close()
        err = proc.stderr.read().decode(errors="replace")
        proc.wait()
        elapsed = time.perf_counter() - start
        proc.stderr.close()
        if proc.returncode not in ok:
            raise RuntimeError("%s exited %d: %s" % (" ".join(argv), proc.returncode, err[:300]))
        lines = [l for l in rss.read().split() if l.isdigit()]
        peak = int(lines[-1]) / 1024.0 if lines else float("nan")
    return elapsed, peak


def first_line_once(argv, env):
    """Time until the first line of output arrives, as `| head -1` sees it; the
    process is then stopped."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env)
    line = proc.stdout.readline()
    elapsed = time.perf_counter() - start
    proc.kill()
    proc.wait()
    proc.stdout.close()
    if not line:
        raise RuntimeError("%s printed nothing" % " ".join(argv))
    return elapsed, float("nan")


class Cmd:
    """One command of a row. `results` turns its standard output into the set of notes it
    found (root-relative paths), so that the row can check that every command did the
    same work."""

    def __init__(self, label, argv, stdin_data=None, password=False, setup=None, ok=(0, 1),
                 first_line=False, results=None, shown=None, direct=False):
        self.label, self.argv, self.stdin_data = label, argv, stdin_data
        self.password, self.setup, self.ok = password, setup, ok
        self.first_line = first_line
        self.results, self.found = results, None
        self.shown = shown  # the command as the table names it
        self.direct = direct  # started by this interpreter itself, not through GNU time
        self.times, self.peaks = [], []

    def collect(self, env):
        if not self.results:
            return
        out = subprocess.run(self.argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env).stdout
        self.found = self.results(out)

    def run(self, env, record=True):
        fds = ()
        argv = self.argv
        if self.password:
            r, w = os.pipe()
            os.write(w, b"benchmark password\n")
            os.close(w)
            fds = (r,)
            argv = [a.replace("{FD}", str(r)) for a in argv]
        try:
            if self.first_line:
                t, peak = first_line_once(argv, env)
            elif self.direct:
                start = time.perf_counter()
                subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
                t, peak = time.perf_counter() - start, float("nan")
            else:
                t, peak = run_once(argv, env, self.stdin_data, fds, self.setup, ok=self.ok)
        finally:
            for fd in fds:
                os.close(fd)
        if record:
            self.times.append(t)
            self.peaks.append(peak)

    @property
    def median(self):
        return statistics.median(self.times)

    @property
    def peak(self):
        return max(self.peaks)


def measure(cmds, env, runs):
    for c in cmds:  # warm-up round, untimed; the result sets are taken here
        c.run(env, record=False)
        c.collect(env)
    for _ in range(runs):
        for c in cmds:  # interleaved: every command once per round
            c.run(env)
    return cmds


ROWS = []


def agreement(cmds):
    """'agree (N)' when every command that lists notes found the same N; else what
    differs."""
    listed = [c for c in cmds if c.found is not None]
    if len(listed) < 2:
        return "-"
    first = listed[0].found
    if all(c.found == first for c in listed):
        return "agree (%d)" % len(first)
    return "DIFFER (" + ", ".join("%s %d" % (c.label, len(c.found)) for c in listed) + ")"


def report(work, cmds, reference, target, memory_slack_mb=None, invert=False, absolute=None,
           section="", tree=""):
    """ratio = vellu / reference; invert: ratio = reference / vellu (throughput);
    absolute: ratio = vellu / that many seconds."""
    by = {c.label: c for c in cmds}
    vellu = by["vellu"]
    ref = by[reference]
    if absolute:
        ratio = vellu.median / absolute
    else:
        ratio = (ref.median / vellu.median) if invert else (vellu.median / ref.median)
    missed = ratio < target if invert else ratio > target
    mem_note = ""
    if memory_slack_mb is not None:
        limit = memory_slack_mb(ref.peak)
        if vellu.peak > limit:
            missed = True
            mem_note = " (memory over %.0f MB)" % limit
    agree = agreement(cmds)
    if agree.startswith("DIFFER"):
        missed = True
    cells = ["%s %.0f ms / %.0f MB" % (c.label, c.median * 1000, c.peak) for c in cmds]
    base = by.get("before")
    base_text = ""
    if base:
        if absolute:
            base_ratio = base.median / absolute
        else:
            base_ratio = (ref.median / base.median) if invert else (base.median / ref.median)
        base_text = "%.2fx" % base_ratio
    load = os.getloadavg()[0]
    line = "%-44s %s | ratio %.2fx (target %s%.2fx) | results %s | load %.1f%s%s" % (
        work, " | ".join(cells), ratio, ">=" if invert else "<=", target, agree, load,
        " MISSED" if missed else "", mem_note)
    print(line, flush=True)
    ROWS.append(dict(work=work, cmds=cmds, reference=reference, ratio=ratio, target=target,
                     invert=invert, missed=missed, base=base_text, mem=mem_note, agree=agree,
                     load=load, section=section, tree=tree))


def shown(cmd, trees):
    """The command as a shell would take it, with the trees' names for their folders."""
    text = cmd.shown or shlex.join(cmd.argv)
    for path, name in sorted(trees, key=lambda t: -len(t[0])):
        text = text.replace(path, name)
    return text


def markdown(path, header, trees):
    """Writes the tables between the generated-section markers of `path` (the whole
    file when it has none), one table per section."""
    out = [BEGIN, "", header, ""]
    sections = []
    for row in ROWS:
        if row["section"] not in sections:
            sections.append(row["section"])
    for section in sections:
        rows = [r for r in ROWS if r["section"] == section]
        loads = [r["load"] for r in rows]
        out += ["### " + section, "",
                "Load average (1 min) during the table: %.1f to %.1f." % (min(loads), max(loads)),
                "", "| work | vellu | before | reference command | reference | ratio (before) "
                "| target | peak MB vellu / ref | result sets | |",
                "|---|---|---|---|---|---|---|---|---|---|"]
        for r in rows:
            by = {c.label: c for c in r["cmds"]}
            v, ref, b = by["vellu"], by[r["reference"]], by.get("before")
            out.append("| %s | %.0f ms | %s | `%s` | %.0f ms | %.2fx (%s) | %s%.2fx | %.0f / %.0f "
                       "| %s | %s |" % (
                           r["work"].replace("|", "\\|"), v.median * 1000, "%.0f ms" % (b.median * 1000) if b else "-",
                           shown(ref, trees).replace("|", "\\|"), ref.median * 1000, r["ratio"],
                           r["base"] or "-", ">=" if r["invert"] else "<=", r["target"], v.peak,
                           ref.peak, r["agree"], ("MISSED" + r["mem"]) if r["missed"] else "met"))
        out.append("")
    out.append(END)
    text = "\n".join(out) + "\n"
    old = open(path).read() if os.path.exists(path) else ""
    if BEGIN in old and END in old:
        text = old[:old.index(BEGIN)] + text.rstrip("\n") + old[old.index(END) + len(END):]
    with open(path, "w") as f:
        f.write(text)


BEGIN = "<!-- generated by bench/compare.py: everything down to the end marker -->"
END = "<!-- end of the generated tables -->"


# ---------------------------------------------------------------- result sets

def under(root):
    """Paths printed by rg, grep and find (ROOT/...), made root-relative."""
    prefix = root.rstrip("/") + "/"

    def parse(out):
        return {l[len(prefix):] for l in out.decode("utf-8", "surrogateescape").splitlines()
                if l.startswith(prefix)}
    return parse


def vellu_listed(out):
    """vellu-cli prints PATH or PATH<TAB>HEADLINE; folders end with '/'."""
    return {l.split("\t", 1)[0].rstrip("/") for l in
            out.decode("utf-8", "surrogateescape").splitlines() if l}


# ---------------------------------------------------------------- the comparisons

GREP_CASES = [
    # name, pattern, ignore case
    ("no match", "zebrafinch", False),
    ("common word", "budget", False),
    ("-i phrase", "Harbor Lights Festival", True),
    ("alternation, no match", "walrus|quokka|narwhal", False),
]

# Real-world patterns over real text: literals, case-insensitive phrases, alternations in
# groups, classes with repeats, anchors, back-references and patterns without any
# literal a match must hold. name, pattern, ignore case, rg needs PCRE2 (-P).
REAL_CASES = [
    ("literal", "license", False, False),
    ("phrase", "GNU General Public License", False, False),
    ("-i phrase", "free software foundation", True, False),
    ("-i phrase, rare", "permission is hereby granted", True, False),
    ("no match", "zebrafinch", False, False),
    ("top-level alternation", "Debian|Ubuntu", False, False),
    ("grouped alternation", "(Debian|Ubuntu)", False, False),
    ("grouped alternation, versions", "(Debian|Ubuntu) [0-9]+\\.[0-9]+", False, False),
    ("grouped alternation, words", "(struct|union|enum) [a-z_]+ \\{", False, False),
    ("-i grouped alternation", "(linux|unix) (kernel|system)", True, False),
    ("alternation of markers", "TODO|FIXME|XXX", False, False),
    ("anchored alternation", "^(Package|Source|Version): ", False, False),
    ("hex define", "#define [A-Z_]+ 0x[0-9a-fA-F]+", False, False),
    ("anchored include", "^#include <[a-z/]+\\.h>", False, False),
    ("anchored man header", "^\\.TH [A-Z]+", False, False),
    ("URL", "https?://[a-z0-9.-]+\\.org", False, False),
    ("-i warning", "warning: .*deprecated", True, False),
    ("dates, no required literal", "[0-9]{4}-[0-9]{2}-[0-9]{2}", False, False),
    ("versions", "[0-9]+\\.[0-9]+\\.[0-9]+", False, False),
    ("capitals, no literal", "[A-Z]{6,} [A-Z]{6,}", False, False),
    ("line of digits, no literal", "^[0-9]+$", False, False),
    ("shell variable", "\\$[A-Z_]{3,}", False, False),
    ("back-reference", " ([a-z]+) \\1 ", False, True),
    ("back-reference, grouped words", "(foo|bar) \\1", False, True),
]


def vellu_cli(args, cli, root, extra):
    return [cli, "--root", root] + extra + args


def grep_cmds(args, root, pattern, icase, pcre=False, one_core=False):
    """vellu-cli grep -l against grep -rlE (one core) or rg -l (all threads), the same
    pattern over the same tree. rg needs PCRE2 for back-references."""
    i = ["-i"] if icase else []
    vel = ["grep", "-l"] + i + [pattern]
    one = ["taskset", "-c", "0"] if one_core else []
    cmds = [Cmd("vellu", one + vellu_cli(vel, args.cli, root, []), results=vellu_listed)]
    if args.base_cli:
        cmds.append(Cmd("before", one + vellu_cli(vel, args.base_cli, root, []),
                        results=vellu_listed))
    grep = one + ["grep", "-rl" + ("i" if icase else "") + "E", "-e", pattern, root]
    if one_core:
        cmds.append(Cmd("grep", grep, results=under(root)))
    else:
        rg = ["rg", "-l"] + (["-P"] if pcre else []) + i + ["-e", pattern, root]
        cmds.append(Cmd("rg", rg, results=under(root)))
    return cmds


def grep_rows(args, env, size, root, cases=None, section=None, tree=None):
    rg_mem = lambda ref_peak: ref_peak + 5
    tree = tree or "%dk" % (size // 1000)
    section = section or "grep -l over the generated %s tree" % tree
    for case in cases or [c + (False,) for c in GREP_CASES]:
        name, pattern, icase, pcre = case
        cmds = grep_cmds(args, root, pattern, icase, pcre)
        measure(cmds, env, args.runs)
        report("grep -l %s `%s`, %s" % (name, pattern, tree), cmds, "rg", 1.0, rg_mem,
               section=section, tree=tree)
        if size >= 1000000:
            continue  # GNU grep takes tens of seconds a run there
        cmds = grep_cmds(args, root, pattern, icase, pcre, one_core=True)
        measure(cmds, env, args.runs)
        report("grep -l %s `%s`, %s, one core" % (name, pattern, tree), cmds, "grep", 1.0,
               section=section, tree=tree)


def first_match_rows(args, env, size, root):
    vel = ["grep", "-l", "budget"]
    cmds = [Cmd("vellu", vellu_cli(vel, args.cli, root, []), first_line=True)]
    if args.base_cli:
        cmds.append(Cmd("before", vellu_cli(vel, args.base_cli, root, []), first_line=True))
    cmds += [Cmd("grep", ["grep", "-rlE", "budget", root], first_line=True),
             Cmd("rg", ["rg", "-l", "budget", root], first_line=True)]
    measure(cmds, env, args.runs)
    # An absolute target: the first result within 50 ms, whatever the others do.
    tree = "%dk" % (size // 1000)
    report("first match of grep -l, read as by head -1, %s (vs 50 ms)" % tree, cmds, "vellu",
           1.0, absolute=0.050, section="grep -l over the generated %s tree" % tree, tree=tree)


def window_rows(args, env, size, root):
    pattern = "Harbor Lights Festival"
    tree = "%dk" % (size // 1000)
    section = "grep -l over the generated %s tree" % tree
    cmds = [Cmd("vellu", [args.probe, root, pattern, "-i"], results=vellu_listed)]
    if args.base_probe:
        cmds.append(Cmd("before", [args.base_probe, root, pattern, "-i"], results=vellu_listed))
    cmds += [Cmd("rg", ["rg", "-li", "-e", pattern, root], results=under(root))]
    measure(cmds, env, args.runs)
    report("tree search (Ctrl+F, not found), %s" % tree, cmds, "rg", 1.0, section=section,
           tree=tree)
    # The quick filter and a virtual folder run the same pipeline as vellu-cli grep.
    vel = ["grep", "-i", "-l", pattern]
    cmds = [Cmd("vellu", vellu_cli(vel, args.cli, root, []), results=vellu_listed)]
    if args.base_cli:
        cmds.append(Cmd("before", vellu_cli(vel, args.base_cli, root, []), results=vellu_listed))
    cmds += [Cmd("rg", ["rg", "-li", "-e", pattern, root], results=under(root))]
    measure(cmds, env, args.runs)
    report("quick filter / virtual folder pipeline, %s" % tree, cmds, "rg", 1.0,
           section=section, tree=tree)


LIVE_CASES = [
    # name, words (the live filter keeps the notes holding every word, in any case)
    ("common word", ["budget"]),
    ("rare word", ["RARE"]),
    ("absent word", ["zebrafinch"]),
    ("two words", ["harbor", "meeting"]),
]


def fork_rows(args, env, size, root):
    """The same commands started by this interpreter directly and through GNU time (a
    parent that forks, as run_once does): what starting through such a parent adds."""
    tree = "%dk" % (size // 1000)
    section = "Started directly and through a forking parent, %s tree" % tree
    vel = vellu_cli(["grep", "-l", "zebrafinch"], args.cli, root, [])
    rg = ["rg", "-l", "-e", "zebrafinch", root]
    through = ["/usr/bin/time", "-f", "%M", "-o", "/dev/null"]
    for name, argv in (("vellu-cli grep -l", vel), ("rg -l", rg)):
        cmds = [Cmd("vellu", through + argv, direct=True, results=None),
                Cmd("direct", argv, direct=True)]
        measure(cmds, env, args.runs * 3)
        report("%s through /usr/bin/time, against started directly, %s" % (name, tree), cmds,
               "direct", 1.2, section=section, tree=tree)


def live_rows(args, env, size, root):
    """vellu-cli find (the live filter's run) against rg doing the same work: the notes
    that hold every word, case-insensitively (one rg per further word, over the notes the
    one before found)."""
    tree = "%dk" % (size // 1000)
    # A word of the long tail of this tree's vocabulary (make_tree's seed).
    rare = max(vocabulary(random.Random(1 * 1000003 + size))[2500:2600], key=len)
    for name, words in LIVE_CASES:
        words = [rare if w == "RARE" else w for w in words]
        cmds = [Cmd("vellu", vellu_cli(["find"] + words, args.cli, root, []),
                    results=vellu_listed)]
        if args.base_cli:
            cmds.append(Cmd("before", vellu_cli(["find"] + words, args.base_cli, root, []),
                            results=vellu_listed))
        line = "rg -l -i -F -e %s \"$0\"" % shlex.quote(words[0])
        for w in words[1:]:
            line += " | xargs -r -d '\\n' rg -l -i -F -e %s" % shlex.quote(w)
        # xargs exits 123 when one of its rg runs found nothing.
        cmds.append(Cmd("rg", ["sh", "-c", line, root], results=under(root),
                        shown=line.replace('"$0"', root), ok=(0, 1, 123)))
        measure(cmds, env, args.runs)
        report("find %s (%s), %s" % (" ".join(words), name, tree), cmds, "rg", 1.0,
               section="The live filter (vellu-cli find) over the generated %s tree" % tree,
               tree=tree)


def ls_rows(args, env, size, root, flat):
    # vellu-cli ls -R lists the folders and the notes; so does find below the root.
    tree = "%dk" % (size // 1000)
    section = "Listing the generated %s tree" % tree
    cmds = [Cmd("vellu", vellu_cli(["ls", "-R"], args.cli, root, []), results=vellu_listed)]
    if args.base_cli:
        cmds.append(Cmd("before", vellu_cli(["ls", "-R"], args.base_cli, root, []),
                        results=vellu_listed))
    cmds.append(Cmd("find", ["find", root, "-mindepth", "1"], results=under(root)))
    measure(cmds, env, args.runs)
    report("ls -R, %s" % tree, cmds, "find", 1.2, section=section, tree=tree)
    if not flat:
        return
    cmds = [Cmd("vellu", vellu_cli(["ls"], args.cli, flat, []), results=vellu_listed)]
    if args.base_cli:
        cmds.append(Cmd("before", vellu_cli(["ls"], args.base_cli, flat, []),
                        results=vellu_listed))
    cmds.append(Cmd("ls", ["ls", flat], results=lambda out: set(
        out.decode("utf-8", "surrogateescape").split("\n")) - {""}))
    measure(cmds, env, args.runs)
    report("expand a flat folder, %s" % tree, cmds, "ls", 1.2, section=section, tree=tree)


def flat_window_rows(args, env, size, flat):
    # The window itself: started over the flat folder as its root, until the tree with
    # the root expanded is painted; the probe then lists the root's notes.
    tree = "%dk" % (size // 1000)
    cmds = [Cmd("vellu", [args.ui_probe, flat], results=lambda out: set(
        out.decode("utf-8", "surrogateescape").split("\n")) - {""})]
    if args.base_ui_probe:
        cmds.append(Cmd("before", [args.base_ui_probe, flat], results=lambda out: set(
            out.decode("utf-8", "surrogateescape").split("\n")) - {""}))
    cmds.append(Cmd("ls", ["ls", flat], results=lambda out: set(
        out.decode("utf-8", "surrogateescape").split("\n")) - {""}))
    measure(cmds, env, args.runs)
    report("paint a flat folder in the window, %s" % tree, cmds, "ls", 1.2,
           memory_slack_mb=lambda ref: 400, section="The tree pane over a flat folder",
           tree=tree)


CRYPT_SECTION = "Encrypting, decrypting and capturing"


def crypt_rows(args, env, work):
    master = os.path.join(work, "master.txt")
    if not os.path.exists(master) or os.path.getsize(master) != 100 << 20:
        rng = random.Random(7)
        words = vocabulary(rng)
        with open(master, "wb") as f:
            written = 0
            while written < (100 << 20):
                chunk = note_text(rng, words)
                chunk = chunk[: (100 << 20) - written]
                f.write(chunk)
                written += len(chunk)
    roots = {}
    for who in ("vellu", "before", "openssl"):
        roots[who] = os.path.join(work, "crypt-" + who)

    def fresh(who, name):
        def setup():
            shutil.rmtree(roots[who], ignore_errors=True)
            os.makedirs(roots[who])
            shutil.copyfile(master, os.path.join(roots[who], name))
        return setup

    enc = ["--password-fd", "{FD}", "encrypt", "big.txt"]
    # The settings the runs use are new ones, which choose XC01: these rows are BF01's.
    enc_bf01 = ["--password-fd", "{FD}", "encrypt", "--format", "bf01", "big.txt"]
    cmds = [Cmd("vellu", [args.cli, "--root", roots["vellu"]] + enc_bf01, password=True,
                setup=fresh("vellu", "big.txt"), ok=(0,))]
    if args.base_cli:
        cmds.append(Cmd("before", [args.base_cli, "--root", roots["before"]] + enc_bf01,
                        password=True, setup=fresh("before", "big.txt"), ok=(0,)))
    src = os.path.join(roots["openssl"], "big.txt")
    # The whole command as a user would run it: read, encrypt, write, flush to disk,
    # remove the plain file. Blowfish lives in OpenSSL 3's legacy provider.
    cipher = 'openssl enc -provider legacy -provider default -bf-cbc -pbkdf2 -pass pass:x'
    cmds.append(Cmd("openssl", ["sh", "-c", cipher + ' -in "$0" -out "$0.enc" && sync "$0.enc" '
                                '&& rm "$0"', src], setup=fresh("openssl", "big.txt"), ok=(0,)))
    measure(cmds, env, args.runs)
    report("encrypt a 100 MB note (throughput)", cmds, "openssl", 0.70,
           lambda ref_peak: 2 * 100, invert=True, section=CRYPT_SECTION)
    # Decryption of the same note: each run starts from a fresh encrypted copy.
    sealed = os.path.join(work, "sealed")
    if not os.path.exists(os.path.join(sealed, "big.chi")):
        shutil.rmtree(sealed, ignore_errors=True)
        os.makedirs(sealed)
        shutil.copyfile(master, os.path.join(sealed, "big.txt"))
        Cmd("make", [args.cli, "--root", sealed] + enc_bf01, password=True, ok=(0,)).run(env, False)
        names = [n for n in os.listdir(sealed) if n.endswith(".chi")]
        os.rename(os.path.join(sealed, names[0]), os.path.join(sealed, "big.chi"))
    sealed_openssl = os.path.join(work, "sealed.enc")
    subprocess.run(["sh", "-c", cipher + ' -in "$0" -out "$1"', master, sealed_openssl], check=True)

    def fresh_sealed(who):
        def setup():
            shutil.rmtree(roots[who], ignore_errors=True)
            os.makedirs(roots[who])
            if who == "openssl":
                shutil.copyfile(sealed_openssl, os.path.join(roots[who], "big.enc"))
            else:
                shutil.copyfile(os.path.join(sealed, "big.chi"), os.path.join(roots[who], "big.chi"))
        return setup

    dec = ["--password-fd", "{FD}", "decrypt", "big.chi"]
    cmds = [Cmd("vellu", [args.cli, "--root", roots["vellu"]] + dec, password=True,
                setup=fresh_sealed("vellu"), ok=(0,))]
    if args.base_cli:
        cmds.append(Cmd("before", [args.base_cli, "--root", roots["before"]] + dec, password=True,
                        setup=fresh_sealed("before"), ok=(0,)))
    src = os.path.join(roots["openssl"], "big.enc")
    cmds.append(Cmd("openssl", ["sh", "-c", cipher + ' -d -in "$0" -out "$0.txt" && sync "$0.txt" '
                                '&& rm "$0"', src], setup=fresh_sealed("openssl"), ok=(0,)))
    measure(cmds, env, args.runs)
    report("decrypt a 100 MB note (throughput)", cmds, "openssl", 0.70,
           lambda ref_peak: 2 * 100, invert=True, section=CRYPT_SECTION)


def big_master(work, size):
    """A note of `size` bytes made of the 100 MB master text, for the XC01 throughput rows."""
    path = os.path.join(work, "master-%d.txt" % size)
    if os.path.exists(path) and os.path.getsize(path) == size:
        return path
    rng = random.Random(11)
    words = vocabulary(rng)
    with open(path, "wb") as f:
        written = 0
        while written < size:
            chunk = note_text(rng, words) * 64
            chunk = chunk[: size - written]
            f.write(chunk)
            written += len(chunk)
    return path


XC01_SECTION = "XC01 encrypted notes"
# Zeros over the whole file "$0" in 1 MiB blocks, flushed once, then the file removed.
WIPE = ('dd if=/dev/zero of="$0" bs=1M conv=notrunc,fsync status=none '
        'count=$(( ($(stat -c %s "$0") + 1048575) / 1048576 )) && rm "$0"')


def xc01_rows(args, env, work):
    """XC01: a 1 GB note through vellu-cli against openssl's ChaCha20 on the same file, and
    the window's tree search over 1,000 XC01 notes against the same notes in BF01."""
    size = 1 << 30
    master = big_master(work, size)
    roots = {who: os.path.join(work, "xc01-" + who) for who in ("vellu", "before", "openssl")}

    def fresh(who, source, name):
        def setup():
            shutil.rmtree(roots[who], ignore_errors=True)
            os.makedirs(roots[who])
            shutil.copyfile(source, os.path.join(roots[who], name))
        return setup

    enc = ["--password-fd", "{FD}", "encrypt", "--format", "xc01", "big.txt"]
    cipher = "openssl enc -chacha20 -pbkdf2 -pass pass:x"
    src = os.path.join(roots["openssl"], "big.txt")
    cmds = [Cmd("vellu", [args.cli, "--root", roots["vellu"]] + enc, password=True,
                setup=fresh("vellu", master, "big.txt"), ok=(0,)),
            Cmd("openssl", ["sh", "-c", cipher + ' -in "$0" -out "$0.enc" && sync "$0.enc" '
                            '&& rm "$0"', src], setup=fresh("openssl", master, "big.txt"), ok=(0,))]
    if args.base_cli:
        cmds.insert(1, Cmd("before", [args.base_cli, "--root", roots["before"]] + enc,
                           password=True, setup=fresh("before", master, "big.txt"), ok=(0,)))
    measure(cmds, env, args.runs)
    report("encrypt a 1 GB note in XC01 (throughput)", cmds, "openssl", 0.70,
           lambda ref_peak: 2 * 1024, invert=True, section=XC01_SECTION)
    # The same work as vellu-cli's: it also overwrites the plain file with zeros in 1 MiB
    # blocks and flushes that before removing it. (shred -n 0 -z, tried first, writes the
    # same zeros but took about 2.5 s more per GB here.)
    cmds = [Cmd("vellu", cmds[0].argv, password=True, setup=fresh("vellu", master, "big.txt"),
                ok=(0,)),
            Cmd("openssl+wipe", ["sh", "-c", cipher + ' -in "$0" -out "$0.enc" && sync "$0.enc" '
                                 '&& ' + WIPE, src],
                setup=fresh("openssl", master, "big.txt"), ok=(0,))]
    measure(cmds, env, args.runs)
    report("encrypt a 1 GB note in XC01, old file wiped by both", cmds, "openssl+wipe", 0.70,
           lambda ref_peak: 2 * 1024, invert=True, section=XC01_SECTION)

    sealed = os.path.join(work, "xc01-sealed")
    if not os.path.exists(os.path.join(sealed, "big.chi")):
        shutil.rmtree(sealed, ignore_errors=True)
        os.makedirs(sealed)
        shutil.copyfile(master, os.path.join(sealed, "big.txt"))
        Cmd("make", [args.cli, "--root", sealed] + enc, password=True, ok=(0,)).run(env, False)
        names = [n for n in os.listdir(sealed) if n.endswith(".chi")]
        os.rename(os.path.join(sealed, names[0]), os.path.join(sealed, "big.chi"))
    sealed_openssl = os.path.join(work, "xc01-sealed.enc")
    if not os.path.exists(sealed_openssl):
        subprocess.run(["sh", "-c", cipher + ' -in "$0" -out "$1"', master, sealed_openssl],
                       check=True)
    dec = ["--password-fd", "{FD}", "decrypt", "big.chi"]
    src = os.path.join(roots["openssl"], "big.enc")
    cmds = [Cmd("vellu", [args.cli, "--root", roots["vellu"]] + dec, password=True,
                setup=fresh("vellu", os.path.join(sealed, "big.chi"), "big.chi"), ok=(0,)),
            Cmd("openssl", ["sh", "-c", cipher + ' -d -in "$0" -out "$0.txt" && sync "$0.txt" '
                            '&& rm "$0"', src], setup=fresh("openssl", sealed_openssl, "big.enc"),
                ok=(0,))]
    if args.base_cli:
        cmds.insert(1, Cmd("before", [args.base_cli, "--root", roots["before"]] + dec,
                           password=True, setup=fresh("before", os.path.join(sealed, "big.chi"),
                                                      "big.chi"), ok=(0,)))
    measure(cmds, env, args.runs)
    report("decrypt a 1 GB note in XC01 (throughput)", cmds, "openssl", 0.70,
           lambda ref_peak: 2 * 1024, invert=True, section=XC01_SECTION)
    # vellu-cli overwrites the cipher file with zeros too before it removes it.
    cmds = [Cmd("vellu", cmds[0].argv, password=True,
                setup=fresh("vellu", os.path.join(sealed, "big.chi"), "big.chi"), ok=(0,)),
            Cmd("openssl+wipe", ["sh", "-c", cipher + ' -d -in "$0" -out "$0.txt" && sync '
                                 '"$0.txt" && ' + WIPE, src],
                setup=fresh("openssl", sealed_openssl, "big.enc"), ok=(0,))]
    measure(cmds, env, args.runs)
    report("decrypt a 1 GB note in XC01, old file wiped by both", cmds, "openssl+wipe", 0.70,
           lambda ref_peak: 2 * 1024, invert=True, section=XC01_SECTION)
    for who in roots:
        shutil.rmtree(roots[who], ignore_errors=True)

    # The same 1,000 notes encrypted once in each format; the search walks them all.
    trees = {}
    for fmt in ("xc01", "bf01"):
        tree = os.path.join(work, "encrypted-1000-" + fmt)
        if not os.path.exists(os.path.join(tree, ".made")):
            shutil.rmtree(tree, ignore_errors=True)
            shutil.copytree(make_tree(os.path.join(work, "tree-1000"), 1000), tree)
            Cmd("make", [args.cli, "--root", tree, "--password-fd", "{FD}", "encrypt",
                         "--format", fmt, "/"], password=True, ok=(0,)).run(env, False)
            open(os.path.join(tree, ".made"), "w").close()
        trees[fmt] = tree
    pattern = "Harbor Lights Festival"
    cmds = [Cmd("vellu", [args.probe, trees["xc01"], pattern, "-i", "--password-fd", "{FD}"],
                password=True),
            Cmd("bf01", [args.probe, trees["bf01"], pattern, "-i", "--password-fd", "{FD}"],
                password=True)]
    if args.base_probe:
        cmds.insert(1, Cmd("before", [args.base_probe, trees["xc01"], pattern, "-i",
                                      "--password-fd", "{FD}"], password=True))
    measure(cmds, env, args.runs)
    report("tree search over 1,000 encrypted notes, XC01 vs BF01", cmds, "bf01", 1.5,
           section=XC01_SECTION)
    # A session derives the XC01 key once (Argon2id, 64 MiB, 3 passes); ten searches of
    # one session show what each further search costs.
    cmds = [Cmd(c.label, c.argv + ["--searches", "10"], password=True) for c in cmds]
    measure(cmds, env, args.runs)
    report("10 tree searches of one session over 1,000 encrypted notes, XC01 vs BF01", cmds,
           "bf01", 1.5, section=XC01_SECTION)


def new_rows(args, env, work):
    data = "".join("%d\n" % i for i in range(1, 200001)).encode()
    root = os.path.join(work, "new-root")

    def setup():
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
    cmds = [Cmd("vellu", [args.cli, "--root", root, "new"], stdin_data=data, setup=setup)]
    if args.base_cli:
        cmds.append(Cmd("before", [args.base_cli, "--root", root, "new"], stdin_data=data,
                        setup=setup))
    cmds.append(Cmd("cat", ["sh", "-c", 'cat > "$0/copy.txt" && sync "$0/copy.txt"', root],
                    stdin_data=data, setup=setup))
    measure(cmds, env, max(1, args.runs // 2))
    # Linear means within a small factor of copying the bytes; quadratic is 1000x.
    report("new < seq 1 200000", cmds, "cat", 20.0, section=CRYPT_SECTION)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cli", default=os.path.join(ROOT, "build/vellu-cli"))
    p.add_argument("--probe", default=os.path.join(ROOT, "build/bench/bench_tree_search_probe"))
    p.add_argument("--base-cli")
    p.add_argument("--base-probe")
    p.add_argument("--ui-probe",
                   default=os.path.join(ROOT, "build/bench/bench_ui_flat_folder_probe"))
    p.add_argument("--base-ui-probe")
    p.add_argument("--sizes", default="10000,100000,1000000")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--big-runs", type=int, default=3,
                   help="runs per command on the 1M and the real-text trees")
    p.add_argument("--trees", default=os.path.join(tempfile.gettempdir(), "vellu-bench-trees"))
    p.add_argument("--markdown")
    p.add_argument("--only", default="grep,tree,live,fork,ls,flat,real,crypt,xc01,new",
                   help="comma-separated: grep (with first match), tree, live, fork, ls, "
                        "flat (the window over a flat folder), real, crypt, xc01, new")
    args = p.parse_args()
    only = set(args.only.split(","))
    for tool in ("grep", "rg", "find", "openssl", "dd", "taskset", "xargs", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit("missing %s (scripts/setup.sh installs it)" % tool)
    os.makedirs(args.trees, exist_ok=True)
    config = tempfile.mkdtemp(prefix="vellu-bench-config-")
    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_DATA_HOME=config,
               XDG_CACHE_HOME=config, LC_ALL="C.UTF-8")
    runs = args.runs
    trees = []
    try:
        sized = only & {"grep", "tree", "live", "fork", "ls"}
        for size in [int(s) for s in args.sizes.split(",") if s] if sized else []:
            args.runs = args.big_runs if size >= 1000000 else runs
            root = make_tree(os.path.join(args.trees, "tree-%d" % size), size)
            trees.append((root, "TREE-%dk" % (size // 1000)))
            if "grep" in only:
                grep_rows(args, env, size, root)
                first_match_rows(args, env, size, root)
            if "tree" in only:
                window_rows(args, env, size, root)
            if "live" in only:
                live_rows(args, env, size, root)
            if "fork" in only and size <= 10000:
                fork_rows(args, env, size, root)
            if "ls" in only:
                # The flat million is the tree pane's own work, measured by its benchmark.
                flat = make_tree(os.path.join(args.trees, "flat-%d" % size), size,
                                 flat=True) if size <= 100000 else None
                if flat:
                    trees.append((flat, "FLAT-%dk" % (size // 1000)))
                ls_rows(args, env, size, root, flat)
        for size in [int(s) for s in args.sizes.split(",") if s] if "flat" in only else []:
            args.runs = args.big_runs if size >= 1000000 else runs
            flat = make_tree(os.path.join(args.trees, "flat-%d" % size), size, flat=True)
            if (flat, "FLAT-%dk" % (size // 1000)) not in trees:
                trees.append((flat, "FLAT-%dk" % (size // 1000)))
            flat_window_rows(args, env, size, flat)
        args.runs = runs
        if "real" in only:
            args.runs = args.big_runs
            root = make_real_tree(os.path.join(args.trees, "real"))
            trees.append((root, "REAL"))
            grep_rows(args, env, 0, root, REAL_CASES, tree="real text",
                      section="grep -l over real text (REAL: %s)" % describe(root))
        args.runs = runs
        if "crypt" in only:
            crypt_rows(args, env, args.trees)
        if "xc01" in only:
            xc01_rows(args, env, args.trees)
        if "new" in only:
            new_rows(args, env, args.trees)
    finally:
        shutil.rmtree(config, ignore_errors=True)
    if args.markdown:
        header = ("Measured %s on %d cores, %d runs per command (%d on the 1M and real-text "
                  "trees), medians, by\n\n    bench/compare.py %s\n\nTREE-Nk is the generated tree "
                  "of N thousand notes (200 B to 4 KB, 10 x 10 folders), FLAT-Nk the same in "
                  "one folder, REAL the real-text tree (see its section), TREES the folder "
                  "that holds them. A result set \"agree (N)\" means every command of "
                  "the row listed the same N notes; a row whose sets differ is MISSED." % (
                      time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), os.cpu_count(), runs,
                      args.big_runs, " ".join(sys.argv[1:])))
        trees += [(args.cli, "vellu-cli"), (args.trees, "TREES")]
        markdown(args.markdown, header, trees)
    return 1 if any(r["missed"] for r in ROWS) else 0


def describe(root):
    files, size, folders = 0, 0, 0
    for _, dirs, names in os.walk(root):
        folders += len(dirs)
        for n in names:
            files += 1
            size += os.path.getsize(os.path.join(_, n))
    return ("/usr/share/doc with its gzip files decompressed, the manual pages of "
            "/usr/share/man/man1..8 decompressed and /usr/include, each file as NAME.txt; "
            "%d files, %d folders, %.0f MB" % (files, folders, size / 1e6))


if __name__ == "__main__":
    sys.exit(main())
