"""Stand-in for the transcription: STAND_IN_TRANSCRIBE = ok | fail | signal | hang."""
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
take.write_json("transcription.json", {"success": True, "elapsed_seconds": 3.0})
if behaviour == "signal":
    take.kill_self()
sys.exit(0)
