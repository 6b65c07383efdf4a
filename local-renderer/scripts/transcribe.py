"""The studio's local transcription: the take's exact composed notes, lane by lane and part by
part, and its stems, into transcription.json. Exit code 0 only on success."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import veltor_local_renderer as renderer  # noqa: E402


def main():
    started = time.monotonic()
    folder = renderer.take_folder(renderer.job_file())
    renderer.status(folder, "Reading the composed parts...")
    result = renderer.transcription(folder, started)
    if result is None:
        renderer.status(folder, "This take has no composed parts to read.")
        return 1
    renderer.write_json(folder, "transcription.json", result)
    renderer.status(folder, "Tracks ready")
    return 0


if __name__ == "__main__":
    sys.exit(main())
