// The array controller: content fetched once per save, filtered and selected in memory.
#include "platform/widgets/array_controller.h"

#include "platform/dispatch/queue.h"
#include "platform/log/log.h"
#include "platform/notifications/center.h"
#include "platform/persistence/error.h"
#include "platform/persistence/text.h"

#include <QPointer>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace widgets {

using persistence::ManagedObject;
using persistence::Predicate;

// The case-folded texts of the attributes that case-insensitive comparisons read, per content item,
// made when first needed: a keystroke then costs a substring search per item, not a folding of
// both sides per comparison.
struct ArrayController::FoldedTexts {
    // One column per attribute key. `texts` and `made` are indexed by the item's position in
    // `content_`. `made` tells an item not yet folded apart from one folded and found without
    // text, since `texts` holds none in both cases.
    struct Column {
        std::string key;
        std::vector<std::optional<std::string>> texts; // none: the attribute has no text
        std::vector<bool> made;
    };
    // Searched linearly by key in `column()`. Cleared by every fetch, because positions in a
    // column refer to the content of the fetch that made it.
    std::vector<Column> columns;
    // The folded constants of the current filter's comparisons, by node.
    std::unordered_map<const Predicate::Node*, std::string> constants;

    // Returns the column of `key`, adding one with `items` entries, all not yet made, when there
    // is none. A returned reference stays valid only until the next column is added, since
    // `push_back` may move the vector.
    Column& column(const std::string& key, std::size_t items) {
        for (Column& c : columns)
            if (c.key == key)
                return c;
        columns.push_back({key, std::vector<std::optional<std::string>>(items), std::vector<bool>(items)});
        return columns.back();
    }
};

namespace {

// A comparison of one attribute with a text constant, case-insensitively, by a text operator: it
// reads the attribute's folded text from the cache. Anything else is evaluated by the predicate.
bool isFoldedTextTest(const Predicate::Node& node) {
    // Only a one-key path names the attribute that the cache keys its column by. The other
    // conditions make sure both sides are texts, so folding and substring search apply.
    return node.kind == Predicate::Kind::comparison && node.caseInsensitive &&
           (node.op == persistence::Operator::contains || node.op == persistence::Operator::beginsWith ||
            node.op == persistence::Operator::endsWith) &&
           node.lhs.keyPath().size() == 1 && !node.rhs.isKeyPath() && node.rhs.constant().text() != nullptr;
}

} // namespace

// Walks the predicate tree itself, so that comparisons nested in conjunctions, disjunctions and
// negations still reach the cache. Any `persistence::Error` from `evaluate` or from a block
// propagates to `rearrangeObjects`.
bool ArrayController::matches(const Predicate& predicate, std::size_t item) {
    const Predicate::Node& node = predicate.node();
    ManagedObject& object = *content_[item];
    switch (node.kind) {
    case Predicate::Kind::constant:
        return node.truth;
    case Predicate::Kind::conjunction:
        // Stops at the first false operand; an empty conjunction is true. A disjunction likewise
        // stops at the first true one, and an empty one is false.
        for (const Predicate& operand : node.operands)
            if (!matches(operand, item))
                return false;
        return true;
    case Predicate::Kind::disjunction:
        for (const Predicate& operand : node.operands)
            if (matches(operand, item))
                return true;
        return false;
    case Predicate::Kind::negation:
        return !matches(node.operands.front(), item);
    case Predicate::Kind::block:
        return node.test(object);
    case Predicate::Kind::comparison:
        break;
    }
    // A comparison whose key is not an attribute of this object's entity (no property, or not an
    // attribute) falls through to `evaluate`, which may throw.
    if (isFoldedTextTest(node)) {
        const std::string& key = node.lhs.keyPath().front();
        const persistence::Property* property = object.entity().property(key);
        if (property != nullptr && property->kind == persistence::Property::Kind::attribute) {
            FoldedTexts::Column& column = folded_->column(key, content_.size());
            // Each item's attribute is read and folded at most once per fetch. An item without
            // text is marked made too, so it is not read again.
            if (!column.made[item]) {
                const persistence::Value& value = object.attribute(property->index);
                if (value.text() != nullptr)
                    column.texts[item] = persistence::text::fold(*value.text());
                column.made[item] = true;
            }
            // Keyed by node address. `setFilterPredicate` empties this map, so nodes of a new
            // filter at a reused address never see an old constant.
            auto [found, added] = folded_->constants.try_emplace(&node);
            if (added)
                found->second = persistence::text::fold(*node.rhs.constant().text());
            const std::string& wanted = found->second;
            const std::optional<std::string>& text = column.texts[item];
            // An item without text never matches, and neither does an empty constant: `contains
            // ""` is false for every item, though `find("")` would give 0.
            if (!text || wanted.empty())
                return false;
            switch (node.op) {
            case persistence::Operator::beginsWith:
                return std::string_view(*text).starts_with(wanted);
            case persistence::Operator::endsWith:
                return std::string_view(*text).ends_with(wanted);
            // Only `contains` reaches here, since `isFoldedTextTest` admits just the three text
            // operators.
            default:
                return text->find(wanted) != std::string::npos;
            }
        }
    }
    return predicate.evaluate(object);
}

