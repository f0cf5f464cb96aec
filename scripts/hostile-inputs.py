#!/usr/bin/env python3
"""Runs meshreel-import on mutated copies of the importer's real-file fixtures.

scripts/hostile-inputs.py [--per-file N] [--seed S] [--binary PATH] [--viewer] [--keep DIR]

Each PLY, OBJ (with its material library), STL and OFF fixture is copied N times with a few
mutations each: bytes flipped, the file cut short, lines inserted, repeated or dropped, and
numbers made huge, negative or not numbers at all. Every copy is converted by the real program
afresh, under a 5 s limit and a 4 GiB address-space cap, and the script counts what a hostile
file must never cause: a signal, a run over the limit, a peak resident size over 1 GB, a
temporary .part file left behind. The offending copies are kept in DIR (build/hostile-inputs
by default). With --viewer, PATH is the viewer, which exports each copy to PNG frames (on the
display $DISPLAY names, or a private Xvfb of its own), and the VTK fixtures are mutated too.
Exits 1 when any was found.
"""

import argparse
import concurrent.futures
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURE_FOLDERS = ["tests/import/fixtures", "tests/import/vtk"]
EXTENSIONS = (".ply", ".obj", ".stl", ".off")
VTK_EXTENSIONS = (".vtk", ".vtp", ".vtu")
TIME_LIMIT_S = 5
ADDRESS_SPACE_CAP = 4 << 30
PEAK_LIMIT_BYTES = 1 << 30
HUGE_NUMBERS = [b"4294967296", b"4444444444", b"2147483648", b"-1", b"-2147483649", b"99999999999999999999999",
                b"1e308", b"-1e308", b"nan", b"inf", b"0", b"65535", b"255", b"4000000000"]


def flip_bytes(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        if data:
            data[rng.randrange(len(data))] = rng.randrange(256)
    return bytes(data)


def cut_short(data, rng):
    return data[:rng.randrange(len(data) + 1)]


def lines_of(data):
    return data.split(b"\n")


def insert_line(data, rng):
    lines = lines_of(data)
    line = rng.choice(lines) if rng.random() < 0.5 else bytes(rng.randrange(256) for _ in range(rng.randint(0, 40)))
    lines.insert(rng.randrange(len(lines) + 1), line)
    return b"\n".join(lines)


def repeat_line(data, rng):
    lines = lines_of(data)
    k = rng.randrange(len(lines))
    lines[k:k + 1] = [lines[k]] * rng.choice([2, 3, 100, 10000])
    return b"\n".join(lines)


def drop_line(data, rng):
    lines = lines_of(data)
    del lines[rng.randrange(len(lines))]
    return b"\n".join(lines)


def huge_number(data, rng):
    numbers = list(re.finditer(rb"-?\d+(\.\d+)?([eE][-+]?\d+)?", data))
    if not numbers:
        return flip_bytes(data, rng)
    match = rng.choice(numbers)
    return data[:match.start()] + rng.choice(HUGE_NUMBERS) + data[match.end():]


def binary_word(data, rng):
    # a 32-bit word anywhere set to a large count, as a flipped byte in a binary count makes it
    if len(data) < 4:
        return flip_bytes(data, rng)
    at = rng.randrange(len(data) - 3)
    word = rng.choice([0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x10000000, 43000000, 4000000000]).to_bytes(4, "little")
    return data[:at] + word + data[at + 4:]


MUTATIONS = [flip_bytes, cut_short, insert_line, repeat_line, drop_line, huge_number, huge_number, binary_word]


def mutate(data, rng):
    for _ in range(rng.randint(1, 3)):
        data = rng.choice(MUTATIONS)(data, rng)
    return data


def library_of(obj):
    match = re.search(rb"^\s*mtllib\s+(\S+)", obj, re.M)
    return match.group(1).decode("latin-1") if match else None


def fixtures(extensions):
    found = []
    for folder in FIXTURE_FOLDERS:
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            if name.lower().endswith(extensions):
                found.append(os.path.join(ROOT, folder, name))
    return found


def cap_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_CAP, ADDRESS_SPACE_CAP))


