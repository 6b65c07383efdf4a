"""Stand-in for the transcription: STAND_IN_TRANSCRIBE = ok | notes | fail | signal | hang."""
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
import stand_in_common as take  # noqa: E402

behaviour = take.mode("STAND_IN_TRANSCRIBE")
if behaviour == "hang":
    take.hang_until_killed()
take.chatter()
take.status("Transcribing")
if behaviour == "fail":
    take.write_json("transcription.json", {"success": True, "elapsed_seconds": 2.0, "partial": True})
    sys.exit(1)
if behaviour == "notes":
    # One estimated kick and one melody note at 100 BPM, inside the stand-in's short mix.
    take.write_json("transcription.json", {"success": True, "elapsed_seconds": 3.0, "bpm": 100, "tracks": [
        {"track": 0, "name": "Kick", "notes": [{"start": 0.0, "end": 0.05, "pitch": 36}]},
        {"track": 6, "name": "Keys", "notes": [{"start": 0.0, "end": 0.05, "pitch": 60}]}]})
else:
    take.write_json("transcription.json", {"success": True, "elapsed_seconds": 3.0})
if behaviour == "signal":
    take.kill_self()
sys.exit(0)
