// Arithmetic tables of GF(256) with x^8 + x^4 + x^3 + x^2 + 1 (0x11D), and the Reed-Solomon
// generator polynomials g(x) = (x - a^0)(x - a^1)...(x - a^(e-1)), built at compile time.
#pragma once

struct QrGalois {
    enum { kMaxEcc = 30 };  // most error-correction codewords per block
    unsigned char exp[256];
    unsigned char log[256];
    // generator[e][i]: exponent of a of the coefficient of x^(e-1-i), highest degree first,
    // the leading term (always 1) left out.
    unsigned char generator[kMaxEcc + 1][kMaxEcc];
};

constexpr QrGalois MakeQrGalois() {
    QrGalois g{};
    int value = 1;
    for (int i = 0; i < 255; ++i) {
        g.exp[i] = static_cast<unsigned char>(value);
        g.log[value] = static_cast<unsigned char>(i);
        value <<= 1;
        if (value & 0x100) {
            value ^= 0x11D;
        }
    }
    g.exp[255] = g.exp[0];
    for (int e = 1; e <= QrGalois::kMaxEcc; ++e) {
        // Coefficients as field elements, highest degree first, poly[0] = 1.
        unsigned char poly[QrGalois::kMaxEcc + 1] = {1};
        for (int root = 0; root < e; ++root) {
            // Multiply by (x + a^root): each coefficient gains the previous one times a^root.
            for (int i = root + 1; i >= 1; --i) {
                unsigned char product = 0;
                if (poly[i - 1] != 0) {
                    product = g.exp[(g.log[poly[i - 1]] + root) % 255];
                }
                poly[i] = static_cast<unsigned char>(poly[i] ^ product);
            }
        }
        for (int i = 0; i < e; ++i) {
            g.generator[e][i] = g.log[poly[i + 1]];
        }
    }
    return g;
}

inline constexpr QrGalois kQrGalois = MakeQrGalois();
