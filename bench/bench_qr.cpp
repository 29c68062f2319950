// Encoding a 200-byte payment link as a level-H symbol (what the payment page shows), against
// the same link at level L as the baseline: same input, same code path, a smaller symbol with
// less error correction. The ratio counter is H time / L time, measured alternately.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "ui/member/qr/qr_encoder.h"

namespace {

constexpr char kPaymentLink[] =
    "weixin://wxpay/bizpayurl?pr=Xq3kT9v&appid=wx2421b1c4370ec43b&mch_id=10000100"
    "&nonce_str=ibuaiVcKdpRxkhJA&product_id=20240501000123&time_stamp=1714521600"
    "&sign=C380BEC2BFD727A4B6845133519F3AD6&total=3000";
static_assert(sizeof(kPaymentLink) - 1 == 200, "the payment link is 200 bytes");

std::string PaymentLink() {
    return kPaymentLink;
}

void EncodeOnce(CQrEncoder& encoder, const std::string& link, int level) {
    const int ok = encoder.EncodeWith(level, -1, link.data(), static_cast<int>(link.size()));
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(encoder.m_matrix[0][0]);
}

void BM_QrEncodeLevelH(benchmark::State& state) {
    const std::string link = PaymentLink();
    auto encoder = std::make_unique<CQrEncoder>();
    for (auto _ : state) {
        EncodeOnce(*encoder, link, CQrEncoder::kLevelH);
    }
    state.counters["version"] = encoder->m_nVersion;
}

void BM_QrEncodeLevelL(benchmark::State& state) {
    const std::string link = PaymentLink();
    auto encoder = std::make_unique<CQrEncoder>();
    for (auto _ : state) {
        EncodeOnce(*encoder, link, CQrEncoder::kLevelL);
    }
    state.counters["version"] = encoder->m_nVersion;
}

// One H encode and one L encode per iteration; reports the ratio of their times.
void BM_QrEncodeLevelHOverL(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string link = PaymentLink();
    auto encoder = std::make_unique<CQrEncoder>();
    Clock::duration high{};
    Clock::duration low{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        EncodeOnce(*encoder, link, CQrEncoder::kLevelH);
        const auto t1 = Clock::now();
        EncodeOnce(*encoder, link, CQrEncoder::kLevelL);
        const auto t2 = Clock::now();
        high += t1 - t0;
        low += t2 - t1;
    }
    if (low.count() > 0) {
        state.counters["H_over_L"] = static_cast<double>(high.count()) / low.count();
    }
}

BENCHMARK(BM_QrEncodeLevelH)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QrEncodeLevelL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QrEncodeLevelHOverL)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
