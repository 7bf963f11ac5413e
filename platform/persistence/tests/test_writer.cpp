// Another process writing to a store, for the tests of several processes on one file:
//   persistence_test_writer write PATH COUNT     inserts COUNT boxes named w0.., saves, prints "saved"
//   persistence_test_writer bigsave PATH COUNT   inserts COUNT boxes with long names, prints "ready",
//                                                then saves (the test kills it during the save)
//   persistence_test_writer hold PATH COUNT      as write, then keeps the store open until its
//                                                standard input ends
#include "test_model.h"

#include "platform/persistence/container.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const std::string mode = argv[1];
    const int count = std::stoi(argv[3]);
    persistence::PersistentContainer container("Shop", testmodel::model());
    container.setStoreDescription({argv[2]});
    bool failed = false;
    container.loadPersistentStores(
        [&](const persistence::StoreDescription&, const persistence::Error* error) {
            if (error != nullptr) {
                std::fprintf(stderr, "%s\n", error->what());
                failed = true;
            }
        });
    if (failed)
        return 1;
    auto context = container.newBackgroundContext();
    const std::string filler(200, 'x');
    for (int i = 0; i < count; ++i) {
        persistence::ManagedObject* box = context->insert("Box");
        box->setAttribute(testmodel::name,
                          (mode == "bigsave" ? filler : std::string()) + "w" + std::to_string(i));
    }
    if (mode == "bigsave") {
        std::printf("ready\n");
        std::fflush(stdout);
    }
    context->save();
    std::printf("saved\n");
    std::fflush(stdout);
    if (mode == "hold")
        while (std::getchar() != EOF) {
        }
    return 0;
}
