// Test helpers: write a finished symbol as an image and read it back with zbarimg.
#pragma once

#include <string>

class CQrEncoder;

namespace qrtest {

// Writes the symbol as a binary PGM, standard orientation (row y, column x), with a
// quiet zone of `quiet` modules and `scale` pixels per module.
bool WritePgm(const CQrEncoder& encoder, const std::string& path, int scale = 3, int quiet = 4);

// Full path of zbarimg found on PATH, empty when it is not installed.
std::string FindZbarimg();

// Runs zbarimg on the image and returns the exact bytes of the decoded symbol in *text.
// False with a reason in *error when zbarimg is missing, fails or finds nothing.
bool DecodeImage(const std::string& path, std::string* text, std::string* error);

}  // namespace qrtest
