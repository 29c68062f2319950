// The ICMP echo pinger of the latency test: one 44-byte echo request, then the wait for the
// matching reply in 100 ms steps. Replies are length-checked before any field is read.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/net_icmp.h"
#include "platform/types.h"

struct IcmpReply {
    uint16_t sequence = 0;
    uint32_t time = 0;   // ms from request to reply
    uint32_t bytes = 0;  // data bytes of the reply
    uint32_t ttl = 0;
};

// Echo sequence counter; every request takes its low 16 bits after a locked increment.
extern std::atomic<int> g_nIcmpSeq;

class CIcmpPing {
public:
    static constexpr int kPacketSize = 44;
    using Packet = std::array<uint8_t, kPacketSize>;

    CIcmpPing();
    ~CIcmpPing();
    CIcmpPing(const CIcmpPing&) = delete;
    CIcmpPing& operator=(const CIcmpPing&) = delete;

    bool IsReady() const { return m_bReady != 0; }

    // Sends an echo request to the address (network order) and waits at most timeoutMs for its
    // reply: 1 when it came (or, with a null reply, once the request went out), else 0.
    int Ping(uint32_t address, IcmpReply* reply, plat::DWORD timeoutMs);
    // Ping with the dotted text and 1000 ms; 0 for a null text.
    int PingText(const char* address, IcmpReply* reply);
    // RFC 1071 checksum of the packet (its checksum field taken as 0).
    static uint16_t Checksum(const uint8_t* packet);
    static plat::DWORD GetTimestamp();
    void CloseSocket();

    // The request for the identifier, sequence and time stamp (little-endian fields).
    static Packet BuildRequest(uint16_t id, uint16_t sequence, plat::DWORD timestamp);
    // Checks one received packet (IPv4 header first) against the request: true for the echo
    // reply with this identifier and sequence, with *reply filled. Short or malformed packets
    // give false without reading past `length`.
    static bool MatchReply(const uint8_t* packet, int length, uint16_t id, uint16_t sequence,
                           plat::DWORD now, IcmpReply* reply);

private:
    plat::net::IcmpSocket m_sock;
    plat::DWORD m_dwPid = 0;
    Packet m_pPacket{};
    int m_bReady = 0;
};
