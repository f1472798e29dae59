/*
 * Runs the image decoder and encoder and the texture conversion on inputs built in memory, so no
 * test depends on a sample file. The helpers make a small known picture, a real JPEG, and PNG or
 * JPEG headers that claim sizes they have no data for. Good bytes go through `initWithImageData`
 * and are compared by format, size and pixels; bad bytes must leave the image empty and log a
 * matching line. The texture tests start from the same known picture and check the premultiplied
 * words, then the way back to an image.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/Image.h"
#include "platform/Texture.h"
#include "support/LogCapture.h"

using Velm::Platform::Image;
using Velm::Platform::Texture;
using Velm::Testing::LogCapture;

namespace {

// The six pixels mix alpha 0, 40, 128, 254 and 255, so a slip in alpha handling changes at least
// one of them. Pixel (2, 0) has colour under zero alpha: a PNG must keep that colour, while a
// premultiplied texture cannot.
Image checker() {
    Image img(3, 2);
    img.setPixel(0, 0, {255, 0, 0, 255});
    img.setPixel(1, 0, {0, 255, 0, 128});
    img.setPixel(2, 0, {0, 0, 255, 0});
    img.setPixel(0, 1, {10, 20, 30, 40});
    img.setPixel(1, 1, {255, 255, 255, 255});
    img.setPixel(2, 1, {1, 2, 3, 254});
    return img;
}

// A real JPEG made with libjpeg: left half red, right half blue.
std::vector<std::uint8_t> makeJpeg(int w, int h, bool progressive = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager has to be in place before the compressor is created, because creation
    // itself may report errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size zero, libjpeg allocates the output with malloc and updates both
    // variables, so the caller must free the buffer.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults are derived from `in_color_space`, so that is set first. Quality and
    // progression adjust those defaults and would be overwritten if they came earlier.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    // Every scanline is identical, so one row is built and written h times. For w = 16, columns 0
    // to 7 are red and 8 to 15 blue.
    for (int x = 0; x < w; ++x) {
        bool left = x < w / 2;
        row[x * 3 + 0] = left ? 255 : 0;
        row[x * 3 + 1] = 0;
        row[x * 3 + 2] = left ? 0 : 255;
    }
    // `jpeg_write_scanlines` advances `next_scanline`, which is what ends this loop.
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // Buffer and size are final only after `jpeg_finish_compress`. The bytes are copied out before
    // the free, since destroying the compressor does not release this buffer.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// Appends the most significant byte first, as PNG requires: 13 becomes 00 00 00 0D.
void putBE32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}

// A PNG signature and a well-formed IHDR claiming the given size, with no image data.
std::vector<std::uint8_t> pngHeaderClaiming(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> v = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The length counts the chunk's data alone: 4 bytes of width, 4 of height and 5 of settings
    // make 13. The type and the checksum are left out.
    putBE32(v, 13);
    // Type and data are gathered apart from the length because the CRC covers these two and not
    // the length.
    std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
    putBE32(chunk, w);
    putBE32(chunk, h);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    v.insert(v.end(), chunk.begin(), chunk.end());
    putBE32(v, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return v;
}

// The file's header (up to and including its first scan header) with the frame
// claiming another size: what a hostile server sends instead of a tile.
std::vector<std::uint8_t> jpegHeaderClaiming(std::uint16_t w, std::uint16_t h) {
    auto v = makeJpeg(16, 16, /*progressive=*/true);
    // Starts after the two-byte start-of-image marker and walks from segment to segment. The bound
    // `i + 9 < v.size()` keeps the furthest access, `v[i + 8]`, inside the data.
    for (std::size_t i = 2; i + 9 < v.size();) {
        if (v[i] != 0xFF) break;
        const std::uint8_t marker = v[i + 1];
        const std::size_t length = (std::size_t(v[i + 2]) << 8) | v[i + 3];
        // 0xC2 marks a progressive frame header. Marker, length and precision take five bytes, so
        // height sits at `i + 5` and width at `i + 7`, both big-endian: 8192 is written as 20 00.
        if (marker == 0xC2) {
            v[i + 5] = std::uint8_t(h >> 8), v[i + 6] = std::uint8_t(h);
            v[i + 7] = std::uint8_t(w >> 8), v[i + 8] = std::uint8_t(w);
        }
        // 0xDA starts a scan. Cutting right after its header leaves a complete set of headers and
        // no coded pixels.
        if (marker == 0xDA) {
            v.resize(i + 2 + length);
            return v;
        }
        // The stored length includes its own two bytes but not the two marker bytes, hence the
        // extra 2.
        i += 2 + length;
    }
    return {};
}

} // namespace

TEST(ImageTest, PngRoundTripKeepsEveryChannelExactly) {
    const Image original = checker();
    const auto png = original.encodePng();
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(Image::detectFormat(png.data(), png.size()), Image::Format::Png);

    Image decoded;
    ASSERT_TRUE(decoded.initWithImageData(png.data(), png.size()));
    EXPECT_EQ(decoded.getFormat(), Image::Format::Png);
    ASSERT_EQ(decoded.getWidth(), 3);
    ASSERT_EQ(decoded.getHeight(), 2);
    // Compares the whole buffers, including the colour beneath the fully transparent pixel, which
    // PNG stores without premultiplying.
    EXPECT_EQ(decoded.getData(), original.getData());
}

