// Interaction: the keyboard and menu commands, the mouse and drag modes, and playback.
#pragma once

// ---- commands.cpp ----
// One command: its key, its menu label (null when it is not in the menu) and its action.
// A menu-only command has a key above every character code, so no typed key reaches it.
struct CommandEntry {
    int key;
    const char* menuLabel;
    void (*run)();
};
constexpr int COMMAND_COUNT = 29;
constexpr int MENU_ONLY_SAVE_VIEW = 0x100;
// Where "Save view for export" writes the view matrix, in the current directory.
constexpr const char* SAVED_VIEW_FILE = "meshreel-view.txt";
// In menu order; handleKey runs the first row whose key matches.
extern const CommandEntry commandTable[COMMAND_COUNT];
// Keys that colour other programs' files otherwise; in the menu after the rows above when the
// movie has such frames.
constexpr int FIELD_COMMAND_COUNT = 4;
extern const CommandEntry fieldCommandTable[FIELD_COMMAND_COUNT];

void handleKey(unsigned char key, int x, int y);
void handleMenuChoice(int value);
void createCommandMenu();

// ---- mouse.cpp ----
void handleMouseButton(int button, int state, int x, int y);
void handleMouseMotion(int x, int y);
// Turns `matrix` by the drag (a right, b up, in pixels).
void rotateViewByDrag(double* matrix, double a, double b);

// ---- probe.cpp ----
// Enters probe mode, or leaves it and drops what it shows.
void toggleProbeMode();
// A click at window pixel (x, y), y from the top, in probe mode: the surface there names the
// nearest corner of the facet under the pointer, its position, the field's value (a cell
// field's on the facet) and the frame's time, shown beside the vertex until the next click or
// frame and printed as "meshreel: probe ..."; a click beside the surface shows nothing.
void probeSurfaceAt(int x, int y);

// ---- playback.cpp ----
// One step of a running movie by its play mode, with a redisplay; nothing while halted.
void advanceMovie();
// The frame the running movie shows after the current one: in its direction, past a turn of
// a cycling movie, over the wrap of a looping one; -1 when there is none (halted, or a forward
// movie on its last frame).
int nextFrameToShow();
// Plays the movie from now on while movieState is MOVIE_RUNNING: the one call that every
// change starting the movie is followed by. The display calls it after each redraw of a
// running movie, since frame 0's first line can start the movie while that redraw loads it.
void startPlayback();
// Moves currentFrame one frame back (-1) or on (+1) if that stays within the movie;
// true when it moved.
bool stepFrame(int step);
