// `tranqo serve`: the exposition over HTTP for Prometheus to scrape.
//
// GET (or HEAD) /metrics answers the latest sweep; every other path is 404.
// The board is swept at most once per interval, on the first scrape after
// the interval has passed, and that sweep is served to every scrape until
// then, so scrapes never drive the bus harder than the interval whatever
// their rate. Requests are bounded (header and body size, time to send
// them, connections open at once); the server ends cleanly on SIGINT or
// SIGTERM (Ctrl+C on Windows).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace metrics {

// The port `tranqo serve` listens on unless told otherwise.
constexpr uint16_t kDefaultPort = 9754;
constexpr const char* kDefaultAddress = "127.0.0.1";

// Bounds of one request.
constexpr std::size_t kMaxHeaderBytes = 8 * 1024;
constexpr std::size_t kMaxBodyBytes = 1024;
constexpr int kRequestTimeoutSeconds = 10;
constexpr int kMaxConnections = 64;

// "ADDR:PORT", "[IPv6]:PORT", "ADDR" (default port) or ":PORT" (default
// address); false with the reason for anything else.
bool ParseListen(const std::string& text, std::string& address, uint16_t& port, std::string& error);

// The latest sweep's exposition, renewed at most once per interval.
class CScrapeCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    CScrapeCache(std::function<std::string()> sweep, double intervalSeconds, Clock clock = nullptr);
    // The exposition to serve now (sweeps first when the last one is older
    // than the interval).
    const std::string& Get();
    uint64_t Sweeps() const { return sweeps_; }

private:
    std::function<std::string()> sweep_;
    std::chrono::nanoseconds interval_;
    Clock clock_;
    std::chrono::steady_clock::time_point last_{};
    uint64_t sweeps_ = 0;
    std::string text_;
};

// Serves until SIGINT or SIGTERM. listening is called once with the bound
// address ("127.0.0.1:9754") before the first request is taken. False with
// the reason when the address cannot be bound.
bool Serve(const std::string& address, uint16_t port, CScrapeCache& cache,
           const std::function<void(const std::string&)>& listening, std::string& error);

} // namespace metrics
