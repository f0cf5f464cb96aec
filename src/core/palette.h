// The sixteen colours a facet or edge colour number names, and the background's: the viewer
// draws with them and meshreel-import maps colours onto them.
#pragma once

constexpr int PALETTE_SIZE = 16;
extern const float palette[PALETTE_SIZE][4];  // red, green, blue, alpha
