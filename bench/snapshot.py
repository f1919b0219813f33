"""Writes what the library makes of the benchmark documents, to compare two builds.

For every benchmark document (bench_pages.py's, plus the sample document of examples/): the
document record as JSON, the plain text, the HTML, and per page a digest of its two rasters.
Run it with one build into one folder and with the other build into another, then compare:

    PYTHONPATH=build/before/python python bench/snapshot.py /tmp/before
    PYTHONPATH=build/dev/python python bench/snapshot.py /tmp/after
    python bench/snapshot.py --compare /tmp/before /tmp/after
"""
import contextlib
import filecmp
import hashlib
import io
import json
import pathlib
import sys
import tempfile

import numpy as np


def raster_digest(raster):
    if raster is None:
        return None
    a = np.ascontiguousarray(raster)
    return f"{a.dtype} {a.shape} {hashlib.sha256(a.tobytes()).hexdigest()}"


def documents():
    from bench_pages import DOCUMENTS, pdf_bytes

    for seed, (kind, pages) in enumerate(DOCUMENTS):
        yield kind, pdf_bytes(kind, pages, seed)
    sample = pathlib.Path(__file__).resolve().parents[1] / "examples"
    sys.path.insert(0, str(sample))
    import sample as sample_module

    with tempfile.TemporaryDirectory() as tmp:
        path = pathlib.Path(tmp) / "sample.pdf"
        sample_module.sample_pdf(str(path))
        yield "sample", path.read_bytes()


def write(folder):
    import tessarik.document as td

    folder.mkdir(parents=True, exist_ok=True)
    for name, data in documents():
        doc = td.Document(data)
        with contextlib.redirect_stdout(io.StringIO()):
            doc.parse()
        record = doc.json()
        # The generated PDFs carry a fresh ID each run, so their digest says nothing here.
        record["metadata"] = {k: v for k, v in record["metadata"].items() if k != "hash"}
        (folder / f"{name}.json").write_text(
            json.dumps(record, ensure_ascii=False, indent=1, sort_keys=False), encoding="utf-8")
        (folder / f"{name}.txt").write_text(doc.text, encoding="utf-8")
        (folder / f"{name}.html").write_text(doc.html(), encoding="utf-8")
        rasters = [[raster_digest(p.grid), raster_digest(p.binary)] for p in doc.pages]
        (folder / f"{name}.rasters.json").write_text(json.dumps(rasters, indent=1))
        doc.close()
        print(f"{name}: {len(rasters)} pages")


def compare(a, b):
    names = sorted({p.name for p in a.iterdir()} | {p.name for p in b.iterdir()})
    differing = [n for n in names if not (a / n).exists() or not (b / n).exists()
                 or not filecmp.cmp(a / n, b / n, shallow=False)]
    for n in differing:
        print(f"differs: {n}")
    print(f"{len(names) - len(differing)} of {len(names)} files identical")
    return 1 if differing else 0


def main(argv):
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
    if argv[:1] == ["--compare"] and len(argv) == 3:
        return compare(pathlib.Path(argv[1]), pathlib.Path(argv[2]))
    if len(argv) == 1:
        write(pathlib.Path(argv[0]))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
