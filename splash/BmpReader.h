// DecodeBmp: our own Windows bitmap reader, so the loader behaves the same on every platform.
#pragma once

#include <string>

#include "Texture.h"

// On bytes already in memory (also a fuzz target). Core, info, V4 and V5 headers; 1, 4, 8 bits
// with palette, 16 and 32 bits (plain or bit fields), 24 bits; RLE8 and RLE4; bottom-up and
// top-down rows. Anything else, and any header whose sizes do not fit the data, throws
// PictureFormatError.
RgbaPicture DecodeBmp(const std::string& bytes);
