// obex-test-receiver PORT DIR: a peer for the client tests, on Debian's OBEX
// library. Listens on 127.0.0.1:PORT, says "ready PORT" on stdout, serves one
// sender and stores each pushed object in DIR under the last part of its
// Name, reading the body as a stream. Exits 0 after the sender's DISCONNECT,
// 1 on any failure, 2 when nobody came for 30 seconds.
#include <netinet/in.h>
#include <openobex/obex.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The Name header id (Unicode text); the library spells it as an OR of two
// enumerations, which clang refuses to compare with a byte.
constexpr uint8_t kNameHeader = 0x01;

std::string g_dir;
FILE* g_body = nullptr;
bool g_done = false;
bool g_failed = false;
obex_t* g_served = nullptr;  // the accepted sender's handle

void Event(obex_t* h, obex_object_t* obj, int, int event, int cmd, int) {
    switch (event) {
        case OBEX_EV_ACCEPTHINT:
            g_served = OBEX_ServerAccept(h, Event, nullptr);
            if (!g_served) g_failed = true;
            break;
        case OBEX_EV_REQHINT:
            if (cmd == OBEX_CMD_PUT) {
                OBEX_ObjectReadStream(h, obj, nullptr);
                g_body = std::fopen((g_dir + "/.partial").c_str(), "wb");
            }
            OBEX_ObjectSetRsp(obj, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
            break;
        case OBEX_EV_STREAMAVAIL: {
            const uint8_t* data = nullptr;
            const int n = OBEX_ObjectReadStream(h, obj, &data);
            if (n > 0 && g_body) std::fwrite(data, 1, size_t(n), g_body);
            break;
        }
        case OBEX_EV_REQ:
            if (cmd == OBEX_CMD_PUT && g_body) {
                std::string name;
                uint8_t hi;
                obex_headerdata_t hv;
                uint32_t size;
                while (OBEX_ObjectGetNextHeader(h, obj, &hi, &hv, &size))
                    if (hi == kNameHeader)
                        for (uint32_t i = 1; i < size; i += 2)
                            if (hv.bs[i]) name += char(hv.bs[i]);  // the tests send ASCII names
                std::fclose(g_body);
                g_body = nullptr;
                const size_t slash = name.find_last_of("/\\");
                if (slash != std::string::npos) name.erase(0, slash + 1);
                if (name.empty() || name == "." || name == ".." ||
                    std::rename((g_dir + "/.partial").c_str(), (g_dir + "/" + name).c_str()) != 0)
                    g_failed = true;
            }
            break;
        case OBEX_EV_REQDONE:
            if (cmd == OBEX_CMD_DISCONNECT) g_done = true;
            break;
        case OBEX_EV_LINKERR:
        case OBEX_EV_PARSEERR: g_failed = true; break;
        default: break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 1;
    g_dir = argv[2];
    obex_t* h = OBEX_Init(OBEX_TRANS_INET, Event, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(std::atoi(argv[1])));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!h || TcpOBEX_ServerRegister(h, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) return 1;
    std::printf("ready %u\n", unsigned(ntohs(addr.sin_port)));
    std::fflush(stdout);
    // Every wait is bounded, so a broken test cannot leave this running.
    for (int idle = 0; idle < 3 && !g_done && !g_failed;) {
        const int rc = OBEX_HandleInput(g_served ? g_served : h, 10);
        if (rc < 0) break;
        if (rc == 0) ++idle;
    }
    if (g_served) OBEX_Cleanup(g_served);
    OBEX_Cleanup(h);
    return g_done && !g_failed ? 0 : g_failed ? 1 : 2;
}
