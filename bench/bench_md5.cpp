// MD5 over 64 MiB (the size of a large update file) with our implementation against OpenSSL's
// in the same run. The ratio counter is our throughput / OpenSSL's, measured alternately on
// the same buffer; the aim is at least 0.7.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "common/md5.h"

namespace {

constexpr size_t kSize = 64u << 20;

const std::string& Data() {
    static const std::string data = [] {
        std::string bytes(kSize, '\0');
        uint32_t x = 2463534242u;
        for (char& c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        return bytes;
    }();
    return data;
}

void Ours(const std::string& data) {
    MD5 md5(data.data(), data.size());
    MD5::Digest digest = md5.digest();
    benchmark::DoNotOptimize(digest);
}

void OpenSsl(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
}

void BM_Md5Ours(benchmark::State& state) {
    const std::string& data = Data();
    for (auto _ : state)
        Ours(data);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_Md5OpenSsl(benchmark::State& state) {
    const std::string& data = Data();
    for (auto _ : state)
        OpenSsl(data);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

// One digest of each per iteration; "ratio" is OpenSSL's time / ours (our relative speed).
void BM_Md5OursOverOpenSsl(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& data = Data();
    Clock::duration ours{};
    Clock::duration openssl{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Ours(data);
        const auto t1 = Clock::now();
        OpenSsl(data);
        const auto t2 = Clock::now();
        ours += t1 - t0;
        openssl += t2 - t1;
    }
    if (ours.count() > 0)
        state.counters["ratio"] = static_cast<double>(openssl.count()) / ours.count();
}

BENCHMARK(BM_Md5Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5OpenSsl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5OursOverOpenSsl)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
