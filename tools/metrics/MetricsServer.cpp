#include "tools/metrics/MetricsServer.h"

#include "tools/metrics/Metrics.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace metrics {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

bool ParseListen(const std::string& text, std::string& address, uint16_t& port,
                 std::string& error) {
    std::string host = kDefaultAddress;
    std::string portText;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) {
            error = "\"" + text + "\": an IPv6 address needs its closing ]";
            return false;
        }
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                error = "\"" + text + "\": expected :PORT after the address";
                return false;
            }
            portText = text.substr(close + 2);
        }
    } else {
        const size_t colon = text.rfind(':');
        if (colon != std::string::npos && text.find(':') != colon) {
            error = "\"" + text + "\": write an IPv6 address as [ADDR]:PORT";
            return false;
        }
        if (colon == std::string::npos) {
            host = text;
        } else {
            if (colon > 0) host = text.substr(0, colon);
            portText = text.substr(colon + 1);
        }
    }
    boost::system::error_code ec;
    asio::ip::make_address(host, ec);
    if (host.empty() || ec) {
        error = "\"" + host + "\" is not an IP address";
        return false;
    }
    long p = kDefaultPort;
    if (!portText.empty() || (text.size() && text.back() == ':')) {
        bool digits = !portText.empty() && portText.size() <= 5;
        for (char c : portText)
            digits = digits && c >= '0' && c <= '9';
        p = digits ? std::strtol(portText.c_str(), nullptr, 10) : -1;
        if (p < 0 || p > 65535) {
            error = "port \"" + portText + "\" is not a number from 0 to 65535";
            return false;
        }
    }
    address = host;
    port = static_cast<uint16_t>(p);
    return true;
}

CScrapeCache::CScrapeCache(std::function<std::string()> sweep, double intervalSeconds, Clock clock)
    : sweep_(std::move(sweep)),
      interval_(std::chrono::nanoseconds(static_cast<int64_t>(intervalSeconds * 1e9))),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

const std::string& CScrapeCache::Get() {
    const auto now = clock_();
    if (sweeps_ == 0 || now - last_ >= interval_) {
        text_ = sweep_();
        // The interval runs from the end of the sweep, so that a slow sweep
        // cannot make the next one follow it at once.
        last_ = clock_();
        ++sweeps_;
    }
    return text_;
}

namespace {

// The server's state on its one thread: the cache, and how many connections
// are open.
struct Server {
    CScrapeCache& cache;
    int open = 0;
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {
        ++server_.open;
    }
    ~Connection() { --server_.open; }

    void Start() { Read(); }

private:
    void Read() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(kMaxHeaderBytes));
        parser_->body_limit(kMaxBodyBytes);
        stream_.expires_after(std::chrono::seconds(kRequestTimeoutSeconds));
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::operation_aborted) {
            Close();
            return;
        }
        if (ec) {
            // Too large, or not HTTP: say so once and close.
            const bool tooLarge = ec == http::error::header_limit || ec == http::error::body_limit;
            Reply(tooLarge ? http::status::payload_too_large : http::status::bad_request,
                  tooLarge ? "request too large\n" : "bad request\n", false, 11, false);
            return;
        }
        const auto& req = parser_->get();
        const beast::string_view target = req.target();
        const beast::string_view path = target.substr(0, target.find('?'));
        const bool keep = req.keep_alive();
        const unsigned version = req.version();
        if (path != "/metrics") {
            Reply(http::status::not_found, "not found: the metrics are at /metrics\n", keep,
                  version, false);
            return;
        }
        if (req.method() != http::verb::get && req.method() != http::verb::head) {
            Reply(http::status::method_not_allowed, "only GET and HEAD\n", keep, version, false);
            return;
        }
        Reply(http::status::ok, server_.cache.Get(), keep, version,
              req.method() == http::verb::head, kContentType);
    }

    void Reply(http::status status, const std::string& body, bool keep, unsigned version,
               bool headOnly, const char* type = "text/plain; charset=utf-8") {
        auto res = std::make_shared<http::response<http::string_body>>(status, version);
        res->set(http::field::server, "tranqo");
        res->set(http::field::content_type, type);
        if (status == http::status::method_not_allowed) res->set(http::field::allow, "GET, HEAD");
        res->keep_alive(keep);
        res->body() = body;
        res->prepare_payload();
        if (headOnly) res->body().clear(); // Content-Length stays that of the body
        stream_.expires_after(std::chrono::seconds(kRequestTimeoutSeconds));
        http::async_write(
            stream_, *res,
            [self = shared_from_this(), res, keep](beast::error_code ec, std::size_t) {
                if (ec || !keep)
                    self->Close();
                else
                    self->Read();
            });
    }

    void Close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_{kMaxHeaderBytes + kMaxBodyBytes};
    boost::optional<http::request_parser<http::string_body>> parser_;
    Server& server_;
};

void Accept(tcp::acceptor& acceptor, Server& server) {
    acceptor.async_accept([&acceptor, &server](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (!ec) {
            if (server.open >= kMaxConnections) {
                beast::error_code ignored;
                socket.close(ignored); // full: the scraper tries again
            } else {
                std::make_shared<Connection>(std::move(socket), server)->Start();
            }
        }
        Accept(acceptor, server);
    });
}

} // namespace

bool Serve(const std::string& address, uint16_t port, CScrapeCache& cache,
           const std::function<void(const std::string&)>& listening, std::string& error) {
    // Declared before the I/O context: connections still pending when it
    // ends are destroyed with it and let go of the server then.
    Server server{cache};
    asio::io_context ioc{1};
    boost::system::error_code ec;
    const auto ip = asio::ip::make_address(address, ec);
    if (ec) {
        error = "\"" + address + "\" is not an IP address";
        return false;
    }
    tcp::acceptor acceptor{ioc};
    const tcp::endpoint endpoint{ip, port};
    acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
    // A restart may bind again while old connections linger. On Windows the
    // same option would let a second server share the port, so it stays off.
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
#endif
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    asio::signal_set signals{ioc, SIGINT, SIGTERM};
    signals.async_wait([&](const boost::system::error_code&, int) {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        ioc.stop();
    });
    const tcp::endpoint bound = acceptor.local_endpoint(ec);
    const std::string shown = bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                                      : bound.address().to_string();
    if (listening) listening(shown + ":" + std::to_string(bound.port()));
    Accept(acceptor, server);
    ioc.run();
    return true;
}

} // namespace metrics
