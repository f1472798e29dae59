/*
 * Turns PNG, JPEG and raw pixel data into one in-memory form, rows of 8-bit RGBA from the top with
 * no padding, and writes that form back as PNG. Encoded input is recognised by its leading bytes,
 * and its dimensions are checked before the pixel buffer is allocated. Each init method first
 * resets the image and fills it only on success, so a failed load leaves no old pixels behind.
 * Errors from libpng and libjpeg are logged and come back to the caller as false or an empty
 * result.
 */
#include "platform/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/FileUtils.h"
#include "platform/Log.h"

namespace Velm::Platform {
namespace {

constexpr const char* kTag = "Image";
// A header may claim any size; refuse what no tile or icon needs rather than
// trying to allocate gigabytes for a hostile file.
constexpr long long kMaxSide = 16384;
// 67,108,864 pixels, which is 256 MiB at four bytes each. This bound matters for images whose
// sides both pass but whose area does not.
constexpr long long kMaxPixels = 8192LL * 8192LL;
// Decoded files are tiles, icons and photos for the views: none is larger than this.
constexpr long long kMaxDecodedSide = 4096;
// Equal to 4096 x 4096, so a decoded image takes at most 64 MiB.
constexpr long long kMaxDecodedPixels = 16LL * 1024 * 1024;
// libjpeg's own working memory (a progressive file keeps every coefficient).
constexpr long kMaxJpegWorkingMemory = 192L * 1024 * 1024;

// The limit for raw pixels and blank images. 16384 x 4096 is exactly the pixel limit and passes;
// 16384 x 4097 does not. The sides are checked before the product, which long long holds easily.
bool sizeAcceptable(long long w, long long h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

// The stricter limit for encoded files, where a few bytes can announce a huge picture.
bool decodedSizeAcceptable(long long w, long long h) {
    return w > 0 && h > 0 && w <= kMaxDecodedSide && h <= kMaxDecodedSide && w * h <= kMaxDecodedPixels;
}

// Each byte is widened before shifting, because shifting a promoted int by 24 could reach its sign
// bit. The bytes 0, 0, 1, 0 give 256.
std::uint32_t readBE32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool decodePng(const std::uint8_t* data, std::size_t size, int& w, int& h, std::vector<std::uint8_t>& out) {
    // The size sits in the first chunk (IHDR); refuse a giant before libpng allocates anything.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        // After the 8-byte signature come the chunk length (4) and type (4), so the width starts
        // at byte 16 and the height at 20, which is why 24 bytes are needed.
        const std::uint32_t cw = readBE32(data + 16), ch = readBE32(data + 20);
        if (!decodedSizeAcceptable(cw, ch)) {
            Log::write(LogPriority::Warn, kTag, "refusing PNG of %ux%u pixels", cw, ch);
            return false;
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        Log::write(LogPriority::Warn, kTag, "cannot decode PNG: %s", image.message);
        return false;
    }
    // Checks the size again as libpng parsed it, which also covers data where the test above did
    // not find the header.
    if (!decodedSizeAcceptable(image.width, image.height)) {
        Log::write(LogPriority::Warn, kTag, "refusing PNG of %ux%u pixels", image.width, image.height);
        png_image_free(&image);
        return false;
    }
    // Asks libpng to convert whatever the file holds to 8-bit RGBA. It must be set before
    // PNG_IMAGE_SIZE, which computes the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        Log::write(LogPriority::Warn, kTag, "out of memory decoding PNG of %ux%u", image.width, image.height);
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        Log::write(LogPriority::Warn, kTag, "cannot decode PNG: %s", image.message);
        png_image_free(&image);
        return false;
    }
    // The outputs are written only now, so a failed decode leaves the caller's values alone.
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    out.swap(pixels);
    png_image_free(&image);
    return true;
}

// mgr must stay the first member: libjpeg passes back a pointer to it, and the handlers cast that
// to the whole JpegError to reach jump and message.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's default handler exits the process, and a replacement may not return. This one formats
// the message and jumps back to the setjmp in decodeJpegInto().
void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// A warning (level -1) means corrupt or truncated data: libjpeg would fill in the
// rest and call it a success, so it fails the decode. Trace messages are dropped.
void jpegWarningIsFailure(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Kept free of C++ objects with destructors between setjmp and longjmp.
bool decodeJpegInto(const std::uint8_t* data, std::size_t size, int& w, int& h, std::vector<std::uint8_t>& out,
                    std::string& error) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    std::memset(&cinfo, 0, sizeof cinfo);
    // The error manager is attached before jpeg_create_decompress, since creation itself can
    // report an error through it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegWarningIsFailure;
    err.message[0] = '\0';
    // Errors from the libjpeg calls below resume here. err lives outside cinfo, so its message is
    // still readable after the destroy call.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        error = err.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxJpegWorkingMemory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // The header is known but the large decoding buffers are not yet allocated, so an oversized
    // file is turned away cheaply.
    if (!decodedSizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        std::snprintf(err.message, sizeof err.message, "refusing JPEG of %ux%u pixels", cinfo.image_width,
                      cinfo.image_height);
        error = err.message;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Must be set between reading the header, which fills in defaults, and starting the
    // decompressor. JPEG has no alpha, so libjpeg-turbo writes 255 there.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 4;
    out.resize(stride * cinfo.output_height);
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the next
    // row: at a width of 100, row 3 starts at byte 1200.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    w = static_cast<int>(cinfo.output_width);
    h = static_cast<int>(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool decodeJpeg(const std::uint8_t* data, std::size_t size, int& w, int& h, std::vector<std::uint8_t>& out) {
    std::string error;
    try {
        if (decodeJpegInto(data, size, w, h, out, error)) return true;
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    // A decode that fails part way may already have written rows, so they are thrown away.
    out.clear();
    Log::write(LogPriority::Warn, kTag, "cannot decode JPEG: %s", error.c_str());
    return false;
}

} // namespace

// Creates a fully transparent black image. An unacceptable size is not reported; the image just
// stays empty.
Image::Image(int width, int height) {
    if (width > 0 && height > 0 && sizeAcceptable(width, height)) {
        width_ = width;
        height_ = height;
        format_ = Format::Raw;
        pixels_.assign(static_cast<std::size_t>(width) * height * 4, 0);
    }
}

// Looks only at the content, never at a file name. Null or too short data gives Unknown because
// the length is tested before any byte is read.
Image::Format Image::detectFormat(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data && size >= 8 && std::memcmp(data, kPng, 8) == 0) return Format::Png;
    if (data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Format::Jpeg;
    return Format::Unknown;
}

// Decodes into locals and takes them over only on success; until then the image stays in its reset
// state.
bool Image::initWithImageData(const std::uint8_t* data, std::size_t size) {
    *this = Image();
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    const Format format = detectFormat(data, size);
    bool ok = false;
    switch (format) {
    case Format::Png:
        ok = decodePng(data, size, w, h, pixels);
        break;
    case Format::Jpeg:
        ok = decodeJpeg(data, size, w, h, pixels);
        break;
    default:
        Log::write(LogPriority::Warn, kTag, "unknown image format (%zu bytes)", size);
        return false;
    }
    if (!ok) return false;
    width_ = w;
    height_ = h;
    format_ = format;
    pixels_.swap(pixels);
    return true;
}

bool Image::initWithImageFile(const std::string& path) {
    *this = Image();
    auto bytes = FileUtils::getInstance().getDataFromFile(path);
    if (!bytes) {
        Log::write(LogPriority::Warn, kTag, "cannot read image file %s", path.c_str());
        return false;
    }
    if (!initWithImageData(bytes->data(), bytes->size())) {
        Log::write(LogPriority::Warn, kTag, "cannot decode image file %s", path.c_str());
        return false;
    }
    return true;
}

// Copies the pixels, so the caller keeps its buffer. rgba must hold width * height * 4 bytes with
// no padding between rows.
bool Image::initWithRawData(const std::uint8_t* rgba, int width, int height) {
    *this = Image();
    if (!rgba || !sizeAcceptable(width, height)) return false;
    width_ = width;
    height_ = height;
    format_ = Format::Raw;
    pixels_.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
    return true;
}

// Converts rows of 32-bit words, alpha in the top byte and colours already multiplied by it, to
// RGBA with independent colours. Rows may be padded, so strideBytes can exceed width * 4 but not
// fall below it.
bool Image::initWithPremultipliedARGB32(const std::uint8_t* data, int width, int height, int strideBytes) {
    *this = Image();
    // The size test runs first and limits width to 16384, so width * 4 cannot overflow.
    if (!data || !sizeAcceptable(width, height) || strideBytes < width * 4) return false;
    width_ = width;
    height_ = height;
    format_ = Format::Raw;
    pixels_.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * strideBytes);
        std::uint8_t* out = pixels_.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const unsigned a = p >> 24;
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Alpha 0 would divide by zero, and at 255 the colours are unchanged by the
            // multiplication, so both skip the division.
            if (a != 0 && a != 255) {
                // Adding a / 2 rounds to nearest: with r = 64 and a = 128, (16320 + 64) / 128
                // gives 128.
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            // A colour larger than its alpha is not valid premultiplied data and would exceed a
            // byte: r = 120 with a = 100 gives 306, stored as 255.
            out[x * 4 + 0] = static_cast<std::uint8_t>(r > 255 ? 255 : r);
            out[x * 4 + 1] = static_cast<std::uint8_t>(g > 255 ? 255 : g);
            out[x * 4 + 2] = static_cast<std::uint8_t>(b > 255 ? 255 : b);
            out[x * 4 + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return true;
}

// Coordinates outside the image read as transparent black. In an image 10 wide, pixel (3, 2)
// starts at byte (2 * 10 + 3) * 4 = 92.
Image::Pixel Image::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Writes outside the image are ignored, matching the bounds of getPixel().
void Image::setPixel(int x, int y, Pixel px) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = px.r;
    p[1] = px.g;
    p[2] = px.b;
    p[3] = px.a;
}

std::vector<std::uint8_t> Image::encodePng() const {
    if (!isValid()) return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only computes the size needed; the second call does the writing.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels_.data(), 0, nullptr)) {
        Log::write(LogPriority::Warn, kTag, "cannot encode PNG: %s", image.message);
        return {};
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels_.data(), 0, nullptr)) {
        Log::write(LogPriority::Warn, kTag, "cannot encode PNG: %s", image.message);
        return {};
    }
    // The second call stores the number of bytes actually written in size, so the result is cut to
    // that length.
    out.resize(size);
    return out;
}

bool Image::saveToFile(const std::string& path) const {
    const auto png = encodePng();
    // An empty result means there was nothing to encode or encoding failed, so no file is written.
    if (png.empty()) return false;
    return FileUtils::getInstance().writeDataToFile(png.data(), png.size(), path);
}

} // namespace Velm::Platform
