/*
 * Captures the whole root window of an X display and writes it as a PNG file built by hand with
 * zlib. Each pixel's red, green and blue are pulled out through the image's channel masks, and
 * each row starts with a filter byte. The rows are compressed into one IDAT chunk between IHDR and
 * IEND. The display connection is closed on every path. False comes back when the display, the
 * image or the file write fails.
 */
#include "e2e/support/screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace e2e {

namespace {

void Put32(std::string& out, uint32_t v) {
    // The value is written big-endian, as PNG stores every integer.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    // The length counts only the data, while the CRC covers the four type bytes and the data.
    Put32(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    Put32(out, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// An 8-bit RGB PNG of the rows (each one filter byte, then the pixels).
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rows) {
    // compressBound gives the worst-case size, and the buffer is then cut to what compress2
    // actually used.
    uLongf packedSize = compressBound(rows.size());
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, rows.data(), rows.size(),
                  6) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", std::string());
    std::ofstream out(path, std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

// The shift that brings a channel's mask down to its lowest bit.
int ShiftOf(unsigned long mask) {
    int shift = 0;
    // Counts trailing zero bits: a mask of 0xFF0000 gives 16, and a zero mask gives 0.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

bool GrabScreen(const std::string& display, const std::string& path) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return false;
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes attrs{};
    XGetWindowAttributes(dpy, root, &attrs);
    XImage* image = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(attrs.width),
                              static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    bool ok = false;
    if (image) {
        const int rs = ShiftOf(image->red_mask);
        const int gs = ShiftOf(image->green_mask);
        const int bs = ShiftOf(image->blue_mask);
        std::vector<uint8_t> rows;
        // Each row is one filter byte plus three bytes per pixel, so an image 1024 pixels wide has
        // 3073 bytes per row.
        rows.reserve(static_cast<size_t>(attrs.height) * (attrs.width * 3 + 1));
        for (int y = 0; y < attrs.height; ++y) {
            // Filter type 0 leaves the row's bytes unchanged.
            rows.push_back(0);
            for (int x = 0; x < attrs.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                rows.push_back(static_cast<uint8_t>((p & image->red_mask) >> rs));
                rows.push_back(static_cast<uint8_t>((p & image->green_mask) >> gs));
                rows.push_back(static_cast<uint8_t>((p & image->blue_mask) >> bs));
            }
        }
        ok = WritePng(path, attrs.width, attrs.height, rows);
        XDestroyImage(image);
    }
    XCloseDisplay(dpy);
    return ok;
}

}  // namespace e2e
