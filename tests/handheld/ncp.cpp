// The double's NCP layer (see ncp.h).
#include "ncp.h"

#include <cstdio>

namespace {

// Control frames go to channel 0 and carry their type in the third byte.
enum control_type {
    XOFF = 1, XON = 2, CONNECT_TO_SERVER = 3, CONNECT_RESPONSE = 4, CHANNEL_CLOSED = 5,
    NCP_INFO = 6, CHANNEL_DISCONNECT = 7, NCP_END = 8
};
// A data frame carries at most 250 message bytes after its 3-byte header.
constexpr size_t FRAGMENT = 250;
constexpr size_t LONGEST_MESSAGE = 1 << 20;
// Channel 1 is the double's own connection to the PC's LINK.* server, which is why free_channel
// starts at 2.
constexpr int OUR_LINK_CHANNEL = 1;

// Layout: destination 0, sending channel, type, arguments.
void send_control(ncp_state *ncp, int local, int type, const std::string &arguments) {
    std::string payload;
    payload.push_back(0);
    payload.push_back(static_cast<char>(local));
    payload.push_back(static_cast<char>(type));
    payload += arguments;
    plp_link_send(ncp->link, payload);
}

// Each frame holds the peer channel, the local channel, then 2 if more follow or 1 for the last. A
// 600-byte message goes as 250 (2), 250 (2), 100 (1), and an empty one as a single frame of type
// 1.
void send_message(ncp_state *ncp, int local, const std::string &message) {
    auto found = ncp->channels.find(local);
    if (found == ncp->channels.end()) {
        return;  // the PC closed the channel meanwhile
    }
    size_t at = 0;
    do {
        size_t piece = std::min(FRAGMENT, message.size() - at);
        std::string payload;
        payload.push_back(static_cast<char>(found->second.peer));
        payload.push_back(static_cast<char>(local));
        payload.push_back(at + piece < message.size() ? 2 : 1);
        payload.append(message, at, piece);
        plp_link_send(ncp->link, payload);
        at += piece;
    } while (at < message.size());
}

// Only the text before the first dot chooses, so "SYS$RFSV.*" and "SYS$RFSV" both reach the file
// server. A Sibo machine offers only LINK.
server_session *server_for(handheld_state *handheld, const std::string &name) {
    std::string base = name.substr(0, name.find('.'));
    if (base == "LINK") {
        return make_link_session(handheld);
    }
    if (handheld->sibo) {
        return nullptr;
    }
    if (base == "SYS$RFSV") {
        return make_rfsv_session(handheld);
    }
    if (base == "SYS$RPCS") {
        return make_rpcs_session(handheld);
    }
    if (base == "SYS$WPRT") {
        return make_wprt_session(handheld);
    }
    return nullptr;
}

int free_channel(const ncp_state *ncp) {
    for (int channel = 2; channel < 256; channel++) {
        if (ncp->channels.count(channel) == 0) {
            return channel;
        }
    }
    // 0 means channels 2..255 are all taken, and the connect is refused.
    return 0;
}

// Removes the named local channel. If there is none, it removes the first channel whose peer is
// the sender, but never channel 1.
void close_channel(ncp_state *ncp, int from, int named) {
    if (ncp->channels.erase(named) == 0) {
        for (auto at = ncp->channels.begin(); at != ncp->channels.end(); ++at) {
            if (at->second.peer == from && at->first != OUR_LINK_CHANNEL) {
                ncp->channels.erase(at);
                break;
            }
        }
    }
}

void control(ncp_state *ncp, const std::string &payload) {
    if (payload.size() < 3) {
        return;
    }
    int from = static_cast<unsigned char>(payload[1]);
    int type = static_cast<unsigned char>(payload[2]);
    std::string arguments = payload.substr(3);
    if (ncp->handheld->verbose) {
        fprintf(stderr, "tavhandheld: NCP control %d from channel %d\n", type, from);
    }
    switch (type) {
    case NCP_INFO:
        // One connection to the PC's LINK.* per link-up; on_up and on_reset clear the flag.
        if (!ncp->link_connect_sent) {
            ncp->link_connect_sent = true;
            ncp_channel link_channel;
            link_channel.name = "LINK.*";
            ncp->channels[OUR_LINK_CHANNEL] = std::move(link_channel);
            send_control(ncp, OUR_LINK_CHANNEL, CONNECT_TO_SERVER, std::string("LINK.*") + '\0');
        }
        break;
    case CONNECT_TO_SERVER: {
        std::string name = arguments.substr(0, arguments.find('\0'));
        int local = free_channel(ncp);
        server_session *server = local == 0 ? nullptr : server_for(ncp->handheld, name);
        std::string answer;
        // The answer holds the PC's channel, then 0 for accepted or 0xFF for refused. A refusal
        // made for lack of a channel is sent from channel 0.
        answer.push_back(static_cast<char>(from));
        if (server == nullptr) {
            answer.push_back(static_cast<char>(0xFF));
            send_control(ncp, local, CONNECT_RESPONSE, answer);
            break;
        }
        ncp_channel channel;
        channel.peer = from;
        channel.name = name;
        channel.server.reset(server);
        server->state = ncp->handheld;
        // The reply captures the channel number, and send_message looks it up on each call, so a
        // reply after the channel closes is dropped.
        server->reply = [ncp, local](const std::string &message) { send_message(ncp, local, message); };
        ncp->channels[local] = std::move(channel);
        answer.push_back(0);
        send_control(ncp, local, CONNECT_RESPONSE, answer);
        break;
    }
    case CONNECT_RESPONSE:
        // The arguments are our channel, then the result. 0 records the PC's channel as the peer;
        // anything else drops the channel.
        if (arguments.size() >= 2) {
            auto found = ncp->channels.find(static_cast<unsigned char>(arguments[0]));
            if (found != ncp->channels.end()) {
                if (arguments[1] == 0) {
                    found->second.peer = from;
                } else {
                    ncp->channels.erase(found);
                }
            }
        }
        break;
    case CHANNEL_DISCONNECT:
    case CHANNEL_CLOSED:
        close_channel(ncp, from, arguments.empty() ? -1 : static_cast<unsigned char>(arguments[0]));
        break;
    case NCP_END:
        // Drops every channel and its server.
        ncp->channels.clear();
        break;
    default:  // XOFF, XON: the double never runs out of room
        break;
    }
}

void data(ncp_state *ncp, const std::string &payload) {
    if (payload.empty()) {
        return;
    }
    int to = static_cast<unsigned char>(payload[0]);
    if (to == 0) {
        control(ncp, payload);
        return;
    }
    if (payload.size() < 3) {
        return;
    }
    auto found = ncp->channels.find(to);
    // Frames for unknown channels, or for channel 1, which has no server, are dropped.
    if (found == ncp->channels.end() || !found->second.server) {
        return;
    }
    ncp_channel &channel = found->second;
    // The count includes header bytes. Once a message would pass the limit, both the gathered part
    // and this fragment are discarded.
    if (channel.partial.size() + payload.size() > LONGEST_MESSAGE) {
        channel.partial.clear();
        return;
    }
    channel.partial.append(payload, 3, std::string::npos);
    // Type 2 means more fragments follow.
    if (payload[2] == 2) {
        return;
    }
    std::string message;
    message.swap(channel.partial);
    bool link_server = channel.name.rfind("LINK", 0) == 0;
    // While stalled, whole requests to every server but LINK are lost, not queued; the buffer is
    // already empty.
    if (ncp->handheld->stalled && !link_server) {
        return;
    }
    channel.server->request(message);
}

} // namespace

void ncp_attach(ncp_state *ncp, plp_link *link, handheld_state *handheld) {
    ncp->link = link;
    ncp->handheld = handheld;
    // The callbacks keep the ncp pointer, so ncp must outlive the link.
    link->on_up = [ncp]() {
        ncp->channels.clear();
        ncp->link_connect_sent = false;
        std::string info;
        info.push_back(static_cast<char>(ncp->handheld->sibo ? 3 : 6));  // 3: a Series 3 (Sibo)
        info.append(4, '\0');
        send_control(ncp, 0, NCP_INFO, info);
    };
    link->on_data = [ncp](const std::string &payload) { data(ncp, payload); };
    link->on_reset = [ncp]() {
        ncp->channels.clear();
        ncp->link_connect_sent = false;
    };
}

// Stalling also holds back replies that servers would send from tick.
void ncp_tick(ncp_state *ncp) {
    if (ncp->handheld->stalled) {
        return;
    }
    for (auto &entry : ncp->channels) {
        if (entry.second.server) {
            entry.second.server->tick();
        }
    }
}
