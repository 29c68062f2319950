/*
 * Decodes PNG images into ARGB bitmaps and reads GIF sizes, behind a decoder factory. DecodePng
 * walks the chunks and gathers the IDAT data as spans into the input, then reads them through
 * IdatStream, which checks the zlib header, inflates raw deflate a 64 KiB block at a time and
 * checks the Adler-32 trailer itself. Each row is read with its filter byte and unfiltered against
 * the row above in a two-row buffer. It is then written to the bitmap directly for 8-bit RGB and
 * RGBA, or sample by sample through the palette and tRNS otherwise. The factory tries PNG first,
 * then GIF.
 */
#include "kit/simg_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SOUI {

namespace {

// Big-endian, as PNG stores chunk lengths and image sizes.
uint32_t ReadBe32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Predicts from left a, above b and upper-left c, picking the one closest to a + b - c, with ties
// going to a, then b. For a = 10, b = 20 and c = 15: p = 15, pa = 5, pb = 5, pc = 0, so c is
// chosen.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Reverses a row's filter in place against the row above (unfiltered already); false for an
// unknown filter type.
bool UnfilterRow(unsigned char type, unsigned char* cur, const unsigned char* prev, size_t rowBytes,
                 size_t bpp) {
    // Type 1 adds the byte bpp to the left, 2 the byte above, 3 the floored average of both, and 4
    // the Paeth prediction. Bytes left of the first pixel count as 0, and every sum wraps modulo
    // 256 through the casts.
    switch (type) {
        case 0:
            break;
        case 1:
            for (size_t i = bpp; i < rowBytes; ++i)
                cur[i] = static_cast<unsigned char>(cur[i] + cur[i - bpp]);
            break;
        case 2: {
            size_t i = 0;
#if defined(__SSE2__)
            // _mm_add_epi8 wraps each byte as the scalar loop does; the scalar loop finishes the
            // bytes that do not fill sixteen.
            for (; i + 16 <= rowBytes; i += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(cur + i), _mm_add_epi8(a, b));
            }
#endif
            for (; i < rowBytes; ++i)
                cur[i] = static_cast<unsigned char>(cur[i] + prev[i]);
            break;
        }
        case 3:
            for (size_t i = 0; i < rowBytes; ++i) {
                const int a = i >= bpp ? cur[i - bpp] : 0;
                cur[i] = static_cast<unsigned char>(cur[i] + (a + prev[i]) / 2);
            }
            break;
        case 4:
            for (size_t i = 0; i < rowBytes; ++i) {
                const int a = i >= bpp ? cur[i - bpp] : 0;
                const int c = i >= bpp ? prev[i - bpp] : 0;
                cur[i] = static_cast<unsigned char>(cur[i] + Paeth(a, prev[i], c));
            }
            break;
        default:
            return false;
    }
    return true;
}

// n pixels of R, G, B, A bytes as ARGB words.
void RgbaToArgb(const unsigned char* px, uint32_t* out, uint32_t n) {
    uint32_t x = 0;
#if defined(__SSE2__)
    // Read as little-endian words, each is A B G R: R and B change places.
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m128i low = _mm_set1_epi32(0xFF);
    for (; x + 4 <= n; x += 4, px += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        // R moves from bits 0-7 to 16-23 and B from 16-23 to 0-7, while keep leaves A and G where
        // they are.
        const __m128i r = _mm_slli_epi32(_mm_and_si128(v, low), 16);
        const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 16), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_and_si128(v, keep), _mm_or_si128(r, b)));
    }
#endif
    // Covers the pixels left after the groups of four, or all of them without SSE2.
    for (; x < n; ++x, px += 4)
        out[x] = MakeArgb(px[3], px[0], px[1], px[2]);
}

