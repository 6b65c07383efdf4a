"""Stand-in for the adjustment: STAND_IN_ADJUST = ok | fail | fail-silent | hang."""
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
import stand_in_common as take  # noqa: E402

behaviour = take.mode("STAND_IN_ADJUST")
if behaviour == "hang":
    take.hang_until_killed()
take.status("Adjusting beat: 50% complete")
if behaviour == "fail":
    take.write_json("edit-error.json", {"error": "key unknown"})
    sys.exit(2)
if behaviour == "fail-silent":
    sys.exit(2)

path = take.write_silence("mix.wav")
take.write_json("request.json", {"family": "trap", "duration": 180, "planner": True})
take.write_json("result.json", {"success": True, "path": path, "edit_key": "C minor"})
take.write_json("transcription.json", {"success": True, "elapsed_seconds": 2.0})
sys.exit(0)
