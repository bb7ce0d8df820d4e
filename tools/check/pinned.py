"""Timing beside a reference on a shared machine: the process (and every child it
starts) is pinned to one core, and the engine's benchmark and the reference run in
turn, several rounds, so that both see the same load. Each side is timed by the
wall clock and by the processor time it used (under load the wall clock also
counts the time the core spent on other programs); the medians of the per-round
ratios are reported.

    import pinned
    cpu = pinned.pin()                       # the core: VM_BENCH_CPU, else the last allowed
    pairs = pinned.rounds(bench, "BM_X", lambda: pinned.timed(fn))   # or pinned.timed_cmd(cmd)
    pinned.report("label", pairs, "reference", "0.5")
"""
import json
import os
import statistics
import subprocess
import time


def pin():
    """Pins this process to one core (VM_BENCH_CPU, else the highest allowed) and
    answers it."""
    allowed = sorted(os.sched_getaffinity(0))
    cpu = int(os.environ.get("VM_BENCH_CPU", allowed[-1]))
    os.sched_setaffinity(0, {cpu})
    return cpu


def engine(bench, name):
    """(wall ms, processor ms) of one run of one benchmark of bench, and its record."""
    out = subprocess.run([bench, "--benchmark_filter=^%s$" % name, "--benchmark_format=json",
                          "--benchmark_repetitions=1"], check=True, stdout=subprocess.PIPE, text=True).stdout
    run = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"][0]
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run.get("time_unit", "ns")]
    return (run["real_time"] * unit, run["cpu_time"] * unit), run


def timed(fn):
    """(wall ms, processor ms) of fn() in this process."""
    w, c = time.perf_counter(), time.process_time()
    fn()
    return ((time.perf_counter() - w) * 1000, (time.process_time() - c) * 1000)


def timed_cmd(cmd, stdout=subprocess.DEVNULL):
    """(wall ms, processor ms) of a command, and its peak resident memory in KB
    (which counts this process's pages as well: see peak_kb)."""
    w = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=stdout)
    _, status, usage = os.wait4(p.pid, 0)
    if status:
        raise SystemExit("%s failed" % cmd[0])
    return ((time.perf_counter() - w) * 1000, (usage.ru_utime + usage.ru_stime) * 1000), usage.ru_maxrss


def peak_kb(cmd):
    """The peak resident memory (KB) of a command, measured by /usr/bin/time: a child
    forked from this process would count this process's pages as well."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, check=True, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True).stderr
    return int(out.strip().splitlines()[-1])


def rounds(bench, name, reference, count=None):
    """count rounds (VM_BENCH_ROUNDS, default 7) of the engine's benchmark and
    reference() (answering (wall ms, processor ms)), in turn."""
    count = count or int(os.environ.get("VM_BENCH_ROUNDS", "7"))
    out = []
    for _ in range(count):
        ours, _ = engine(bench, name)
        out.append((ours, reference()))
    return out


def report(label, pairs, reference_name, target):
    """Prints the medians; answers the median ratio of processor times."""
    med = statistics.median
    line = []
    for k, what in ((0, "wall"), (1, "processor")):
        ratios = sorted(a[k] / b[k] for a, b in pairs)
        line.append("%s: engine %.1f ms, %s %.1f ms, ratio %.3f (%.3f-%.3f)" % (
            what, med(a[k] for a, _ in pairs), reference_name, med(b[k] for _, b in pairs), med(ratios),
            ratios[0], ratios[-1]))
    print("%s (medians of %d rounds; target at most %s)\n  %s\n  %s" % (label, len(pairs), target, line[0], line[1]))
    return med(a[1] / b[1] for a, b in pairs)
