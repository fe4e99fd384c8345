// A stand-in X session manager (XSMP, through libSM) for one client, driven
// by the end-to-end tests on its standard input and output.
//
// At start it prints the address to put in SESSION_MANAGER, on one line.
// Then it prints "registered" once a client has registered and answered the
// first save that the protocol asks for, "saved 1" (or "saved 0") when the
// client has answered a save and "closed" when the client is gone. It reads
// commands, one a line:
//   end   the session ends: a save with shutdown, any interaction allowed
//   die   the client is told to end
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SmsConn g_client = nullptr;
IceConn g_clientIce = nullptr;
bool g_registered = false;  // the first save after registration answered

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

Status RegisterClient(SmsConn conn, SmPointer, char* previousId) {
    char* id = previousId != nullptr ? previousId : SmsGenerateClientID(conn);
    const Status status = SmsRegisterClientReply(conn, id);
    std::free(id);
    // A new client gets a first save of its own (local, no shutdown, no
    // interaction); one that comes back is registered at once.
    if (previousId == nullptr) {
        SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
    } else {
        g_registered = true;
        Say("registered");
    }
    return status;
}

void InteractRequest(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void Phase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void SaveYourselfDone(SmsConn conn, SmPointer, Bool success) {
    SmsSaveComplete(conn);
    if (!g_registered) {
        g_registered = true;
        Say("registered");
        return;
    }
    Say(success ? "saved 1" : "saved 0");
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    g_client = nullptr;
    g_clientIce = nullptr;
    Say("closed");
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
    std::free(properties);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    g_client = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = Phase2Request;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    return 1;
}

bool Local(const char* address) {
    return std::strncmp(address, "local/", 6) == 0 || std::strncmp(address, "unix/", 5) == 0;
}

// A client through a local socket is let in without authentication: the
// stand-in lives for one test. None comes through the network.
Bool LocalHost(char* host) { return Local(host) ? True : False; }

// A client that went away is noted, not fatal.
void IoError(IceConn) {}

}  // namespace

int main() {
    char error[256] = {};
    if (!SmsInitialize("velmora-tests", "1.0", NewClient, nullptr, LocalHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    IceSetIOErrorHandler(IoError);
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // The local sockets only.
    std::vector<IceListenObj> local;
    std::string addresses;
    for (int i = 0; i < count; ++i) {
        char* address = IceGetListenConnectionString(listeners[i]);
        if (Local(address)) {
            IceSetHostBasedAuthProc(listeners[i], LocalHost);
            local.push_back(listeners[i]);
            // Appended piece by piece: GCC 12 at -O3 wrongly warns
            // (-Wrestrict) about "," + std::string.
            if (!addresses.empty()) addresses += ',';
            addresses += address;
        }
        std::free(address);
    }
    if (local.empty()) {
        std::fprintf(stderr, "no local socket to listen on\n");
        return 1;
    }
    Say(addresses.c_str());

    std::string command;
    for (;;) {
        std::vector<pollfd> fds{{0, POLLIN, 0}};
        for (IceListenObj listener : local) fds.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        if (g_clientIce != nullptr) fds.push_back({IceConnectionNumber(g_clientIce), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;

        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char c = 0;
            const ssize_t got = ::read(0, &c, 1);
            if (got <= 0) return 0;  // the test is gone
            if (c != '\n') {
                command += c;
            } else {
                if (command == "end" && g_client != nullptr) {
                    SmsSaveYourself(g_client, SmSaveBoth, True, SmInteractStyleAny, False);
                } else if (command == "die" && g_client != nullptr) {
                    SmsDie(g_client);
                }
                command.clear();
            }
        }
        for (std::size_t i = 0; i < local.size(); ++i) {
            if (!(fds[i + 1].revents & POLLIN)) continue;
            IceAcceptStatus status = IceAcceptSuccess;
            IceConn ice = IceAcceptConnection(local[i], &status);
            if (ice == nullptr) continue;
            // The connection's set-up, to its end.
            IceConnectStatus state = IceConnectPending;
            while ((state = IceConnectionStatus(ice)) == IceConnectPending) {
                if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) break;
            }
            if (state == IceConnectAccepted)
                g_clientIce = ice;
            else
                IceCloseConnection(ice);
        }
        if (g_clientIce != nullptr && fds.size() > local.size() + 1 && (fds.back().revents & (POLLIN | POLLHUP))) {
            if (IceProcessMessages(g_clientIce, nullptr, nullptr) == IceProcessMessagesIOError) {
                if (g_client != nullptr) SmsCleanUp(g_client);
                IceSetShutdownNegotiation(g_clientIce, False);
                IceCloseConnection(g_clientIce);
                g_client = nullptr;
                g_clientIce = nullptr;
                Say("closed");
            }
        }
    }
}
