// Tests of the applications window on the offscreen platform: the one lookup, both lists, the items,
// the window's style, opening store pages and loading images.
#include "other-apps/application_items.h"
#include "other-apps/applications_view_controller.h"
#include "other-apps/featured_applications_view_controller.h"
#include "other-apps/image_view.h"
#include "other-apps/push_button.h"
#include "platform/log/log.h"
#include "platform/net/testing/loopback_server.h"
#include "platform/widgets/widgets.h"

#include <QApplication>
#include <QBuffer>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using kithbay::ApplicationsViewController;
using kithbay::ApplicationTableViewItem;
using kithbay::FeaturedApplicationCollectionViewItem;
using kithbay::LookupResult;
using net::testing::LoopbackServer;
using namespace std::chrono_literals;

// Polls the condition, letting Qt handle events for up to 10 ms and then sleeping 1 ms between
// checks. The condition is checked before the deadline, so one that is already true returns at
// once even with a zero limit.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Lets the event loop run for a while, for checks that something does not happen.
void settle(std::chrono::milliseconds time = 100ms) {
    // The condition is never true, so this always runs for the whole time; the `false` it returns
    // is dropped.
    waitUntil([] { return false; }, time);
}

// Builds one lookup result whose fields all carry the number, e.g. n = 2 gives "App 2", icon2.png,
// "Genre 2", shot2.png and com.example.app2. Without screenshots, `screenshotUrls` is an empty
// array.
std::string applicationJSON(int n, std::string_view storeURL, bool screenshots = true) {
    const std::string i = std::to_string(n);
    return R"({"trackName":"App )" + i + R"(","artworkUrl512":"https://img.example/icon)" + i +
           R"(.png","primaryGenreName":"Genre )" + i + R"(","screenshotUrls":[)" +
           (screenshots ? R"("https://img.example/shot)" + i + R"(.png")" : std::string()) +
           R"(],"trackViewUrl":")" + std::string(storeURL) + R"(","bundleId":"com.example.app)" + i + R"("})";
}

// A 200 answer with `count` results sharing one store address; a count of 0 gives an empty
// `results` array.
std::string answerWith(int count, std::string_view storeURL = "https://store.example/app") {
    std::string results;
    for (int n = 0; n < count; ++n)
        results += (n ? "," : "") + applicationJSON(n, storeURL);
    return LoopbackServer::answer(
        200, "OK", R"({"resultCount":)" + std::to_string(count) + R"(,"results":[)" + results + "]}");
}

// Records every address it is asked to open and reports `answer`, so a test can play a desktop
// that refuses.
class RecordingWorkspace : public kithbay::Workspace {
public:
    bool answer = true;
    std::vector<QUrl> opened;
    bool open(const QUrl& url) override {
        opened.push_back(url);
        return answer;
    }
};

// Serves recorded bytes from a thread of its own, as a network read would.
class RecordingReader : public kithbay::ContentsReader {
public:
    // Joins every reply thread, so none can still be running when the recorded state is destroyed.
    ~RecordingReader() override {
        for (std::thread& t : threads_)
            t.join();
    }
    // Records the request and looks up the served bytes under the lock, then answers on a new
    // thread: an address that was never served gets nothing, like a failed read.
    void read(const QUrl& url, Done done) override {
        std::optional<QByteArray> contents;
        {
            std::lock_guard lock(mutex_);
            // The key is `QUrl::toString()`, so `serve` must be given the address in that same
            // textual form.
            asked_.push_back(url.toString().toStdString());
            if (const auto found = contents_.find(url.toString().toStdString()); found != contents_.end())
                contents = found->second;
        }
        threads_.emplace_back([done = std::move(done), contents] { done(contents); });
    }
    void serve(const std::string& url, QByteArray bytes) {
        std::lock_guard lock(mutex_);
        contents_[url] = std::move(bytes);
    }
    std::vector<std::string> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, QByteArray> contents_;
    std::vector<std::string> asked_;
    std::vector<std::thread> threads_;
};

// Real PNG bytes of one solid colour, so the views decode a genuine image and tests can check its
// pixel (0, 0).
QByteArray png(QColor colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A controller wired to a loopback lookup server, a recording workspace and a recording reader,
// with a 2 s lookup timeout.
struct Window {
    RecordingWorkspace workspace;
    RecordingReader reader;
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<ApplicationsViewController> controller;

    explicit Window(std::string answer, std::vector<std::string> identifiers = {"com.example.app0"}) {
        server = std::make_unique<LoopbackServer>(std::move(answer));
        kithbay::Environment environment;
        environment.lookup.serviceAddress = server->address("/lookup");
        environment.lookup.timeout = 2000ms;
        environment.workspace = &workspace;
        environment.contentsReader = &reader;
        controller = std::make_unique<ApplicationsViewController>(std::move(identifiers), environment);
    }
    // Destroys the controller first, while the server, reader and workspace it points to still
    // exist.
    ~Window() { controller.reset(); }

    // Loading the view starts the lookup. The fetched list and then the list view must each reach
    // `count` within the default 5 s wait.
    bool loaded(std::size_t count) {
        controller->loadViewIfNeeded();
        return waitUntil([&] { return controller->applications().size() == count; }) && waitUntil([&] {
                   return controller->collectionView()->numberOfItems() == static_cast<int>(count);
               });
    }
    ApplicationTableViewItem* listItem(int i) const {
        return qobject_cast<ApplicationTableViewItem*>(controller->collectionView()->item(i));
    }
    kithbay::CollectionView* featured() const {
        return controller->featuredApplicationsViewController()->collectionView();
    }
    FeaturedApplicationCollectionViewItem* featuredItem(int i) const {
        return qobject_cast<FeaturedApplicationCollectionViewItem*>(featured()->item(i));
    }
};

// The lookup waits for the view. Before it loads there is no title and no featured controller, and
// the server sees no request.
TEST(ApplicationsViewController, LooksUpOnceWhenItsViewLoads) {
    Window window(answerWith(1), {"com.example.app0", "com.example.app1"});
    ApplicationsViewController& controller = *window.controller;
    EXPECT_EQ(controller.bundleIdenifiers(),
              (std::vector<std::string>{"com.example.app0", "com.example.app1"}));
    EXPECT_FALSE(controller.isViewLoaded());
    EXPECT_TRUE(controller.title().isEmpty());
    EXPECT_EQ(controller.featuredApplicationsViewController(), nullptr);
    settle(50ms);
    EXPECT_TRUE(window.server->requests().empty()) << "no lookup before the view loads";

    ASSERT_TRUE(window.loaded(1));
    EXPECT_EQ(controller.title(), "More Applications");
    ASSERT_NE(controller.featuredApplicationsViewController(), nullptr);
    EXPECT_TRUE(controller.featuredApplicationsContainer()->isAncestorOf(
        controller.featuredApplicationsViewController()));
    // Loading again and showing must not look up a second time.
    controller.loadViewIfNeeded();
    controller.show();
    settle();
    const auto requests = window.server->requests();
    ASSERT_EQ(requests.size(), 1u);
    // Both identifiers travel in one `bundleId` field, joined by a comma that is encoded as "%2C".
    EXPECT_NE(requests[0].body.find("bundleId=com.example.app0%2Ccom.example.app1"), std::string::npos);
}

// Five results: the featured strip takes the first two, the list all five.
TEST(ApplicationsViewController, FiveApplicationsFillTheStripWithTwoAndTheListWithAll) {
    Window window(answerWith(5));
    ASSERT_TRUE(window.loaded(5));
    ASSERT_EQ(window.featured()->numberOfItems(), 2);
    for (int i = 0; i < 5; ++i) {
        ApplicationTableViewItem* item = window.listItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->applicationTitleLabel()->text(), QString("App %1").arg(i));
        EXPECT_EQ(item->applicationSubtitleLabel()->text(), QString("Genre %1").arg(i));
        // Entries 3 and 4 hide their separator line; entries 0 to 2 show it.
        EXPECT_EQ(item->lineView()->isHidden(), i >= 3) << "separator of entry " << i;
        EXPECT_EQ(item->actionButton()->backgroundColor(), QColor(242, 242, 247));
        // List icons have a corner radius of 12 and strip images 0.
        EXPECT_EQ(item->applicationImageView()->cornerRadius(), 12.0);
    }
    for (int i = 0; i < 2; ++i) {
        FeaturedApplicationCollectionViewItem* item = window.featuredItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->applicationTitleLabel()->text(), QString("App %1").arg(i));
        EXPECT_EQ(item->actionButton()->backgroundColor(), QColor(242, 242, 247));
        EXPECT_EQ(item->applicationImageView()->cornerRadius(), 0.0);
    }
    // The list shows icons, the strip cover screenshots.
    const auto asked = window.reader.asked();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(
            std::count(asked.begin(), asked.end(), "https://img.example/icon" + std::to_string(i) + ".png"),
            1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(
            std::count(asked.begin(), asked.end(), "https://img.example/shot" + std::to_string(i) + ".png"),
            1);
    // Five icons plus two screenshots: seven reads, and none of them repeated.
    EXPECT_EQ(asked.size(), 7u);
}

// With fewer than two results, each result appears once in both the list and the strip. There is
// no count change to wait for when the count is 0, so the test waits for the request and then
// settles.
TEST(ApplicationsViewController, FewerApplicationsShowEachOnceInBothLists) {
    for (const int count : {0, 1}) {
        Window window(answerWith(count));
        window.controller->loadViewIfNeeded();
        ASSERT_TRUE(waitUntil([&] { return window.server->requests().size() == 1; }));
        settle();
        EXPECT_EQ(window.controller->collectionView()->numberOfItems(), count);
        EXPECT_EQ(window.featured()->numberOfItems(), count);
    }
}

// Reads what the process writes to one of its standard streams (output or error) while it lives.
class StandardStream {
public:
    // Flushes first so text already buffered goes to the real stream. It then keeps a copy of the
    // descriptor and points the descriptor at a pipe whose read end does not block.
    StandardStream(FILE* stream, int descriptor) : stream_(stream), descriptor_(descriptor) {
        std::fflush(stream_);
        saved_ = ::dup(descriptor_);
        if (::pipe(pipe_) != 0)
            throw std::runtime_error("pipe() failed");
        ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        ::dup2(pipe_[1], descriptor_);
    }
    // Flushes before restoring, so buffered text lands in the pipe and not on the restored stream.
    ~StandardStream() {
        std::fflush(stream_);
        ::dup2(saved_, descriptor_);
        ::close(saved_);
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    // Drains whatever the pipe holds now and returns all text gathered so far, so repeated calls
    // return a growing string.
    std::string read() {
        char buffer[4096];
        for (ssize_t got; (got = ::read(pipe_[0], buffer, sizeof buffer)) > 0;)
            text_.append(buffer, static_cast<std::size_t>(got));
        return text_;
    }

private:
    FILE* stream_;
    int descriptor_;
    int saved_ = -1;
    int pipe_[2] = {-1, -1};
    std::string text_;
};

// A failed lookup is said as the other programs say a failure: through the log layer, on
// standard error and in the log; nothing goes to standard output.
TEST(ApplicationsViewController, FailedLookupLeavesTheScreenEmptyAndSaysOneLineOnStandardErrorAndInTheLog) {
    // The sink may be called from the session's thread, so the lines are collected and read under
    // a mutex.
    std::mutex mutex;
    std::vector<std::string> log;
    const systemlog::Sink previous = systemlog::setSink([&](std::string_view line) {
        std::lock_guard lock(mutex);
        log.emplace_back(line);
    });
    const auto logged = [&] {
        std::lock_guard lock(mutex);
        return log;
    };
    StandardStream output(stdout, STDOUT_FILENO);
    StandardStream error(stderr, STDERR_FILENO);
    // A 500 status with an HTML body: the status is not looked at, and the body fails to decode as
    // JSON.
    Window window(LoopbackServer::answer(500, "Internal Server Error", "<html>oops</html>", "text/html"));
    window.controller->loadViewIfNeeded();
    // Waits until a whole line reaches standard error before checking anything.
    ASSERT_TRUE(waitUntil([&] { return error.read().find('\n') != std::string::npos; }));
    settle();
    // Puts the earlier sink back so later tests log as before.
    systemlog::setSink(previous);
    const std::string line = "dataCorrupted at <root>: The given data was not valid JSON.";
    EXPECT_EQ(error.read(), line + "\n");
    EXPECT_EQ(logged(), std::vector<std::string>{line});
    EXPECT_EQ(output.read(), "");
    EXPECT_EQ(window.controller->collectionView()->numberOfItems(), 0);
    EXPECT_EQ(window.featured()->numberOfItems(), 0);
}

// Built without identifiers: nothing to look up and no title.
TEST(ApplicationsViewController, MadeAsAnInterfaceFileMakesItLooksUpNoIdentifiers) {
    ApplicationsViewController controller;
    EXPECT_TRUE(controller.bundleIdenifiers().empty());
    EXPECT_EQ(controller.title(), "");
}

// Showing loads the view on its own, since the lookup reaches two applications without an explicit
// load.
TEST(ApplicationsViewController, ShownWindowHasNoTitleAFixedFrameAndTheListsBackground) {
    Window window(answerWith(2));
    ApplicationsViewController& controller = *window.controller;
    controller.show();
    ASSERT_TRUE(waitUntil([&] { return controller.applications().size() == 2; }));
    settle(50ms);
    ASSERT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.window(), &controller);
    EXPECT_EQ(controller.windowTitle(), "");
    EXPECT_EQ(controller.title(), "More Applications");
    EXPECT_EQ(widgets::styleMask(&controller), 0x8107u);
    EXPECT_TRUE(widgets::titlebarAppearsTransparent(&controller));
    EXPECT_TRUE(widgets::isMovableByWindowBackground(&controller));
    // Equal minimum and maximum sizes keep the frame fixed.
    EXPECT_EQ(controller.minimumSize(), controller.maximumSize()) << "not resizable";
    const Qt::WindowFlags flags = controller.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    QWidget* viewport = controller.scrollView()->viewport();
    EXPECT_EQ(controller.palette().color(QPalette::Window),
              viewport->palette().color(viewport->backgroundRole()));

    // Every appearance styles the window again.
    controller.hide();
    controller.setWindowTitle("again");
    controller.show();
    EXPECT_EQ(controller.windowTitle(), "");
    EXPECT_TRUE(controller.isVisible());
}

// Only an https address reaches the workspace, and the window closes only when the workspace
// reports that it opened it. Empty, http, file and malformed addresses open nothing and the window
// stays.
TEST(ApplicationsViewController, ActionOpensAnHttpsStorePageAndThenDismisses) {
    struct Case {
        const char* name;
        std::string storeURL;
        bool opens;
        bool dismissed;
    };
    const Case cases[] = {
        {"https page that opens", "https://store.example/app/tally", true, true},
        {"https page the desktop cannot open", "https://store.example/app/tally", false, false},
        {"empty address", "", false, false},
        {"http address", "http://store.example/app/tally", false, false},
        {"file address", "file:///etc/hostname", false, false},
        {"not an address", "https://exa mple/%%", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(answerWith(3, c.storeURL));
        window.workspace.answer = c.opens;
        window.controller->show();
        ASSERT_TRUE(waitUntil([&] { return window.controller->collectionView()->numberOfItems() == 3; }));
        window.listItem(2)->actionButton()->click();
        const bool https = c.storeURL.rfind("https://store", 0) == 0;
        ASSERT_EQ(window.workspace.opened.size(), https ? 1u : 0u);
        if (https) {
            EXPECT_EQ(window.workspace.opened[0], QUrl(QString::fromStdString(c.storeURL)));
        }
        EXPECT_EQ(window.controller->isVisible(), !c.dismissed);
    }
}

// The card opens the application it holds now: changing its store address after the lists filled
// makes the click open the new one and then closes the window.
TEST(ApplicationsViewController, FeaturedCardOpensItsOwnApplication) {
    Window window(answerWith(3));
    window.controller->show();
    ASSERT_TRUE(waitUntil([&] { return window.featured()->numberOfItems() == 2; }));
    kithbay::LookupResult::StoreApplication other = *window.featuredItem(1)->application();
    other.storeURL = "https://store.example/app/other";
    window.featuredItem(1)->setApplication(other);
    window.featuredItem(1)->actionButton()->click();
    ASSERT_EQ(window.workspace.opened.size(), 1u);
    EXPECT_EQ(window.workspace.opened[0], QUrl("https://store.example/app/other"));
    EXPECT_FALSE(window.controller->isVisible());
}

// The server answers after 150 ms. The controller is destroyed once the request is sent, and the
// 300 ms settle lets the late answer arrive with nothing left to receive it.
TEST(ApplicationsViewController, ClosingBeforeTheAnswerArrivesIsHarmless) {
    LoopbackServer slow([](const LoopbackServer::Request&) {
        std::this_thread::sleep_for(150ms);
        return std::optional<std::string>(answerWith(2));
    });
    kithbay::Environment environment;
    environment.lookup.serviceAddress = slow.address("/lookup");
    auto controller =
        std::make_unique<ApplicationsViewController>(std::vector<std::string>{"x"}, environment);
    controller->loadViewIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return slow.requests().size() == 1; }));
    controller.reset();
    settle(300ms);
}

