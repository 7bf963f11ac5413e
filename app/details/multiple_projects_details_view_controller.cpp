// The several-items details pane.
#include "app/details/multiple_projects_details_view_controller.h"

#include "app/details/records.h"
#include "app/ui/images.h"
#include "index/presentation/cover.h"
#include "platform/dispatch/queue.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/one_line.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta::details {

namespace {

// kImageSide is the side of each square picture and kImageStep is how far each one sits to the
// right of the previous one. The step is smaller than the side, so each picture covers 80 − 56 =
// 24 pixels of the one before it.
constexpr int kImageSide = 80;
constexpr int kImageStep = 56;

} // namespace

// Compares the tag identifier of every entity with that of the first entity, where an untagged
// entity counts as std::nullopt. Any difference returns Mixed at once. Example: tags {A, A, none}
// give Mixed, {A, A} give A, and {none, none} give monostate.
CommonTag CommonTag::of(const std::vector<XcodeEntity*>& entities) {
    if (entities.empty())
        return {};
    // Only the identifier is compared, never the Tag object, so two pointers to the same stored
    // tag agree.
    const auto idOf = [](const XcodeEntity* entity) -> std::optional<persistence::ObjectID> {
        if (const Tag* tag = entity->tag())
            return tag->objectID();
        return std::nullopt;
    };
    const std::optional<persistence::ObjectID> first = idOf(entities.front());
    for (const XcodeEntity* entity : entities)
        if (idOf(entity) != first)
            return {Mixed{}};
    // Reached only when every entity agrees. An empty list returns monostate early instead.
    if (first)
        return {*first};
    return {};
}

// Both Mixed and monostate yield std::nullopt, so a caller that must tell "no common tag" from
// "differing tags" has to check isMixed() first.
std::optional<persistence::ObjectID> CommonTag::tag() const {
    if (const auto* id = std::get_if<persistence::ObjectID>(&value))
        return *id;
    return std::nullopt;
}

MultipleProjectsDetailsViewController::MultipleProjectsDetailsViewController(ProjectsController& projectsController,
                                                                             QWidget* parent)
    : QWidget(parent), projectsController_(projectsController), images_(3) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 16);
    layout->setSpacing(14);

    // The pictures overlap, the last one in front.
    auto* stack = new QWidget(this);
    // The width is 80 + 2 × 56 = 192, exactly enough for pictures at x = 0, 56 and 112.
    stack->setFixedSize(kImageSide + 2 * kImageStep, kImageSide);
    for (int i = 0; i < 3; ++i) {
        imageViews_[i] = new QLabel(stack);
        imageViews_[i]->setGeometry(i * kImageStep, 0, kImageSide, kImageSide);
        imageViews_[i]->setAlignment(Qt::AlignCenter);
    }
    layout->addWidget(stack, 0, Qt::AlignHCenter);

    titleLabel_ = new QLabel(QStringLiteral("Multiple Items Selected"), this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    titleLabel_->setFont(bold);
    layout->addWidget(titleLabel_);

    auto* tagRow = new QHBoxLayout;
    tagRow->addStretch(1);
    tagRow->addWidget(new QLabel(QStringLiteral("Tag"), this));
    tagsPopupButton_ = new QComboBox(this);
    tagsPopupButton_->setMinimumWidth(180);
    tagRow->addWidget(tagsPopupButton_);
    tagRow->addStretch(1);
    layout->addLayout(tagRow);

    // Centres a button between two stretches in its own row. It captures `layout` by reference, so
    // it is only valid inside this constructor.
    const auto centred = [&](QPushButton* b) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        b->setMinimumWidth(200);
        b->setIconSize(QSize(18, 18));
        row->addWidget(b);
        row->addStretch(1);
        layout->addLayout(row);
    };
    addToFavoritesButton_ = new QPushButton(ui::namedIcon("addToFavorites"), QStringLiteral("Add to Favorites"), this);
    removeFromFavoritesButton_ =
        new QPushButton(ui::namedIcon("removeFromFavorites"), QStringLiteral("Remove from Favorites"), this);
    addToIgnoreListButton_ = new QPushButton(ui::icon(ignoreListIcon()), QStringLiteral("Add to Ignore List"), this);
    centred(addToFavoritesButton_);
    centred(removeFromFavoritesButton_);
    centred(addToIgnoreListButton_);
    layout->addStretch(1);

    connect(addToFavoritesButton_, &QPushButton::clicked, this, [this] { addToFavoritesButtonClicked(); });
    connect(removeFromFavoritesButton_, &QPushButton::clicked, this, [this] { removeFromFavoritesButtonClicked(); });
    connect(addToIgnoreListButton_, &QPushButton::clicked, this, [this] { addToIgnoreListButtonClicked(); });
    // QComboBox::activated fires only on a user's choice, not on setCurrentIndex, so rebuilding
    // the menu never writes a tag.
    connect(tagsPopupButton_, &QComboBox::activated, this, [this](int index) { tagsPopupIndexChanged(index); });

    auto& center = notifications::Center::defaultCenter();
    // The Observation keeps the registration alive with this pane. Callbacks run on the main
    // queue, and the QPointer makes a callback that arrives after destruction do nothing.
    mergeObservation_ = notifications::Observation(
        center, center.addObserver(persistence::objectsDidChangeNotification,
                                   &projectsController_.storage().persistentContainer().viewContext(),
                                   &dispatch::Queue::main(),
                                   [self = QPointer<MultipleProjectsDetailsViewController>(this)](
                                       const notifications::Notification&) {
                                       if (self)
                                           self->storeChanged();
                                   }));
    // covers_ is still empty here, so both methods draw for an empty selection until setCovers and
    // another refresh follow.
    refreshCovers();
    refreshTagsMenu();
}

