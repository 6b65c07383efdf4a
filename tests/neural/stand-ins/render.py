"""Stand-in for the renderer: STAND_IN_RENDER = ok | no-success | error | hang | signal;
STAND_IN_GRANDCHILD = 1 leaves a sleeping program of its own behind."""
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
import stand_in_common as take  # noqa: E402

behaviour = take.mode("STAND_IN_RENDER")
take.chatter()
take.start_grandchild()
take.status("Planning musical phrases")
with open(take.take_folder() + "/render.log", "w", encoding="utf-8") as log:
    log.write("planning 12/50 [00:01]\n")
take.status("Rendering audio")

if behaviour == "hang":
    take.hang_until_killed()
if behaviour == "no-success":
    take.write_json("result.json", {"render_seconds": 2.0})
    sys.exit(0)
if behaviour == "error":
    take.write_json("result.json", {"success": False, "error": "boom"})
    sys.exit(1)

# STAND_IN_MIX = silence (a tenth of a second) | chord (three seconds the studio can load).
path = take.write_chord("mix.wav") if take.mode("STAND_IN_MIX", "silence") == "chord" else take.write_silence("mix.wav")
take.write_json("result.json", {"success": True, "path": path, "render_seconds": 2.0})
if behaviour == "signal":
    take.kill_self()
sys.exit(0)