// Setting nothing clears the image and both labels; every click of the action button calls
// `onDownload` once.
TEST(ApplicationItem, ShowsItsApplicationAndClearsWithout) {
    RecordingReader reader;
    reader.serve("https://img.example/icon.png", png(Qt::red));
    ApplicationTableViewItem item(reader);
    LookupResult::StoreApplication app;
    app.title = "Tally";
    app.primaryGenreName = "Utilities";
    app.imageURL = "https://img.example/icon.png";
    item.setApplication(app);
    EXPECT_EQ(item.applicationTitleLabel()->text(), "Tally");
    EXPECT_EQ(item.applicationSubtitleLabel()->text(), "Utilities");
    ASSERT_TRUE(waitUntil([&] { return !item.applicationImageView()->image().isNull(); }));
    EXPECT_EQ(item.applicationImageView()->image().pixelColor(0, 0), QColor(Qt::red));

    item.setApplication(std::nullopt);
    EXPECT_TRUE(item.applicationImageView()->image().isNull());
    EXPECT_EQ(item.applicationTitleLabel()->text(), "");
    EXPECT_EQ(item.applicationSubtitleLabel()->text(), "");

    int downloads = 0;
    item.onDownload = [&] { ++downloads; };
    item.actionButton()->click();
    EXPECT_EQ(downloads, 1);
}

