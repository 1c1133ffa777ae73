"""Writes small GIF87a files made by Pillow into a directory: seeds for fuzzing the picture decoder."""
import random
import sys
from pathlib import Path

from PIL import Image


def picture(width, height, colours, seed):
    rng = random.Random(seed)
    image = Image.new("P", (width, height))
    image.putpalette([level for i in range(256) for level in (i, i, i)])
    image.putdata([rng.randrange(colours) if rng.random() < 0.3 else 0 for _ in range(width * height)])
    return image


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, width, height, colours, interlace in [
        ("plain16", 40, 30, 16, False),
        ("interlaced16", 33, 21, 16, True),
        ("two", 17, 9, 2, False),
        ("full256", 64, 8, 256, False),
    ]:
        picture(width, height, colours, len(name)).save(out / f"seed_{name}.gif", interlace=interlace)


if __name__ == "__main__":
    main()
