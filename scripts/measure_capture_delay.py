#!/usr/bin/env python3
"""Brackets the capture path's delay of a running talven from outside.

Plays short tone bursts into the sink at chosen moments, with silence between them, and sees each
burst twice: the moment its first samples come out of the sink's monitor (the capture device),
read by a reader of our own in 2 ms fragments, and the first row of talven's frame log whose
MaxFreq the burst changed. With silence before it, any burst sample in a half changes that half's
MaxFreq, so the first changed row is the first half holding the burst's start.

The delay reported ("path") is, for one half: the time its row is logged (talven logs it after the
row is drawn and presented) minus the time the half's last sample came out of the monitor. A burst
starting at t0 first changing the row logged at T gives  T - t0 - half - m < path <= T - t0  (m: the
onset's smear through the resamplers, taken as 1 ms). The first bursts fall at random phases of
the half; later ones are placed to halve the bracket found so far.

Usage: measure_capture_delay.py FRAME_LOG BURST_COUNT WORK_DIR
"""
import ctypes
import random
import statistics
import subprocess
import sys
import threading
import time

RATE = 48000
HALF_S = 4096 / 8197
SMEAR_S = 0.001
BURST_S = 0.15
RANDOM_BURSTS = 8


class SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class BufferAttr(ctypes.Structure):
    _fields_ = [(name, ctypes.c_uint32) for name in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]


monitor_base = [None]


def monitor_onsets(onsets, stop):
    """Appends (monitor sample number, read time) of each sound's start (after 300 ms of silence)."""
    pulse = ctypes.CDLL("libpulse-simple.so.0")
    pulse.pa_simple_new.restype = ctypes.c_void_p
    spec = SampleSpec(3, RATE, 1)  # PA_SAMPLE_S16LE
    fragment = 96  # samples: 2 ms
    attr = BufferAttr(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, fragment * 2)
    error = ctypes.c_int(0)
    handle = pulse.pa_simple_new(None, b"measure", 2, b"vsink.monitor", b"onsets", ctypes.byref(spec), None,
                                 ctypes.byref(attr), ctypes.byref(error))
    if not handle:
        print("cannot record the monitor", file=sys.stderr)
        return
    buffer = (ctypes.c_int16 * fragment)()
    quiet = 0
    read = 0
    base = None  # wall time of the monitor's sample 0: the earliest any read could have returned
    while not stop.is_set():
        if pulse.pa_simple_read(ctypes.c_void_p(handle), buffer, fragment * 2, ctypes.byref(error)) < 0:
            break
        now = time.time()
        read += fragment
        # Reads come back late and in bunches when the server batches; the stream's own position does
        # not: a sample came out no later than the earliest return of any read, less what followed it.
        candidate = now - read / RATE
        base = candidate if base is None else min(base, candidate)
        values = list(buffer)
        loud = [i for i, v in enumerate(values) if abs(v) > 2000]
        if loud and quiet >= int(0.3 * RATE / fragment):
            onsets.append((read - fragment + loud[0], now))
        quiet = 0 if loud else quiet + 1
        monitor_base[0] = base
    pulse.pa_simple_free(ctypes.c_void_p(handle))


def read_rows(path):
    rows = []
    for line in open(path):
        fields = line.split()
        if len(fields) >= 3:
            try:
                rows.append((int(fields[0]) / 1e6, int(fields[1]), int(fields[2])))
            except ValueError:
                pass
    return rows


def burst_file(work, hz):
    import array, math
    path = f"{work}/burst{hz}.raw"
    # Starts at full swing (a cosine), so the onset is sharp.
    samples = array.array("h", (int(16000 * math.cos(2 * math.pi * hz * i / RATE)) for i in range(int(BURST_S * RATE))))
    with open(path, "wb") as out:
        out.write(samples.tobytes())
    return path


def first_changed_row(rows, t0):
    for k in range(1, len(rows)):
        if rows[k][0] > t0 and rows[k][2] != rows[k - 1][2]:
            return k
    return None


def main():
    log, count, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    random.seed()
    onsets, stop = [], threading.Event()
    recorder = threading.Thread(target=monitor_onsets, args=(onsets, stop), daemon=True)
    recorder.start()
    time.sleep(1.0)
    frequencies = list(range(600, 1500, 40))
    random.shuffle(frequencies)
    lo, hi = 0.0, HALF_S + 0.1
    launch_lag = 0.05  # from starting pacat to the monitor giving the sound; learnt as we go
    results = []
    for n in range(count):
        hz = frequencies[n % len(frequencies)]
        path = burst_file(work, hz)
        rows = read_rows(log)
        last_t = rows[-1][0]
        if n < RANDOM_BURSTS or hi <= lo:
            target = time.time() + 0.8 + random.uniform(0, HALF_S)
        else:
            # Put the start where a row's half would end if the path were the bracket's middle.
            mid = (lo + hi) / 2
            ahead = time.time() + 0.8
            j = 1
            while last_t + j * HALF_S - mid < ahead:
                j += 1
            target = last_t + j * HALF_S - mid
        time.sleep(max(0.0, target - launch_lag - time.time()))
        seen = len(onsets)
        launched = time.time()
        subprocess.run(["pacat", "--playback", "-d", "vsink", f"--rate={RATE}", "--format=s16le", "--channels=1",
                        "--raw", "--latency-msec=10", path], check=False)
        deadline = time.time() + 2.0
        while len(onsets) == seen and time.time() < deadline:
            time.sleep(0.01)
        if len(onsets) == seen:
            print(f"burst {hz} Hz: not heard on the monitor")
            continue
        onset_sample, read_at = onsets[seen]
        t0 = monitor_base[0] + onset_sample / RATE
        launch_lag = 0.7 * launch_lag + 0.3 * (t0 - launched)
        print(f"  onset read {(read_at - t0) * 1e3:.1f} ms after it came out", end="; ")
        time.sleep(1.7)  # the burst's half and the next are logged
        rows = read_rows(log)
        k = first_changed_row(rows, t0)
        if k is None or k + 1 >= len(rows) or all(abs(rows[i][2] - hz) > 12 for i in (k, k + 1)):
            print(f"burst {hz} Hz: not found in the log")
            continue
        upper = rows[k][0] - t0
        lower = upper - HALF_S - SMEAR_S
        results.append((lower, upper))
        lo, hi = max(lo, lower), min(hi, upper)
        print(f"burst {hz:4d} Hz: "
              f"row after {upper * 1e3:6.1f} ms -> path in ({lower * 1e3:7.1f}, {upper * 1e3:6.1f}] ms; "
              f"bracket so far ({lo * 1e3:.1f}, {hi * 1e3:.1f}]")
    stop.set()
    if not results:
        print("delay: no burst was measured")
        return
    best_lower = max(r[0] for r in results)
    best_upper = min(r[1] for r in results)
    print("path = from a half's last sample coming out of the capture device (the sink's monitor) to its "
          "row being logged, after it was drawn and presented")
    if best_lower < best_upper:
        print(f"capture path delay: between {best_lower * 1e3:.1f} and {best_upper * 1e3:.1f} ms "
              f"({len(results)} bursts)")
    else:
        print(f"capture path delay varies between halves: at least {best_upper * 1e3:.1f} ms in some, "
              f"up to {best_lower * 1e3:.1f} ms in others ({len(results)} bursts)")


if __name__ == "__main__":
    main()