TEST(ImageTest, JpegDecodesToOpaqueRgbaInRowOrder) {
    const auto jpeg = makeJpeg(16, 8);
    Image img;
    ASSERT_TRUE(img.initWithImageData(jpeg.data(), jpeg.size()));
    EXPECT_EQ(img.getFormat(), Image::Format::Jpeg);
    ASSERT_EQ(img.getWidth(), 16);
    ASSERT_EQ(img.getHeight(), 8);
    // JPEG is lossy even at quality 100, so the samples are taken well away from the colour edge
    // at x = 8 and compared with a tolerance. Alpha is exact because JPEG carries none and the
    // decoder fills it in.
    const auto left = img.getPixel(2, 4), right = img.getPixel(13, 4);
    EXPECT_GT(left.r, 240);
    EXPECT_LT(left.b, 16);
    EXPECT_LT(right.r, 16);
    EXPECT_GT(right.b, 240);
    EXPECT_EQ(left.a, 255);
    EXPECT_EQ(right.a, 255);
}

TEST(ImageTest, BadBytesLeaveAnEmptyImageAndALogLine) {
    const auto png = checker().encodePng();
    const auto jpeg = makeJpeg(16, 16);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* logFragment;
    };
    // The size rows go one past 4096 in width and in height separately. 4097 x 16 is only 65552
    // pixels, so it is the side length, not the area, that gets it refused.
    const std::vector<Case> cases = {
        {"empty", {}, "unknown image format"},
        {"text", {'<', 'h', 't', 'm', 'l', '>'}, "unknown image format"},
        {"png signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8), "cannot decode PNG"},
        {"truncated png", std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2), "cannot decode PNG"},
        {"jpeg signature then junk", {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02}, "cannot decode JPEG"},
        {"truncated jpeg header", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 40), "cannot decode JPEG"},
        {"png claiming 100000 x 100000", pngHeaderClaiming(100000, 100000), "refusing PNG of 100000x100000"},
        {"png claiming 4097 x 16", pngHeaderClaiming(4097, 16), "refusing PNG of 4097x16"},
        {"png claiming 4096 x 4097", pngHeaderClaiming(4096, 4097), "refusing PNG of 4096x4097"},
        {"progressive jpeg header claiming 8192 x 8192", jpegHeaderClaiming(8192, 8192), "refusing JPEG of 8192x8192"},
        // Allowed in size, but the scans are missing: libjpeg only warns about that.
        {"progressive jpeg header claiming 512 x 512", jpegHeaderClaiming(512, 512), "cannot decode JPEG"},
        {"jpeg cut in its scan data", std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - jpeg.size() / 3),
         "cannot decode JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps a line logged by an earlier case from satisfying
        // this one.
        LogCapture log;
        // Starts from a filled image, so the checks below prove that a failed load also clears the
        // old pixels. For the empty case, the data pointer passed in may be null.
        Image img = checker();
        EXPECT_FALSE(img.initWithImageData(c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE(img.isValid());
        EXPECT_TRUE(img.getData().empty());
        std::string lines;
        for (const auto& m : log.messages()) lines += m + "\n";
        EXPECT_TRUE(log.containsFragment(c.logFragment)) << lines;
    }
}

TEST(ImageTest, MissingFileIsReportedWithItsPath) {
    LogCapture log;
    Image img;
    EXPECT_FALSE(img.initWithImageFile("/nonexistent/velm/tile.png"));
    EXPECT_TRUE(log.contains("cannot read image file /nonexistent/velm/tile.png"));
}

TEST(TextureTest, PixelsArePremultipliedArgbAndConvertBack) {
    const Image original = checker();
    auto texture = Texture::createWithImage(original, "key.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(texture->getKey(), "key.png");
    ASSERT_NE(texture->getSurface(), nullptr);
    EXPECT_EQ(cairo_image_surface_get_format(texture->getSurface()), CAIRO_FORMAT_ARGB32);
    EXPECT_EQ(cairo_image_surface_get_stride(texture->getSurface()), texture->getStride());

    // Rows of three 32-bit pixels are packed without padding here, so `px[3]` is the first pixel
    // of the second row. Its channels are rounded to nearest: 10 * 40 / 255 = 1.57 gives 2, 3.14
    // gives 3 and 4.71 gives 5.
    const std::uint32_t* px = texture->getPixels();
    EXPECT_EQ(px[0], 0xFFFF0000u); // opaque red
    EXPECT_EQ(px[1], 0x80008000u); // green at alpha 128: 255 * 128 / 255
    EXPECT_EQ(px[2], 0x00000000u); // fully transparent blue loses its colour
    EXPECT_EQ(px[3], 0x28020305u); // (10,20,30) at alpha 40

    // Only pixels that survive the division by alpha are compared in full. The pixel at alpha 40
    // would not: its red was stored as 2, and 2 * 255 / 40 is about 13, not 10.
    const Image back = texture->toImage();
    ASSERT_EQ(back.getWidth(), 3);
    EXPECT_EQ(back.getPixel(0, 0), (Image::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(back.getPixel(1, 0), (Image::Pixel{0, 255, 0, 128}));
    EXPECT_EQ(back.getPixel(1, 1), (Image::Pixel{255, 255, 255, 255}));
    EXPECT_EQ(back.getPixel(2, 0).a, 0);
}

TEST(TextureTest, EmptyImageMakesNoTexture) { EXPECT_EQ(Texture::createWithImage(Image()), nullptr); }
