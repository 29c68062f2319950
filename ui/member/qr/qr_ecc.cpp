// Reed-Solomon error-correction codewords of one block.
#include <cstring>

#include "ui/member/qr/qr_encoder.h"
#include "ui/member/qr/qr_galois.h"

void CQrEncoder::ComputeEcc(const unsigned char* block, int dataCount, int ecCount) {
    std::memset(m_eccBlock, 0, sizeof(m_eccBlock));
    if (dataCount < 0 || ecCount < 1 || ecCount > QrGalois::kMaxEcc ||
        dataCount + ecCount > kMaxBlock) {
        return;
    }
    std::memcpy(m_eccBlock, block, static_cast<size_t>(dataCount));
    const unsigned char* generator = kQrGalois.generator[ecCount];
    // Long division of data(x) * x^e by g(x): the leading term is cancelled and dropped at
    // each step, so after dataCount steps the first e bytes hold the remainder.
    const int used = dataCount + ecCount;
    for (int step = 0; step < dataCount; ++step) {
        const unsigned char lead = m_eccBlock[0];
        if (lead != 0) {
            const int logLead = kQrGalois.log[lead];
            for (int i = 0; i < ecCount; ++i) {
                m_eccBlock[i] = static_cast<unsigned char>(
                    kQrGalois.exp[(generator[i] + logLead) % 255] ^ m_eccBlock[i + 1]);
            }
            std::memmove(m_eccBlock + ecCount, m_eccBlock + ecCount + 1,
                         static_cast<size_t>(used - ecCount - 1));
        } else {
            std::memmove(m_eccBlock, m_eccBlock + 1, static_cast<size_t>(used - 1));
        }
        m_eccBlock[used - 1] = 0;
    }
}