// `folded_` exists from the start because `matches` and `fetch` dereference it. The connection
// brings selections made in views into `selected_`.
ArrayController::ArrayController(QObject* parent)
    : QAbstractListModel(parent), folded_(std::make_unique<FoldedTexts>()), selection_(this) {
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, &ArrayController::selectionModelChanged);
}

// Removes the notification observers by their tokens before the controller goes.
ArrayController::~ArrayController() {
    stopObserving();
}

void ArrayController::setEntityName(std::string name) {
    // The same name fetches nothing.
    if (name == entityName_)
        return;
    entityName_ = std::move(name);
    fetch();
}

void ArrayController::setManagedObjectContext(persistence::ManagedObjectContext* context) {
    if (context == context_)
        return;
    // Stops observing before `context_` changes, because the merge observer is registered for the
    // old context as sender.
    stopObserving();
    context_ = context;
    // Objects of another context are other objects.
    selected_.clear();
    // Without a context there are no observers, and the fetch below leaves the content empty.
    if (context_ != nullptr)
        observe();
    fetch();
}

// No fetch: the filter runs over the current content and its folded columns. The error is reset so
// the new filter's first failure is logged, and the folded constants go because they belong to the
// old filter's nodes.
void ArrayController::setFilterPredicate(std::optional<persistence::Predicate> predicate) {
    filter_ = std::move(predicate);
    filterError_.reset();
    folded_->constants.clear();
    rearrangeObjects();
}

void ArrayController::setSortDescriptors(std::vector<persistence::SortDescriptor> descriptors) {
    // The order comes from the fetch, so a new sort fetches again.
    sort_ = std::move(descriptors);
    fetch();
}

void ArrayController::setPresenter(Presenter presenter) {
    presenter_ = std::move(presenter);
    // A new presenter may change what every row shows. With no rows no signal is sent, as
    // `index(-1)` would be invalid.
    if (!arranged_.empty())
        emit dataChanged(index(0), index(static_cast<int>(arranged_.size()) - 1));
}

ManagedObject* ArrayController::objectAt(int row) const {
    // A negative row gives null too, as does the -1 row of a selection model with no current
    // index.
    return row >= 0 && static_cast<std::size_t>(row) < arranged_.size() ? arranged_[static_cast<std::size_t>(row)]
                                                                          : nullptr;
}

int ArrayController::rowOf(const ManagedObject* object) const {
    const auto found = std::find(arranged_.begin(), arranged_.end(), object);
    return found == arranged_.end() ? -1 : static_cast<int>(found - arranged_.begin());
}

void ArrayController::fetch() {
    // Cleared first: a fetch already queued by `scheduleFetch` then finds the flag false and does
    // nothing. Folded columns go with the content whose positions they index. Only
    // `persistence::Error` is caught; after it the content stays empty.
    fetchScheduled_ = false;
    content_.clear();
    folded_->columns.clear();
    if (context_ != nullptr && !entityName_.empty()) {
        persistence::FetchRequest request;
        request.entityName = entityName_;
        request.sortDescriptors = sort_;
        try {
            content_ = context_->fetch(request);
        } catch (const persistence::Error& error) {
            systemlog::write("Fetching " + entityName_ + " for a list failed: " + error.what());
        }
    }
    rearrangeObjects();
}

