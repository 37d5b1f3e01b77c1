/*
 * Checks that choosing vCard files asks the desktop portal on the session bus and returns the
 * chosen files as UTF-16 paths. Each test starts a bus daemon of its own and a fake portal as
 * child processes, and points the session bus address at that bus. The platform functions are
 * called only after both processes have shown that they are up.
 */
#include "platform/file_chooser.h"

#include "support/child_process.h"
#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

// A private session bus with the fake portal on it, answering with files. The bus runs in the
// foreground, so that it ends with its process group.
class FileChooserTest : public ::testing::Test {
protected:
    void start_portal(const std::vector<std::string>& files) {
        const std::filesystem::path socket = m_folder / "bus";
        const std::string address = "unix:path=" + socket.string();
        m_bus = std::make_unique<testing::ChildProcess>(
            "/usr/bin/dbus-daemon",
            std::vector<std::string>{"--session", "--nofork", "--address=" + address});
        // A started process is not yet a listening one; the socket appears once the bus can be
        // reached.
        ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(socket); }));
        // This comes before the portal starts, because its arguments do not name the bus and it
        // has to find the address in the environment.
        m_environment.set("DBUS_SESSION_BUS_ADDRESS", address);
        // The portal creates this file to say that it is ready. It is the first argument, and the
        // files to answer with follow.
        const std::filesystem::path ready = m_folder / "ready";
        std::vector<std::string> arguments{ready.string()};
        arguments.insert(arguments.end(), files.begin(), files.end());
        m_portal = std::make_unique<testing::ChildProcess>(PELICARDIA_FAKE_PORTAL, arguments);
        ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(ready); }));
    }

    // Members are destroyed in reverse order: the portal goes before its bus, and the folder with
    // the socket goes last.
    testing::TemporaryFolder m_folder;
    testing::Environment m_environment;
    std::unique_ptr<testing::ChildProcess> m_bus;
    std::unique_ptr<testing::ChildProcess> m_portal;
};

TEST_F(FileChooserTest, ThePortalsChoiceOfSeveralVcardFilesComesBackAsPaths) {
    // Portals answer with URIs, so a space and a letter beyond ASCII show that escapes are decoded
    // on the way back to a path.
    const std::string first = (m_folder / "first card.vcf").string();
    const std::string second = (m_folder / "zw\xC3\xB6lf.vcf").string();
    start_portal({first, second});
    EXPECT_TRUE(platform::file_chooser_available());
    EXPECT_EQ(platform::choose_vcard_files(u"Import"),
              (std::vector<std::u16string>{std::filesystem::path(first).u16string(),
                                           std::filesystem::path(second).u16string()}));
}

TEST_F(FileChooserTest, WithoutAPortalOnTheBusThereIsNoChooser) {
    start_portal({});
    // The bus is still running here, so this is a reachable bus without a portal; the address set
    // further down has no bus behind it at all.
    m_portal.reset();
    EXPECT_FALSE(platform::file_chooser_available());
    EXPECT_TRUE(platform::choose_vcard_files(u"Import").empty());
    m_environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    EXPECT_FALSE(platform::file_chooser_available());
}

} // namespace
} // namespace pelicardia
