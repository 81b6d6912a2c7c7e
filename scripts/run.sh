#!/usr/bin/env bash
# Installs what is needed, builds, and starts the simulator with the bundled
# sample route.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target mirtos
exec ./build/mirtos --sample
