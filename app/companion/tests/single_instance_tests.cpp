// Tests of the single-instance check: a second launch reaches the first and asks it to come
// forward, a socket left by an ended instance is taken over, and an unsafe folder is not used.
#include "app/companion/single_instance.h"
#include "platform/fs/testing/test_folder.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using orvanta::SingleInstance;
using Claim = SingleInstance::Claim;

// Each test gets a fresh root. Its "run" folder is not created here, so the first claim must make
// it.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = files::testing::freshTestFolder("single-instance");
        folder_ = QString::fromStdString((root_ / "run").string());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    QString folder_;
};

// The first claim makes the folder and owns the key. A second claim with the same key reaches it,
// and the first instance emits activationRequested exactly once. A different key claims
// separately.
TEST_F(SingleInstanceTest, ASecondLaunchAsksTheFirstToComeForward) {
    SingleInstance first(folder_, "orvanta-test");
    ASSERT_EQ(first.claim(), Claim::first);
    // The folder is the user's alone.
    struct stat info {};
    ASSERT_EQ(::stat(folder_.toLocal8Bit().constData(), &info), 0);
    // Masking with 0777 drops the file-type bits of st_mode, leaving only the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    SingleInstance second(folder_, "orvanta-test");
    EXPECT_EQ(second.claim(), Claim::forwarded);
    // wait runs the event loop for up to 5000 ms, because the request arrives over the socket only
    // after control returns to the loop.
    ASSERT_TRUE(activations.wait(5000));
    EXPECT_EQ(activations.count(), 1);

    // Another profile is another instance.
    SingleInstance other(folder_, "orvanta-other");
    EXPECT_EQ(other.claim(), Claim::first);
}

// A socket file is bound and closed without ever listening, so nothing answers on it. The claim
// must take the path over, and a later instance must then reach the new owner.
TEST_F(SingleInstanceTest, ASocketLeftByAnEndedInstanceIsTakenOver) {
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms(0700));
    // A socket file nobody listens on, as a crashed instance leaves it.
    const std::string path = (root_ / "run/orvanta-test").string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most size − 1 bytes keeps the final byte zero from the {} initialisation, so the
    // path always ends in a terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // bind creates the socket file on disk, and closing the descriptor leaves that file in place.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path));

    SingleInstance first(folder_, "orvanta-test");
    EXPECT_EQ(first.claim(), Claim::first);
    SingleInstance second(folder_, "orvanta-test");
    EXPECT_EQ(second.claim(), Claim::forwarded);
}

// A folder that anyone may write to is refused, and no socket file is made in it. A link in the
// folder's place is refused as well.
TEST_F(SingleInstanceTest, AFolderOthersCanEnterIsNotUsed) {
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms(0777));
    SingleInstance first(folder_, "orvanta-test");
    EXPECT_EQ(first.claim(), Claim::unavailable);
    EXPECT_FALSE(fs::exists(root_ / "run/orvanta-test"));

    fs::remove(root_ / "run");
    fs::create_symlink(root_, root_ / "run");
    EXPECT_EQ(first.claim(), Claim::unavailable);
}

// A connection that sends any other text must not activate the first instance. The 300 ms wait is
// expected to run out.
TEST_F(SingleInstanceTest, OnlyTheActivationRequestActivates) {
    SingleInstance first(folder_, "orvanta-test");
    ASSERT_EQ(first.claim(), Claim::first);
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QLocalSocket socket;
    socket.connectToServer(first.socketPath());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("something else entirely\n");
    ASSERT_TRUE(socket.waitForBytesWritten(2000));
    EXPECT_FALSE(activations.wait(300));
}

// The key begins with "orvanta-", the effective user id and "-", and it differs when
// XDG_CONFIG_HOME points at another profile.
TEST_F(SingleInstanceTest, TheDefaultKeyNamesTheUserAndTheProfile) {
    const std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", (root_ / "a").c_str(), 1);
    const QString a = SingleInstance::defaultKey();
    ::setenv("XDG_CONFIG_HOME", (root_ / "b").c_str(), 1);
    const QString b = SingleInstance::defaultKey();
    // The variable's previous value is put back, or the variable is unset if it was unset or
    // empty, so later tests see the environment they started with.
    saved.empty() ? ::unsetenv("XDG_CONFIG_HOME") : ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QStringLiteral("orvanta-%1-").arg(::geteuid())));
}

// bringToFront makes a minimised window visible and clears its minimised state. A null window is
// accepted.
TEST(BringToFront, ShowsAndRestoresAMinimisedWindow) {
    QWidget window;
    window.showMinimized();
    orvanta::bringToFront(&window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    orvanta::bringToFront(nullptr);
}

} // namespace
