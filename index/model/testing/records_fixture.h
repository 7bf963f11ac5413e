// A test fixture with the index's model over a store in a temporary folder, and one context to
// make records in, for the tests of what the records derive.
#pragma once

#include "index/model/model.h"
#include "platform/dispatch/queue.h"
#include "platform/persistence/container.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace orvanta::testing {

class RecordsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("index-records-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        container_ = std::make_unique<persistence::PersistentContainer>(kModelName, orvantaModel());
        container_->setStoreDescription({(dir_ / "Orvanta.sqlite").string()});
        container_->loadPersistentStores(nullptr);
        ASSERT_TRUE(container_->isLoaded());
        context_ = container_->newBackgroundContext();
    }
    void TearDown() override {
        context_.reset();
        container_.reset();
        dispatch::runMainQueueUntilIdle();
        std::filesystem::remove_all(dir_);
    }

    template <class T> T* make() { return context_->insert<T>(); }
    /// A target (or package) that the import met as the `order`-th.
    template <class T> T* child(int order) {
        T* c = make<T>();
        c->setInsertionDate(persistence::Date(std::chrono::seconds(1000 + order)));
        return c;
    }

    std::filesystem::path dir_;
    std::unique_ptr<persistence::PersistentContainer> container_;
    std::unique_ptr<persistence::ManagedObjectContext> context_;
};

} // namespace orvanta::testing