// zlib's check value (Adler-32) of n more bytes; sixteen bytes at a time where SSE2 is there.
uint32_t Adler32(uint32_t adler, const unsigned char* p, size_t n) {
    constexpr uint32_t kBase = 65521;
    constexpr size_t kMaxRun = 5552;  // bytes the sums take before they must be reduced
    // a is 1 plus the byte sum and b the sum of the successive a values, both modulo 65521; the
    // starting value 1 gives a = 1 and b = 0.
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (n > 0) {
        size_t run = std::min(n, kMaxRun);
        n -= run;
#if defined(__SSE2__)
        if (const size_t blocks = run / 16) {
            // Over k blocks of 16: a grows by the sum of the bytes; b by 16 a per block, 16 times
            // the sum of the blocks before each block, and each byte weighted 16 down to 1.
            const __m128i zero = _mm_setzero_si128();
            const __m128i firstHalf = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
            const __m128i secondHalf = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
            __m128i sum = zero;
            __m128i before = zero;
            __m128i weighted = zero;
            for (size_t i = 0; i < blocks; ++i, p += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                before = _mm_add_epi32(before, sum);
                sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
                weighted =
                    _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), firstHalf));
                weighted =
                    _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), secondHalf));
            }
            auto lanes = [](__m128i v) {
                alignas(16) uint32_t l[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
                return uint64_t{l[0]} + l[1] + l[2] + l[3];
            };
            // 16 * blocks * a counts the a held before the run once for each of the run's bytes;
            // the reduction happens once per run.
            b = static_cast<uint32_t>(
                (b + 16 * blocks * uint64_t{a} + 16 * lanes(before) + lanes(weighted)) % kBase);
            a = static_cast<uint32_t>((a + lanes(sum)) % kBase);
            // Bytes past the last whole block go through the scalar loop below.
            run -= blocks * 16;
        }
#endif
        for (; run > 0; --run) {
            a += *p++;
            b += a;
        }
        a %= kBase;
        b %= kBase;
    }
    // b goes in the high half and a in the low half, the order in which the zlib trailer stores
    // them.
    return (b << 16) | a;
}

// The image data of the IDAT chunks (in their order), inflated a block of rows at a time: the
// whole image is never held inflated, and zlib's fast loop runs over long stretches. The zlib
// header and check value are read here and the data inflated raw: zlib's own check is several
// times slower than Adler32 above.
class IdatStream {
public:
    // The two header bytes must name deflate (method 8) with a window of at most 32 KiB, pass the
    // check that the header is a multiple of 31, and carry no dictionary flag. Otherwise m_open
    // stays false and every Read fails.
    explicit IdatStream(std::vector<std::pair<const unsigned char*, size_t>> chunks)
        : m_chunks(std::move(chunks)) {
        // Deflate with a window of at most 32 KiB and no preset dictionary, as zlib takes it.
        unsigned char cmf = 0;
        unsigned char flg = 0;
        if (!TakeByte(&cmf) || !TakeByte(&flg) || (cmf & 0x0F) != 8 || (cmf >> 4) > 7 ||
            ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20) != 0)
            return;
        // TakeByte has already moved next_in past the header; that position is kept across
        // inflateInit2, so inflate starts at the deflate data.
        Bytef* const next = m_zs.next_in;
        const uInt avail = m_zs.avail_in;
        // Negative window bits make zlib inflate raw deflate, without reading a header or check
        // value of its own.
        m_open = inflateInit2(&m_zs, -MAX_WBITS) == Z_OK;
        m_zs.next_in = next;
        m_zs.avail_in = avail;
    }
    ~IdatStream() {
        if (m_open)
            inflateEnd(&m_zs);
    }
    IdatStream(const IdatStream&) = delete;
    IdatStream& operator=(const IdatStream&) = delete;

    // The next n bytes; false when the data ends before them or is corrupt.
    bool Read(unsigned char* out, size_t n) {
        // Copies from the current inflated block and inflates the next one whenever the block is
        // used up; a row may span two blocks.
        while (n > 0) {
            if (m_pos == m_len && !Fill())
                return false;
            const size_t take = std::min(n, m_len - m_pos);
            std::memcpy(out, m_block.data() + m_pos, take);
            m_pos += take;
            out += take;
            n -= take;
        }
        return true;
    }

    // True when the data (its check value included) ends exactly here.
    bool AtEnd() {
        if (m_pos != m_len)
            return false;
        unsigned char extra = 0;
        // Asks for one more byte: true only when the stream ends there with nothing more to give
        // and its check value matched.
        return !m_failed && (m_ended || (Inflate(&extra, 1) == 0 && m_ended)) && !m_failed;
    }

