// Reading and replacing image files, with failures that name the file, and decoding an
// encoded image held in memory.
//
//   cv::Mat image = read_colour_image(path);   // 8-bit, 3 channels, blue-green-red
//   replace_image_file(path, image);           // all or nothing
//   cv::Mat render = decode_image(bytes);      // as encoded: grey or colour
#pragma once

#include <opencv2/core.hpp>

#include <span>
#include <stdexcept>
#include <string>

namespace tessarik {

// An image file that could not be read or written. `error_number` is the errno of the failed
// system call, or 0 when the image library refused the file's content or name.
class ImageFileError : public std::runtime_error {
public:
    ImageFileError(const std::string& message, std::string path, int error_number)
        : std::runtime_error(message), path_(std::move(path)), error_number_(error_number) {}
    const std::string& path() const { return path_; }
    int error_number() const { return error_number_; }

private:
    std::string path_;
    int error_number_;
};

// The file decoded as an 8-bit three-channel colour image, whatever its own colour layout.
cv::Mat read_colour_image(const std::string& path);

// An encoded image (PNG, JPEG, ...) decoded with its own colour layout (IMREAD_ANYCOLOR):
// one channel for grey, three (blue-green-red) for colour. Bytes that decode to no image are
// std::invalid_argument.
cv::Mat decode_image(std::span<const unsigned char> bytes);

// Writes `image` in the format the path's extension names, to a temporary file beside the
// target, then renames it over the target (a symbolic link's target is replaced, keeping the
// link; the old file's permission bits are kept). The old file stays as it was when anything
// fails.
void replace_image_file(const std::string& path, const cv::Mat& image);

}  // namespace tessarik
