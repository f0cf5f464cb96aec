// The readers' side of the surface folder: frames made from other programs' files.
#pragma once

#include "surface/frame_record.h"
#include "surface/reader_steps.h"

// ---- foreign_frames.cpp ----
// The frame's file as a binary OFF frame made in memory by the readers, open for the binary
// reader; ends the program, as a bad frame does, when the readers refuse the file. The
// prescan's image is kept for the first load while the kept ones fit their budget.
SurfaceFile openForeignFrame(int frameIndex, bool prescan);
