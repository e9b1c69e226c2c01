// Scrapes a running `tranqo serve` N times over one kept-alive connection,
// as Prometheus does, and reports the median and 99th-percentile scrape
// time and, from the server's own counters, the sweeps and system-wide bus
// lock holds per scrape.
// Usage: scrape_bench HOST:PORT [N [PACE_MS]]   (PACE_MS: a pause between
// scrapes, to spread them over several sweep intervals)
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

double Counter(const std::string& text, const std::string& name) {
    const size_t at = text.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + name.size() + 2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scrape_bench HOST:PORT [N [PACE_MS]]\n");
        return 2;
    }
    const std::string target = argv[1];
    const int n = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int pace = argc > 3 ? std::atoi(argv[3]) : 0;
    const size_t colon = target.rfind(':');
    asio::io_context ioc;
    asio::ip::tcp::resolver resolver(ioc);
    beast::tcp_stream stream(ioc);
    stream.connect(resolver.resolve(target.substr(0, colon), target.substr(colon + 1)));
    http::request<http::empty_body> req{http::verb::get, "/metrics", 11};
    req.set(http::field::host, target);
    req.keep_alive(true);
    std::vector<double> ms;
    std::string first, last;
    beast::flat_buffer buffer;
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        if (pace > 0 && i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pace));
        const auto start = std::chrono::steady_clock::now();
        http::write(stream, req);
        http::response<http::string_body> res;
        http::read(stream, buffer, res);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (res.result() != http::status::ok) {
            std::fprintf(stderr, "scrape %d: status %u\n", i, res.result_int());
            return 1;
        }
        if (i == 0) first = "\n" + res.body();
        last = "\n" + res.body();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // The first scrape's counters include the server's start and the first
    // sweep; what follows is what the scrapes cost.
    const double sweeps =
        Counter(last, "tranqo_sweeps_total") - Counter(first, "tranqo_sweeps_total");
    const double locks = Counter(last, "tranqo_bus_lock_acquisitions_total") -
                         Counter(first, "tranqo_bus_lock_acquisitions_total");
    std::printf("scrapes: %d in %.2f s\n", n, seconds);
    std::printf("scrape time: median %.3f ms, p99 %.3f ms, max %.3f ms\n", sorted[n / 2],
                sorted[std::min<size_t>(n - 1, static_cast<size_t>(n * 0.99))], sorted.back());
    std::printf("after the first scrape: %.0f sweeps (%.4f per scrape), %.0f bus-lock "
                "acquisitions (%.3f per scrape",
                sweeps, sweeps / (n - 1), locks, locks / (n - 1));
    if (sweeps > 0) std::printf(", %.1f per sweep", locks / sweeps);
    std::printf(")\n");
    return 0;
}
