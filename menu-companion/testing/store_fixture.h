// Test support: an index store in a folder of the test's own, written the way Orvanta writes it
// (a read-write container over the same file), for the companions' reading of it.
#pragma once

#include "index/model/model.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/persistence/container.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace orvanta::testing {

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("companions");
        storeFile_ = dir_ / "Store" / "Orvanta.sqlite";
    }
    void TearDown() override {
        writerContext_.reset();
        writer_.reset();
        dispatch::runMainQueueUntilIdle();
        std::filesystem::remove_all(dir_);
    }

    /// The writing side, opened (creating the store) on first use.
    persistence::ManagedObjectContext& writer() {
        if (!writer_) {
            std::filesystem::create_directories(storeFile_.parent_path());
            writer_ = std::make_unique<persistence::PersistentContainer>(kModelName, orvantaModel());
            writer_->setStoreDescription({storeFile_.string()});
            writer_->loadPersistentStores(nullptr);
            EXPECT_TRUE(writer_->isLoaded());
            writerContext_ = writer_->newBackgroundContext();
        }
        return *writerContext_;
    }
    void save() { writer().save(); }

    static persistence::Date at(int seconds) { return persistence::Date(std::chrono::seconds(1'700'000'000 + seconds)); }

    /// An item of kind T, last used `used` seconds into the fixture's day.
    template <class T> T* item(const std::string& title, int used, bool favorite = false, bool ignored = false) {
        T* e = writer().insert<T>();
        e->setTitle(title);
        e->setPath("/work/items/" + title);
        e->setLastUsedDate(at(used));
        e->setIsInFavorites(favorite);
        e->setIsIgnored(ignored);
        return e;
    }
    Tag* tag(const std::string& name, int inserted, const std::string& color = "#FF0000") {
        Tag* t = writer().insert<Tag>();
        t->setName(name);
        t->setColor(color);
        t->setInsertionDate(at(inserted));
        return t;
    }

    std::filesystem::path dir_;
    std::filesystem::path storeFile_;
    std::unique_ptr<persistence::PersistentContainer> writer_;
    std::unique_ptr<persistence::ManagedObjectContext> writerContext_;
};

/// The titles of records, in order.
template <class T> std::vector<std::string> titles(const std::vector<T*>& records) {
    std::vector<std::string> out;
    for (const T* r : records) {
        if constexpr (std::is_same_v<T, Tag>)
            out.push_back(r->name().value_or("-"));
        else
            out.push_back(r->title().value_or("-"));
    }
    return out;
}

} // namespace orvanta::testing
