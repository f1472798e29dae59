#pragma once
// Decoded pixels: 8-bit RGBA, straight (not premultiplied) alpha, rows top to bottom.
// PNG decode/encode through libpng, JPEG decode through libjpeg.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velm::Platform {

class Image {
public:
    enum class Format { Unknown, Png, Jpeg, Raw };

    Image() = default;
    // A transparent image of the given size (empty when a side is not positive).
    Image(int width, int height);

    static Format detectFormat(const std::uint8_t* data, std::size_t size);

    // Decodes PNG or JPEG from memory (told apart by their signatures). On failure
    // the image is left empty, a line is logged and false is returned.
    bool initWithImageData(const std::uint8_t* data, std::size_t size);
    // Reads and decodes a file (a relative name through FileUtils' search paths).
    bool initWithImageFile(const std::string& path);
    // Copies width*height*4 bytes of straight RGBA.
    bool initWithRawData(const std::uint8_t* rgba, int width, int height);
    // Takes pixels in Cairo's layout: premultiplied ARGB32 in native byte order.
    bool initWithPremultipliedARGB32(const std::uint8_t* data, int width, int height, int strideBytes);

    bool isValid() const { return width_ > 0 && height_ > 0; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    Format getFormat() const { return format_; }
    const std::vector<std::uint8_t>& getData() const { return pixels_; }
    std::vector<std::uint8_t>& getData() { return pixels_; }

    struct Pixel {
        std::uint8_t r, g, b, a;
        bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    };
    // Transparent black outside the image.
    Pixel getPixel(int x, int y) const;
    void setPixel(int x, int y, Pixel p);

    // PNG bytes (RGBA, 8 bits per channel); empty when the image is empty.
    std::vector<std::uint8_t> encodePng() const;
    // Writes a PNG atomically (temporary file, then rename).
    bool saveToFile(const std::string& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    Format format_ = Format::Unknown;
    std::vector<std::uint8_t> pixels_;
};

} // namespace Velm::Platform