private:
    // 64 KiB of inflated data is the most held at once.
    static constexpr size_t kBlock = 64 * 1024;

    // Inflates the next block; false when no byte came (the data ended or is corrupt).
    bool Fill() {
        if (m_ended)
            return false;
        m_block.resize(kBlock);
        // A result of 0 covers both the end of the data and a failure, so Read stops either way.
        m_len = Inflate(m_block.data(), kBlock);
        m_pos = 0;
        return m_len > 0;
    }

    // Up to n bytes into out, fed the chunks in turn; at the end of the data its check value is
    // compared. The bytes made; none, and m_failed, on corrupt or missing data.
    size_t Inflate(unsigned char* out, size_t n) {
        if (!m_open || m_failed)
            return 0;
        m_zs.next_out = out;
        m_zs.avail_out = static_cast<uInt>(n);
        // Stops when out is full or the stream ends; NextInput moves to the next chunk when one
        // runs dry, so deflate data can span IDAT chunks.
        while (m_zs.avail_out > 0 && !m_ended) {
            NextInput();
            const int rc = inflate(&m_zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                m_ended = true;
            else if (rc != Z_OK)
                m_failed = true;
            if (m_failed)
                return 0;
        }
        const size_t made = n - m_zs.avail_out;
        // The running check value covers only the bytes made by this call, continuing from earlier
        // calls.
        m_adler = Adler32(m_adler, out, made);
        if (m_ended) {
            uint32_t stored = 0;
            // The 4-byte big-endian trailer follows the deflate data and may start in a later
            // chunk, so it is taken byte by byte.
            for (int i = 0; i < 4 && !m_failed; ++i) {
                unsigned char byte = 0;
                m_failed = !TakeByte(&byte);
                stored = (stored << 8) | byte;
            }
            m_failed = m_failed || stored != m_adler;
        }
        // On failure none of the bytes count, even those already written into out.
        return m_failed ? 0 : made;
    }

    void NextInput() {
        // A while loop, so empty IDAT chunks are passed over.
        while (m_zs.avail_in == 0 && m_next < m_chunks.size()) {
            m_zs.next_in = const_cast<Bytef*>(m_chunks[m_next].first);
            m_zs.avail_in = static_cast<uInt>(m_chunks[m_next].second);
            ++m_next;
        }
    }

    // Draws from the same input pointer as inflate, so header and trailer bytes are consumed in
    // stream order.
    bool TakeByte(unsigned char* byte) {
        NextInput();
        if (m_zs.avail_in == 0)
            return false;
        *byte = *m_zs.next_in++;
        --m_zs.avail_in;
        return true;
    }

    std::vector<std::pair<const unsigned char*, size_t>> m_chunks;
    // Index of the next chunk to hand to zlib.
    size_t m_next = 0;
    z_stream m_zs{};
    bool m_open = false;
    bool m_ended = false;
    bool m_failed = false;
    // Running Adler-32 of the inflated bytes; 1 is its starting value.
    uint32_t m_adler = 1;
    std::vector<unsigned char> m_block;
    // m_pos is the read position in m_block and m_len the bytes it holds; they are equal when the
    // block is used up.
    size_t m_pos = 0;
    size_t m_len = 0;
};

class KitDecoderFactory : public IImgDecoderFactory {
public:
    explicit KitDecoderFactory(const SStringW& name) : m_name(name) {}
    SStringW GetName() const override { return m_name; }
    // A GIF gives only a blank bitmap of its screen size.
    SAutoRefPtr<SBitmap> Decode(std::string_view bytes) const override {
        SAutoRefPtr<SBitmap> bmp = DecodePng(bytes);
        if (!bmp)
            bmp = DecodeGifFirstFrameSize(bytes);
        return bmp;
    }
    std::vector<SImgFrame> DecodeFrames(const std::string& bytes) const override {
        std::vector<SImgFrame> frames = DecodeGifFrameTimes(bytes);
        // Non-GIF data falls back to the base method, which wraps Decode in a single frame.
        return frames.empty() ? IImgDecoderFactory::DecodeFrames(bytes) : frames;
    }

private:
    SStringW m_name;
};

}  // namespace

