/*
 * Builds ICMP echo requests by hand, sends them through the platform's ICMP socket and scans
 * received IPv4 packets for the reply with the same identifier and sequence. The identifier is the
 * low half of the process id, and the sequence comes from the shared atomic counter, so pingers in
 * one process differ by sequence. Each request carries its send tick, which the reply echoes back,
 * so the round trip is known without keeping per-request state. A pinger whose socket failed to
 * open stays unready, and every Ping on it returns 0.
 */
#include "core/icmp_ping.h"

#include <cstring>

#include "common/masked_logger.h"
#include "platform/net_addr.h"
#include "platform/thread.h"

std::atomic<int> g_nIcmpSeq{0};

namespace {

constexpr int kReceiveSize = 256;
constexpr plat::DWORD kWaitStepMs = 100;
constexpr int kMinIpHeader = 20;
constexpr int kEchoHeader = 12;  // type, code, checksum, id, sequence, time stamp

void PutLe16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xff);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetLe16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t GetLe32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

CIcmpPing::CIcmpPing() : m_dwPid(plat::CurrentPid()) {
    // On failure m_bReady stays 0, and Ping then logs and returns 0 without sending.
    if (m_sock.Open() != 0) {
        g_logger->Error(L"WSASocket连通性初始化失败");
        return;
    }
    m_bReady = 1;
}

CIcmpPing::~CIcmpPing() {
    CloseSocket();
}

void CIcmpPing::CloseSocket() {
    m_sock.Close();
    m_bReady = 0;
}

plat::DWORD CIcmpPing::GetTimestamp() {
    return plat::GetTickCount();
}

uint16_t CIcmpPing::Checksum(const uint8_t* packet) {
    uint32_t sum = 0;
    // Sums all 22 little-endian words of the 44 bytes. The word at offset 2 is taken as 0, so a
    // packet still holding an old checksum gives the same result. The one's-complement sum does
    // not depend on byte order, which is why storing it back with PutLe16 keeps it valid.
    for (int i = 0; i < kPacketSize; i += 2) {
        const uint16_t word = i == 2 ? 0 : GetLe16(packet + i);
        sum += word;
    }
    // Folds the carries twice, because the first fold can itself carry: 0x1FFFF becomes 0x10000
    // and then 0x0001.
    sum = (sum >> 16) + (sum & 0xffff);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum & 0xffff);
}

CIcmpPing::Packet CIcmpPing::BuildRequest(uint16_t id, uint16_t sequence, plat::DWORD timestamp) {
    Packet packet{};
    // Type 8 with code 0 is an echo request; the bytes from 12 to 43 stay zero.
    packet[0] = 8;
    packet[1] = 0;
    PutLe16(&packet[4], id);
    PutLe16(&packet[6], sequence);
    packet[8] = static_cast<uint8_t>(timestamp & 0xff);
    packet[9] = static_cast<uint8_t>((timestamp >> 8) & 0xff);
    packet[10] = static_cast<uint8_t>((timestamp >> 16) & 0xff);
    packet[11] = static_cast<uint8_t>(timestamp >> 24);
    // The checksum must be computed last, after every other field is in place.
    PutLe16(&packet[2], Checksum(packet.data()));
    return packet;
}

bool CIcmpPing::MatchReply(const uint8_t* packet, int length, uint16_t id, uint16_t sequence,
                           plat::DWORD now, IcmpReply* reply) {
    if (!packet || length < kMinIpHeader)
        return false;
    // The header length comes from the low nibble in 32-bit words: 0x45 gives 20. A header below
    // 20 bytes, or one leaving fewer than 12 bytes for the echo header, is rejected before any
    // ICMP field is read.
    const int h = (packet[0] & 0x0f) * 4;
    if (h < kMinIpHeader || length < h + kEchoHeader)
        return false;
    const uint8_t* icmp = packet + h;
    // Only type 0 (echo reply) counts, and only with this request's identifier and sequence;
    // replies to other pingers are skipped.
    if (icmp[0] != 0 || GetLe16(icmp + 4) != id || GetLe16(icmp + 6) != sequence)
        return false;
    if (reply) {
        reply->sequence = sequence;
        // Unsigned subtraction gives the right gap even across a wrap of the tick count. A 64-byte
        // reply with a 20-byte header gives 32 data bytes.
        reply->time = now - GetLe32(icmp + 8);
        reply->bytes = static_cast<uint32_t>(length - h - kEchoHeader);
        reply->ttl = packet[8];
    }
    return true;
}

int CIcmpPing::Ping(uint32_t address, IcmpReply* reply, plat::DWORD timeoutMs) {
    if (!m_bReady) {
        g_logger->Error(L"连通性初始化失败");
        return 0;
    }
    const plat::DWORD t0 = GetTimestamp();
    // The counter wraps in 16 bits: the 65536th request uses sequence 0.
    const uint16_t sequence = static_cast<uint16_t>((++g_nIcmpSeq) & 0xffff);
    const uint16_t id = static_cast<uint16_t>(m_dwPid & 0xffff);
    m_pPacket = BuildRequest(id, sequence, t0);
    if (m_sock.SendTo(address, m_pPacket.data(), kPacketSize) != 0)
        return 0;
    if (!reply)
        return 1;
    uint8_t buffer[kReceiveSize];
    // Unsigned elapsed time makes the loop correct across a tick wrap. A failed or timed-out 100
    // ms wait just loops again until timeoutMs has passed in total.
    while (GetTimestamp() - t0 < timeoutMs) {
        if (m_sock.WaitReadable(kWaitStepMs) != 0)
            continue;
        int waiting = 0;
        m_sock.Available(&waiting);  // the packet is read (and so drained) either way
        const plat::DWORD t = GetTimestamp();
        int received = 0;
        if (m_sock.Receive(buffer, sizeof(buffer), &received) != 0)
            continue;
        if (MatchReply(buffer, received, id, sequence, t, reply))
            return 1;
    }
    return 0;
}

int CIcmpPing::PingText(const char* address, IcmpReply* reply) {
    if (!address)
        return 0;
    uint32_t parsed = plat::net::kInaddrNone;
    plat::net::InetPton4(address, &parsed);
    // A text that fails to parse leaves parsed at kInaddrNone, and that value is what gets pinged.
    return Ping(parsed, reply, 1000);
}