void ArrayController::rearrangeObjects() {
    // Builds the new arrangement from the content in fetch order, dropping deleted objects and
    // those the filter rejects. An error raised on an object counts as not matching.
    std::vector<ManagedObject*> arranged;
    arranged.reserve(content_.size());
    for (std::size_t item = 0; item < content_.size(); ++item) {
        ManagedObject* object = content_[item];
        if (object->isDeleted())
            continue;
        if (filter_) {
            bool matching = false;
            try {
                matching = matches(*filter_, item);
            } catch (const persistence::Error& error) {
                // A key path this object's entity lacks: it cannot match. Said once per filter, so
                // that a filter which leaves out every row never does so unnoticed.
                if (!filterError_) {
                    filterError_ = error.what();
                    systemlog::write("A filter of the " + entityName_ + " list failed on an object: " + *filterError_);
                }
            }
            if (!matching)
                continue;
        }
        arranged.push_back(object);
    }

    // Taken before the reset empties the selection model. The current object is kept rather than
    // its row, because rows shift.
    const std::size_t selectedBefore = selected_.size();
    const ManagedObject* current = objectAt(selection_.currentIndex().row());
    // The reset empties the selection model; what it reports meanwhile is not the user's doing.
    restoring_ = true;
    // The reset tells views that every row changed, and the selection model is cleared with it.
    beginResetModel();
    arranged_ = std::move(arranged);
    endResetModel();
    restoring_ = false;
    // Selected objects that are no longer arranged leave the selection.
    std::unordered_set<const ManagedObject*> kept;
    // `kept` is a subset of `selected_`, so a change in size is enough to tell that some were
    // dropped. For example, with A and B selected and a new arrangement of [B, C], `kept` is {B},
    // and the size goes from 2 to 1, so `selectedObjectsChanged` is emitted.
    for (const ManagedObject* object : arranged_)
        if (selected_.count(object) != 0)
            kept.insert(object);
    selected_.swap(kept);
    restoreSelection();
    if (const int row = rowOf(current); row >= 0) {
        restoring_ = true;
        // `NoUpdate` moves only the current index and leaves the selection as restored;
        // `restoring_` keeps any signal from writing back.
        selection_.setCurrentIndex(index(row), QItemSelectionModel::NoUpdate);
        restoring_ = false;
    }
    // Sent after every re-arrangement, even when the rows came out the same.
    emit arrangedObjectsChanged();
    if (selected_.size() != selectedBefore)
        emit selectedObjectsChanged();
}

std::vector<ManagedObject*> ArrayController::selectedObjects() const {
    std::vector<ManagedObject*> objects;
    if (selected_.empty())
        return objects;
    // Walks `arranged_`, not the set, so the result is in row order.
    for (ManagedObject* object : arranged_)
        if (selected_.count(object) != 0)
            objects.push_back(object);
    return objects;
}

std::vector<int> ArrayController::selectionIndexes() const {
    std::vector<int> rows;
    if (selected_.empty())
        return rows;
    // Rows come out ascending, which `restoreSelection` relies on to group runs.
    for (std::size_t row = 0; row < arranged_.size(); ++row)
        if (selected_.count(arranged_[row]) != 0)
            rows.push_back(static_cast<int>(row));
    return rows;
}

void ArrayController::setSelectionIndexes(const std::vector<int>& rows) {
    std::vector<ManagedObject*> objects;
    // Out-of-range rows are dropped here; duplicate rows collapse in the set.
    for (int row : rows)
        if (ManagedObject* object = objectAt(row))
            objects.push_back(object);
    setSelectedObjects(objects);
}

