# Writes a copy of a file of encapsulated frames with each frame over N
# fragments and an empty Basic Offset Table, as some writers store them:
#   split_fragments.py SOURCE OUT N
import sys

import pydicom
from pydicom.encaps import encapsulate, generate_pixel_data_frame

source, out, pieces = sys.argv[1], sys.argv[2], int(sys.argv[3])
data_set = pydicom.dcmread(source)
count = int(data_set.get("NumberOfFrames", 1))
frames = list(generate_pixel_data_frame(data_set.PixelData, count))
data_set.PixelData = encapsulate(frames, fragments_per_frame=pieces, has_bot=False)
data_set.save_as(out)
