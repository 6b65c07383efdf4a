#!/usr/bin/env bash
# Installs what is missing, builds VELTOR Tromz (release), installs its FX pack for the user
# and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target VeltorTromz_Standalone veltor_install_fx_samples
# The studio's own risers and impacts go into the user's FX Samples folder, unless the user
# already keeps an FX catalogue there.
build/resources/veltor_install_fx_samples "build/VELTOR Tromz/Resources/FX Samples" || true
exec "build/VELTOR Tromz/VELTOR Tromz" "$@"
