// The About window's texts: version, date and the read-me's line ends.
#include "app/window/frmAbout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zaza;

TEST(AboutTexts, VersionAndDateFormats) {
    struct Version {
        int major, minor, revision;
        const char* text;
    };
    const Version versions[] = {
        {3, 50, 0, "3.50.00"}, {5, 0, 7, "5.0.07"}, {5, 1, 12, "5.1.12"}, {10, 2, 123, "10.2.123"}};
    for (const Version& v : versions)
        EXPECT_EQ(AboutVersionText(v.major, v.minor, v.revision), v.text) << v.text;

    struct Date {
        int year, month, day;
        const char* text;
    };
    const Date dates[] = {
        {2004, 3, 9, "2004/03/09"}, {1999, 12, 31, "1999/12/31"}, {2026, 1, 1, "2026/01/01"}};
    for (const Date& d : dates)
        EXPECT_EQ(AboutDateText(d.year, d.month, d.day), d.text) << d.text;
}

// The text box needs CR LF at every line end; 8-bit characters pass as they
// are; a resource padded with NULs ends at the first.
TEST(AboutTexts, ReadmeLineEndsBecomeCrLf) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\n\nb", "a\r\n\r\nb"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"50 \xB0"
         "C\n",
         "50 \xB0"
         "C\r\n"},
        {std::string("end\0\0\0", 6), "end"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadmeText(c.bytes), c.text) << c.bytes;
}

} // namespace