SAutoRefPtr<SBitmap> DecodePng(std::string_view bytes) {
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The fixed 8-byte PNG signature must open the data.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSig, 8) != 0)
        return SAutoRefPtr<SBitmap>();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t pos = 8;
    uint32_t width = 0, height = 0;
    int depth = 0, colorType = -1, interlace = 0;
    std::vector<unsigned char> palette, trns;
    std::vector<std::pair<const unsigned char*, size_t>> idat;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12.
    while (pos + 12 <= bytes.size()) {
        const uint32_t len = ReadBe32(p + pos);
        // Written as a subtraction because pos + 12 <= size here; it guarantees the data and CRC
        // fit before anything is read.
        if (len > bytes.size() - pos - 12)
            return SAutoRefPtr<SBitmap>();
        const std::string type(reinterpret_cast<const char*>(p + pos + 4), 4);
        const unsigned char* data = p + pos + 8;
        // From IHDR, byte 8 is the bit depth, byte 9 the colour type and byte 12 the interlace
        // method.
        if (type == "IHDR" && len >= 13) {
            width = ReadBe32(data);
            height = ReadBe32(data + 4);
            depth = data[8];
            colorType = data[9];
            interlace = data[12];
        } else if (type == "PLTE") {
            palette.assign(data, data + len);
        } else if (type == "tRNS") {
            trns.assign(data, data + len);
        } else if (type == "IDAT") {
            // The spans point into bytes, which outlives the stream since both live only in this
            // call.
            idat.emplace_back(data, len);
        } else if (type == "IEND") {
            // Chunks after IEND are ignored, and chunks of other types are skipped.
            break;
        }
        pos += 12 + len;
    }
    // Interlaced images are not decoded, and each side is limited to 16384.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || interlace != 0)
        return SAutoRefPtr<SBitmap>();
    int channels;
    // Samples per pixel: gray 1, RGB 3, palette index 1, gray with alpha 2, RGBA 4.
    switch (colorType) {
        case 0:
            channels = 1;
            break;
        case 2:
            channels = 3;
            break;
        case 3:
            channels = 1;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            return SAutoRefPtr<SBitmap>();
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return SAutoRefPtr<SBitmap>();
    // Depths below 8 are accepted only for single-sample pixels (gray or palette).
    if (depth < 8 && channels != 1)
        return SAutoRefPtr<SBitmap>();
    const size_t bitsPerPixel = static_cast<size_t>(channels) * depth;
    // A 10-pixel-wide 1-bit gray image gives (10 + 7) / 8 = 2 bytes per row; 8-bit RGBA gives 4
    // per pixel.
    const size_t rowBytes = (width * bitsPerPixel + 7) / 8;
    // The filter step in bytes, at least 1 even for sub-byte pixels: 1 for 1-bit gray, 4 for 8-bit
    // RGBA, 8 for 16-bit RGBA.
    const size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);
    IdatStream stream(std::move(idat));
    // This row and the one above, each with its filter type byte first.
    std::vector<unsigned char> rows(2 * (rowBytes + 1));
    // All zeros, serving as the row above the first row.
    const std::vector<unsigned char> zero(rowBytes, 0);
    const unsigned char* above = zero.data();

    SAutoRefPtr<SBitmap> bmp = SBitmap::Create(static_cast<int>(width), static_cast<int>(height));
    // Written directly only on the direct path; the other rows go through SetPixel.
    uint32_t* out = bmp->LockPixelBits();
    // 8-bit RGBA, and 8-bit RGB without a transparent colour, go straight to the pixels.
    const bool direct = depth == 8 && (colorType == 6 || (colorType == 2 && trns.size() < 6));
    // Depth 4 gives 15; depth 16 is capped at 255, though no 16-bit path uses it.
    const int maxSample = (1 << std::min(depth, 8)) - 1;
    for (uint32_t y = 0; y < height; ++y) {
        // Row y uses half y % 2 of the buffer, so the row above, in the other half, stays intact
        // while this one is unfiltered.
        unsigned char* filtered = rows.data() + (y % 2) * (rowBytes + 1);
        if (!stream.Read(filtered, rowBytes + 1) ||
            !UnfilterRow(filtered[0], filtered + 1, above, rowBytes, bpp))
            return SAutoRefPtr<SBitmap>();
        const unsigned char* row = filtered + 1;
        // Set after unfiltering, so the next row is reconstructed against decoded bytes.
        above = row;
        if (direct) {
            uint32_t* line = out + static_cast<size_t>(y) * width;
            const unsigned char* px = row;
            if (colorType == 6) {
                RgbaToArgb(px, line, width);
            } else {
                for (uint32_t x = 0; x < width; ++x, px += 3)
                    line[x] = MakeArgb(255, px[0], px[1], px[2]);
            }
            continue;
        }
        auto sample = [&](uint32_t index) -> int {  // the index-th sample, scaled to 8 bits
            // 16-bit samples keep their high byte.
            if (depth == 16)
                return row[index * 2];
            if (depth == 8)
                return row[index];
            // For depth 2 and index 5: bit 10 lies in byte 1, shifted right by 8 - 2 - 2 = 4 and
            // masked with 3; a value of 2 scales to 2 * 255 / 3 = 170.
            const size_t bit = static_cast<size_t>(index) * depth;
            const int v = (row[bit / 8] >> (8 - depth - bit % 8)) & maxSample;
            // Palette indexes stay unscaled because they address PLTE entries.
            return colorType == 3 ? v : v * 255 / maxSample;
        };
        auto rawSample = [&](uint32_t index) -> int {  // unscaled, for tRNS comparison
            if (depth == 16)
                return (row[index * 2] << 8) | row[index * 2 + 1];
            if (depth == 8)
                return row[index];
            const size_t bit = static_cast<size_t>(index) * depth;
            return (row[bit / 8] >> (8 - depth - bit % 8)) & maxSample;
        };
        for (uint32_t x = 0; x < width; ++x) {
            int r = 0, g = 0, b = 0, a = 255;
            const uint32_t base = x * static_cast<uint32_t>(channels);
            switch (colorType) {
                case 0: {
                    r = g = b = sample(base);
                    // A gray tRNS holds one 2-byte sample, compared with the raw value rather than
                    // the 8-bit scaled one.
                    if (trns.size() >= 2 && rawSample(base) == ((trns[0] << 8) | trns[1]))
                        a = 0;
                    break;
                }
                case 2:
                    r = sample(base);
                    g = sample(base + 1);
                    b = sample(base + 2);
                    if (trns.size() >= 6 && rawSample(base) == ((trns[0] << 8) | trns[1]) &&
                        rawSample(base + 1) == ((trns[2] << 8) | trns[3]) &&
                        rawSample(base + 2) == ((trns[4] << 8) | trns[5]))
                        a = 0;
                    break;
                case 3: {
                    const int idx = sample(base);
                    // An index without a full 3-byte PLTE entry makes the whole decode fail.
                    if (static_cast<size_t>(idx) * 3 + 2 >= palette.size())
                        return SAutoRefPtr<SBitmap>();
                    r = palette[idx * 3];
                    g = palette[idx * 3 + 1];
                    b = palette[idx * 3 + 2];
                    // Entries beyond the end of tRNS stay opaque.
                    if (static_cast<size_t>(idx) < trns.size())
                        a = trns[idx];
                    break;
                }
                case 4:
                    r = g = b = sample(base);
                    a = sample(base + 1);
                    break;
                // Only colour type 6 reaches here, and only at depth 16, because 8-bit RGBA takes
                // the direct path.
                default:
                    r = sample(base);
                    g = sample(base + 1);
                    b = sample(base + 2);
                    a = sample(base + 3);
                    break;
            }
            bmp->SetPixel(static_cast<int>(x), static_cast<int>(y),
                          MakeArgb(static_cast<BYTE>(a), static_cast<BYTE>(r), static_cast<BYTE>(g),
                                   static_cast<BYTE>(b)));
        }
    }
    // After the last row, the compressed data must end exactly there with a valid check value.
    if (!stream.AtEnd())
        return SAutoRefPtr<SBitmap>();
    return bmp;
}

// The GIF's logical screen width and height are little-endian at bytes 6-9; the bitmap holds no
// pixels from the file.
SAutoRefPtr<SBitmap> DecodeGifFirstFrameSize(std::string_view bytes) {
    if (bytes.size() < 10 ||
        (bytes.compare(0, 6, "GIF87a") != 0 && bytes.compare(0, 6, "GIF89a") != 0))
        return SAutoRefPtr<SBitmap>();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const int w = p[6] | (p[7] << 8);
    const int h = p[8] | (p[9] << 8);
    if (w <= 0 || h <= 0)
        return SAutoRefPtr<SBitmap>();
    return SBitmap::Create(w, h);
}

// The four accepted names all get the same decoder; any other name gives null.
std::unique_ptr<IImgDecoderFactory> CreateImgDecoderFactory(const SStringW& name) {
    static const wchar_t* const kNames[] = {L"imgdecoder-wic", L"imgdecoder-stb", L"imgdecoder-png",
                                            L"imgdecoder-gdip"};
    for (const wchar_t* known : kNames)
        if (name == known)
            return std::make_unique<KitDecoderFactory>(name);
    return nullptr;
}

}  // namespace SOUI
