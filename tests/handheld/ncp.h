// NCP as the handheld runs it over the link: the control channel (NCP_INFO,
// connects and their answers, disconnects), message fragments reassembled per
// channel, and the servers the PC connects to by name (LINK.*, SYS$RFSV.*,
// SYS$RPCS.*, SYS$WPRT.*; other names are refused).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "handheld_state.h"
#include "plp_link.h"

struct ncp_channel {
    int peer = 0;
    std::string name;
    std::string partial;
    std::unique_ptr<server_session> server;
};

struct ncp_state {
    plp_link *link = nullptr;
    handheld_state *handheld = nullptr;
    std::map<int, ncp_channel> channels;  // by our channel number
    bool info_sent = false;
    bool link_connect_sent = false;
};

// Wires the NCP layer to its link (on_up, on_data, on_reset).
void ncp_attach(ncp_state *ncp, plp_link *link, handheld_state *handheld);
// Lets the servers that answer later (WPRT) run.
void ncp_tick(ncp_state *ncp);
