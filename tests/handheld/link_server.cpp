// The handheld's LINK.* server: the PC asks it to register a service name
// ("00, u16 serial, name, NUL") before connecting to any service but
// SYS$RFSV, and gets back the name to connect to ("01, u16 serial, u16
// result, u16 0, name.*, NUL").
#include "handheld_state.h"
#include "wire_bytes.h"

namespace {

struct link_session : server_session {
    void request(const std::string &message) override {
        wire_reader in(message);
        uint32_t type = in.u8();
        uint32_t serial = in.u16();
        std::string name = in.until_nul();
        if (!in.ok || type != 0) {
            return;
        }
        wire_writer out;
        out.u8(1);
        out.u16(serial);
        out.u16(0);
        out.u16(0);
        out.text(name.find('.') == std::string::npos ? name + ".*" : name);
        out.u8(0);
        reply(out.bytes);
    }
};

} // namespace

server_session *make_link_session(handheld_state *state) {
    server_session *session = new link_session;
    session->state = state;
    return session;
}
