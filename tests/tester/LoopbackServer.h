// A scripted HTTP server on 127.0.0.1 for the transport tests: each
// connection's request is read and recorded, then a handler writes whatever
// bytes the case needs (valid replies, garbage, half bodies, nothing).
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One request as the server read it: the head up to and including the last header's CRLF, and the
// body as received.
struct RecordedRequest {
    std::string head;  // request line and headers
    std::string body;
};

class LoopbackServer {
public:
    using Handler = std::function<void(SOCKET, const RecordedRequest&, LoopbackServer&)>;

    // Binds with port 0, so the system picks a free port, which getsockname then reads back. The
    // accept thread starts only after port_ is known.
    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        listen_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 64);
        int len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    // Sets stopping_ first, so Hold and handlers polling Stopping can return. Closing the
    // listening socket makes accept fail and ends AcceptLoop. The acceptor is joined before the
    // workers are taken, so no worker can be added after the swap.
    ~LoopbackServer() {
        stopping_ = true;
        ::closesocket(listen_);
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& t : workers) {
            t.join();
        }
        ::WSACleanup();
    }

    int Port() const { return port_; }
    std::wstring Url(const std::wstring& path = L"/x") const {
        return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
    }
    bool Stopping() const { return stopping_.load(); }
    std::vector<RecordedRequest> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // Loops over partial sends and gives up without a report once send returns 0 or fails.
    static void Send(SOCKET s, const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            int n = ::send(s, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
            if (n <= 0) {
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    // Keeps the connection open without answering until the server stops or
    // the client goes away.
    void Hold(SOCKET s) {
        // select waits at most 20 ms, so stopping_ is checked at least that often. Bytes that
        // arrive are read and dropped; a recv of 0 or less means the client closed.
        while (!stopping_) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(s, &set);
            timeval tv{0, 20000};
            if (::select(0, &set, nullptr, nullptr, &tv) > 0) {
                char c;
                if (::recv(s, &c, 1, 0) <= 0) {
                    return;
                }
            }
        }
    }

private:
    // Starts one thread per accepted connection and stores it under mutex_ so the destructor can
    // join it.
    void AcceptLoop() {
        for (;;) {
            SOCKET s = ::accept(listen_, nullptr, nullptr);
            if (s == INVALID_SOCKET) {
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, s] { Serve(s); });
        }
    }

    // Reads until the blank line ends the head, then reads the body up to its Content-Length. If
    // the client closes before the head is complete, nothing is recorded.
    void Serve(SOCKET s) {
        RecordedRequest request;
        std::string data;
        char buffer[4096];
        std::size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            int n = ::recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::closesocket(s);
                return;
            }
            data.append(buffer, static_cast<std::size_t>(n));
        }
        // headEnd + 2 keeps the last header's CRLF, so every header line in head ends in CRLF.
        request.head = data.substr(0, headEnd + 2);
        std::size_t length = 0;
        std::string lower = request.head;
        for (char& c : lower) {
            c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
        }
        std::size_t cl = lower.find("\r\ncontent-length:");
        if (cl != std::string::npos) {
            // 17 is the length of "\r\ncontent-length:". strtoul skips the spaces after the colon.
            length = std::strtoul(lower.c_str() + cl + 17, nullptr, 10);
        }
        request.body = data.substr(headEnd + 4);
        while (request.body.size() < length) {
            int n = ::recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            request.body.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The request is recorded before the handler runs, so Requests already shows it while
            // the handler holds the connection.
            requests_.push_back(request);
        }
        handler_(s, request, *this);
        ::shutdown(s, SD_SEND);
        ::closesocket(s);
    }

    Handler handler_;
    SOCKET listen_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<RecordedRequest> requests_;
};

// A server that answers every request with the same bytes.
inline LoopbackServer::Handler Reply(std::string bytes) {
    // The bytes are captured by value, and every connection gets the same reply.
    return [bytes](SOCKET s, const RecordedRequest&, LoopbackServer&) {
        LoopbackServer::Send(s, bytes);
    };
}
