/*
 * Defines the title's writable palette table at namespace scope.
 */
#include "screen/title.h"

PaletteTable paletteBuffer;
