"""Holds the inter-process lock file given as the argument, as a second running copy would."""
import fcntl
import os
import sys
import time

lock_path, ready_path = sys.argv[1], sys.argv[2]
descriptor = os.open(lock_path, os.O_RDWR | os.O_CREAT, 0o600)
fcntl.lockf(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
with open(ready_path, "w", encoding="utf-8") as handle:
    handle.write("held")
deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    time.sleep(0.05)
