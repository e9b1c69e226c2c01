#include "tools/metrics/Metrics.h"
#include "tools/metrics/MetricsServer.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using metrics::Reading;

// A board with a running and a stopped fan, a failed temperature and a
// failed voltage, a label that needs escaping, and one alarm of each kind.
metrics::Sweep Board() {
    metrics::Sweep s;
    s.board = "NF2-ULTRA";
    s.chip = "IT8712F";
    s.biosVersion = "R1.02 \"beta\"";
    s.simulated = true;
    Reading cpuFan{1, "CPU Fan", 4821, false, true, false, 1500, 0, false};
    Reading sysFan{2, "System Fan", -1, false, true, false, 1000, 0, true};
    s.fans = {cpuFan, sysFan};
    Reading cpu{1, "CPU", 64.5, false, false, true, 0, 60, true};
    Reading board{2, "Board", -1, true, false, true, 0, 50, false};
    Reading odd{3, "Case \\ \"A\"\nB", 31, false, false, true, 0, 45, false};
    s.temperatures = {cpu, board, odd};
    Reading vcore{1, "Vcore", 1.648, false, true, true, 1.485, 1.815, false};
    Reading v12{2, "+12V", -1, true, true, true, 10.8, 13.2, false};
    Reading vbat{3, "VBAT", 3.05, false, false, false, 0, 0, false};
    s.voltages = {vcore, v12, vbat};
    s.durationSeconds = 0.0125;
    return s;
}

TEST(Exposition, SamplesOfABoard) {
    const std::string text = metrics::Exposition(Board(), {7, 3, 41});
    struct Case {
        const char* line;
        bool present;
    } cases[] = {
        {"tranqo_board_info{board=\"NF2-ULTRA\",chip=\"IT8712F\",bios_version=\"R1.02 "
         "\\\"beta\\\"\",simulated=\"true\"} 1",
         true},
        {"tranqo_fan_rpm{index=\"1\",label=\"CPU Fan\"} 4821", true},
        // A stopped fan is 0, never -1.
        {"tranqo_fan_rpm{index=\"2\",label=\"System Fan\"} 0", true},
        {"tranqo_fan_low_rpm{index=\"2\",label=\"System Fan\"} 1000", true},
        {"tranqo_temperature_celsius{index=\"1\",label=\"CPU\"} 64.5", true},
        // The failed reading is left out; its limit stays.
        {"tranqo_temperature_celsius{index=\"2\"", false},
        {"tranqo_temperature_high_celsius{index=\"2\",label=\"Board\"} 50", true},
        {"tranqo_temperature_celsius{index=\"3\",label=\"Case \\\\ \\\"A\\\"\\nB\"} 31", true},
        {"tranqo_voltage_volts{index=\"1\",label=\"Vcore\"} 1.648", true},
        {"tranqo_voltage_volts{index=\"2\"", false},
        {"tranqo_voltage_low_volts{index=\"2\",label=\"+12V\"} 10.8", true},
        {"tranqo_voltage_high_volts{index=\"2\",label=\"+12V\"} 13.2", true},
        {"tranqo_voltage_volts{index=\"3\",label=\"VBAT\"} 3.05", true},
        // No limits, no limit samples.
        {"tranqo_voltage_low_volts{index=\"3\"", false},
        {"tranqo_alarm{sensor=\"fan\",index=\"2\",label=\"System Fan\"} 1", true},
        {"tranqo_alarm{sensor=\"fan\",index=\"1\",label=\"CPU Fan\"} 0", true},
        {"tranqo_alarm{sensor=\"temperature\",index=\"1\",label=\"CPU\"} 1", true},
        {"tranqo_alarm{sensor=\"temperature\",index=\"2\"", false},
        {"tranqo_alarm{sensor=\"voltage\",index=\"2\"", false},
        {"tranqo_sweep_duration_seconds 0.0125", true},
        {"tranqo_sweeps_total 3", true},
        {"tranqo_read_errors_total 7", true},
        {"tranqo_bus_lock_acquisitions_total 41", true},
        {"-1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(text.find(c.line) != std::string::npos, c.present);
    }
    EXPECT_EQ(metrics::FailedReadings(Board()), 2u);
}

TEST(Exposition, EveryFamilyHasOneHelpAndTypeBeforeItsSamples) {
    std::istringstream lines(metrics::Exposition(Board(), {0, 1, 0}));
    std::string line, family;
    int samples = 0;
    std::set<std::string> seen;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        if (line.rfind("# HELP ", 0) == 0) {
            family = line.substr(7, line.find(' ', 7) - 7);
            EXPECT_TRUE(seen.insert(family).second) << family << " twice";
            continue;
        }
        if (line.rfind("# TYPE ", 0) == 0) {
            EXPECT_EQ(line.substr(7, family.size()), family);
            continue;
        }
        const std::string name = line.substr(0, line.find_first_of("{ "));
        EXPECT_EQ(name, family) << line;
        ++samples;
    }
    EXPECT_GT(samples, 20);
}