// Blue is set before each case. Only https addresses are read; a missing address keeps blue, bytes
// that are not an image clear it, and other schemes are never read.
TEST(ImageView, LoadsOnlyHttpsAddressesAndKeepsOrClearsItsImageAsTheDataSays) {
    RecordingReader reader;
    reader.serve("https://img.example/red.png", png(Qt::red));
    reader.serve("https://img.example/text.png", QByteArray("not an image"));
    kithbay::ImageView view(reader);
    const QImage blue = [] {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        return image;
    }();
    struct Case {
        const char* address;
        bool asked;
        std::optional<QColor> result; // nothing: the image is cleared
    };
    const Case cases[] = {
        {"https://img.example/red.png", true, QColor(Qt::red)},
        {"https://img.example/missing.png", true, QColor(Qt::blue)},
        {"https://img.example/text.png", true, std::nullopt},
        {"http://img.example/red.png", false, QColor(Qt::blue)},
        {"file:///etc/hostname", false, QColor(Qt::blue)},
        {"", false, QColor(Qt::blue)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        view.setImage(blue);
        const std::size_t before = reader.asked().size();
        view.setImage(std::string_view(c.address));
        ASSERT_EQ(reader.asked().size(), before + (c.asked ? 1 : 0));
        const auto shown = [&] {
            return c.result ? view.image().pixelColor(0, 0) == *c.result : view.image().isNull();
        };
        // There is no change to wait for when blue is expected; the settle below gives a late
        // reply time to change the image wrongly.
        if (c.result != QColor(Qt::blue)) {
            ASSERT_TRUE(waitUntil(shown));
        }
        settle(c.asked ? 50ms : 0ms);
        if (c.result) {
            EXPECT_EQ(view.image().pixelColor(0, 0), *c.result);
        } else {
            EXPECT_TRUE(view.image().isNull());
        }
    }
}

// Without screenshots nothing is read and the image already set stays.
TEST(FeaturedApplicationCollectionViewItem, ApplicationWithoutScreenshotsKeepsTheImage) {
    RecordingReader reader;
    FeaturedApplicationCollectionViewItem item(reader);
    QImage green(4, 4, QImage::Format_ARGB32);
    green.fill(Qt::green);
    item.applicationImageView()->setImage(green);
    LookupResult::StoreApplication app;
    app.title = "No shots";
    app.imageURL = "https://img.example/icon.png";
    item.setApplication(app);
    settle(50ms);
    EXPECT_TRUE(reader.asked().empty());
    EXPECT_EQ(item.applicationImageView()->image().pixelColor(0, 0), QColor(Qt::green));
}

// The 48x48 red image is drawn onto a transparent canvas: the corners stay transparent while the
// centre and the middle of the top edge are red.
TEST(ApplicationTableViewItem, IconIsClippedToRoundedCorners) {
    RecordingReader reader;
    ApplicationTableViewItem item(reader);
    kithbay::ImageView* view = item.applicationImageView();
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    view->setImage(red);
    QImage drawn(view->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    view->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(24, 0), QColor(Qt::red));
}

} // namespace
