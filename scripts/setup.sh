#!/usr/bin/env bash
# Installs everything tessarik needs on a fresh Debian machine, builds and installs the
# package, then runs it on a sample document.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    g++ cmake ninja-build \
    libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libgtest-dev \
    libreoffice-writer-nogui
python3 -m pip install --quiet "pybind11>=3.0.2,<4" scikit-build-core
python3 -m pip install --quiet ".[test]"
# The tests' real OCR engine: RapidOCR runs the OCR engine's PP-OCR models on ONNX Runtime and
# ships them in its wheel. It is installed without its declared opencv-python, which would put a
# second cv2 over opencv-python-headless's (and needs the desktop GL library); what else it
# needs comes first.
# Its releases run on Python 3.12 at the most; on a later Python that test is skipped.
if python3 -c 'import sys; sys.exit(sys.version_info >= (3, 13))'; then
    python3 -m pip install --quiet onnxruntime pyclipper shapely PyYAML six tqdm
    python3 -m pip install --quiet --no-deps "rapidocr-onnxruntime>=1.4.4,<1.5"
fi
python3 examples/sample.py