def run_program(binary, viewer, folder, input_name):
    """Returns (exit status or -signal, seconds, peak resident bytes, timed out)."""
    started = time.monotonic()
    out = os.path.join(folder, "out")
    command = [binary, os.path.join(folder, input_name), out]
    if viewer:
        os.makedirs(out, exist_ok=True)
        command = [binary, "--export", os.path.join(out, "f%d.png"), os.path.join(folder, input_name)]
    process = subprocess.Popen(command,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=cap_address_space)
    timed_out = False
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() - started > TIME_LIMIT_S:
            timed_out = True
            os.kill(process.pid, signal.SIGKILL)
            pid, status, usage = os.wait4(process.pid, 0)
            break
        time.sleep(0.002)
    process.returncode = 0  # waited for above
    code = -os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
    return code, time.monotonic() - started, usage.ru_maxrss * 1024, timed_out


def try_mutant(args, source, index):
    rng = random.Random(f"{args.seed}:{os.path.basename(source)}:{index}")
    with open(source, "rb") as file:
        original = file.read()
    folder = tempfile.mkdtemp(prefix="meshreel-hostile-")
    try:
        name = os.path.basename(source)
        with open(os.path.join(folder, name), "wb") as file:
            file.write(mutate(original, rng))
        library = library_of(original) if name.endswith(".obj") else None
        if library and os.path.exists(os.path.join(os.path.dirname(source), library)):
            with open(os.path.join(os.path.dirname(source), library), "rb") as file:
                text = file.read()
            with open(os.path.join(folder, library), "wb") as file:
                file.write(mutate(text, rng) if rng.random() < 0.5 else text)
        code, seconds, peak, timed_out = run_program(args.binary, args.viewer, folder, name)
        left = [entry for entry in os.listdir(os.path.join(folder, "out"))] if os.path.isdir(
            os.path.join(folder, "out")) else []
        parts = [entry for entry in left if ".part" in entry]
        faults = []
        if code < 0 and not timed_out:
            faults.append(f"signal {-code}")
        if timed_out:
            faults.append("over 5 s")
        if peak >= PEAK_LIMIT_BYTES:
            faults.append(f"peak {peak >> 20} MB")
        if parts:
            faults.append("left " + ", ".join(parts))
        if faults:
            kept = os.path.join(args.keep, f"{index}-{name}")
            os.makedirs(kept, exist_ok=True)
            for entry in os.listdir(folder):
                if entry != "out":
                    shutil.copy(os.path.join(folder, entry), kept)
        return name, code, seconds, peak, faults
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--per-file", type=int, default=250)
    parser.add_argument("--seed", default="meshreel")
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "meshreel-import"))
    parser.add_argument("--viewer", action="store_true")
    parser.add_argument("--keep", default=os.path.join(ROOT, "build", "hostile-inputs"))
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    shutil.rmtree(args.keep, ignore_errors=True)
    sources = fixtures(EXTENSIONS + (VTK_EXTENSIONS if args.viewer else ()))
    work = [(source, k) for source in sources for k in range(args.per_file)]
    results = []
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for result in pool.map(lambda item: try_mutant(args, *item), work):
            results.append(result)
            if result[4]:
                print(f"{result[0]}: {'; '.join(result[4])}", flush=True)
    codes = {}
    for _, code, _, _, _ in results:
        codes[code] = codes.get(code, 0) + 1
    faulty = sum(1 for result in results if result[4])
    print(f"{len(results)} mutants of {len(sources)} fixtures in {time.monotonic() - started:.0f} s; "
          f"exit codes {dict(sorted(codes.items()))}")
    print(f"signals {sum(1 for r in results if r[1] < 0 and 'over 5 s' not in r[4])}, "
          f"over {TIME_LIMIT_S} s {sum(1 for r in results if 'over 5 s' in r[4])}, "
          f"slowest {max(r[2] for r in results):.2f} s, peak resident {max(r[3] for r in results) >> 20} MB, "
          f".part left {sum(1 for r in results if any(f.startswith('left') for f in r[4]))}")
    print(f"{faulty} faulty mutants" + (f", kept in {args.keep}" if faulty else ""))
    return 1 if faulty else 0


if __name__ == "__main__":
    sys.exit(main())
