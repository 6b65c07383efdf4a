"""Shared by the stand-in renderer scripts: the take folder, status and JSON files."""
import json
import os
import signal
import sys
import time


def job_file():
    return sys.argv[1]


def take_folder():
    return os.path.dirname(os.path.abspath(job_file()))


def mode(name, default="ok"):
    return os.environ.get(name, default)


def write_json(name, value):
    path = os.path.join(take_folder(), name)
    temporary = path + ".part"
    with open(temporary, "w", encoding="utf-8") as handle:
        json.dump(value, handle)
    os.replace(temporary, path)


def status(message):
    write_json("status.json", {"message": message})


def write_silence(name, frames=4410, rate=44100):
    import wave
    path = os.path.join(take_folder(), name)
    with wave.open(path, "wb") as handle:
        handle.setnchannels(2)
        handle.setsampwidth(2)
        handle.setframerate(rate)
        handle.writeframes(b"\0\0\0\0" * frames)
    return path


def write_chord(name, seconds=3.0, rate=44100):
    """A three-note chord long enough for the studio's loader to fit a producer tag."""
    import math
    import struct
    import wave
    path = os.path.join(take_folder(), name)
    frames = bytearray()
    for i in range(int(seconds * rate)):
        value = sum(0.2 * math.sin(2 * math.pi * f * i / rate) for f in (440.0, 554.365, 659.255))
        sample = int(max(-1.0, min(1.0, value)) * 32767)
        frames += struct.pack("<hh", sample, int(0.8 * sample))
    with wave.open(path, "wb") as handle:
        handle.setnchannels(2)
        handle.setsampwidth(2)
        handle.setframerate(rate)
        handle.writeframes(bytes(frames))
    return path


def hang_until_killed():
    """Marks that it started, then waits for its end (bounded so nothing is left behind)."""
    with open(os.path.join(take_folder(), "stand-in.pid"), "w", encoding="utf-8") as handle:
        handle.write(str(os.getpid()))
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        time.sleep(0.05)
    sys.exit(9)


def start_grandchild():
    """With STAND_IN_GRANDCHILD=1: starts a long sleep of its own, as a renderer starts
    helper programs, and notes its process id."""
    if mode("STAND_IN_GRANDCHILD", "0") != "1":
        return
    import subprocess
    sleeper = subprocess.Popen(["/bin/sleep", "600"])
    with open(os.path.join(take_folder(), "grandchild.pid"), "w", encoding="utf-8") as handle:
        handle.write(str(sleeper.pid))


def chatter():
    """Far more output than a pipe holds, as a talkative script gives."""
    line = "x" * 1023 + "\n"
    for _ in range(256):
        sys.stdout.write(line)
        sys.stderr.write(line)
    sys.stdout.flush()


def kill_self():
    os.kill(os.getpid(), signal.SIGKILL)
