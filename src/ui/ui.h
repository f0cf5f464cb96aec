// Interaction: the keyboard and menu commands, the mouse and drag modes, and playback.
#pragma once

// ---- commands.cpp ----
void handleKey(unsigned char key, int x, int y);
void handleMenuChoice(int value);
void createCommandMenu();

// ---- mouse.cpp ----
void handleMouseButton(int button, int state, int x, int y);
void handleMouseMotion(int x, int y);
// Turns `matrix` by the drag (a right, b up, in pixels).
void rotateViewByDrag(double* matrix, double a, double b);

// ---- playback.cpp ----
void advanceMovie();
