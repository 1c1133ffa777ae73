"""Writes short sound files in the formats the file input reads into a directory: seeds for fuzzing
the sound file input. libsndfile itself writes them, through ctypes, so no Python package is needed."""
import ctypes
import ctypes.util
import math
import sys
from pathlib import Path

# libsndfile's format codes (sndfile.h).
SF_FORMAT_WAV = 0x010000
SF_FORMAT_AIFF = 0x020000
SF_FORMAT_AU = 0x030000
SF_FORMAT_FLAC = 0x170000
SF_FORMAT_OGG = 0x200000
SF_FORMAT_PCM_S8 = 0x0001
SF_FORMAT_PCM_16 = 0x0002
SF_FORMAT_PCM_24 = 0x0003
SF_FORMAT_PCM_U8 = 0x0005
SF_FORMAT_FLOAT = 0x0006
SF_FORMAT_ULAW = 0x0010
SF_FORMAT_IMA_ADPCM = 0x0012
SF_FORMAT_VORBIS = 0x0060
SFM_WRITE = 0x20


class SfInfo(ctypes.Structure):
    _fields_ = [
        ("frames", ctypes.c_int64),
        ("samplerate", ctypes.c_int),
        ("channels", ctypes.c_int),
        ("format", ctypes.c_int),
        ("sections", ctypes.c_int),
        ("seekable", ctypes.c_int),
    ]


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    library = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
    library.sf_open.restype = ctypes.c_void_p
    library.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
    library.sf_writef_float.restype = ctypes.c_int64
    library.sf_writef_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
    library.sf_close.argtypes = [ctypes.c_void_p]
    # The rates of the last two were found by fuzzing: a converter filter of gigabytes, and a first
    # block of gigabytes of samples.
    for name, container, encoding, rate, channels, frames in [
        ("u8_8000.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_U8, 8000, 1, 800),
        ("s16_stereo_48000.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16, 48000, 2, 960),
        ("float_44100.wav", SF_FORMAT_WAV, SF_FORMAT_FLOAT, 44100, 1, 882),
        ("ima_adpcm_11025.wav", SF_FORMAT_WAV, SF_FORMAT_IMA_ADPCM, 11025, 1, 551),
        ("s24_3ch_16000.aiff", SF_FORMAT_AIFF, SF_FORMAT_PCM_24, 16000, 3, 320),
        ("ulaw_8000.au", SF_FORMAT_AU, SF_FORMAT_ULAW, 8000, 1, 400),
        ("s8_22050.flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_S8, 22050, 1, 1102),
        ("s16_stereo_8000.flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 8000, 2, 800),
        ("vorbis_8000.ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS, 8000, 1, 800),
        ("u8_2147483601.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_U8, 2147483601, 1, 16),
        ("u8_1.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_U8, 1, 1, 8192),
    ]:
        samples = (ctypes.c_float * (frames * channels))()
        for frame in range(frames):
            for channel in range(channels):
                phase = 2 * math.pi * (700 + 300 * channel) * frame / max(rate, 8000)
                samples[frame * channels + channel] = 0.5 * math.sin(phase)
        info = SfInfo(0, rate, channels, container | encoding, 0, 0)
        handle = library.sf_open(str(out / f"seed_{name}").encode(), SFM_WRITE, ctypes.byref(info))
        if not handle:
            print(f"libsndfile cannot write {name}; left out", file=sys.stderr)
            continue
        library.sf_writef_float(handle, samples, frames)
        library.sf_close(handle)


if __name__ == "__main__":
    main()
