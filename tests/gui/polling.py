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
