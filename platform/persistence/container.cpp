// The persistent container: loading the store, the view context's merges, background tasks.
#include "platform/persistence/container.h"

#include "platform/persistence/coordinator.h"

namespace persistence {

void refuseStoreFilesThatAreNotRegular(const std::string& path) {
    try {
        // The detail error is rewrapped with the store's path through Error::storeOpen, so the
        // caller gets the error a load of that path would throw.
        detail::refuseFilesThatAreNotRegular(path);
    } catch (const Error& e) {
        throw Error::storeOpen(path, e);
    }
}

PersistentContainer::PersistentContainer(std::string name, std::shared_ptr<const Model> model)
    : PersistentContainer(std::move(name), std::move(model), dispatch::Queue::main(),
                          dispatch::Queue::global()) {}

// viewContext_ is declared after coordinator_, so the coordinator handed to the view context is
// already built.
PersistentContainer::PersistentContainer(std::string name, std::shared_ptr<const Model> model,
                                         dispatch::Queue& mainQueue, dispatch::Queue& backgroundQueue)
    : name_(std::move(name)), coordinator_(std::make_shared<detail::Coordinator>(std::move(model))),
      mainQueue_(mainQueue), backgroundQueue_(backgroundQueue),
      viewContext_(std::make_shared<ManagedObjectContext>(coordinator_,
                                                          ManagedObjectContext::ConcurrencyType::mainQueue)) {
    // The observer holds the view context weakly, so it never keeps the context alive, and it
    // holds the main queue only by address.
    const std::weak_ptr<ManagedObjectContext> view = viewContext_;
    dispatch::Queue* queue = &mainQueue_;
    observer_ =
        coordinator_->addObserver([view, queue](const std::shared_ptr<const SaveNotification>& notification) {
            // Saves of the view context itself are skipped, as is every save once the view context
            // is gone.
            if (auto context = view.lock(); !context || notification->context == context.get())
                return;
            queue->async([view, notification] {
                // The context is looked up again and its merge setting read when the main queue
                // runs this, not when the save happened.
                if (auto context = view.lock(); context && context->automaticallyMergesChangesFromParent())
                    context->mergeChanges(*notification);
            });
        });
}

PersistentContainer::~PersistentContainer() {
    // Removing the observer keeps the coordinator from calling, after the container is gone, a
    // closure that names this container's main queue.
    coordinator_->removeObserver(observer_);
}

const Model& PersistentContainer::model() const {
    return coordinator_->model();
}

void PersistentContainer::loadPersistentStores(
    const std::function<void(const StoreDescription&, const Error*)>& completion) {
    try {
        // A failed load is reported through the completion rather than thrown; with no completion
        // the error is dropped.
        coordinator_->load(description_);
    } catch (const Error& error) {
        if (completion)
            completion(description_, &error);
        return;
    }
    if (completion)
        completion(description_, nullptr);
}

bool PersistentContainer::isLoaded() const {
    return coordinator_->isLoaded();
}

ManagedObjectContext& PersistentContainer::viewContext() {
    return *viewContext_;
}

void PersistentContainer::performBackgroundTask(std::function<void(ManagedObjectContext&)> task) {
    // The coordinator is captured by value, so the task keeps the store alive even if the
    // container is destroyed before the queue runs it. The context is made and destroyed inside
    // the queued work.
    backgroundQueue_.async([coordinator = coordinator_, task = std::move(task)] {
        ManagedObjectContext context(coordinator, ManagedObjectContext::ConcurrencyType::privateQueue);
        task(context);
    });
}

std::unique_ptr<ManagedObjectContext> PersistentContainer::newBackgroundContext() {
    return std::make_unique<ManagedObjectContext>(coordinator_,
                                                  ManagedObjectContext::ConcurrencyType::privateQueue);
}

} // namespace persistence