void ArrayController::setSelectedObjects(const std::vector<ManagedObject*>& objects) {
    // Objects that are not arranged are ignored. An unchanged result touches neither the selection
    // model nor the signal.
    const std::unordered_set<const ManagedObject*> given(objects.begin(), objects.end());
    std::unordered_set<const ManagedObject*> wanted;
    for (const ManagedObject* object : arranged_)
        if (given.count(object) != 0)
            wanted.insert(object);
    if (wanted == selected_)
        return;
    selected_.swap(wanted);
    restoreSelection();
    emit selectedObjectsChanged();
}

int ArrayController::rowCount(const QModelIndex& parent) const {
    // A flat list: no item has children.
    return parent.isValid() ? 0 : static_cast<int>(arranged_.size());
}

QVariant ArrayController::data(const QModelIndex& index, int role) const {
    const ManagedObject* object = index.isValid() ? objectAt(index.row()) : nullptr;
    if (object == nullptr)
        return {};
    if (role == ObjectRole)
        return QVariant::fromValue(static_cast<void*>(const_cast<ManagedObject*>(object)));
    return presenter_ ? presenter_(*object, role) : QVariant();
}

void ArrayController::observe() {
    auto& center = notifications::Center::defaultCenter();
    // The callbacks hold a guarded pointer, so one delivered after the controller is destroyed
    // does nothing.
    const QPointer<ArrayController> self(this);
    // Saves of any context: a background save reaches the view context through a merge that the
    // container queued before this, so the fetch after it sees the merged state.
    observers_.push_back(center.addObserver(persistence::didSaveNotification, nullptr, &dispatch::Queue::main(),
                                            [self](const notifications::Notification&) {
                                                if (self)
                                                    self->scheduleFetch();
                                            }));
    // Merges are observed only with this controller's context as sender.
    observers_.push_back(center.addObserver(persistence::objectsDidChangeNotification, context_,
                                            &dispatch::Queue::main(), [self](const notifications::Notification&) {
                                                if (self)
                                                    self->scheduleFetch();
                                            }));
}

void ArrayController::stopObserving() {
    auto& center = notifications::Center::defaultCenter();
    // The tokens are cleared, so a second call, as from the destructor after a context change,
    // removes nothing twice.
    for (std::uint64_t token : observers_)
        center.removeObserver(token);
    observers_.clear();
}

void ArrayController::scheduleFetch() {
    // Coalesces: a save and a merge in the same turn of the main queue cost one fetch. The queued
    // block checks the flag again, because a direct `fetch()` in between clears it and has already
    // done the work.
    if (fetchScheduled_)
        return;
    fetchScheduled_ = true;
    dispatch::Queue::main().async([self = QPointer<ArrayController>(this)] {
        if (self && self->fetchScheduled_)
            self->fetch();
    });
}

void ArrayController::selectionModelChanged() {
    // Ignores what the selection model reports while this controller rewrites it. It maps the
    // selected rows to objects and emits only when the set really changed.
    if (restoring_)
        return;
    std::unordered_set<const ManagedObject*> now;
    for (const QModelIndex& index : selection_.selectedRows())
        if (const ManagedObject* object = objectAt(index.row()))
            now.insert(object);
    if (now == selected_)
        return;
    selected_.swap(now);
    emit selectedObjectsChanged();
}

void ArrayController::restoreSelection() {
    // Rebuilds the selection model from `selected_`. `ClearAndSelect` replaces everything, so an
    // empty `selected_` clears it.
    restoring_ = true;
    QItemSelection rows;
    // Runs of adjacent rows make one range each, so a large selection stays cheap.
    int start = -1;
    // Starting at -2 makes the first row always open a run, row 0 included, since 0 is not -2 + 1.
    int previous = -2;
    for (int row : selectionIndexes()) {
        // For example, rows 2, 3, 4 and 7 give one range from 2 to 4 when 7 breaks the run, then
        // one range from 7 to 7 after the loop.
        if (row != previous + 1) {
            if (start >= 0)
                rows.select(index(start), index(previous));
            start = row;
        }
        previous = row;
    }
    if (start >= 0)
        rows.select(index(start), index(previous));
    selection_.select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    restoring_ = false;
}

} // namespace widgets
