#!/usr/bin/env bash
# Installs the studio's own local renderer into the renderer folder
# ("$XDG_DATA_HOME/VELTOR Tromz/NeuralRenderer", by default ~/.local/share/...): runtime.json,
# render.py, transcribe.py, adjust_audio.py, the module they share and local-renderer.json,
# which names the helper program of the build they call. A runtime.json that names another
# renderer is never replaced: that renderer stays installed as it is.
#   bash scripts/install-renderer.sh BUILD_DIR
set -euo pipefail
if [ "$#" -ne 1 ]; then
    echo "usage: bash scripts/install-renderer.sh BUILD_DIR" >&2
    exit 2
fi
source_dir="$(cd "$(dirname "$0")/.." && pwd)/local-renderer/scripts"
helper="$(cd "$1" && pwd)/VELTOR Tromz/Resources/VELTOR Local Renderer"
# The interpreter itself, not a launcher in front of it: the studio starts it directly.
python="$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null || true)"
if [ ! -x "$helper" ]; then
    echo "The local renderer's helper program is not built: $helper" >&2
    exit 1
fi
if [ -z "$python" ]; then
    echo "python3 is missing: install it (apt-get install python3)." >&2
    exit 1
fi

data_home="${XDG_DATA_HOME:-}"
case "$data_home" in
    /*) ;;
    *) data_home="$HOME/.local/share" ;;
esac
renderer="$data_home/VELTOR Tromz/NeuralRenderer"
mkdir -p "$renderer"

exec python3 - "$renderer" "$source_dir" "$helper" "$python" <<'PYTHON'
import json, os, shutil, sys

renderer, source, helper, python = sys.argv[1:5]
MARK = "VELTOR Tromz local renderer"
runtime = os.path.join(renderer, "runtime.json")


def replace(path, write):
    temporary = path + ".installing"
    with open(temporary, "w", encoding="utf-8") as handle:
        write(handle)
    os.replace(temporary, path)


if os.path.lexists(runtime):
    try:
        with open(runtime, encoding="utf-8") as handle:
            installed = json.load(handle)
    except (OSError, ValueError):
        installed = None
    if not isinstance(installed, dict) or installed.get("renderer") != MARK:
        print("Another renderer is installed in %s: it stays as it is." % renderer)
        sys.exit(0)

for name in ("veltor_local_renderer.py", "render.py", "transcribe.py", "adjust_audio.py"):
    shutil.copyfile(os.path.join(source, name), os.path.join(renderer, name) + ".installing")
    os.replace(os.path.join(renderer, name) + ".installing", os.path.join(renderer, name))
replace(os.path.join(renderer, "local-renderer.json"),
        lambda handle: json.dump({"helper": helper}, handle, indent=2))
replace(runtime, lambda handle: json.dump(
    {"renderer": MARK, "python": python, "transcription_python": python}, handle, indent=2))
print("The local renderer is installed in %s." % renderer)
PYTHON
