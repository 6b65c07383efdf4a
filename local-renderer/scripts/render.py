"""The studio's local renderer: composes and renders the take that request.json asks for.

Writes status.json while it runs, render.log with the progress counters, and result.json
with "success", "path" and "render_seconds" (or "error"). Exit code 0 only on success.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import veltor_local_renderer as renderer  # noqa: E402


def main():
    started = time.monotonic()
    job = renderer.job_file()
    folder = renderer.take_folder(job)
    renderer.status(folder, "Starting the local renderer")
    log = renderer.RenderLog(folder)
    try:
        error = renderer.run_helper(job, folder, lambda text: renderer.status(folder, text), log.line)
    finally:
        log.close()
    if error:
        renderer.write_json(folder, "result.json", {"success": False, "error": error})
        renderer.status(folder, "Render failed")
        return 1
    composition = renderer.read_json(os.path.join(folder, "composition.json")) or {}
    mix = composition.get("mix")
    if not isinstance(mix, str) or not os.path.isfile(mix):
        renderer.write_json(folder, "result.json", {"success": False, "error": "The render left no mix."})
        return 1
    # The composed key is exact: the studio shows it and moves the key from it, not from an
    # estimate of the audio.
    renderer.write_json(folder, "result.json",
                        {"success": True, "path": mix, "render_seconds": round(time.monotonic() - started, 3),
                         "edit_key": composition.get("key", "")})
    renderer.status(folder, "Ready")
    return 0


if __name__ == "__main__":
    sys.exit(main())
