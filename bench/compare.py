#!/usr/bin/env python3
"""Whole-process comparisons of Vellu against the command-line tools its users have.

Every measurement starts a fresh process (warm file cache: one untimed round first),
the commands of one row run interleaved round by round, and the median wall time, the
ratio to the row's reference tool and the peak resident memory are printed. A row over
its target says MISSED.

    bench/compare.py [--cli build/vellu-cli] [--probe build/bench/bench_tree_search_probe]
                     [--base-cli OLD] [--base-probe OLD] [--sizes 10000,100000] [--runs 5]
                     [--markdown docs/benchmarks.md] [--only grep,tree,ls,crypt,new]

--base-cli/--base-probe add a column for another build (the before of a change), measured
in the same run. The note trees are generated here, by this script's own rules (not by
the naming code under test), deterministically, and kept in --trees between runs.
"""
import argparse
import os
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


def note_text(rng, words):
    size = rng.randint(1024, 4096)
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
    """count notes in 10 x 10 folders two levels deep (or all in one folder)."""
    stamp = os.path.join(path, ".complete")
    if os.path.exists(stamp):
        return path
    shutil.rmtree(path, ignore_errors=True)
    rng = random.Random(seed * 1000003 + count)
    words = vocabulary(rng)
    for i in range(count):
        folder = path if flat else os.path.join(
            path, "Area %02d" % (i % 10), "Topic %02d" % ((i // 10) % 10))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "note %06d.txt" % i), "wb") as f:
            f.write(note_text(rng, words))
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
    def __init__(self, label, argv, stdin_data=None, password=False, setup=None, ok=(0, 1),
                 first_line=False):
        self.label, self.argv, self.stdin_data = label, argv, stdin_data
        self.password, self.setup, self.ok = password, setup, ok
        self.first_line = first_line
        self.times, self.peaks = [], []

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
    for c in cmds:  # warm-up round, untimed
        c.run(env, record=False)
    for _ in range(runs):
        for c in cmds:  # interleaved: every command once per round
            c.run(env)
    return cmds


ROWS = []


def report(work, cmds, reference, target, memory_slack_mb=None, invert=False, absolute=None):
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
    cells = ["%s %.0f ms / %.0f MB" % (c.label, c.median * 1000, c.peak) for c in cmds]
    base = by.get("before")
    base_text = ""
    if base:
        if absolute:
            base_ratio = base.median / absolute
        else:
            base_ratio = (ref.median / base.median) if invert else (base.median / ref.median)
        base_text = "%.2fx" % base_ratio
    line = "%-44s %s | ratio %.2fx (target %s%.2fx)%s%s" % (
        work, " | ".join(cells), ratio, ">=" if invert else "<=", target,
        " MISSED" if missed else "", mem_note)
    print(line, flush=True)
    ROWS.append((work, cmds, reference, ratio, target, invert, missed, base_text, mem_note))


def markdown(path, header):
    out = [header, "", "| work | vellu | before | reference | ratio (before) | target | peak MB vellu / ref | |",
           "|---|---|---|---|---|---|---|---|"]
    for work, cmds, reference, ratio, target, invert, missed, base_text, mem_note in ROWS:
        by = {c.label: c for c in cmds}
        v, ref, b = by["vellu"], by[reference], by.get("before")
        out.append("| %s | %.0f ms | %s | %s %.0f ms | %.2fx (%s) | %s%.2fx | %.0f / %.0f | %s |" % (
            work, v.median * 1000, "%.0f ms" % (b.median * 1000) if b else "-", reference,
            ref.median * 1000, ratio, base_text or "-", ">=" if invert else "<=", target,
            v.peak, ref.peak, ("MISSED" + mem_note) if missed else "met"))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


# ---------------------------------------------------------------- the comparisons

GREP_CASES = [
    # name, pattern, ignore case
    ("no match", "zebrafinch", False),
    ("common word", "budget", False),
    ("-i phrase", "Harbor Lights Festival", True),
    ("alternation, no match", "walrus|quokka|narwhal", False),
]


def vellu_cli(args, cli, root, extra):
    return [cli, "--root", root] + extra + args


def grep_rows(args, env, size, root):
    rg_mem = lambda ref_peak: ref_peak + 5
    for name, pattern, icase in GREP_CASES:
        i = ["-i"] if icase else []
        vel = ["grep", "-l"] + i + [pattern]
        cmds = [Cmd("vellu", vellu_cli(vel, args.cli, root, []))]
        if args.base_cli:
            cmds.append(Cmd("before", vellu_cli(vel, args.base_cli, root, [])))
        cmds += [Cmd("grep", ["grep", "-rl" + ("i" if icase else "") + "E", pattern, root]),
                 Cmd("rg-j1", ["rg", "-l", "-j1"] + i + [pattern, root]),
                 Cmd("rg", ["rg", "-l"] + i + [pattern, root])]
        measure(cmds, env, args.runs)
        report("grep -l %s, %dk" % (name, size // 1000), cmds, "rg", 1.0, rg_mem)
        one = ["taskset", "-c", "0"]
        cmds = [Cmd("vellu", one + vellu_cli(vel, args.cli, root, []))]
        if args.base_cli:
            cmds.append(Cmd("before", one + vellu_cli(vel, args.base_cli, root, [])))
        cmds.append(Cmd("grep", one + ["grep", "-rl" + ("i" if icase else "") + "E", pattern, root]))
        measure(cmds, env, args.runs)
        report("grep -l %s, %dk, one core" % (name, size // 1000), cmds, "grep", 1.0)


def first_match_rows(args, env, size, root):
    vel = ["grep", "-l", "budget"]
    cmds = [Cmd("vellu", vellu_cli(vel, args.cli, root, []), first_line=True)]
    if args.base_cli:
        cmds.append(Cmd("before", vellu_cli(vel, args.base_cli, root, []), first_line=True))
    cmds += [Cmd("grep", ["grep", "-rlE", "budget", root], first_line=True),
             Cmd("rg", ["rg", "-l", "budget", root], first_line=True)]
    measure(cmds, env, args.runs)
    # An absolute target: the first result within 50 ms, whatever the others do.
    report("first match of grep -l, read as by head -1, %dk (vs 50 ms)" % (size // 1000), cmds, "vellu",
           1.0, absolute=0.050)


def window_rows(args, env, size, root):
    pattern = "Harbor Lights Festival"
    cmds = [Cmd("vellu", [args.probe, root, pattern, "-i"])]
    if args.base_probe:
        cmds.append(Cmd("before", [args.base_probe, root, pattern, "-i"]))
    cmds += [Cmd("grep", ["grep", "-rliE", pattern, root]), Cmd("rg", ["rg", "-li", pattern, root])]
    measure(cmds, env, args.runs)
    report("tree search (Ctrl+F, not found), %dk" % (size // 1000), cmds, "rg", 1.0)
    # The quick filter and a virtual folder run the same pipeline as vellu-cli grep.
    vel = ["grep", "-i", "-l", pattern]
    cmds = [Cmd("vellu", vellu_cli(vel, args.cli, root, []))]
    if args.base_cli:
        cmds.append(Cmd("before", vellu_cli(vel, args.base_cli, root, [])))
    cmds += [Cmd("rg", ["rg", "-li", pattern, root])]
    measure(cmds, env, args.runs)
    report("quick filter / virtual folder pipeline, %dk" % (size // 1000), cmds, "rg", 1.0)


def ls_rows(args, env, size, root, flat):
    cmds = [Cmd("vellu", vellu_cli(["ls", "-R"], args.cli, root, []))]
    if args.base_cli:
        cmds.append(Cmd("before", vellu_cli(["ls", "-R"], args.base_cli, root, [])))
    cmds.append(Cmd("find", ["find", root]))
    measure(cmds, env, args.runs)
    report("ls -R, %dk" % (size // 1000), cmds, "find", 1.2)
    cmds = [Cmd("vellu", vellu_cli(["ls"], args.cli, flat, []))]
    if args.base_cli:
        cmds.append(Cmd("before", vellu_cli(["ls"], args.base_cli, flat, [])))
    cmds.append(Cmd("ls", ["ls", flat]))
    measure(cmds, env, args.runs)
    report("expand a flat folder, %dk" % (size // 1000), cmds, "ls", 1.2)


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
        cmds.append(Cmd("before", [args.base_cli, "--root", roots["before"]] + enc, password=True,
                        setup=fresh("before", "big.txt"), ok=(0,)))
    src = os.path.join(roots["openssl"], "big.txt")
    # The whole command as a user would run it: read, encrypt, write, flush to disk,
    # remove the plain file. Blowfish lives in OpenSSL 3's legacy provider.
    cipher = 'openssl enc -provider legacy -provider default -bf-cbc -pbkdf2 -pass pass:x'
    cmds.append(Cmd("openssl", ["sh", "-c", cipher + ' -in "$0" -out "$0.enc" && sync "$0.enc" '
                                '&& rm "$0"', src], setup=fresh("openssl", "big.txt"), ok=(0,)))
    measure(cmds, env, args.runs)
    report("encrypt a 100 MB note (throughput)", cmds, "openssl", 0.70,
           lambda ref_peak: 2 * 100, invert=True)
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
           lambda ref_peak: 2 * 100, invert=True)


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


def xc01_rows(args, env, work):
    """XC01: a 1 GB note through vellu-cli against openssl's ChaCha20 on the same file, and
    the window's tree search over 1,000 XC01 notes against the same notes in BF01."""
    size = 1 << 30
    master = big_master(work, size)
    roots = {who: os.path.join(work, "xc01-" + who) for who in ("vellu", "openssl")}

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
    measure(cmds, env, args.runs)
    report("encrypt a 1 GB note in XC01 (throughput)", cmds, "openssl", 0.70,
           lambda ref_peak: 2 * 1024, invert=True)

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
    measure(cmds, env, args.runs)
    report("decrypt a 1 GB note in XC01 (throughput)", cmds, "openssl", 0.70,
           lambda ref_peak: 2 * 1024, invert=True)
    for who in ("vellu", "openssl"):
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
    measure(cmds, env, args.runs)
    report("tree search over 1,000 encrypted notes, XC01 vs BF01", cmds, "bf01", 1.5)
    # A session derives the XC01 key once (Argon2id, 64 MiB, 3 passes); ten searches of
    # one session show what each further search costs.
    cmds = [Cmd(c.label, c.argv + ["--searches", "10"], password=True) for c in cmds]
    measure(cmds, env, args.runs)
    report("10 tree searches of one session over 1,000 encrypted notes, XC01 vs BF01", cmds,
           "bf01", 1.5)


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
    report("new < seq 1 200000", cmds, "cat", 20.0)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cli", default=os.path.join(ROOT, "build/vellu-cli"))
    p.add_argument("--probe", default=os.path.join(ROOT, "build/bench/bench_tree_search_probe"))
    p.add_argument("--base-cli")
    p.add_argument("--base-probe")
    p.add_argument("--sizes", default="10000,100000")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--trees", default=os.path.join(tempfile.gettempdir(), "vellu-bench-trees"))
    p.add_argument("--markdown")
    p.add_argument("--only", default="grep,tree,ls,crypt,xc01,new",
                   help="comma-separated: grep (with first match), tree, ls, crypt, xc01, new")
    args = p.parse_args()
    only = set(args.only.split(","))
    for tool in ("grep", "rg", "find", "openssl", "taskset", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit("missing %s (scripts/setup.sh installs it)" % tool)
    os.makedirs(args.trees, exist_ok=True)
    config = tempfile.mkdtemp(prefix="vellu-bench-config-")
    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_DATA_HOME=config, LC_ALL="C.UTF-8")
    try:
        for size in [int(s) for s in args.sizes.split(",")] if only & {"grep", "tree", "ls"} else []:
            root = make_tree(os.path.join(args.trees, "tree-%d" % size), size)
            if "grep" in only:
                grep_rows(args, env, size, root)
                first_match_rows(args, env, size, root)
            if "tree" in only:
                window_rows(args, env, size, root)
            if "ls" in only:
                flat = make_tree(os.path.join(args.trees, "flat-%d" % size), size, flat=True)
                ls_rows(args, env, size, root, flat)
        if "crypt" in only:
            crypt_rows(args, env, args.trees)
        if "xc01" in only:
            xc01_rows(args, env, args.trees)
        if "new" in only:
            new_rows(args, env, args.trees)
    finally:
        shutil.rmtree(config, ignore_errors=True)
    if args.markdown:
        markdown(args.markdown, "Measured %s on %d cores, %d runs per command, medians." % (
            time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), os.cpu_count(), args.runs))
    return 1 if any(r[6] for r in ROWS) else 0


if __name__ == "__main__":
    sys.exit(main())