TEST(Exposition, NumbersThatAreNotReadingsAreLeftOut) {
    metrics::Sweep s = Board();
    s.temperatures[0].value = std::numeric_limits<double>::quiet_NaN();
    s.voltages[0].value = std::numeric_limits<double>::infinity();
    s.fans[0].value = std::numeric_limits<double>::quiet_NaN();
    const std::string text = metrics::Exposition(s, {0, 1, 0});
    EXPECT_EQ(text.find("tranqo_temperature_celsius{index=\"1\""), std::string::npos);
    EXPECT_EQ(text.find("tranqo_voltage_volts{index=\"1\""), std::string::npos);
    EXPECT_NE(text.find("tranqo_fan_rpm{index=\"1\",label=\"CPU Fan\"} 0"), std::string::npos);
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(metrics::FailedReadings(s), 4u);
}

TEST(ScrapeCache, AtMostOneSweepPerInterval) {
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    int swept = 0;
    metrics::CScrapeCache cache([&] { return "sweep " + std::to_string(++swept); }, 5.0,
                                [&] { return now; });
    EXPECT_EQ(cache.Get(), "sweep 1");
    for (int i = 0; i < 1000; ++i) {
        now += std::chrono::milliseconds(4);
        cache.Get();
    }
    // 4 s later: still the first sweep.
    EXPECT_EQ(cache.Get(), "sweep 1");
    now += std::chrono::seconds(1);
    EXPECT_EQ(cache.Get(), "sweep 2");
    EXPECT_EQ(cache.Get(), "sweep 2");
    EXPECT_EQ(cache.Sweeps(), 2u);
}

