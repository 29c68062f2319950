// The node-list reply ("/api/server/dynamic-server") of 10,000 nodes parsed into ProxyNode
// records, against jsoncpp parsing the same bytes alone, in the same run. The ratio counter is
// our time / jsoncpp's, measured alternately on the same reply; the aim is at most 0.5.
// Addresses are address literals (taken without a lookup).
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "service/reply_parsers.h"

namespace {

constexpr int kNodes = 10000;

// A reply as the service writes it: compact, texts outside ASCII as \u escapes, seven fields
// scrambled with the field key.
const std::string& Reply() {
    static const std::string reply = [] {
        const std::string key = FieldKey();
        Json::Value servers(Json::arrayValue);
        for (int i = 0; i < kNodes; ++i) {
            Json::Value s(Json::objectValue);
            const std::string address =
                "127.0." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1);
            s["id"] = 1000 + i;
            s["area_id"] = std::to_string(4400 + i % 50);
            s["server_name"] = "\xE6\xB7\xB1\xE5\x9C\xB3\xE7\x94\xB5\xE4\xBF\xA1" +
                               std::to_string(i);  // 深圳电信<n>
            s["online"] = i % 300;
            s["server_ip"] = XorHexEncode(key, address);
            s["ping_ip"] = XorHexEncode(key, address);
            s["server_memo"] = "\xE7\x94\xB5\xE4\xBF\xA1";
            s["is_run"] = 1;
            s["level"] = i % 3;
            s["max_online"] = 200;
            s["device_type"] = XorHexEncode(key, "PC");
            s["vp"] = XorHexEncode(key, "nodepass" + std::to_string(i));
            s["vn"] = XorHexEncode(key, "nodeuser" + std::to_string(i));
            s["server_type"] = "1";
            s["support"] = XorHexEncode(key, "1,2,3");
            s["l2tp_key"] = XorHexEncode(key, i % 2 ? "psk" + std::to_string(i) : "");
            s["server_user"] = "1/2/3";
            s["is_recommend"] = std::to_string(i % 7 == 0);
            servers.append(s);
        }
        Json::Value data(Json::objectValue);
        data["count"] = std::to_string(kNodes);
        data["pages"] = 1;
        data["page_size"] = kNodes;
        data["current_page"] = 1;
        data["servers"] = servers;
        Json::Value root(Json::objectValue);
        root["code"] = 200;
        root["msg"] = "\xE8\x8E\xB7\xE5\x8F\x96\xE6\x88\x90\xE5\x8A\x9F";  // 获取成功
        root["data"] = data;
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        writer["emitUTF8"] = false;
        return Json::writeString(writer, root);
    }();
    return reply;
}

void Ours(const std::string& reply) {
    SOUI::SStringW msg;
    std::vector<ProxyNode> nodes;
    if (!ParseServerListReply(reply, msg, nodes) || nodes.size() != kNodes)
        std::abort();
    benchmark::DoNotOptimize(nodes.data());
}

void JsonCpp(const std::string& reply) {
    static const std::unique_ptr<Json::CharReader> reader(
        Json::CharReaderBuilder().newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(reply.data(), reply.data() + reply.size(), &root, &errors))
        std::abort();
    benchmark::DoNotOptimize(root);
}

void BM_NodeListOurs(benchmark::State& state) {
    const std::string& reply = Reply();
    for (auto _ : state)
        Ours(reply);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * reply.size());
}

void BM_NodeListJsonCpp(benchmark::State& state) {
    const std::string& reply = Reply();
    for (auto _ : state)
        JsonCpp(reply);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * reply.size());
}

// Ends each side's measured time: glibc puts small freed blocks aside and merges them at the
// next large request, so without this the large buffers of one side would pay for the blocks
// the other side freed (the tree jsoncpp's parse left). One request of a large block merges
// them here, in the time of the side that freed them.
void SettleFrees() {
    void* p = std::malloc(4096);
    benchmark::DoNotOptimize(p);
    std::free(p);
}

// One parse of each per iteration, each with its frees settled; "ratio" is our time /
// jsoncpp's.
void BM_NodeListOursOverJsonCpp(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& reply = Reply();
    Clock::duration ours{};
    Clock::duration jsoncpp{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Ours(reply);
        SettleFrees();
        const auto t1 = Clock::now();
        JsonCpp(reply);
        SettleFrees();
        const auto t2 = Clock::now();
        ours += t1 - t0;
        jsoncpp += t2 - t1;
    }
    if (jsoncpp.count() > 0)
        state.counters["ratio"] = static_cast<double>(ours.count()) / jsoncpp.count();
}

BENCHMARK(BM_NodeListOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeListJsonCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeListOursOverJsonCpp)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
