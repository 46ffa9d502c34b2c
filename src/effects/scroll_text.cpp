/*
 * Defines storage for the working text that the scroller renders from.
 */
#include "effects/scroll_text.h"

std::array<std::uint8_t, kScrollTextPositions + 1> scrollText;