TEST(ListenAddress, Forms) {
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        uint16_t port;
    } cases[] = {
        {"127.0.0.1:9754", true, "127.0.0.1", 9754},
        {"0.0.0.0:80", true, "0.0.0.0", 80},
        {":9000", true, "127.0.0.1", 9000},
        {"192.168.1.5", true, "192.168.1.5", metrics::kDefaultPort},
        {"[::1]:9754", true, "::1", 9754},
        {"[::]", true, "::", metrics::kDefaultPort},
        {"127.0.0.1:0", true, "127.0.0.1", 0},
        {"localhost:9754", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},
        {"127.0.0.1:9x", false, "", 0},
        {"::1:9754", false, "", 0},
        {"[::1:9754", false, "", 0},
        {"[::1]9754", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string address, error;
        uint16_t port = 1;
        EXPECT_EQ(metrics::ParseListen(c.text, address, port, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Textfile, ReplacedWholeOrLeftAlone) {
    const std::string path = ::testing::TempDir() + "tranqo-textfile-test.prom";
    std::string error;
    ASSERT_TRUE(metrics::WriteFileAtomically(path, "old 1\n", error)) << error;
    ASSERT_TRUE(metrics::WriteFileAtomically(path, "new 2\n", error)) << error;
    EXPECT_EQ(Slurp(path), "new 2\n");
    // A folder that is not there: a failure with its reason, nothing left.
    const std::string missing = ::testing::TempDir() + "no-such-folder/x.prom";
    EXPECT_FALSE(metrics::WriteFileAtomically(missing, "x 1\n", error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos);
    std::remove(path.c_str());
}

// The server on an ephemeral port of the loopback, in a thread of its own,
// ended by a signal as Ctrl+C or a service manager would.
class Served : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::thread([this] {
            std::string error;
            ok_ = metrics::Serve(
                "127.0.0.1", 0, cache_,
                [this](const std::string& bound) {
                    port_ = static_cast<uint16_t>(std::stoi(bound.substr(bound.rfind(':') + 1)));
                },
                error);
        });
        for (int i = 0; i < 500 && port_ == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(port_, 0);
    }
    void TearDown() override {
        std::raise(SIGINT);
        server_.join();
        EXPECT_TRUE(ok_);
    }

    // Sends raw bytes, returns everything the server answers until it
    // closes.
    std::string Exchange(const std::string& request) {
        namespace asio = boost::asio;
        asio::io_context ioc;
        asio::ip::tcp::socket socket(ioc);
        socket.connect({asio::ip::make_address("127.0.0.1"), port_.load()});
        asio::write(socket, asio::buffer(request));
        std::string answer;
        boost::system::error_code ec;
        char buf[4096];
        for (;;) {
            const size_t n = socket.read_some(asio::buffer(buf), ec);
            if (ec) break;
            answer.append(buf, n);
        }
        return answer;
    }

    int sweeps_ = 0;
    metrics::CScrapeCache cache_{[this] { return "tranqo_up " + std::to_string(++sweeps_) + "\n"; },
                                 3600};
    std::thread server_;
    std::atomic<uint16_t> port_{0};
    bool ok_ = false;
};

TEST_F(Served, AnswersMetricsAndOnlyMetrics) {
    struct Case {
        std::string request;
        const char* status;
        const char* has;
    } cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 200",
         "tranqo_up 1"},
        {"GET /metrics?x=1 HTTP/1.0\r\n\r\n", "HTTP/1.0 200", "version=0.0.4"},
        {"HEAD /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 200",
         "Content-Length: 12"},
        {"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 404", "/metrics"},
        {"GET /metricsx HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 404", ""},
        {"POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: "
         "close\r\n\r\nab",
         "HTTP/1.1 405", "Allow: GET, HEAD"},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n",
         "HTTP/1.1 413", ""},
        {"POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" +
             std::string(5000, 'b'),
         "HTTP/1.1 413", ""},
        {"NONSENSE\r\n\r\n", "HTTP/1.1 400", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 40));
        const std::string answer = Exchange(c.request);
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer.substr(0, 200);
        EXPECT_NE(answer.find(c.has), std::string::npos) << answer.substr(0, 400);
    }
    // HEAD carries no body.
    const std::string head = Exchange("HEAD /metrics HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.substr(head.find("\r\n\r\n") + 4), "");
    // Every scrape above was served from the one sweep.
    EXPECT_EQ(cache_.Sweeps(), 1u);
}

TEST_F(Served, KeepsAConnectionForSeveralScrapes) {
    const std::string one = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string answer =
        Exchange(one + one + "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    size_t count = 0;
    for (size_t at = answer.find("HTTP/1.1 200"); at != std::string::npos;
         at = answer.find("HTTP/1.1 200", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
}

TEST(Serve, AnAddressInUseIsAFailure) {
    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::acceptor taken(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    metrics::CScrapeCache cache([] { return std::string(); }, 1);
    std::string error;
    EXPECT_FALSE(metrics::Serve("127.0.0.1", taken.local_endpoint().port(), cache, nullptr, error));
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:"), std::string::npos);
}

} // namespace
