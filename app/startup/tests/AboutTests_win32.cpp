// The read-me the program carries, read through the Windows shell of the
// application as the About window reads it.
#include "app/win32/Win32Backend.h"
#include "app/window/frmAbout.h"
#include "app/win32/modMain_win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zaza;

TEST(AboutResources, TheReadmeIsATextFileResourceThatExplainsTheProgram) {
    CWin32Backend backend;
    CWin32AppShell shell(backend);
    const std::vector<uint8_t> found = shell.LoadResourceBytes(kReadmeResource, kReadmeResourceType);
    ASSERT_FALSE(found.empty());
    const std::string bytes(found.begin(), found.end());
    const std::string text = ReadmeText(bytes);
    for (const char* topic :
         {"Calibrat", "Simple", "Smart", "Manual", "Launch on Startup", "Always on Top",
          "Launch Minimized", "Fahrenheit", "Warning Sound", "full speed", "tray"})
        EXPECT_NE(text.find(topic), std::string::npos) << topic;
    // Every line end is CR LF for the text box.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << at;
    EXPECT_TRUE(shell.LoadResourceBytes("Readme_1031", kReadmeResourceType).empty());
}

} // namespace
