// A list of stored records as a Qt item model: one entity's objects of a context, filtered and
// sorted, with a selection that follows the records and a re-arrangement after every save.
#pragma once

#include "platform/persistence/context.h"
#include "platform/persistence/predicate.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace widgets {

/// The objects of one entity (and its sub-entities) in a managed-object context, as a one-column
/// model of `arrangedObjects()`: the content fetched from the context in the sort order, then the
/// filter predicate applied in memory (block parts included). A change of the filter only filters
/// the content again; the content is fetched again only after a save or a merge, or a change of
/// entity, sort or context. For speed, the case-folded texts of attributes that case-insensitive
/// text comparisons read are kept from one fetch to the next: a change made to an object in the
/// context without a save is seen by those comparisons only after the next fetch.
///
/// With a context set it re-arranges on the main queue after every save of any context and after
/// every merge into its own, once per turn of the queue however many came. Deleted records leave.
/// Used on the main thread only; the context must outlive the controller or be unset first.
class ArrayController : public QAbstractListModel {
    Q_OBJECT

public:
    /// The role under which `data()` gives the row's object, as a `persistence::ManagedObject*`
    /// in a `void*`.
    static constexpr int ObjectRole = Qt::UserRole + 1;
    /// What a row shows for a role other than ObjectRole; none gives an empty variant.
    using Presenter = std::function<QVariant(const persistence::ManagedObject&, int role)>;

    explicit ArrayController(QObject* parent = nullptr);
    ~ArrayController() override;

    void setEntityName(std::string name);
    const std::string& entityName() const { return entityName_; }
    /// The context the content comes from (none: no content), observed for saves and merges.
    void setManagedObjectContext(persistence::ManagedObjectContext* context);
    persistence::ManagedObjectContext* managedObjectContext() const { return context_; }
    /// Evaluated in memory on each object; an object on which it throws (a key path its entity
    /// lacks) is left out, and the first such error of a filter is logged and kept in `filterError()`.
    void setFilterPredicate(std::optional<persistence::Predicate> predicate);
    const std::optional<persistence::Predicate>& filterPredicate() const { return filter_; }
    /// The first error the current filter raised on an object, if any; a new filter starts clean.
    const std::optional<std::string>& filterError() const { return filterError_; }
    void setSortDescriptors(std::vector<persistence::SortDescriptor> descriptors);
    const std::vector<persistence::SortDescriptor>& sortDescriptors() const { return sort_; }
    void setPresenter(Presenter presenter);

    const std::vector<persistence::ManagedObject*>& arrangedObjects() const { return arranged_; }
    /// The arranged object of a row; null for a row out of range.
    persistence::ManagedObject* objectAt(int row) const;
    /// The row of an object; -1 when it is not arranged.
    int rowOf(const persistence::ManagedObject* object) const;

    /// Fetches the content again and re-arranges. A failed fetch leaves no content and is logged.
    void fetch();
    /// Applies the filter to the content again, keeping the selection of the objects still arranged.
    void rearrangeObjects();

    /// The selection, kept in step with `selectedObjects()`; views share it through
    /// `QAbstractItemView::setSelectionModel`.
    QItemSelectionModel* selectionModel() { return &selection_; }
    /// The selected objects in row order.
    std::vector<persistence::ManagedObject*> selectedObjects() const;
    std::vector<int> selectionIndexes() const;
    /// Selects these rows (out-of-range rows are ignored) and nothing else.
    void setSelectionIndexes(const std::vector<int>& rows);
    /// Selects those of these objects that are arranged, and nothing else.
    void setSelectedObjects(const std::vector<persistence::ManagedObject*>& objects);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    /// After every re-arrangement.
    void arrangedObjectsChanged();
    /// After the selected objects changed, by the user or because a re-arrangement dropped some.
    void selectedObjectsChanged();

private:
    void observe();
    void stopObserving();
    void scheduleFetch();
    void selectionModelChanged();
    void restoreSelection();

    std::string entityName_;
    persistence::ManagedObjectContext* context_ = nullptr;
    std::optional<persistence::Predicate> filter_;
    std::optional<std::string> filterError_;
    std::vector<persistence::SortDescriptor> sort_;
    Presenter presenter_;

    struct FoldedTexts;
    bool matches(const persistence::Predicate& predicate, std::size_t item);

    std::vector<persistence::ManagedObject*> content_;
    std::unique_ptr<FoldedTexts> folded_;
    std::vector<persistence::ManagedObject*> arranged_;
    QItemSelectionModel selection_;
    // The selected records. A context holds one object per record, so the object stands for the
    // record across fetches; its pointer stays valid while the context lives.
    std::unordered_set<const persistence::ManagedObject*> selected_;
    bool restoring_ = false;
    bool fetchScheduled_ = false;
    std::vector<std::uint64_t> observers_;
};

} // namespace widgets
