"""The studio's local key and tempo change: renders the origin take's composition again, exactly,
at the tempo and in the key that edit-job.json asks for. Leaves a complete take in the job's
folder (request.json, result.json, transcription.json) and exits 0, or writes edit-error.json
and exits non-zero."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import veltor_local_renderer as renderer  # noqa: E402

REQUEST_KEYS = ("family", "direction", "duration", "planner", "seed")


def fail(folder, message):
    renderer.write_json(folder, "edit-error.json", {"error": message})
    renderer.status(folder, "Adjustment failed")
    return 1


def main():
    started = time.monotonic()
    job_path = renderer.job_file()
    folder = renderer.take_folder(job_path)
    job = renderer.read_json(job_path)
    if not isinstance(job, dict):
        return fail(folder, "The adjustment job cannot be read.")
    origin = job.get("origin")
    bpm, semitones, key = job.get("bpm"), job.get("semitones", 0), job.get("key", "")
    if not isinstance(origin, str) or not os.path.isabs(origin):
        return fail(folder, "The adjustment names no original take.")
    if not isinstance(bpm, int) or isinstance(bpm, bool) or not 60 <= bpm <= 200:
        return fail(folder, "The target tempo must be a whole number from 60 to 200.")
    if not isinstance(semitones, int) or isinstance(semitones, bool) or not isinstance(key, str):
        return fail(folder, "The target key cannot be read.")
    original = renderer.read_json(os.path.join(origin, "request.json"))
    if not isinstance(original, dict):
        return fail(folder, "The original take's request is missing.")

    request = {name: original[name] for name in REQUEST_KEYS if name in original}
    request["bpm"] = bpm
    # The take's key is the composed one, exact, so the target key is exact too.
    if key:
        request["key"] = key
    elif isinstance(original.get("key"), str):
        request["key"] = original["key"]
    renderer.write_json(folder, "request.json", request)

    renderer.status(folder, "Adjusting beat: 5% complete")

    def progress(text):
        if text.startswith("Rendering audio: "):
            percent = text[len("Rendering audio: "):].rstrip("%")
            if percent.isdigit():
                renderer.status(folder, "Adjusting beat: %d%% complete" % (10 + int(percent) * 85 // 100))

    log = renderer.RenderLog(folder)
    try:
        error = renderer.run_helper(os.path.join(folder, "request.json"), folder, progress, log.line)
    finally:
        log.close()
    if error:
        return fail(folder, error)
    composition = renderer.read_json(os.path.join(folder, "composition.json")) or {}
    mix = composition.get("mix")
    notes = renderer.transcription(folder, started)
    if not isinstance(mix, str) or not os.path.isfile(mix) or notes is None:
        return fail(folder, "The adjusted render left no mix.")
    basis = job.get("key_basis") if isinstance(job.get("key_basis"), str) else "estimate"
    # result.json says the take is whole, so every other file of the take comes before it.
    name = job.get("export_name")
    try:
        renderer.write_json(folder, "transcription.json", notes)
        if isinstance(name, str) and name.strip():
            renderer.write_text(folder, "Export Name.txt", name.strip())
    except OSError as problem:
        return fail(folder, "The adjusted take could not be saved: %s" % (problem.strerror or problem))
    renderer.write_json(folder, "result.json", {
        "success": True, "path": mix, "render_seconds": round(time.monotonic() - started, 3),
        "edit_origin": origin, "edit_key": composition.get("key", key), "edit_key_basis": basis,
        "edit_semitones": semitones})
    renderer.status(folder, "Adjusting beat: 100% complete")
    return 0


if __name__ == "__main__":
    sys.exit(main())
