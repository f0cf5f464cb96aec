// The readers' side of the surface folder: frames made from other programs' files.
#pragma once

#include "surface/frame_record.h"
#include "surface/reader_steps.h"

#include "platform/platform.h"

#include <string>
#include <vector>

// ---- foreign_frames.cpp ----
// The frame's file as a binary OFF frame made in memory by the readers, open for the binary
// reader; ends the program, as a bad frame does, when the readers refuse the file. The
// prescan's image is kept for the first load while the kept ones fit their budget.
SurfaceFile openForeignFrame(int frameIndex, bool prescan);
// Makes the frame's image with the colouring chosen now; false, with the reason naming the
// file, when the readers refuse it. On any thread.
bool makeForeignImage(int frameIndex, std::vector<unsigned char>& image, std::string& reason);
// The field's range over the whole movie, as meshreel-import measures it, unless the command
// line gave it for the field chosen now.
void measureMovieRange();

// ---- foreign_images.cpp ----
// Starts threads that make the frames' images ahead, from `firstFrame` on in frame order, the
// field's range first when `rangeToo`, each frame's head kept too when `headsToo` (for the
// prescan still to come), all but `madeByCaller` (-1 for none), which the caller makes and
// keeps itself (keepMadeImage); stops those started before.
void startPreparingImages(int firstFrame, bool headsToo, bool rangeToo, int madeByCaller = -1);
// Stops the threads and forgets what they made.
void stopPreparingImages();
// Waits until the threads have made the frame or have stopped: the colouring then holds still.
void waitUntilPrepared(int frameIndex);
// Waits until the threads have made the frame or have stopped, then gives its image: its head
// (the first line and the counts) when `headWillDo`, else the whole image, which is then no
// longer kept. `length` is the whole image's. False when no image of the file as it is
// (`stamp`, null when it could not be told) is at hand.
bool takePreparedImage(int frameIndex, const FileStamp* stamp, bool headWillDo, std::vector<unsigned char>& image,
                       int64_t& length);
// Keeps an image made on the main thread for the frame's next load (none when empty: the
// load makes it), and tells those waiting for the frame that it is done with.
void keepMadeImage(int frameIndex, const FileStamp& stamp, std::vector<unsigned char>& image);
// Keeps an image a prescan made for the frame's first load, while the budget allows.
void keepPrescannedImage(int frameIndex, const FileStamp& stamp, std::vector<unsigned char>& image);
