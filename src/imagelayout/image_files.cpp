#include "imagelayout/image_files.hpp"

#include <opencv2/imgcodecs.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

namespace tessarik {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what, const std::string& path, int error_number) {
    const std::string reason = error_number ? std::string(": ") + std::strerror(error_number) : "";
    throw ImageFileError(what + reason, path, error_number);
}

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::string path_;
};

// A new empty file in the target's folder whose name ends in the target's extension, so that
// the image library picks the same format for it.
TemporaryFile make_temporary_beside(const fs::path& target, const std::string& path) {
    const std::string suffix = target.extension().string();
    std::string pattern = (target.parent_path() / (".tessarik-XXXXXX" + suffix)).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) fail("cannot create a temporary file beside the image", path, errno);
    ::close(fd);
    return TemporaryFile(name.data());
}

}  // namespace

cv::Mat read_colour_image(const std::string& path) {
    // The image library says nothing about why a file yields no image; the system does.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
    } else {
        fail("cannot open the image file", path, errno);
    }
    cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
    if (image.empty()) fail("the file holds no image that can be decoded", path, 0);
    return image;
}

cv::Mat decode_image(std::span<const unsigned char> bytes) {
    if (bytes.empty()) throw std::invalid_argument("no image to decode: the buffer is empty");
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::invalid_argument("the encoded image is too large to decode");
    const cv::Mat buffer(1, static_cast<int>(bytes.size()), CV_8UC1,
                         const_cast<unsigned char*>(bytes.data()));
    cv::Mat image = cv::imdecode(buffer, cv::IMREAD_ANYCOLOR);
    if (image.empty()) throw std::invalid_argument("the buffer holds no image that can be decoded");
    return image;
}

void replace_image_file(const std::string& path, const cv::Mat& image) {
    std::error_code ec;
    fs::path target = fs::canonical(path, ec);
    if (ec) target = path;
    TemporaryFile temporary = make_temporary_beside(target, path);
    bool written = false;
    std::string reason;
    try {
        written = cv::imwrite(temporary.path(), image);
    } catch (const cv::Exception& e) {
        reason = ": " + e.err;
    }
    if (!written) fail("cannot write the image" + reason, path, 0);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) ::chmod(temporary.path().c_str(), old.st_mode & 07777);
    if (std::rename(temporary.path().c_str(), target.c_str()) != 0)
        fail("cannot replace the image file", path, errno);
    temporary.release();
}

}  // namespace tessarik
