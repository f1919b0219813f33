"""Damaged PDFs: every one is parsed or refused with a Python exception, none ends the process.

A fixed seed makes byte-mutated copies of the test PDFs. Child processes open and parse them,
many per child; each child writes the name of an input before it starts on it, so a child
that dies is charged to the input it was working on, and the run goes on after it.
"""
import os
import random
import subprocess
import sys

import pdfs

SEED = 20240611
MUTANTS = 300
PER_CHILD = 60

CHILD = r"""
import sys
import tessarik.document as td

with open(sys.argv[1], "a", buffering=1) as progress:
    for path in sys.argv[2:]:
        progress.write(path + "\n")
        try:
            doc = td.Document(path)
            doc.parse()
            doc.json()
        except Exception:
            pass
"""


def mutate(data, rng):
    data = bytearray(data)
    kind = rng.randrange(5)
    if kind == 0:  # scattered bytes
        for _ in range(rng.randint(1, 20)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == 1:  # a run of noise
        start = rng.randrange(len(data))
        data[start:start + rng.randint(1, 64)] = rng.randbytes(rng.randint(1, 64))
    elif kind == 2:  # cut short
        del data[rng.randrange(1, len(data)):]
    elif kind == 3:  # a slice lost
        start = rng.randrange(len(data))
        del data[start:start + rng.randint(1, 200)]
    else:  # digits changed: lengths, offsets, coordinates, object numbers
        digits = [i for i, b in enumerate(data) if 0x30 <= b <= 0x39]
        for i in rng.sample(digits, min(len(digits), rng.randint(1, 8))):
            data[i] = rng.choice(b"0123456789-")
    return bytes(data)


def mutants(directory):
    sources = [pdfs.pages_pdf(), pdfs.layout_pdf(), pdfs.hidden_text_pdf(), pdfs.cropped_pdf(),
               pdfs.encrypted_pdf()]
    rng = random.Random(SEED)
    paths = []
    for number in range(MUTANTS):
        path = directory / f"mutant-{number:03d}.pdf"
        path.write_bytes(mutate(rng.choice(sources), rng))
        paths.append(str(path))
    return paths


def run_children(paths, directory):
    """Runs the child over all paths; returns [(path, how it ended, stderr tail)] of deaths."""
    failures = []
    remaining = list(paths)
    while remaining:
        batch = remaining[:PER_CHILD]
        progress = directory / f"progress-{len(paths) - len(remaining)}"
        done = subprocess.run([sys.executable, "-c", CHILD, str(progress), *batch],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              env=os.environ, timeout=300)
        started = progress.read_text().splitlines() if progress.exists() else []
        if done.returncode == 0:
            remaining = remaining[len(batch):]
            continue
        how = (f"signal {-done.returncode}" if done.returncode < 0
               else f"exit status {done.returncode}")
        culprit = started[-1] if started else batch[0]
        failures.append((culprit, how, done.stderr.decode(errors="replace")[-2000:]))
        remaining = remaining[max(len(started), 1):]
    return failures


def test_damaged_pdfs_parse_or_raise(td, tmp_path):
    failures = run_children(mutants(tmp_path), tmp_path)
    assert not failures, f"seed {SEED}: " + "\n".join(
        f"{path} ended by {how}\n{err}" for path, how, err in failures)