// Only stores the identifiers. The caller must call refreshCovers and refreshTagsMenu afterwards,
// as the container does.
void MultipleProjectsDetailsViewController::setCovers(std::vector<persistence::ObjectID> covers) {
    covers_ = std::move(covers);
}

// Each identifier is looked up again on every call. Identifiers whose record is gone are dropped,
// so the result can be shorter than covers_.
std::vector<XcodeEntity*> MultipleProjectsDetailsViewController::entities() const {
    std::vector<XcodeEntity*> result;
    for (const persistence::ObjectID& id : covers_)
        if (XcodeEntity* entity = record<XcodeEntity>(projectsController_, id))
            result.push_back(entity);
    return result;
}

void MultipleProjectsDetailsViewController::refreshCovers() {
    const std::vector<XcodeEntity*> items = entities();
    // first is the index of the first of the last three items. With 5 items first = 2 and slots
    // show items 2, 3 and 4. With 2 items first = 0, so slots 0 and 1 are filled and slot 2 is
    // cleared.
    const std::size_t first = items.size() > 3 ? items.size() - 3 : 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t at = first + i;
        images_[i] = at < items.size() ? CoverRepresentable(*items[at]).defaultImage() : std::nullopt;
        // An empty QPixmap clears a slot whose item is missing or has no image.
        imageViews_[i]->setPixmap(images_[i] ? ui::pixmap(*images_[i], QSize(kImageSide, kImageSide)) : QPixmap());
        // Raising the views in order 0, 1, 2 leaves the last item's picture on top.
        imageViews_[i]->raise();
    }
}

void MultipleProjectsDetailsViewController::refreshTagsMenu() {
    // Clearing the flag makes an already queued refresh from storeChanged skip, because a direct
    // call has drawn already.
    refreshScheduled_ = false;
    const std::vector<Tag*> tags = projectsController_.fetchTags();
    tagsContent_.clear();
    int selected = 0;
    // With no tags at all, tagsContent_ stays empty and the box is left with index −1.
    if (!tags.empty()) {
        const CommonTag common = CommonTag::of(entities());
        tagsContent_.push_back(common.isMixed() ? TagItem::multipleTags() : TagItem::noTag(TagItem::noTagIndex));
        for (const Tag* tag : tags)
            tagsContent_.push_back(TagItem::of(*tag));
        const std::optional<persistence::ObjectID> wanted = common.tag();
        // wanted is std::nullopt both for Mixed and for no common tag, so the match lands on the
        // first entry without a tag identifier. If nothing matches, selected stays 0.
        for (std::size_t i = 0; i < tagsContent_.size(); ++i)
            if (tagsContent_[i].tag == wanted) {
                selected = static_cast<int>(i);
                break;
            }
    }
    widgets::updateSilently(tagsPopupButton_, [&](QComboBox* box) {
        box->clear();
        for (const TagItem& entry : tagsContent_)
            box->addItem(entry.image ? ui::icon(*entry.image) : QIcon(), widgets::oneLine(entry.title),
                         entry.tagIndex.value_or(0));
        box->setCurrentIndex(tagsContent_.empty() ? -1 : selected);
    });
}

// Ignores changes while nothing is selected. Several merges before the main queue runs schedule
// only one redraw, because of refreshScheduled_.
void MultipleProjectsDetailsViewController::storeChanged() {
    if (covers_.empty() || refreshScheduled_)
        return;
    refreshScheduled_ = true;
    dispatch::Queue::main().async([self = QPointer<MultipleProjectsDetailsViewController>(this)] {
        if (self && self->refreshScheduled_) {
            self->refreshCovers();
            self->refreshTagsMenu();
        }
    });
}

// The write uses entities() at click time, so items removed since the last draw are skipped.
void MultipleProjectsDetailsViewController::addToFavoritesButtonClicked() {
    projectsController_.storage().setFavorite(true, entities());
}

void MultipleProjectsDetailsViewController::removeFromFavoritesButtonClicked() {
    projectsController_.storage().setFavorite(false, entities());
}

void MultipleProjectsDetailsViewController::addToIgnoreListButtonClicked() {
    projectsController_.storage().setIgnored(true, entities());
}

void MultipleProjectsDetailsViewController::tagsPopupIndexChanged(int index) {
    // Guards against −1 and against indices from a box that is out of step with tagsContent_.
    if (index < 0 || index >= static_cast<int>(tagsContent_.size()))
        return;
    const TagItem entry = tagsContent_[static_cast<std::size_t>(index)];
    Tag* tag = nullptr;
    // There are three cases. An entry with a tag identifier is resolved, and nothing is written if
    // that tag is gone. An untagged entry whose tagIndex is noTagIndex leaves tag null, which
    // clears every item's tag. Any other untagged entry, such as the "Multiple Tags Selected" one,
    // writes nothing.
    if (entry.tag) {
        tag = record<Tag>(projectsController_, entry.tag);
        if (tag == nullptr)
            return;
    } else if (entry.tagIndex != TagItem::noTagIndex) {
        return;
    }
    projectsController_.storage().setTag(
        tag, entities(), [self = QPointer<MultipleProjectsDetailsViewController>(this)](std::exception_ptr) {
            dispatch::Queue::main().async([self] {
                if (self) {
                    self->refreshCovers();
                    self->refreshTagsMenu();
                }
            });
        });
}

} // namespace orvanta::details
