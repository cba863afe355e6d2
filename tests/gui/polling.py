"""Waiting for a condition with a deadline, the one way the window and
install tests wait: a step goes on as soon as what it needs holds, and a
loaded machine only makes it wait longer."""

import time


def wait_for(condition, timeout, interval=0.05):
    """Polls condition() until it gives a true value, which is returned, or
    the timeout passes (then None). condition() is called at least once."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(interval)


def settled(grab, timeout, interval=0.1):
    """What grab() gives once two grabs in a row are equal (numpy arrays),
    or None when it keeps changing until the timeout."""
    import numpy as np

    last = [None]

    def same():
        now = grab().copy()
        equal = last[0] is not None and np.array_equal(now, last[0])
        last[0] = now
        return equal

    return last[0] if wait_for(same, timeout, interval) else None
