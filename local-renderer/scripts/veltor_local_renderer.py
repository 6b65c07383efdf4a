"""Shared by the studio's local renderer scripts: the take folder, its files and the helper.

Each script is started as [interpreter, script, job file]; its take folder is the job file's
folder. The heavy work is the studio's own helper program ("VELTOR Local Renderer"), named in
local-renderer.json beside these scripts; the scripts relay its progress into status.json and
render.log and write the take's result files. Standard library only.
"""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG_NAME = "local-renderer.json"
LARGEST_JSON = 16 * 1024 * 1024


def job_file():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: %s JOB_FILE\n" % os.path.basename(sys.argv[0]))
        sys.exit(2)
    return os.path.abspath(sys.argv[1])


def take_folder(job):
    return os.path.dirname(job)


def read_json(path):
    """The file's JSON value, or None when it is missing, too large or not JSON."""
    try:
        if os.path.getsize(path) > LARGEST_JSON:
            return None
        with open(path, "r", encoding="utf-8") as handle:
            return json.load(handle)
    except (OSError, ValueError, RecursionError):
        return None


def write_text(folder, name, text):
    """Replaces the file whole: a reader sees the old content or the new, never a part."""
    path = os.path.join(folder, name)
    temporary = os.path.join(folder, ".%s.%d.tmp" % (name, os.getpid()))
    try:
        with open(temporary, "w", encoding="utf-8") as handle:
            handle.write(text)
            handle.flush()
            os.fsync(handle.fileno())
        os.replace(temporary, path)
    finally:
        if os.path.exists(temporary):
            os.unlink(temporary)


def write_json(folder, name, value):
    write_text(folder, name, json.dumps(value, indent=2))


def status(folder, message):
    write_json(folder, "status.json", {"message": message})


def helper_program():
    config = read_json(os.path.join(HERE, CONFIG_NAME))
    helper = config.get("helper") if isinstance(config, dict) else None
    if not isinstance(helper, str) or not os.path.isabs(helper) or not os.access(helper, os.X_OK):
        return None
    return helper


def run_helper(request_path, folder, on_status, on_log):
    """Renders the request into the folder with the helper program. Returns "" on success,
    else the message for the user."""
    helper = helper_program()
    if helper is None:
        return "The local renderer's helper program is missing. Run scripts/install-renderer.sh again."
    reading, writing = os.pipe()
    try:
        with open(os.path.join(folder, "render-helper.log"), "ab") as helper_log:
            child = subprocess.Popen(
                [helper, "render", request_path, folder, "--progress-fd", str(writing), "--parent", str(os.getpid())],
                pass_fds=(writing,), stdin=subprocess.DEVNULL, stdout=helper_log, stderr=helper_log, cwd=folder)
    except OSError as problem:
        os.close(reading)
        os.close(writing)
        return "Could not start the local renderer's helper program: %s" % problem.strerror
    os.close(writing)
    error = ""
    with os.fdopen(reading, "r", encoding="utf-8", errors="replace") as lines:
        for line in lines:
            kind, _, text = line.rstrip("\n").partition(" ")
            if kind == "status":
                on_status(text)
            elif kind == "log":
                on_log(text)
            elif kind == "error":
                error = text
    code = child.wait()
    if code == 0:
        return ""
    return error or "The local renderer's helper program stopped (exit code %d)." % code


def transcription(folder, started):
    """transcription.json's object from the composition the helper wrote, or None."""
    composition = read_json(os.path.join(folder, "composition.json"))
    if not isinstance(composition, dict) or not isinstance(composition.get("tracks"), list):
        return None
    return {
        "success": True,
        "estimated": False,
        "bpm": composition.get("bpm", 120),
        "tracks": composition["tracks"],
        "stems": composition.get("stems", {}),
        "midi": "",
        "elapsed_seconds": round(time.monotonic() - started, 3),
    }


class RenderLog:
    """render.log: the helper's progress counters, one line each, as they come."""

    def __init__(self, folder):
        self.handle = open(os.path.join(folder, "render.log"), "a", encoding="utf-8")

    def line(self, text):
        self.handle.write(text + "\n")
        self.handle.flush()

    def close(self):
        self.handle.close()
