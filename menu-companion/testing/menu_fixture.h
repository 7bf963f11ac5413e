// Test support: the status menu's controller over a store of the test's own, with the group suite
// and the process's own defaults in the test's folder, a workspace that records what the menu asks
// of the desktop, and an installation of the test's own to find Orvanta in.
#pragma once

#include "index/preferences.h"
#include "menu-companion/menu/status_menu.h"
#include "menu-companion/testing/store_fixture.h"
#include "platform/workspace/testing/recording_services.h"

#include <memory>

namespace orvanta::testing {

class MenuFixture : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        shared_ = std::make_shared<defaults::UserDefaults>(files::Path((dir_ / "group.plist").string()));
        own_ = std::make_unique<defaults::UserDefaults>(files::Path((dir_ / "own.plist").string()));
        shared_->registerDefaults({{std::string(keys::showRecentsInMenu), true}});
        access_ = std::make_unique<storeclient::SecurityScopedAccess>(shared_, *own_);
        // Xcode runs: an item goes straight to it.
        workspace_.running = {{std::string("com.apple.dt.Xcode"), files::Path("/apps/Xcode")}};
    }
    void TearDown() override {
        controller_.reset();
        storage_.reset();
        StoreFixture::TearDown();
    }

    /// Made on first use, after Orvanta has made its store.
    traybell::ProjectsMenuContoller& controller() {
        if (!controller_) {
            writer();
            storage_ = std::make_unique<storeclient::ProjectsStorage>(files::Path(storeFile_.string()));
            controller_ = std::make_unique<traybell::ProjectsMenuContoller>(
                *storage_, *access_, shared_.get(), *desktop_, layout());
        }
        return *controller_;
    }

    /// An installation in the test's folder, with Traybell's program folder and no Orvanta.
    InstallLayout layout() const {
        return InstallLayout(files::Path((dir_ / "install/libexec/orvanta").string()), Program::traybell);
    }

    std::shared_ptr<defaults::UserDefaults> shared_;
    std::unique_ptr<defaults::UserDefaults> own_;
    std::unique_ptr<storeclient::SecurityScopedAccess> access_;
    std::unique_ptr<storeclient::ProjectsStorage> storage_;
    std::unique_ptr<traybell::ProjectsMenuContoller> controller_;
    ::workspace::testing::RecordingServices workspace_;
    /// What the menu asks the desktop through, set before the controller is made.
    ::workspace::Services* desktop_ = &workspace_;
};

} // namespace orvanta::testing
